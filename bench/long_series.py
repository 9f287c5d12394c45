#!/usr/bin/python3
"""Long series: processor time and peak memory of the default run at
N = 2^20 against its peers, its growth from N = 2^15, and the memory of a
file of many short series. Figures to read, never a test.

Usage: /usr/bin/python3 bench/long_series.py PROGRAM [REFERENCE_PROGRAM]
  PROGRAM            the built varnelo (its module is taken from the
                     python/ folder beside it)
  REFERENCE_PROGRAM  another build of varnelo, to compare the resident
                     memory of `analyse tests/data/nm580.rwl` with

Each figure comes from a fresh process, so that its peak resident memory
is its own: the series (sin(2 pi 0.1234 t) + unit white noise) is made
first, the peak read, then the call timed by the process's processor
time, and the peak read again; the growth of the peak over the call is
what the call needed. Runs: varnelo.analyse(x, resolution=4, tapers=7)
(NW = 4, K = 7, every other setting at its default: padding to twice the
series, adaptive estimate, F-test, robust background, reshaping);
scipy.signal.windows.dpss(N, 4, 7) alone; nitime's
multi_taper_psd(x, NW=4, adaptive=True, jackknife=False) where it
finishes within the time given.
"""

import os
import pathlib
import resource
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
NITIME_SECONDS = 300


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def child(kind, n):
    import numpy as np
    t = np.arange(n)
    x = np.sin(2 * np.pi * 0.1234 * t) + np.random.default_rng(1).normal(size=n)
    before = peak_mb()
    start = time.process_time()
    if kind == "varnelo":
        import varnelo
        before = peak_mb()
        start = time.process_time()
        varnelo.analyse(x, resolution=4, tapers=7)
    elif kind == "dpss":
        from scipy.signal.windows import dpss
        before = peak_mb()
        start = time.process_time()
        dpss(n, 4, 7)
    elif kind == "nitime":
        import nitime.algorithms as alg
        before = peak_mb()
        start = time.process_time()
        alg.multi_taper_psd(x, NW=4, adaptive=True, jackknife=False)
    cpu = time.process_time() - start
    print(f"{cpu:.4f} {before:.1f} {peak_mb():.1f}")


def measure(kind, n, program, timeout=None):
    env = dict(os.environ)
    env["PYTHONPATH"] = str(pathlib.Path(program).resolve().parent / "python")
    try:
        done = subprocess.run([sys.executable, __file__, "--child", kind, str(n)], env=env, capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        print(done.stderr, file=sys.stderr)
        return None
    cpu, before, after = (float(v) for v in done.stdout.split())
    return cpu, before, after


def best(kind, n, program, repeats=3, timeout=None):
    runs = [measure(kind, n, program, timeout) for _ in range(repeats)]
    runs = [r for r in runs if r is not None]
    if not runs:
        return None
    return min(r[0] for r in runs), min(r[1] for r in runs), min(r[2] for r in runs)


def resident_kb(program, data):
    """The least peak resident memory of three runs of `analyse` on data,
    its tables written to a scratch folder."""
    import tempfile
    peaks = []
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(3):
            done = subprocess.run(["/usr/bin/time", "-v", program, "analyse", str(data), "--summary",
                                   os.path.join(folder, "summary.csv"), "--peaks", os.path.join(folder, "peaks.csv")],
                                  capture_output=True, text=True)
            peaks.append(peak_of(done.stderr))
    kept = [p for p in peaks if p is not None]
    return min(kept) if kept else None


def peak_of(text):
    for line in text.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split()[-1])
    return None


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--child":
        child(sys.argv[2], int(sys.argv[3]))
        return
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    program = sys.argv[1]
    big, small = 1 << 20, 1 << 15
    ours = best("varnelo", big, program)
    ours_small = best("varnelo", small, program, repeats=5)
    dpss = best("dpss", big, program)
    print(f"N = 2^20, NW = 4, K = 7: varnelo.analyse {ours[0]:.3f} s processor time; "
          f"scipy dpss alone {dpss[0]:.3f} s; ratio {ours[0] / dpss[0]:.3f}")
    print(f"cost 2^20 / 2^15: {ours[0]:.3f} / {ours_small[0]:.4f} s = {ours[0] / ours_small[0]:.1f}x "
          f"(N log N: {32 * 20 / 15:.1f}x)")
    for n in (1 << 15, 1 << 16, 1 << 17, 1 << 18, 1 << 19, 1 << 20):
        r = best("nitime", n, program, repeats=1, timeout=NITIME_SECONDS)
        if r is None:
            print(f"nitime multi_taper_psd at N = {n}: did not finish within {NITIME_SECONDS} s or failed")
            break
        o = best("varnelo", n, program)
        print(f"nitime multi_taper_psd at N = {n}: {r[0]:.3f} s, varnelo {o[0]:.4f} s, ratio {o[0] / r[0]:.4f}")
    m16 = best("varnelo", 1 << 16, program)
    m20 = ours
    grow16, grow20 = m16[2] - m16[1], m20[2] - m20[1]
    print(f"peak memory of the call: 2^16 {grow16:.1f} MB, 2^20 {grow20:.1f} MB, ratio {grow20 / grow16:.1f}x "
          f"(process before the call {m16[1]:.1f} and {m20[1]:.1f} MB)")
    data = HERE.parent / "tests" / "data" / "nm580.rwl"
    now = resident_kb(program, data)
    line = f"nm580.rwl (119 series): peak resident {now} kB"
    if len(sys.argv) >= 3:
        before = resident_kb(sys.argv[2], data)
        line += f", reference build {before} kB, ratio {now / before:.2f}"
    print(line)


if __name__ == "__main__":
    main()
