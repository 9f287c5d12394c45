\name{read_series}
\alias{read_series}
\title{Read the series of a data file}
\description{
  Reads every series of a data file with the readers of the command line,
  into a data frame in the usual ring-width layout or into a list of
  \code{ts} objects.
}
\usage{
read_series(path, layout = "auto", skip = NULL, columns = NULL, filler = NULL,
            multiplier = NULL, format = NULL, as = c("data.frame", "list"))
}
\arguments{
  \item{path}{the file's name.}
  \item{layout}{\code{"auto"} (the file's content chooses the reader), a
    number 1 to 7 of the format menu or its word (\code{"ring-widths"},
    \code{"chronology"}, \code{"single"}, \code{"two-columns"},
    \code{"columns"}, \code{"monthly"}, \code{"rows"}), \code{"heidelberg"}
    or \code{"csv"}.}
  \item{skip}{lines to skip at the top (layouts 4 to 7).}
  \item{columns}{columns (5), variables per line (6) or columns to read (7).}
  \item{filler}{the token of a missing value (5).}
  \item{multiplier}{the rescaling factor (6).}
  \item{format}{the row format (7).}
  \item{as}{\code{"data.frame"}: years (time values) as row names, one
    column per series named after it, \code{NA} outside each series; its
    attribute \code{"dt"} gives a spacing other than 1. \code{"list"}: one
    \code{ts} per series, starting at its first year, with the spacing the
    reader found as attribute \code{"dt"}.}
}
\value{A data frame or a named list of \code{ts}, as \code{as} asks.}
\details{
  A file that cannot be read, or read in the layout given, is an error
  naming the file and line; what the reader passed over comes as warnings,
  and so does a series whose values were lost or misdated (its
  \code{"refusal"} attribute in the list gives the reason). The reader
  answers a layout needs must be given and no others.
}
\examples{
\dontrun{
rwl <- read_series("nm580.rwl")
sunspots <- read_series("sunspots_monthly.dat", layout = "monthly", skip = 3,
                        columns = 12, multiplier = 1, as = "list")[[1]]
}
}
