# read_series() gives the series the command line reads: as a data frame,
# each column holds its series' values from its first year to its last and
# NA elsewhere; as a list, each ts starts at that year.

read_cases <- list(
  list("nm580.rwl", list(), character()),
  list("ThreeSeries.rwl", list(layout = "ring-widths"), c("--layout", "ring-widths")),
  list("Tucson5.crn", list(), character()),
  list("DOEL1.fh", list(layout = "heidelberg"), c("--layout", "heidelberg"))
)

test_that("read_series gives the series of the command line's summary", {
  for (case in read_cases) {
    folder <- run_analyse(c(data_file(case[[1L]]), case[[3L]], "--summary", "summary.csv"), statuses = 0:1)
    table <- csv_table(file.path(folder, "summary.csv"))
    frame <- suppressWarnings(do.call(read_series, c(list(data_file(case[[1L]])), case[[2L]])))
    listed <- suppressWarnings(do.call(read_series, c(list(data_file(case[[1L]])), case[[2L]], as = "list")))
    expect_identical(names(frame), make.unique(table$name), label = case[[1L]])
    years <- as.numeric(rownames(frame))
    expect_identical(diff(years), rep(1, length(years) - 1L), label = paste(case[[1L]], "years"))
    for (j in seq_len(nrow(table))) {
      v <- frame[[j]]
      at <- which(!is.na(v))
      expect_identical(years[range(at)], as.numeric(c(table$first[j], table$last[j])), label = table$name[j])
      expect_length(v[min(at):max(at)], as.integer(table$n[j]))
      expect_identical(stats::start(listed[[j]])[1L], as.numeric(table$first[j]), label = table$name[j])
      expect_identical(as.numeric(listed[[j]]), v[min(at):max(at)], label = table$name[j])
    }
  }
})
