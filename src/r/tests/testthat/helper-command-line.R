# The built program and the shared data files, named by the environment
# (VARNELO_PROGRAM, VARNELO_DATA; the build's test registration sets them),
# and the command line's CSV tables read back.

program <- function() {
  path <- Sys.getenv("VARNELO_PROGRAM")
  if (!nzchar(path) || file.access(path, 1L) != 0L) skip("VARNELO_PROGRAM does not name the built program")
  path
}

data_file <- function(name) {
  folder <- Sys.getenv("VARNELO_DATA")
  if (!nzchar(folder)) skip("VARNELO_DATA does not name the data folder")
  file.path(folder, name)
}

# Runs `varnelo analyse ARGS` in a fresh folder; the folder. The exit
# status must be one of `statuses` (1: a series not analysed or a warning).
run_analyse <- function(args, statuses = 0L) {
  folder <- tempfile("varnelo-")
  dir.create(folder)
  old <- setwd(folder)
  on.exit(setwd(old))
  status <- system2(program(), c("analyse", shQuote(args)), stdout = FALSE, stderr = FALSE)
  expect_true(status %in% statuses, info = paste("exit status", status, "of", paste(args, collapse = " ")))
  folder
}

# A table's rows, every field as text ("" for an empty one).
csv_table <- function(path) {
  utils::read.csv(path, colClasses = "character", check.names = FALSE, na.strings = character(0))
}

# A column of numbers as the float32 values they were written from: the
# program writes the shortest text that reads back to its float, so the
# conversion is exact. An empty field is NA.
float32_column <- function(text) {
  v <- suppressWarnings(as.numeric(ifelse(text == "", NA, text)))
  .float32(v)
}

# Bit for bit: the same float32 numbers, NA where NA.
expect_same_floats <- function(got, text, label) {
  want <- float32_column(text)
  expect_identical(is.na(got), is.na(want), label = paste(label, "(where NA)"))
  at <- !is.na(want)
  bad <- which(got[at] != want[at])
  expect(length(bad) == 0L, sprintf("%s differs first at row %d: %.9g against %.9g", label,
                                    which(at)[bad[1L]], got[at][bad[1L]], want[at][bad[1L]]))
}
