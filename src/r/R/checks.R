# Argument checks shared by the package's functions: each stops with a
# message naming the argument, in the caller's name.

stop_arg <- function(...) stop(..., call. = FALSE)

shown <- function(v) paste(deparse(v, width.cutoff = 60L)[1L], collapse = "")

# One whole number; beyond the 32-bit range it is clamped, so that the
# range checks of the analysis refuse it with their own words.
whole_number <- function(v, name) {
  if (!is.numeric(v) || length(v) != 1L || is.na(v) || !is.finite(v) || v != round(v)) {
    stop_arg(name, " must be one whole number, not ", shown(v))
  }
  as.integer(max(min(v, .Machine$integer.max), -.Machine$integer.max))
}

real_number <- function(v, name) {
  if (!is.numeric(v) || length(v) != 1L || is.na(v) || !is.finite(v)) {
    stop_arg(name, " must be one finite number, not ", shown(v))
  }
  as.double(v)
}

one_word <- function(v, name, words) {
  if (!is.character(v) || length(v) != 1L || is.na(v)) {
    stop_arg(name, " must be one of ", paste0("\"", words, "\"", collapse = ", "), ", not ", shown(v))
  }
  if (!v %in% words) {
    stop_arg(name, ": \"", v, "\" is not one of ", paste0("\"", words, "\"", collapse = ", "))
  }
  v
}

one_flag <- function(v, name) {
  if (!is.logical(v) || length(v) != 1L || is.na(v)) stop_arg(name, " must be TRUE or FALSE, not ", shown(v))
  v
}

# A pair c(low, high) of finite numbers.
number_pair <- function(v, name) {
  if (!is.numeric(v) || length(v) != 2L || anyNA(v) || !all(is.finite(v))) {
    stop_arg(name, " must be a pair c(fmin, fmax) of finite numbers, not ", shown(v))
  }
  as.double(v)
}

# The spacing as the analysis takes it: a positive finite number.
spacing <- function(dt) {
  if (!is.numeric(dt) || length(dt) != 1L || is.na(dt) || !is.finite(dt) || dt <= 0) {
    stop_arg("dt: the spacing must be a positive finite number, not ", shown(dt))
  }
  as.double(dt)
}

# The values of a series: a numeric vector or a one-column ts or matrix.
series_values <- function(x, name = "x") {
  if (is.matrix(x) && ncol(x) == 1L) x <- x[, 1L]
  if (is.data.frame(x) || is.list(x) || !is.numeric(x) || !is.null(dim(x))) {
    stop_arg(name, " must be a numeric vector or a ts of one series, not ", class(x)[1L],
             if (!is.null(dim(x))) paste0(" of dimensions ", paste(dim(x), collapse = " x ")))
  }
  as.double(x)
}

# The series of a ring-width data frame: each column's stretch from its
# first to its last value, with the row of its first value.
rwl_stretches <- function(rwl) {
  labels <- names(rwl)
  lapply(seq_along(rwl), function(j) {
    v <- rwl[[j]]
    if (!is.numeric(v)) stop_arg("rwl column ", labels[j], " must be numeric, not ", class(v)[1L])
    kept <- which(!is.na(v))
    if (length(kept) == 0L) stop_arg("rwl column ", labels[j], " has no values")
    stretch <- kept[1L]:kept[length(kept)]
    list(values = as.double(v[stretch]), first_row = stretch[1L], last_row = stretch[length(stretch)])
  })
}
