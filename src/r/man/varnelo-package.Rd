\name{varnelo-package}
\alias{varnelo-package}
\alias{varnelo}
\docType{package}
\title{Multitaper spectral analysis of proxy and ring-width series}
\description{
  The analysis of the varnelo program from R, with the same numbers as its
  command line: \code{\link{read_series}} reads data files (ring widths,
  chronologies, columns, monthly tables, Heidelberg and CSV files) into a
  data frame with years as row names and one column per series;
  \code{\link{analyse}} analyses one series (multitaper spectrum, noise
  background and its levels, F-test, peaks, calibration, reconstruction);
  \code{\link{analyse_rwl}} analyses every column of a ring-width data
  frame on all cores; \code{\link{reconstruct}} rebuilds chosen frequencies.
}
\seealso{\code{\link{analyse}}, \code{\link{analyse_rwl}}, \code{\link{read_series}}, \code{\link{reconstruct}}}
\keyword{package}
