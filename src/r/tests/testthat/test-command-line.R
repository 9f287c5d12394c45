# The package against the command line: for the same file, series and
# settings, analyse() gives the --spectra columns, the peaks table and the
# summary table bit for bit; analyse_rwl() gives the whole file's summary
# and peaks tables; reconstruct() the --signals column.

monthly <- list(layout = "monthly", skip = 3, columns = 12, multiplier = 1)
monthly_args <- c("--layout", "6", "--skip", "3", "--columns", "12", "--multiplier", "1")

# name, file, reading arguments, reading options, series number, analysis
# arguments, the same settings as options.
cases <- list(
  list("nm580 series 1, start settings", "nm580.rwl", list(), character(), 1L, list(), character()),
  list("nm580 series 7, harmonic F-test with five tapers", "nm580.rwl", list(), character(), 7L,
       list(resolution = 3, tapers = 5, signal = "harmonic"),
       c("--resolution", "3", "--tapers", "5", "--signal", "harmonic")),
  list("ThreeSeries 2, white null, raw background, hires, by dt, no reshaping", "ThreeSeries.rwl", list(),
       character(), 2L, list(null = "white", background = "raw", estimate = "hires", normalise = "dt", reshape = "off"),
       c("--null", "white", "--background", "raw", "--estimate", "hires", "--normalise", "dt", "--reshape", "off")),
  list("monthly sunspots, band, local null, reshaping at 99", "sunspots_monthly.dat", monthly, monthly_args, 1L,
       list(band = c(0.02, 4), null = "local", reshape = 99, fit = "linear"),
       c("--band", "0.02:4", "--null", "local", "--reshape", "99", "--fit", "linear")),
  list("Tucson5 chronology 3, one taper, narrowband", "Tucson5.crn", list(), character(), 3L,
       list(tapers = 1, resolution = 1, signal = "narrowband", normalise = "n"),
       c("--tapers", "1", "--resolution", "1", "--signal", "narrowband", "--normalise", "n")),
  list("nm580 series 4, jackknife, exact concentrations, padded twice", "nm580.rwl", list(), character(), 4L,
       list(jackknife = TRUE, concentrations = "exact", pad = 2),
       c("--jackknife", "--concentrations", "exact", "--pad", "2")),
  list("nm580 series 2, a resolution that is not a whole number", "nm580.rwl", list(), character(), 2L,
       list(resolution = 2.5, tapers = 4), c("--resolution", "2.5", "--tapers", "4")),
  list("nm580 series 4, negative exponential curve", "nm580.rwl", list(), character(), 4L,
       list(detrend = "negexp"), c("--detrend", "negexp")),
  list("nm580 series 1, calibrated with 30 surrogates", "nm580.rwl", list(), character(), 1L,
       list(calibrate = 30, seed = 7), c("--calibrate", "30", "--seed", "7"))
)

spectrum_columns <- c("frequency", "period", "raw", "background", "median", "reshaped", "harmonic", "F",
                      "level50", "level90", "level95", "level99", "F90", "F95", "F99", "lower95", "upper95")
summary_columns <- c(rho_data = "rhoData", rho1 = "rho1", rho_fit = "rhoFit", tau_fit = "tauFit",
                     mean_raw_level = "meanRawLevel", mean_fit_level = "meanFitLevel")
calibration_columns <- c(exceed90 = "exceed90", exceed95 = "exceed95", exceed99 = "exceed99",
                         series_exceed99 = "seriesExceed99", false_peaks90 = "falsePeaks90",
                         false_peaks95 = "falsePeaks95", false_peaks99 = "falsePeaks99")

expect_peaks_equal <- function(got, table, label) {
  expect_equal(nrow(got), nrow(table), label = paste(label, "peaks"))
  expect_same_floats(got$frequency, table$frequency, paste(label, "peak frequency"))
  expect_same_floats(got$period, table$period, paste(label, "peak period"))
  expect_same_floats(got$period_min, table$periodMin, paste(label, "periodMin"))
  expect_same_floats(got$period_max, table$periodMax, paste(label, "periodMax"))
  expect_same_floats(got$level, table$significance, paste(label, "significance"))
  expect_same_floats(got$statistic, table$statistic, paste(label, "statistic"))
  expect_identical(got$test, table$test, label = paste(label, "test"))
  expect_identical(got$trend, table$trend == "yes", label = paste(label, "trend"))
  if (!is.null(table$pLocal)) {
    expect_same_floats(got$p_local, table$pLocal, paste(label, "pLocal"))
    expect_same_floats(got$p_family, table$pFamily, paste(label, "pFamily"))
  } else {
    expect_true(all(is.na(got$p_local)) && all(is.na(got$p_family)), label = paste(label, "p values"))
  }
}

