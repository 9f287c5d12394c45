#!/usr/bin/python3
"""Side-by-side timings of the spectral core and two independent multitaper
implementations on the same machine, in the same run, printed as ratios
(ours / peer).

Usage: /usr/bin/python3 bench/peers.py <path of varnelo_bench> [repeats]

Peers (Debian packages python3-scipy and python3-nitime):
  - scipy.signal.windows.dpss(32768, 4, 8): the Slepian tapers alone;
  - nitime.algorithms.multi_taper_psd(x, NW=4, adaptive=True,
    jackknife=False) on an AR(1) series of 32768 values: tapers, transforms
    and adaptive weighting.
Ours, from the benchmark program: BM_Taper2 and BM_Spec (the whole run with
the start values: tapers, adaptive estimate, F-test, robust background,
reshaping) at N = 32768, p = 4, K = 8, and BM_SeriesRun, the run of one
series that the Python module calls (its checks, that run and the peak
list). In this process: the module's varnelo.analyse(x, resolution=4,
tapers=8) on the peers' series, the module taken from the python/ folder
of the benchmark's build (or wherever python3 finds one); the call's cost
over BM_SeriesRun is the module's own (conversions, arrays, records lent).

Each timing is the best of several repeats, as wall time and as processor
time of this process or of the benchmark; the ratios use processor time,
which other work on a shared machine disturbs least. Timings are figures to
read, never a test: the script always ends with status 0 unless it cannot
run at all.
"""

import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"

# The peers are Debian packages of the system interpreter; another python3
# earlier in PATH (a pyenv one, say) may lack them.
if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)

# One thread for the linear algebra, as in our single-threaded run.
for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(var, "1")

import json  # noqa: E402
import subprocess  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402
import scipy  # noqa: E402
import scipy.signal.windows  # noqa: E402
import nitime  # noqa: E402
import nitime.algorithms  # noqa: E402

N = 32768
NW = 4
K = 8
TARGETS = {
    "tapers / dpss": 1.0 / 20.0,
    "whole run / dpss": 0.12,
    "whole run / nitime": 0.06,
    "module / series run": 1.1,
}


def best_time(call, repeats):
    """Best wall and processor time in seconds of `repeats` calls."""
    wall = cpu = float("inf")
    for _ in range(repeats):
        w0, c0 = time.perf_counter(), time.process_time()
        call()
        w1, c1 = time.perf_counter(), time.process_time()
        wall = min(wall, w1 - w0)
        cpu = min(cpu, c1 - c0)
    return wall, cpu


def ar1_series(n, rho=0.6, seed=42):
    rng = np.random.default_rng(seed)
    e = rng.standard_normal(n)
    x = np.empty(n)
    acc = 0.0
    for t in range(n):
        acc = rho * acc + e[t]
        x[t] = acc
    return x


