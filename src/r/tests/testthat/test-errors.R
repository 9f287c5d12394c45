# Bad input gives an R error that names the problem, never a crash; what
# the analysis says about its settings comes as an R warning.

test_that("bad series, settings and files give R errors naming the problem", {
  x <- sin(2 * pi * 0.1 * (1:200)) + 0.1 * cos(1:200)
  cases <- list(
    list(quote(analyse(c(x[1:10], NA, x[12:200]))), "element 11 is NA"),
    list(quote(analyse(c(x[1:4], Inf, x[6:200]))), "element 5 is Inf"),
    list(quote(analyse(c(x[1:4], -1e300, x[6:200]))), "element 5 .*float32"),
    list(quote(analyse(rep(2.5, 200))), "no variance"),
    list(quote(analyse(letters)), "numeric vector or a ts"),
    list(quote(analyse(x > 0)), "numeric vector or a ts"),
    list(quote(analyse(list(x))), "numeric vector or a ts"),
    list(quote(analyse(cbind(x, x))), "dimensions 200 x 2"),
    list(quote(analyse(x, dt = 0)), "dt: the spacing must be a positive"),
    list(quote(analyse(x, dt = NA)), "dt: the spacing"),
    list(quote(analyse(x, tapers = 9)), "tapers: the number of tapers K must be between 1 and 8"),
    list(quote(analyse(x, tapers = 2.5)), "tapers must be one whole number"),
    list(quote(analyse(x, tapers = "3")), "tapers must be one whole number"),
    list(quote(analyse(x, null = "blue")), "null: \"blue\" is not one of"),
    list(quote(analyse(x, signal = "harmonic", null = "red")), "requires null = \"local\""),
    list(quote(analyse(x, reshape = 97)), "reshape: 97 is not one of"),
    list(quote(analyse(x, band = c(0.3, 0.1))), "band: fmax must lie above fmin"),
    list(quote(analyse(x, band = 0.1)), "band must be a pair"),
    list(quote(analyse(x, pad = 3)), "pad: 3 is not one of 1, 2, 4, 8"),
    list(quote(analyse(x, index = "difference")), "index needs detrend"),
    list(quote(analyse(x, jackknife = NA)), "jackknife must be TRUE or FALSE"),
    list(quote(analyse(x, calibrate = -1)), "calibrate: between 0 and 100000"),
    list(quote(analyse(x, seed = -1)), "seed must be a whole number"),
    list(quote(analyse(x, reconstruct = 80)), "reconstruct: 80 is not one of 90, 95, 99"),
    list(quote(analyse(x[1:3])), "."),
    list(quote(analyse_rwl(x)), "rwl must be a data frame"),
    list(quote(analyse_rwl(data.frame(a = x, b = letters[1:20]))), "rwl column b must be numeric"),
    list(quote(analyse_rwl(data.frame(a = x, b = NA_real_))), "rwl column b has no values"),
    list(quote(analyse_rwl(data.frame(a = x), jobs = 0)), "jobs: between 1 and 1024"),
    list(quote(reconstruct(x, c(0.1, 0.7))), "element 2 is 0.7, outside 0 < f <="),
    list(quote(reconstruct(x, 0.1, constraint = "smooth")), "constraint: \"smooth\" is not one of"),
    list(quote(read_series(tempfile())), "."),
    list(quote(read_series(tempdir())), "is a folder"),
    list(quote(read_series(data_file("nm580.rwl"), layout = "tree")), "layout: \"tree\" is not"),
    list(quote(read_series(data_file("nm580.rwl"), layout = "monthly")), "skip")
  )
  for (case in cases) {
    expect_error(eval(case[[1L]]), case[[2L]], label = deparse(case[[1L]]))
  }
})

test_that("a series analyse_rwl cannot analyse is named in a warning and its reason kept", {
  set.seed(1)
  rwl <- data.frame(a = rnorm(300) + 2, flat = c(rep(1, 100), rep(NA, 200)))
  expect_warning(r <- analyse_rwl(rwl, jobs = 2), "flat")
  expect_true(is.na(r$summary$n[2]) && grepl("variance", r$summary$reason[2]))
  expect_identical(r$summary$n[1], 300L)
  expect_false(any(r$peaks$series == "flat"))
})

test_that("too many tapers for the resolution are warned of, not refused", {
  x <- sin(2 * pi * 0.1 * (1:256)) + 0.3 * cos(0.37 * (1:256)^1.5)
  expect_warning(analyse(x, resolution = 2, tapers = 8), ".")
})
