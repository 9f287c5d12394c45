#!/usr/bin/env python3
"""The dialogue and `varnelo analyse` give the same peaks for the same
series and settings: a scripted session lists the signal list after
option 0, and its entries (frequency to four decimals, significance, TREND)
must equal the rows of the peaks table that `analyse` writes.

Two series: the second ring-width series of the shared example file, and a
constructed one (two sinusoids in AR(1) noise) whose lines must be among
the 99 % peaks.

usage: dialogue_and_analyse_agree.py PROGRAM EXAMPLES_DIR
"""
import csv
import io
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile


def dialogue_peaks(program, folder, answers):
    env = dict(os.environ, VARNELO_PLOT_DEVICE="null")
    script = answers + ["0", "c", "c", "c", "c", "5", "0", "c", "8"]
    done = subprocess.run([program], input="\n".join(script) + "\n", text=True, cwd=folder, env=env,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"dialogue ended with {done.returncode}: {done.stderr}")
    rows = re.findall(r"^\s+\(?\s*(\d+)\)?\)?\s+([0-9.]+|TREND)\s+(\d+)%\s+[01]\s*$", done.stdout, re.M)
    return [(f, int(p)) for _, f, p in rows]


def analyse_peaks(program, folder, arguments):
    # --pad 1: the dialogue's grid.
    done = subprocess.run([program, "analyse", "--pad", "1"] + arguments, text=True, cwd=folder,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"analyse ended with {done.returncode}: {done.stderr}")
    table = list(csv.DictReader(io.StringIO(done.stdout)))
    return [("TREND" if r["trend"] == "yes" else f"{float(r['frequency']):.4f}", int(r["significance"]))
            for r in table]


def compare(name, dialogue, analyse):
    print(f"{name}: {len(dialogue)} peaks in the dialogue, {len(analyse)} in analyse")
    if not dialogue:
        sys.exit(f"{name}: the dialogue listed no peaks")
    if dialogue != analyse:
        sys.exit(f"{name}: the lists differ\n dialogue: {dialogue}\n analyse:  {analyse}")


def main():
    program = os.path.abspath(sys.argv[1])
    examples = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(examples, "ThreeSeries.rwl"), folder)
        compare("ThreeSeries.rwl series 2",
                dialogue_peaks(program, folder, ["ThreeSeries.rwl", "1", "2", "F"]),
                analyse_peaks(program, folder, ["ThreeSeries.rwl", "--layout", "1", "--series", "2"]))

        rng = random.Random(7)
        noise, values = 0.0, []
        for t in range(600):
            noise = 0.5 * noise + rng.gauss(0.0, 1.0)
            values.append(3.0 * math.cos(2 * math.pi * 0.0625 * t) + 2.0 * math.sin(2 * math.pi * 0.2 * t)
                          + noise)
        with open(os.path.join(folder, "made.txt"), "w") as f:
            f.write("made\n1\n" + "".join(f"{v:.6f}\n" for v in values))
        dialogue = dialogue_peaks(program, folder, ["made.txt", "3", "1", "F"])
        compare("constructed series", dialogue, analyse_peaks(program, folder, ["made.txt", "--layout", "3"]))
        for line in (0.0625, 0.2):
            if not any(f != "TREND" and abs(float(f) - line) < 2.0 / 600 and p == 99 for f, p in dialogue):
                sys.exit(f"the line at {line} is not among the 99 % peaks: {dialogue}")


main()
