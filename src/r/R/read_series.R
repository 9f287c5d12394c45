# The data-file readers of the command line, in R: a ring-width style data
# frame or a list of ts objects.

read_series <- function(path, layout = "auto", skip = NULL, columns = NULL, filler = NULL, multiplier = NULL,
                        format = NULL, as = c("data.frame", "list")) {
  if (!is.character(path) || length(path) != 1L || is.na(path)) stop_arg("path must be one file name, not ", shown(path))
  if (is.numeric(layout) && length(layout) == 1L && !is.na(layout)) layout <- as.character(whole_number(layout, "layout"))
  if (!is.character(layout) || length(layout) != 1L || is.na(layout)) {
    stop_arg("layout must be a word or a number 1..7, not ", shown(layout))
  }
  as <- one_word(as[1L], "as", c("data.frame", "list"))
  answer <- function(v, name, check) if (is.null(v)) vector(typeof(check(1, name)), 0L) else check(v, name)
  word <- function(v, name) {
    if (!is.character(v) || length(v) != 1L || is.na(v)) stop_arg(name, " must be one string, not ", shown(v))
    v
  }
  r <- .read(path.expand(path), layout, answer(skip, "skip", whole_number), answer(columns, "columns", whole_number),
             answer(filler, "filler", function(v, n) if (identical(v, 1)) "" else word(v, n)),
             answer(multiplier, "multiplier", real_number),
             answer(format, "format", function(v, n) if (identical(v, 1)) "" else word(v, n)))
  if (!is.null(r$error)) stop_arg(r$error)
  for (w in r$warnings) warning(w, call. = FALSE)
  series <- r$series
  names(series) <- unique_names(vapply(series, `[[`, "", "name"))
  refused <- Filter(function(s) nzchar(s$refusal), series)
  for (n in names(refused)) warning(n, ": ", refused[[n]]$refusal, call. = FALSE)
  if (as == "list") return(lapply(series, series_ts))
  series_frame(series)
}

# Names made unique as data-frame columns are (a repeated name gets .1, .2).
unique_names <- function(names) make.unique(ifelse(nzchar(names), names, "series"))

# A series as a ts: its first time and its spacing. The spacing as the
# reader found it (the mean of the file's steps, in float32) is kept as
# "dt", which analyse() takes over 1/frequency(x); a series that the
# reading lost or misdated values of carries the reason as "refusal".
series_ts <- function(s) {
  t <- stats::ts(s$values, start = s$first, deltat = s$dt)
  attr(t, "dt") <- s$dt
  attr(t, "number") <- s$number
  if (nzchar(s$refusal)) attr(t, "refusal") <- s$refusal
  t
}

# The series side by side: times as row names, one column per series, NA
# outside each. Series of different spacings cannot share rows.
series_frame <- function(series) {
  if (length(series) == 0L) return(data.frame())
  dt <- series[[1L]]$dt
  if (any(vapply(series, function(s) s$dt != dt, logical(1L)))) {
    stop_arg("the series are not all dt = ", format(dt), " apart: read them with as = \"list\"")
  }
  first <- min(vapply(series, function(s) s$first, 0))
  # Each value's row: its time less the earliest, in steps of dt.
  offsets <- vapply(series, function(s) round((s$first - first) / dt), 0)
  rows <- max(offsets + vapply(series, function(s) length(s$values), 0))
  columns <- lapply(seq_along(series), function(i) {
    v <- rep(NA_real_, rows)
    n <- length(series[[i]]$values)
    if (n > 0L) v[offsets[[i]] + seq_len(n)] <- series[[i]]$values
    v
  })
  names(columns) <- names(series)
  d <- as.data.frame(columns, check.names = FALSE)
  rownames(d) <- format(first + (seq_len(rows) - 1L) * dt, trim = TRUE, digits = 10)
  if (dt != 1) attr(d, "dt") <- dt
  d
}
