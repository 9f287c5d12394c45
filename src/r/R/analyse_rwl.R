# Every series of a ring-width data frame through the analysis, in
# parallel over the processor's cores.

analyse_rwl <- function(rwl, dt = 1, resolution = 2, tapers = 3L, null = c("red", "white", "local"),
                        background = c("robust", "raw"), fit = c("log", "linear"),
                        signal = c("both", "narrowband", "harmonic"), estimate = c("adaptive", "hires"),
                        normalise = c("none", "n", "dt", "density"), reshape = 95, band = c(0, 0.5 / dt),
                        detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
                        index = c("ratio", "difference"), pad = NULL, concentrations = c("asymptotic", "exact"),
                        jackknife = FALSE, calibrate = 0L, seed = 20261212, reconstruct = NULL,
                        reconstruct_band = NULL, jobs = parallel_jobs()) {
  if (!is.data.frame(rwl)) stop_arg("rwl must be a data frame of series (one column each), not ", class(rwl)[1L])
  if (ncol(rwl) == 0L) stop_arg("rwl has no series")
  if (missing(dt) && !is.null(attr(rwl, "dt"))) dt <- attr(rwl, "dt")
  dt <- spacing(dt)
  jobs <- whole_number(jobs, "jobs")
  if (jobs < 1L || jobs > 1024L) stop_arg("jobs: between 1 and 1024 series at the same time")
  given <- checked_settings(supplied(environment(), setting_names))
  times <- suppressWarnings(as.numeric(rownames(rwl)))
  if (anyNA(times)) times <- seq(0, by = dt, length.out = nrow(rwl))
  labels <- names(rwl)
  stretches <- rwl_stretches(rwl)
  series <- lapply(stretches, function(s) s$values)
  first <- vapply(stretches, function(s) times[s$first_row], 0)
  last <- vapply(stretches, function(s) times[s$last_row], 0)
  r <- .analyse_many(series, labels, dt, given, jobs)
  if (!is.null(r$error)) stop_arg(r$error)
  for (w in r$warnings) warning(w, call. = FALSE)
  summary <- cbind(data.frame(series = labels, first = first, last = last), r$summary)
  refused <- summary$series[is.na(summary$n)]
  if (length(refused) > 0L) {
    warning(length(refused), " series not analysed (see the summary's reason): ",
            paste(refused, collapse = ", "), call. = FALSE)
  }
  structure(list(summary = summary, peaks = r$peaks, dt = dt, settings = given), class = "varnelo_rwl")
}

# The processor's cores, as many workers.
parallel_jobs <- function() max(1L, parallel::detectCores(logical = TRUE), na.rm = TRUE)

print.varnelo_rwl <- function(x, ...) {
  analysed <- sum(!is.na(x$summary$n))
  cat("<varnelo analysis of ", nrow(x$summary), " series (", analysed, " analysed), ", nrow(x$peaks),
      " significant peaks>\n", sep = "")
  print(utils::head(x$summary[, c("series", "first", "last", "n", "rho_data", "peaks99", "peaks95", "peaks90")]),
        row.names = FALSE)
  if (nrow(x$summary) > 6L) cat("  ...\n")
  invisible(x)
}

summary.varnelo_rwl <- function(object, ...) object$summary

# The peaks of every series, with its `series` column.
as.data.frame.varnelo_rwl <- function(x, row.names = NULL, optional = FALSE, ...) x$peaks
