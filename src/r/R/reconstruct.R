# Signals at chosen frequencies rebuilt in the time domain.

reconstruct <- function(x, frequencies, dt = 1, constraint = c("misfit", "norm", "slope", "roughness"),
                        resolution = 2, tapers = 3L) {
  if (is.ts(x) && missing(dt)) dt <- if (is.null(attr(x, "dt"))) 1 / tsp(x)[3L] else attr(x, "dt")
  values <- series_values(x)
  if (!is.numeric(frequencies) || length(frequencies) == 0L) {
    stop_arg("frequencies must be a numeric vector of at least one frequency, not ", shown(frequencies))
  }
  dt <- spacing(dt)
  words <- c("misfit", "norm", "slope", "roughness")
  constraint <- if (missing(constraint)) "misfit" else one_word(constraint, "constraint", words)
  given <- checked_settings(supplied(environment(), c("resolution", "tapers")))
  r <- .reconstruct(values, as.double(frequencies), dt, match(constraint, words) - 1L, given)
  if (!is.null(r$error)) stop_arg(r$error)
  colnames(r$components) <- format(frequencies, digits = 6)
  r$frequencies <- frequencies
  r
}
