\name{reconstruct}
\alias{reconstruct}
\title{Rebuild signals at chosen frequencies}
\description{
  The signals of a series at the frequencies given, rebuilt in the time
  domain from the tapered transforms, and their sum.
}
\usage{
reconstruct(x, frequencies, dt = 1, constraint = c("misfit", "norm", "slope", "roughness"),
            resolution = 2, tapers = 3L)
}
\arguments{
  \item{x}{a numeric vector or a \code{ts}, as for \code{\link{analyse}}.}
  \item{frequencies}{the frequencies, each within 0 < f <= 0.5/dt.}
  \item{dt}{the spacing; for a \code{ts}, its own.}
  \item{constraint}{the minimum-misfit blend, or the envelope under one
    constraint (norm, slope or roughness).}
  \item{resolution, tapers}{as for \code{\link{analyse}}.}
}
\value{
  A list: \code{sum} (the rebuilt signals added in the order given),
  \code{components} (a matrix, one column per frequency, zero where not
  rebuilt), \code{rebuilt} (logical, per frequency), \code{reasons} (why
  not, \code{""} where rebuilt) and \code{frequencies}.
}
\examples{
x <- sin(2 * pi * (1:400) / 25) + rnorm(400, sd = 0.3)
r <- reconstruct(x, 1 / 25)
}