def ours(bench, repeats):
    """Best wall and processor times in seconds of our taper and run cases."""
    pattern = "^BM_(Taper2|Spec|SeriesRun)/N:%d/p:%d/K:%d$" % (N, NW, K)
    out = subprocess.run(
        [bench, "--benchmark_filter=" + pattern, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repeats],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/")[0]
        s = scale[b["time_unit"]]
        wall, cpu = b["real_time"] * s, b["cpu_time"] * s
        w0, c0 = best.get(name, (float("inf"), float("inf")))
        best[name] = (min(w0, wall), min(c0, cpu))
    return best


def the_module(bench):
    """The module of the benchmark's build, else the one installed; None
    when there is none."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bench))), "python"))
    try:
        import varnelo
    except ImportError:
        return None
    return varnelo


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5

    x = ar1_series(N)
    dpss = best_time(lambda: scipy.signal.windows.dpss(N, NW, K), repeats)
    mtpsd = best_time(
        lambda: nitime.algorithms.multi_taper_psd(x, NW=NW, adaptive=True, jackknife=False), repeats)
    varnelo = the_module(bench)
    module = None
    if varnelo is not None:
        varnelo.analyse(x, resolution=NW, tapers=K)  # records lent once, then reused
        module = best_time(lambda: varnelo.analyse(x, resolution=NW, tapers=K), repeats)
    mine = ours(bench, repeats)
    tapers, run, series_run = mine["BM_Taper2"], mine["BM_Spec"], mine["BM_SeriesRun"]

    print("Peers: scipy %s, nitime %s, numpy %s (%s)" % (
        scipy.__version__, nitime.__version__, np.__version__, SYSTEM_PYTHON))
    print("N = %d, p = NW = %d, K = %d; best of %d; milliseconds (wall / processor)" % (N, NW, K, repeats))
    rows = [
        ("scipy dpss", dpss),
        ("nitime multi_taper_psd", mtpsd),
        ("our taper2", tapers),
        ("our whole run (spec)", run),
        ("our series run (run_series)", series_run),
    ]
    if module is not None:
        rows.append(("varnelo.analyse (module)", module))
    for label, (w, c) in rows:
        print("  %-26s %9.3f / %9.3f" % (label, w * 1e3, c * 1e3))
    print("Ratios (ours / peer, processor time) against their targets:")
    ratios = {
        "tapers / dpss": tapers[1] / dpss[1],
        "whole run / dpss": run[1] / dpss[1],
        "whole run / nitime": run[1] / mtpsd[1],
    }
    if module is not None:
        ratios["module / series run"] = module[1] / series_run[1]
        ratios["module / dpss"] = module[1] / dpss[1]
        ratios["module / nitime"] = module[1] / mtpsd[1]
    else:
        print("  (no varnelo module found: build it with the benchmarks or make python)")
    for label, r in ratios.items():
        target = TARGETS.get(label)
        if target is None:
            print("  %-20s %7.4f" % (label, r))
            continue
        print("  %-20s %7.4f  (target <= %.4f: %s)" % (
            label, r, target, "met" if r <= target else "NOT met"))



# --- Whole file: every series of nm580.rwl, our command line against a loop
# of nitime's multi_taper_psd over the same series.

WHOLE_FILE = "nm580.rwl"
WHOLE_FILE_TARGET = 0.2


def decade_series(path):
    """The series of a decade ring-width file: a list of value arrays.

    A data line holds an 8-character identifier, a 4-digit year and up to
    ten 6-character values; 999 or -9999 closes a series. Lines whose year
    field is not a number (the header lines) are passed over."""
    series, current = [], []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\r\n")
            try:
                int(line[8:12])
            except ValueError:
                continue
            closed = False
            for i in range(12, len(line), 6):
                field = line[i:i + 6].strip()
                if not field:
                    continue
                v = int(field)
                if v in (999, -9999):
                    closed = True
                    break
                current.append(float(v))
            if closed:
                series.append(np.array(current))
                current = []
    return series


def whole_file(bench, repeats):
    """Our whole-file analysis (BM_WholeFile, reading to written tables) on
    one worker and on one per core, against nitime's multi_taper_psd in a
    loop over the same series with NW = 2 (its low-bias rule keeps the three
    tapers of our start settings, p = 2 and K = 3), adaptive weighting and
    no jackknife. nitime computes the spectrum only."""
    data = os.path.join(os.path.dirname(os.path.abspath(bench)), "..", "..", "tests", "data", WHOLE_FILE)
    if not os.path.exists(data):
        data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", WHOLE_FILE)
    series = decade_series(data)

    def loop():
        for x in series:
            nitime.algorithms.multi_taper_psd(x - x.mean(), Fs=1.0, NW=2, adaptive=True, jackknife=False)

    peer = best_time(loop, repeats)
    out = subprocess.run(
        [bench, "--benchmark_filter=^BM_WholeFile/", "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repeats],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/")[1]
        s = scale[b["time_unit"]]
        w0, c0 = best.get(name, (float("inf"), float("inf")))
        best[name] = (min(w0, b["real_time"] * s), min(c0, b["cpu_time"] * s))

    print()
    print("Whole file %s: %d series; best of %d; milliseconds (wall / processor)" % (
        WHOLE_FILE, len(series), repeats))
    print("  %-34s %9.3f / %9.3f" % ("nitime multi_taper_psd loop", peer[0] * 1e3, peer[1] * 1e3))
    for name in sorted(best):
        w, c = best[name]
        print("  %-34s %9.3f / %9.3f" % ("our analyse, " + name, w * 1e3, c * 1e3))
    print("Ratios (ours / nitime loop, wall time) against the target %.2f:" % WHOLE_FILE_TARGET)
    for name in sorted(best):
        r = best[name][0] / peer[0]
        print("  %-20s %7.4f  (%s)" % (name, r, "met" if r <= WHOLE_FILE_TARGET else "NOT met"))


if __name__ == "__main__":
    main()
    whole_file(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
