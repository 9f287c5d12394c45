# The site chronology of a ring-width data frame: the cores' values
# (indices when `detrend` is given) averaged year by year, with the sample
# depth, rbar and EPS, as `varnelo analyse --chronology` builds it.

chronology <- function(rwl, method = c("robust", "mean"), min_depth = 3L, prewhiten = FALSE,
                       detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
                       index = c("ratio", "difference")) {
  if (!is.data.frame(rwl)) stop_arg("rwl must be a data frame of series (one column each), not ", class(rwl)[1L])
  if (ncol(rwl) == 0L) stop_arg("rwl has no series")
  method <- one_word(if (missing(method)) "robust" else method, "method", c("robust", "mean"))
  min_depth <- whole_number(min_depth, "min_depth")
  prewhiten <- one_flag(prewhiten, "prewhiten")
  given <- checked_settings(supplied(environment(), c("detrend", "spline_length", "index")))
  years <- suppressWarnings(as.numeric(rownames(rwl)))
  if (anyNA(years) || any(years != round(years)) || any(diff(years) != 1)) {
    stop_arg("rwl must have its years, one apart, as row names (as read_series() and dplR's read.rwl() give)")
  }
  labels <- names(rwl)
  stretches <- rwl_stretches(rwl)
  series <- lapply(seq_along(stretches), function(j) {
    s <- stretches[[j]]
    if (anyNA(s$values)) stop_arg("rwl column ", labels[j], " has a gap (NA) between its first and last value")
    list(first = years[s$first_row], values = s$values)
  })
  r <- .chronology(series, labels, method, min_depth, prewhiten, given)
  if (!is.null(r$error)) stop_arg(r$error)
  for (w in r$warnings) warning(w, call. = FALSE)
  out <- data.frame(value = r$values, depth = r$depth,
                    row.names = format(r$first + seq_along(r$values) - 1L, trim = TRUE))
  structure(out, rbar = r$rbar, eps = r$eps, pairs = r$pairs, how = r$how, class = c("varnelo_chronology", "data.frame"))
}

print.varnelo_chronology <- function(x, ...) {
  years <- rownames(x)
  cat("<varnelo chronology, ", years[1L], " to ", years[length(years)], ", depth ", min(x$depth), " to ",
      max(x$depth), ", rbar ", format(attr(x, "rbar"), digits = 3), ", EPS ", format(attr(x, "eps"), digits = 3),
      ">\n", sep = "")
  cat(attr(x, "how"), "\n", sep = "")
  invisible(x)
}
