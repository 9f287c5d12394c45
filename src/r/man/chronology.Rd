\name{chronology}
\alias{chronology}
\alias{print.varnelo_chronology}
\title{The site chronology of a ring-width data frame}
\description{
Averages the series of a ring-width data frame year by year, each series
first standardised against its growth curve when \code{detrend} is given:
the arithmetic mean, or Tukey's biweight robust mean (one step from the
median, weights \eqn{(1-u^2)^2} for \eqn{|u| \le 1},
\eqn{u = (x - M)/(9\,MAD + 10^{-6})} with the unscaled median absolute
deviation). The chronology is the command line's \code{--chronology}.
}
\usage{
chronology(rwl, method = c("robust", "mean"), min_depth = 3L, prewhiten = FALSE,
           detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
           index = c("ratio", "difference"))
}
\arguments{
  \item{rwl}{a data frame of series, one column each, with the years (one apart) as row names, as \code{read_series()} or dplR's \code{read.rwl()} give.}
  \item{method}{\code{"robust"} (the biweight mean) or \code{"mean"}.}
  \item{min_depth}{years held by fewer series are dropped; the chronology is the longest run of consecutive years held by at least this many.}
  \item{prewhiten}{each series replaced by the residuals of its autoregressive fit (Yule-Walker, order by AIC up to \eqn{10 \log_{10} N}) before the averaging: a residual chronology.}
  \item{detrend, spline_length, index}{the growth curve each series is standardised against, as in \code{analyse()}.}
}
\value{
A data frame with the years as row names and the columns \code{value} and
\code{depth} (the series holding the year), of class
\code{"varnelo_chronology"}, with the attributes \code{rbar} (the mean
correlation of every pair of series over their own overlap, pairs sharing
fewer than 30 years left out), \code{eps} (the expressed population signal
\eqn{n\,rbar/(1 + (n-1)\,rbar)}, \eqn{n} the mean depth), \code{pairs} and
\code{how}. \code{analyse(c$value)} analyses it.
}
\examples{
\dontrun{
rwl <- read_series("nm580.rwl")
c <- chronology(rwl, detrend = "spline")
plot(analyse(c$value))
}
}
