# The R package's calls set against the C++ they make, on this machine in
# the same run, printed as ratios (package / C++) against their targets.
#
# Usage: Rscript bench/r_package.R <path of varnelo_bench> [repeats]
#
#  - analyse(x, resolution = 4, tapers = 8) on an AR(1) series of 32768
#    values against BM_AnalyseSeries at N = 32768, p = 4, K = 8 (the call
#    the package makes: the run of the series, its checks, the peak list and
#    the outcome as values) and BM_SeriesRun (the run alone, the Python
#    module's reference); the call's cost beyond the former is the
#    package's own (conversions, data frames, the R function's checks).
#  - analyse_rwl on nm580.rwl against the Python module's analyse_many on
#    the same series with the same number of jobs, when python3 imports the
#    module (from the python/ folder beside the benchmark's build, or where
#    it is installed).
# Each timing is the best of several repeats, in processor time of the
# process (every thread), which other work on a shared machine disturbs
# least. Figures to read, never a test.

suppressPackageStartupMessages(library(varnelo))
args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 1L) stop("usage: Rscript bench/r_package.R <path of varnelo_bench> [repeats]")
bench <- normalizePath(args[[1L]])
repeats <- if (length(args) > 1L) as.integer(args[[2L]]) else 5L
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))))
data <- file.path(dirname(here), "tests", "data", "nm580.rwl")

N <- 32768L
P <- 4L
K <- 8L
jobs <- 2L

# Best wall and processor time in seconds of one call, over `repeats`
# timings of `inner` calls each (R's clock counts milliseconds).
best_time <- function(call, repeats, inner = 10L) {
  wall <- cpu <- Inf
  for (i in seq_len(repeats)) {
    t <- system.time(for (j in seq_len(inner)) call(), gcFirst = FALSE)
    wall <- min(wall, t[["elapsed"]] / inner)
    cpu <- min(cpu, (t[["user.self"]] + t[["sys.self"]]) / inner)
  }
  c(wall = wall, cpu = cpu)
}

set.seed(42)
x <- as.numeric(stats::filter(rnorm(N), 0.6, method = "recursive"))
invisible(analyse(x, resolution = P, tapers = K))  # records made once, then kept
package <- best_time(function() analyse(x, resolution = P, tapers = K), repeats)

# Best wall and processor time in seconds of a case of the benchmark.
benchmark_case <- function(name) {
  out <- system2(bench, c(sprintf("--benchmark_filter=^%s/N:%d/p:%d/K:%d$", name, N, P, K),
                          "--benchmark_time_unit=ms", sprintf("--benchmark_repetitions=%d", repeats)),
                 stdout = TRUE, stderr = FALSE)
  rows <- grep(sprintf("^%s/N:%d/p:%d/K:%d +[0-9]", name, N, P, K), out, value = TRUE)
  fields <- lapply(strsplit(trimws(rows), " +"), function(f) as.numeric(f[c(2L, 4L)]) / 1000)
  c(wall = min(vapply(fields, `[`, 0, 1L)), cpu = min(vapply(fields, `[`, 0, 2L)))
}
series_run <- benchmark_case("BM_SeriesRun")
outcome <- benchmark_case("BM_AnalyseSeries")

rwl <- read_series(data)
invisible(analyse_rwl(rwl, jobs = jobs))
rwl_time <- best_time(function() analyse_rwl(rwl, jobs = jobs), repeats, inner = 1L)
python_path <- file.path(dirname(dirname(bench)), "python")
# The module's analyse_many, timed in a python3 of its own.
script <- tempfile(fileext = ".py")
writeLines(c(
  "import sys, time",
  sprintf("sys.path.insert(0, %s)", shQuote(python_path, "sh")),
  "import varnelo",
  sprintf("s = [v.values for v in varnelo.read(%s)]", shQuote(data, "sh")),
  sprintf("varnelo.analyse_many(s, jobs=%d)", jobs),
  "best = float('inf')",
  sprintf("for _ in range(%d):", repeats),
  "    c0 = time.process_time()",
  sprintf("    varnelo.analyse_many(s, jobs=%d)", jobs),
  "    best = min(best, time.process_time() - c0)",
  "print(best)"), script)
many <- suppressWarnings(system2("/usr/bin/python3", script, stdout = TRUE, stderr = FALSE))
many <- if (length(many) == 1L) as.numeric(many) else NA_real_

cat(sprintf("N = %d, p = %d, K = %d; best of %d; milliseconds (wall / processor)\n", N, P, K, repeats))
cat(sprintf("  %-32s %9.3f / %9.3f\n", "our series run (run_series)", 1e3 * series_run[["wall"]], 1e3 * series_run[["cpu"]]))
cat(sprintf("  %-32s %9.3f / %9.3f\n", "our outcome (analyse_series)", 1e3 * outcome[["wall"]], 1e3 * outcome[["cpu"]]))
cat(sprintf("  %-32s %9.3f / %9.3f\n", "varnelo::analyse (R package)", 1e3 * package[["wall"]], 1e3 * package[["cpu"]]))
cat(sprintf("  %-32s %9.3f / %9.3f\n", sprintf("analyse_rwl, nm580, %d jobs", jobs), 1e3 * rwl_time[["wall"]],
            1e3 * rwl_time[["cpu"]]))
if (!is.na(many)) cat(sprintf("  %-32s %9s / %9.3f\n", sprintf("analyse_many (module), %d jobs", jobs), "", 1e3 * many))
cat("Ratios (processor time) against their targets:\n")
for (case in list(list("analyse / series run", series_run), list("analyse / outcome", outcome))) {
  ratio <- package[["cpu"]] / case[[2L]][["cpu"]]
  cat(sprintf("  %-28s %7.4f  (target <= 1.1: %s)\n", case[[1L]], ratio, if (ratio <= 1.1) "met" else "NOT met"))
}
if (!is.na(many)) {
  ratio <- rwl_time[["cpu"]] / many
  cat(sprintf("  %-28s %7.4f  (target <= 1.1: %s)\n", "analyse_rwl / analyse_many", ratio,
              if (ratio <= 1.1) "met" else "NOT met"))
} else {
  cat("  (no Python module found: analyse_rwl is not set against analyse_many)\n")
}
