# The analysis of one series: analyse() and the methods of its result.

analyse <- function(x, dt = 1, resolution = 2, tapers = 3L, null = c("red", "white", "local"),
                    background = c("robust", "raw"), fit = c("log", "linear"),
                    signal = c("both", "narrowband", "harmonic"), estimate = c("adaptive", "hires"),
                    normalise = c("none", "n", "dt", "density"), reshape = 95, band = c(0, 0.5 / dt),
                    detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
                    index = c("ratio", "difference"), pad = NULL, concentrations = c("asymptotic", "exact"),
                    jackknife = FALSE, calibrate = 0L, seed = 20261212, reconstruct = NULL,
                    reconstruct_band = NULL) {
  # A ts brings its own spacing (as its reader found it, when read) and times.
  start_time <- 0
  if (is.ts(x)) {
    if (missing(dt)) dt <- if (is.null(attr(x, "dt"))) 1 / tsp(x)[3L] else attr(x, "dt")
    start_time <- tsp(x)[1L]
  }
  values <- series_values(x)
  dt <- spacing(dt)
  given <- checked_settings(supplied(environment(), setting_names))
  r <- .analyse(values, dt, given)
  if (!is.null(r$error)) stop_arg(r$error)
  for (w in r$warnings) warning(w, call. = FALSE)
  r$warnings <- NULL
  r$dt <- dt
  r$start <- start_time
  r$settings <- given
  r$values <- values
  structure(r, class = "varnelo")
}

print.varnelo <- function(x, ...) {
  s <- x$summary
  cat("<varnelo analysis of ", s$n, " values, dt = ", format(x$dt), ">\n", sep = "")
  cat("  ", nrow(x$spectrum), " frequencies, bandwidth 2W = ", format(x$bandwidth, digits = 4),
      ", statistic ", x$statistic, "\n", sep = "")
  cat("  rho (data) = ", format(s$rho_data, digits = 4), ", rho (fit) = ", format(s$rho_fit, digits = 4), "\n",
      sep = "")
  if (!is.null(x$growth)) cat("  detrended: ", x$growth$curve, "\n", sep = "")
  if (!is.null(x$calibration)) {
    cat("  calibration: ", if (isTRUE(x$calibration$made)) paste(x$calibration$family_peaks,
        "peaks within the family-wise level") else x$calibration$reason, "\n", sep = "")
  }
  p <- x$peaks
  if (nrow(p) == 0L) {
    cat("  no significant peaks\n")
  } else {
    cat("  peaks:\n")
    shown <- data.frame(frequency = p$frequency, period = p$period, level = p$level, statistic = p$statistic,
                        trend = p$trend)
    if (!all(is.na(p$p_family))) shown$p_family <- p$p_family
    print(shown, digits = 5, row.names = FALSE)
  }
  for (m in x$messages) cat("  note: ", m, "\n", sep = "")
  invisible(x)
}

# The summary values as a one-row data frame: the columns of analyse_rwl's
# summary.
summary.varnelo <- function(object, ...) object$summary

# The spectrum, one row per frequency.
as.data.frame.varnelo <- function(x, row.names = NULL, optional = FALSE, ...) {
  d <- x$spectrum
  if (!is.null(row.names)) rownames(d) <- row.names
  d
}

# The spectrum on a log power axis against frequency, with the background,
# its levels, the significant peaks marked and the period along the top.
plot.varnelo <- function(x, y, ..., main = "Multitaper spectrum", levels = TRUE, peaks = TRUE) {
  s <- x$spectrum[x$spectrum$frequency > 0, , drop = FALSE]
  positive <- function(v) ifelse(is.finite(v) & v > 0, v, NA_real_)
  curves <- c("raw", "background", if (levels) c("level90", "level95", "level99"))
  shown <- vapply(curves, function(n) !all(is.na(s[[n]])), logical(1L))
  curves <- curves[shown]
  range_power <- range(unlist(lapply(curves, function(n) positive(s[[n]]))), na.rm = TRUE)
  old <- par(mar = c(4.5, 4.5, 5.5, 1))
  on.exit(par(old))
  plot(s$frequency, positive(s$raw), type = "l", log = "y", ylim = range_power,
       xlab = "Frequency (cycles per time unit)", ylab = "Power", main = "", ...)
  title(main = main, line = 4)
  colours <- c(raw = "black", background = "grey40", level90 = "#1b9e77", level95 = "#d95f02", level99 = "#7570b3")
  kinds <- c(raw = 1, background = 1, level90 = 2, level95 = 2, level99 = 2)
  for (n in setdiff(curves, "raw")) lines(s$frequency, positive(s[[n]]), col = colours[[n]], lty = kinds[[n]])
  if (peaks && nrow(x$peaks) > 0L) {
    at <- match(x$peaks$frequency, s$frequency)
    points(x$peaks$frequency, positive(s$raw[at]), pch = 25, col = "red", bg = "red")
  }
  # The period axis along the top: periods at round values of the frequency axis.
  ticks <- axis(1L, labels = FALSE, tick = FALSE)
  ticks <- ticks[ticks > 0]
  axis(3L, at = ticks, labels = format(1 / ticks, digits = 3))
  mtext("Period (time units)", side = 3L, line = 2.2)
  labels <- c(raw = "spectrum", background = "background", level90 = "90 %", level95 = "95 %", level99 = "99 %")
  legend("topright", legend = labels[curves], col = colours[curves], lty = kinds[curves], bty = "n", cex = 0.8)
  invisible(x)
}
