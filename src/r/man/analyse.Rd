\name{analyse}
\alias{analyse}
\alias{print.varnelo}
\alias{summary.varnelo}
\alias{as.data.frame.varnelo}
\alias{plot.varnelo}
\title{Multitaper analysis of one series}
\description{
  The analysis of an evenly spaced series: the multitaper spectrum, its
  noise background and significance levels, the harmonic F-test, the
  significant peaks, and on request the detrending, the calibration
  against surrogates and the reconstruction of the peaks found.
}
\usage{
analyse(x, dt = 1, resolution = 2, tapers = 3L, null = c("red", "white", "local"),
        background = c("robust", "raw"), fit = c("log", "linear"),
        signal = c("both", "narrowband", "harmonic"), estimate = c("adaptive", "hires"),
        normalise = c("none", "n", "dt", "density"), reshape = 95, band = c(0, 0.5 / dt),
        detrend = c("none", "mean", "linear", "negexp", "spline"), spline_length = NULL,
        index = c("ratio", "difference"), pad = NULL, concentrations = c("asymptotic", "exact"),
        jackknife = FALSE, calibrate = 0L, seed = 20261212, reconstruct = NULL,
        reconstruct_band = NULL)

\method{print}{varnelo}(x, \dots)
\method{summary}{varnelo}(object, \dots)
\method{as.data.frame}{varnelo}(x, row.names = NULL, optional = FALSE, \dots)
\method{plot}{varnelo}(x, y, \dots, main = "Multitaper spectrum", levels = TRUE, peaks = TRUE)
}
\arguments{
  \item{x}{a numeric vector or a \code{ts} of one series, every value finite
    (values are taken as float32 numbers, as the program reads them).}
  \item{dt}{the spacing of the values; for a \code{ts}, its own.}
  \item{resolution}{the resolution p, the time-bandwidth product NW, any real number with 1 <= p < N/2: the bandwidth 2W is 2p/(N dt).}
  \item{tapers}{the number of tapers K, 1 to 8 (at most 2p - 1 is advised;
    more is warned of).}
  \item{null}{the null hypothesis: red (AR(1)) noise, white noise, or
    locally-white noise (the only one under \code{signal = "harmonic"}).}
  \item{background}{the noise background: a robust one (median smoothed,
    then fitted) or the raw spectrum's.}
  \item{fit}{the AR(1) fit of the robust red-noise background, to the log
    spectrum or the spectrum.}
  \item{signal}{the signals looked for: harmonic or narrowband (both),
    narrowband only, or harmonic only (the F-test alone).}
  \item{estimate}{the adaptively weighted or the high-resolution estimate.}
  \item{normalise}{the spectrum's normalisation: none, by N, by dt, or as a
    density.}
  \item{reshape}{the level of the F-test above which lines are taken out of
    the spectrum (50, 90, 95, 99, 99.5 or 99.9), or \code{"off"}.}
  \item{band}{the band analysed, \code{c(fmin, fmax)}, within 0 and the
    Nyquist frequency 0.5/dt.}
  \item{detrend}{the growth curve taken out first.}
  \item{spline_length}{the spline's wavelength of 50 \% response in time
    units; \code{NULL}: two thirds of the series' length.}
  \item{index}{the indices against the curve: ratios or differences.}
  \item{pad}{the padding factor of the transform, 1, 2, 4 or 8; \code{NULL}:
    the program's choice for the series' length.}
  \item{concentrations}{the tapers' concentrations used in the estimate.}
  \item{jackknife}{add the delete-one-taper 95 \% limits of the spectrum.}
  \item{calibrate}{surrogates of the calibration (0: none): each peak gets
    its local and family-wise p values.}
  \item{seed}{the calibration's seed, a whole number from 0 to 2^53.}
  \item{reconstruct}{rebuild the peaks at or above this level (90, 95 or
    99) and sum them; \code{NULL}: none.}
  \item{reconstruct_band}{only the peaks within \code{c(fmin, fmax)}.}
  \item{object, y, row.names, optional, \dots}{as for the generics.}
  \item{main}{the figure's title.}
  \item{levels, peaks}{draw the significance levels, mark the peaks.}
}
\details{
  Only the settings given are applied; each left at its default keeps the
  start value shown, as an option left out of the command line does, so
  the numbers are those of \code{varnelo analyse} with the same options.
  Bad input (\code{NA}, infinite values, wrong types, a constant series, a
  setting out of range) is an error naming the problem; what the analysis
  says about its settings comes as warnings.
}
\value{
  An object of class \code{"varnelo"}: a list with \code{spectrum} (a data
  frame, one row per frequency: \code{frequency}, \code{period}, \code{raw},
  \code{background}, \code{level50} to \code{level99}, \code{median},
  \code{reshaped}, \code{harmonic}, \code{F}, \code{F90} to \code{F99}, and
  \code{lower95}, \code{upper95} with the jackknife; \code{NA} where the
  settings compute no such curve), \code{peaks} (a data frame:
  \code{frequency}, \code{period}, \code{period_min}, \code{period_max},
  \code{level}, \code{statistic}, \code{test}, \code{trend},
  \code{reconstructed}, \code{p_local}, \code{p_family}), \code{summary}
  (a one-row data frame of the summary values, the row of
  \code{\link{analyse_rwl}}), \code{statistic}, \code{bandwidth},
  \code{tau_data}, \code{calibration} (or \code{NULL}), \code{growth} (the
  curve's name, parameters and values, or \code{NULL}),
  \code{reconstruction}, \code{messages}, and the call's \code{dt},
  \code{settings} and \code{values}.

  \code{summary} gives the summary data frame, \code{as.data.frame} the
  spectrum; \code{plot} draws the spectrum on a log power axis with the
  background, its levels and the peaks marked, periods along the top.
}
\examples{
x <- sin(2 * pi * (1:512) / 20) + as.numeric(arima.sim(list(ar = 0.5), 512))
a <- analyse(x)
a$peaks
plot(a)
}