expect_summary_equal <- function(got, table, label) {
  for (n in names(summary_columns)) expect_same_floats(got[[n]], table[[summary_columns[[n]]]], paste(label, n))
  for (n in c("peaks99", "peaks95", "peaks90")) {
    expect_identical(got[[n]], as.integer(table[[n]]), label = paste(label, n))
  }
  if (!is.null(table$exceed90)) {
    for (n in names(calibration_columns)) {
      expect_same_floats(got[[n]], table[[calibration_columns[[n]]]], paste(label, n))
    }
    expect_identical(got$family_peaks, as.integer(table$familyPeaks), label = paste(label, "familyPeaks"))
  }
}

test_that("analyse gives the command line's spectra, peaks and summary bit for bit", {
  for (case in cases) {
    names(case) <- c("name", "file", "reading", "reading_args", "number", "settings", "options")
    folder <- run_analyse(c(data_file(case$file), case$reading_args, "--series", case$number, case$options,
                            "--spectra", "spectra.csv", "--peaks", "peaks.csv", "--summary", "summary.csv"),
                          statuses = if (case$file == "sunspots_monthly.dat") 1L else 0L)
    series <- suppressWarnings(do.call(read_series, c(list(data_file(case$file)), case$reading, as = "list")))
    s <- series[[case$number]]
    # The white null over correlated data is warned of, as on the command line.
    r <- suppressWarnings(do.call(analyse, c(list(s), case$settings)))
    spectra <- csv_table(file.path(folder, "spectra.csv"))
    expect_equal(nrow(r$spectrum), nrow(spectra), label = case$name)
    for (column in intersect(spectrum_columns, names(spectra))) {
      expected <- spectra[[column]]
      # The period of frequency 0 is written empty and is Inf here.
      if (column == "period") expected[expected == ""] <- "Inf"
      expect_same_floats(r$spectrum[[column]], expected, paste(case$name, column))
    }
    expect_peaks_equal(r$peaks, csv_table(file.path(folder, "peaks.csv")), case$name)
    expect_summary_equal(summary(r), csv_table(file.path(folder, "summary.csv")), case$name)
  }
})

test_that("analyse_rwl gives the whole file's summary and peaks tables, on one worker or two", {
  rwl_cases <- list(list("nm580.rwl", list(), character()),
                    list("ThreeSeries.rwl", list(detrend = "spline", spline_length = 50, calibrate = 20),
                         c("--detrend", "spline:50", "--calibrate", "20")))
  for (case in rwl_cases) {
    folder <- run_analyse(c(data_file(case[[1L]]), case[[3L]], "--peaks", "peaks.csv", "--summary", "summary.csv"))
    rwl <- read_series(data_file(case[[1L]]))
    one <- do.call(analyse_rwl, c(list(rwl), case[[2L]], jobs = 1))
    two <- do.call(analyse_rwl, c(list(rwl), case[[2L]], jobs = 2))
    expect_identical(one$summary, two$summary)
    expect_identical(one$peaks, two$peaks)
    table <- csv_table(file.path(folder, "summary.csv"))
    got <- summary(two)
    expect_identical(got$series, table$name)
    expect_identical(got$first, as.numeric(table$first))
    expect_identical(got$last, as.numeric(table$last))
    expect_identical(got$n, as.integer(table$n))
    expect_summary_equal(got, table, case[[1L]])
    peaks <- csv_table(file.path(folder, "peaks.csv"))
    expect_identical(as.data.frame(two)$series, peaks$name)
    expect_peaks_equal(as.data.frame(two), peaks, case[[1L]])
    if (!is.null(table$detrend)) expect_identical(got$detrend, table$detrend)
  }
})

test_that("reconstruct gives the --signals column of the rebuilt peaks", {
  for (case in list(list("ThreeSeries.rwl", 1L), list("nm580.rwl", 3L))) {
    folder <- run_analyse(c(data_file(case[[1L]]), "--series", case[[2L]], "--reconstruct", "90",
                            "--signals", "signals.csv", "--peaks", "peaks.csv"))
    s <- read_series(data_file(case[[1L]]), as = "list")[[case[[2L]]]]
    peaks <- csv_table(file.path(folder, "peaks.csv"))
    rebuilt <- float32_column(peaks$frequency[peaks$reconstructed == "yes"])
    expect_gt(length(rebuilt), 0L)
    rc <- reconstruct(s, rebuilt)
    expect_true(all(rc$rebuilt))
    expect_same_floats(rc$sum, csv_table(file.path(folder, "signals.csv"))$reconstruction, case[[1L]])
    expect_identical(dim(rc$components), c(length(s), length(rebuilt)))
  }
})
