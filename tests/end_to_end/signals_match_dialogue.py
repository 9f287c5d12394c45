#!/usr/bin/env python3
"""A scripted session and `varnelo analyse --reconstruct` rebuild the same
signals: the session runs the spectrum (option 0), marks in the signal
list every entry at or above 95 %, reconstructs under the default
constraint and saves the kind-6 plot data ("s"); `analyse --reconstruct 95
--signals` on the same file must write the same reconstruction and the
same demeaned series (the plot data keep six significant digits, so each
CSV value rounded to six digits must give the saved text's value), with
times moved by the series' first year. The peaks table marks as
reconstructed exactly the entries the session marked.

The series: a trend, two sinusoids and AR(1) noise, from year 1850.

usage: signals_match_dialogue.py PROGRAM
"""
import csv
import decimal
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

FIRST_YEAR = 1850
N = 800
LEVEL = 95
ENTRY = re.compile(r"^\s+\(?\s*(\d+)\)?\)?\s+([0-9.]+|TREND)\s+(\d+)%\s+[01]\s*$", re.M)


def run_dialogue(program, folder, answers):
    env = dict(os.environ, VARNELO_PLOT_DEVICE="null")
    done = subprocess.run([program], input="\n".join(answers) + "\n", text=True, cwd=folder, env=env,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"the dialogue ended with {done.returncode}: {done.stderr}")
    return done.stdout


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def six_digits(x):
    """x rounded to six significant digits, ties away from zero, as the
    plot data's list-directed reals show it."""
    d = decimal.Decimal(x)
    if d == 0:
        return d
    exponent = d.adjusted() - 5
    return d.quantize(decimal.Decimal(1).scaleb(exponent), rounding=decimal.ROUND_HALF_UP)


def main():
    program = os.path.abspath(sys.argv[1])
    rng = random.Random(1850)
    noise, values = 0.0, []
    for t in range(N):
        noise = 0.4 * noise + rng.gauss(0.0, 1.0)
        values.append(0.004 * t + 2.5 * math.cos(2 * math.pi * 0.09 * t) + 1.5 * math.sin(2 * math.pi * 0.31 * t)
                      + noise)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "made.txt"), "w") as f:
            f.write(f"made\n{FIRST_YEAR}\n" + "".join(f"{v:.5f}\n" for v in values))
        start = ["made.txt", "3", "1", "F", "0", "c", "c", "c", "c"]

        # The signal list after the spectral run, and the entries to mark.
        listing = run_dialogue(program, folder, start + ["5", "0", "c", "8"])
        entries = [(int(n), f, int(p)) for n, f, p in ENTRY.findall(listing)]
        marks = [str(n) for n, _, p in entries if p >= LEVEL]
        if not marks or len(marks) == len(entries):
            sys.exit(f"the list should hold entries on both sides of {LEVEL} %: {entries}")
        run_dialogue(program, folder, start + ["5"] + marks + ["0", "s", "recon.txt", "c", "8"])
        with open(os.path.join(folder, "recon.txt")) as f:
            saved = [line.split() for line in f.readlines()[1:]]

        # --pad 1: the dialogue's grid.
        done = subprocess.run([program, "analyse", "made.txt", "--layout", "3", "--pad", "1", "--reconstruct", str(LEVEL),
                               "--signals", "signals.csv", "--peaks", "peaks.csv"],
                              text=True, cwd=folder, capture_output=True, timeout=120)
        if done.returncode != 0:
            sys.exit(f"analyse ended with {done.returncode}: {done.stderr}")
        with open(os.path.join(folder, "signals.csv")) as f:
            rows = list(csv.DictReader(f))
        with open(os.path.join(folder, "peaks.csv")) as f:
            peaks = list(csv.DictReader(f))

    print(f"{len(marks)} of {len(entries)} entries marked; {len(saved)} saved lines, {len(rows)} rows")
    if len(saved) != N or len(rows) != N:
        sys.exit(f"{N} values expected")
    flags = ["yes" if p >= LEVEL else "no" for _, _, p in entries]
    if [p["reconstructed"] for p in peaks] != flags:
        sys.exit(f"the peaks table marks {[p['reconstructed'] for p in peaks]}, the session {flags}")
    if max(abs(float(r["reconstruction"])) for r in rows) < 1.0:
        sys.exit("the reconstruction of two marked lines is nearly zero")
    for i, (line, row) in enumerate(zip(saved, rows)):
        time, signal, value = (decimal.Decimal(x) for x in line)
        for name, csv_value, shown in (("reconstruction", row["reconstruction"], signal),
                                       ("value", row["value"], value)):
            if six_digits(float32(float(csv_value))) != shown:
                sys.exit(f"value {i + 1}: {name} {csv_value} in the CSV, {shown} in the plot data")
        # The plot data count time from 0; the CSV from the first year.
        if abs(float(row["time"]) - FIRST_YEAR - float(time)) > 1e-3:
            sys.exit(f"value {i + 1}: time {row['time']} against {time} after {FIRST_YEAR}")
        if row["series"] != "1" or row["name"] != "made":
            sys.exit(f"value {i + 1}: series {row['series']} {row['name']}")
    if float(rows[0]["time"]) != FIRST_YEAR or float(rows[1]["time"]) != FIRST_YEAR + 1:
        sys.exit("the times do not start at the first year, one year apart")


main()
