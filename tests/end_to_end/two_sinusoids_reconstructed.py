#!/usr/bin/env python3
"""End to end through the dialogue: a series of two sinusoids in white noise
is analysed (option 0), both detected lines are marked in the signal list
(option 5), the next run reconstructs them, and the saved reconstruction
data must be close to the two sinusoids themselves.

usage: two_sinusoids_reconstructed.py PROGRAM
"""
import math
import os
import random
import re
import subprocess
import sys
import tempfile

N = 1000
LINES = [(2.0, 0.1, 0.0), (1.5, 0.23, 0.7)]  # amplitude, cycles per sample, phase
SIGMA = 0.5


def truth(t):
    return sum(a * math.cos(2 * math.pi * f * t + ph) for a, f, ph in LINES)


def run(program, folder, answers):
    env = dict(os.environ, VARNELO_PLOT_DEVICE="null")
    done = subprocess.run([program], input="\n".join(answers) + "\n", text=True, cwd=folder,
                          env=env, capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"program ended with {done.returncode}: {done.stderr}")
    return done.stdout


def main():
    program = os.path.abspath(sys.argv[1])
    rng = random.Random(20261212)
    values = [truth(t) + rng.gauss(0.0, SIGMA) for t in range(N)]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "lines.txt"), "w") as f:
            f.write("lines\n1\n" + "".join(f"{v:.6f}\n" for v in values))
        start = ["lines.txt", "3", "1", "F", "0", "c", "c", "c", "c"]

        # First pass: which entries of the list are the two lines?
        listing = run(program, folder, start + ["5", "0", "c", "8"])
        entries = {int(n): float(f) for n, f in re.findall(r"^\s+(\d+)\)\s+([0-9.]+)\s+\d+%", listing, re.M)}
        marks = []
        for _, f, _ in LINES:
            near = [n for n, g in entries.items() if abs(g - f) < 2.0 / N]
            if len(near) != 1:
                sys.exit(f"line at {f} not listed once at 99/95/90 %: {entries}")
            marks.append(str(near[0]))

        # Second pass: mark both, reconstruct, save the numbers of the plot.
        run(program, folder, start + ["5"] + marks + ["0", "s", "recon.txt", "c", "8"])
        with open(os.path.join(folder, "recon.txt")) as f:
            rows = [list(map(float, line.split())) for line in f.readlines()[1:]]
    if len(rows) != N:
        sys.exit(f"{len(rows)} data lines, {N} expected")

    # Only the noise within each line's band (2W = 2p/N = 0.004 cycles per
    # sample wide for p = 2) can pass into the reconstruction: its variance
    # is about SIGMA^2 * 2 * 2 * 2W, an RMS of 0.045, plus the envelope's
    # end effects over a few taper lengths. 0.2 leaves room for those while
    # a missing or misplaced line (an RMS of 1.1 or more) fails at once.
    error = math.sqrt(sum((r[1] - truth(t)) ** 2 for t, r in enumerate(rows)) / N)
    size = math.sqrt(sum(truth(t) ** 2 for t in range(N)) / N)
    print(f"reconstruction RMS error {error:.4f} against signal RMS {size:.4f}")
    if error > 0.2:
        sys.exit("reconstruction too far from the two sinusoids")
    if abs(rows[1][0] - rows[0][0] - 1.0) > 1e-6:
        sys.exit("time step of the saved data is not dt = 1")


main()
