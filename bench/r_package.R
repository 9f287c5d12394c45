# The R package's calls set against the C++ they make, on this machine in
# the same run, printed as ratios (package / C++) against their targets.
#
# Usage: Rscript bench/r_package.R <path of varnelo_bench> [repeats]
#
#  - analyse(x, resolution = 4, tapers = 8) on an AR(1) series of 32768
#    values against BM_SeriesRun at N = 32768, p = 4, K = 8 (the run of one
#    series that the package calls: its checks, the run and the peak list);
#    the call's cost beyond it is the package's own (conversions, data
#    frames, records kept).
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

best_time <- function(call, repeats) {
  wall <- cpu <- Inf
  for (i in seq_len(repeats)) {
    t <- system.time(call(), gcFirst = FALSE)
    wall <- min(wall, t[["elapsed"]])
    cpu <- min(cpu, t[["user.self"]] + t[["sys.self"]])
  }
  c(wall = wall, cpu = cpu)
}

set.seed(42)
x <- as.numeric(stats::filter(rnorm(N), 0.6, method = "recursive"))
analyse(x, resolution = P, tapers = K)  # records made once, then kept
package <- best_time(function() analyse(x, resolution = P, tapers = K), repeats)

json <- system2(bench, c(sprintf("--benchmark_filter=^BM_SeriesRun/N:%d/p:%d/K:%d$", N, P, K),
                         "--benchmark_format=console", "--benchmark_time_unit=ms",
                         sprintf("--benchmark_repetitions=%d", repeats)), stdout = TRUE)
rows <- grep(sprintf("^BM_SeriesRun/N:%d/p:%d/K:%d ", N, P, K), json, value = TRUE)
fields <- lapply(strsplit(trimws(rows), " +"), function(f) as.numeric(f[c(2L, 4L)]) / 1000)
series_run <- c(wall = min(vapply(fields, `[`, 0, 1L)), cpu = min(vapply(fields, `[`, 0, 2L)))

rwl <- read_series(data)
analyse_rwl(rwl, jobs = jobs)
rwl_time <- best_time(function() analyse_rwl(rwl, jobs = jobs), repeats)
python_path <- file.path(dirname(dirname(bench)), "python")
script <- sprintf(paste(
  "import sys, time; sys.path.insert(0, %s); import varnelo",
  "s = [v.values for v in varnelo.read(%s)]; varnelo.analyse_many(s, jobs=%d)",
  "best = min((lambda c0: (varnelo.analyse_many(s, jobs=%d), time.process_time() - c0)[1])(time.process_time())",
  "           for _ in range(%d))",
  "print(best)", sep = "\n"), shQuote(python_path, "sh"), shQuote(data, "sh"), jobs, jobs, repeats)
many <- suppressWarnings(system2("python3", c("-c", shQuote(script)), stdout = TRUE, stderr = FALSE))
many <- if (length(many) == 1L) as.numeric(many) else NA_real_

cat(sprintf("N = %d, p = %d, K = %d; best of %d; milliseconds (wall / processor)\n", N, P, K, repeats))
cat(sprintf("  %-32s %9.3f / %9.3f\n", "our series run (run_series)", 1e3 * series_run[["wall"]], 1e3 * series_run[["cpu"]]))
cat(sprintf("  %-32s %9.3f / %9.3f\n", "varnelo::analyse (R package)", 1e3 * package[["wall"]], 1e3 * package[["cpu"]]))
cat(sprintf("  %-32s %9.3f / %9.3f\n", sprintf("analyse_rwl, nm580, %d jobs", jobs), 1e3 * rwl_time[["wall"]],
            1e3 * rwl_time[["cpu"]]))
if (!is.na(many)) cat(sprintf("  %-32s %9s / %9.3f\n", sprintf("analyse_many (module), %d jobs", jobs), "", 1e3 * many))
cat("Ratios (processor time) against their targets:\n")
ratio <- package[["cpu"]] / series_run[["cpu"]]
cat(sprintf("  %-28s %7.4f  (target <= 1.1: %s)\n", "analyse / series run", ratio, if (ratio <= 1.1) "met" else "NOT met"))
if (!is.na(many)) {
  ratio <- rwl_time[["cpu"]] / many
  cat(sprintf("  %-28s %7.4f  (target <= 1.1: %s)\n", "analyse_rwl / analyse_many", ratio,
              if (ratio <= 1.1) "met" else "NOT met"))
} else {
  cat("  (no Python module found: analyse_rwl is not set against analyse_many)\n")
}
