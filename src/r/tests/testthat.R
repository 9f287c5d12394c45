library(testthat)
library(varnelo)

test_check("varnelo")
