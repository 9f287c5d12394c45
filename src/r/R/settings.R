# The analysis settings an R call chose: only the arguments the caller
# gave are passed on, so that an argument left at its default keeps the
# analysis' start value, as an option left out of the command line does.

setting_words <- list(
  null = c("red", "white", "local"),
  background = c("robust", "raw"),
  fit = c("log", "linear"),
  signal = c("both", "narrowband", "harmonic"),
  estimate = c("adaptive", "hires"),
  normalise = c("none", "n", "dt", "density"),
  detrend = c("none", "mean", "linear", "negexp", "spline"),
  index = c("ratio", "difference"),
  concentrations = c("asymptotic", "exact")
)

setting_names <- c("resolution", "tapers", "null", "background", "fit", "signal", "estimate", "normalise",
                   "reshape", "band", "detrend", "spline_length", "index", "pad", "concentrations", "jackknife",
                   "calibrate", "seed", "reconstruct", "reconstruct_band")

# The arguments among `names` that the call of the function whose frame is
# `frame` gave, NULL ones left out, as a named list.
supplied <- function(frame, names) {
  out <- list()
  for (n in names) {
    if (!eval(call("missing", as.name(n)), frame)) {
      v <- get(n, envir = frame)
      if (!is.null(v)) out[n] <- list(v)
    }
  }
  out
}

# The given settings, each checked for its type and converted to what the
# compiled code reads.
checked_settings <- function(given) {
  for (n in names(given)) {
    v <- given[[n]]
    given[[n]] <- switch(n,
      tapers = , pad = , calibrate = , reconstruct = whole_number(v, n),
      resolution = , spline_length = real_number(v, n),
      band = , reconstruct_band = number_pair(v, n),
      jackknife = one_flag(v, n),
      reshape = if (is.character(v)) one_word(v, n, "off") else real_number(v, n),
      seed = {
        s <- real_number(v, n)
        if (s != round(s) || s < 0 || s > 2^53) stop_arg("seed must be a whole number from 0 to 2^53, not ", shown(v))
        s
      },
      one_word(v, n, setting_words[[n]]))
  }
  given
}
