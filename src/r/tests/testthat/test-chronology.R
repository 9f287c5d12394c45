# chronology() against a biweight mean written here from its formula, and
# against the command line: the chronology it analyses (--chronology-only)
# has the spectra that analyse() gives of chronology()'s values.

# Tukey's biweight mean of `x`, one step from the median: weights
# (1 - u^2)^2 for |u| <= 1, u = (x - M) / (9 MAD + 1e-6), MAD unscaled.
biweight <- function(x) {
  m <- stats::median(x)
  u <- (x - m) / (9 * stats::median(abs(x - m)) + 1e-6)
  w <- ifelse(abs(u) <= 1, (1 - u^2)^2, 0)
  sum(w * x) / sum(w)
}

test_that("the robust chronology is each year's biweight mean, with its depth, rbar and EPS", {
  rwl <- read_series(data_file("ThreeSeries.rwl"))
  c <- chronology(rwl, method = "robust", min_depth = 1L)
  years <- as.numeric(rownames(c))
  for (k in seq_along(years)) {
    x <- as.numeric(rwl[as.character(years[k]), ])
    x <- x[!is.na(x)]
    expect_equal(c$depth[k], length(x))
    expect_equal(c$value[k], biweight(x), tolerance = 1e-6)
  }
  n <- mean(c$depth)
  expect_equal(attr(c, "eps"), n * attr(c, "rbar") / (1 + (n - 1) * attr(c, "rbar")), tolerance = 1e-9)
  m <- chronology(rwl, method = "mean", min_depth = 2L)
  expect_true(all(m$depth >= 2L))
  expect_equal(m$value, as.numeric(rowMeans(rwl[rownames(m), ], na.rm = TRUE)), tolerance = 1e-6)
})

test_that("the chronology the command line analyses has the spectra of chronology()'s values", {
  folder <- run_analyse(c(data_file("nm580.rwl"), "--detrend", "spline", "--chronology", "robust",
                          "--chronology-only", "--spectra", "spectra.csv"))
  c <- chronology(read_series(data_file("nm580.rwl")), detrend = "spline")
  r <- analyse(c$value)
  spectra <- csv_table(file.path(folder, "spectra.csv"))
  expect_same_floats(r$spectrum$raw, spectra$raw, "chronology raw spectrum")
  expect_same_floats(r$spectrum$background, spectra$background, "chronology background")
})

test_that("chronology refuses what it cannot average", {
  rwl <- read_series(data_file("ThreeSeries.rwl"))
  expect_error(chronology(as.matrix(rwl)), "rwl must be a data frame")
  expect_error(chronology(rwl, method = "median"), "method: \"median\" is not one of")
  expect_error(chronology(rwl, min_depth = 0L), "min_depth must be at least 1")
  expect_error(chronology(rwl, min_depth = 50L), "no chronology")
  odd <- rwl
  rownames(odd) <- paste0("y", rownames(rwl))
  expect_error(chronology(odd), "years, one apart, as row names")
})
