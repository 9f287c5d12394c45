\name{analyse_rwl}
\alias{analyse_rwl}
\alias{print.varnelo_rwl}
\alias{summary.varnelo_rwl}
\alias{as.data.frame.varnelo_rwl}
\title{Analyse every series of a ring-width data frame}
\description{
  Every column of a data frame in the ring-width layout (years as row
  names, one column per series, \code{NA} outside each, as
  \code{\link{read_series}} and dplR's \code{read.rwl} return) through
  \code{\link{analyse}}, in parallel over the processor's cores.
}
\usage{
analyse_rwl(rwl, dt = 1, resolution = 2, tapers = 3L, null = c("red", "white", "local"),
            background = c("robust", "raw"), fit = c("log", "linear"),
            signal = c("both", "narrowband", "harmonic"), estimate = c("adaptive", "hires"),
            normalise = c("none", "n", "dt", "density"), reshape = 95, band = c(0, 0.5 / dt),
            detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
            index = c("ratio", "difference"), pad = NULL, concentrations = c("asymptotic", "exact"),
            jackknife = FALSE, calibrate = 0L, seed = 20261212, reconstruct = NULL,
            reconstruct_band = NULL, jobs = parallel_jobs())

\method{print}{varnelo_rwl}(x, \dots)
\method{summary}{varnelo_rwl}(object, \dots)
\method{as.data.frame}{varnelo_rwl}(x, row.names = NULL, optional = FALSE, \dots)
}
\arguments{
  \item{rwl}{the data frame; each column's series runs from its first value
    to its last (an \code{NA} within it is an error naming the column).}
  \item{dt}{the spacing; by default the data frame's \code{"dt"} attribute,
    else 1.}
  \item{resolution, tapers, null, background, fit, signal, estimate,
    normalise, reshape, band, detrend, spline_length, index, pad,
    concentrations, jackknife, calibrate, seed, reconstruct,
    reconstruct_band}{as for \code{\link{analyse}}; the calibration of
    column i draws the surrogates of the file's series i.}
  \item{jobs}{series analysed at the same time: the processor's cores.}
  \item{x, object, row.names, optional, \dots}{as for the generics.}
}
\value{
  An object of class \code{"varnelo_rwl"}: \code{summary}, a data frame
  with a row per series (\code{series}, \code{first}, \code{last}, then the
  columns of \code{summary(analyse(...))}; a series not analysed has
  \code{NA} values and its \code{reason}, and is named in a warning), and
  \code{peaks}, the peaks of every series with a first column
  \code{series}. \code{summary} gives the former, \code{as.data.frame} the
  latter. The numbers are those of \code{varnelo analyse} on the file.
}
\examples{
\dontrun{
rwl <- read_series("nm580.rwl")
r <- analyse_rwl(rwl, detrend = "spline")
summary(r)
}
}
