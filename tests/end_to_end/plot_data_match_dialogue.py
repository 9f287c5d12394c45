#!/usr/bin/env python3
"""The plot-data files of `varnelo analyse --data` are byte for byte the
files the dialogue saves with "s" from the plot options menu after the same
run: the raw spectrum with its levels, the reshaped and harmonic spectra,
the median-smoothed spectrum and the F-test.

Two series: the second ring-width series of ThreeSeries.rwl, and a
constructed one of 300 values (a sinusoid in AR(1) noise) read as a single
column.

usage: plot_data_match_dialogue.py PROGRAM DATA_FILE
"""
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

KINDS = ["raw-spectrum", "reshaped-harmonic", "median-spectrum", "f-test"]


def dialogue_files(program, folder, answers):
    """Runs the dialogue and saves each plot of the spectral run as dialogue-KIND.txt."""
    env = dict(os.environ, VARNELO_PLOT_DEVICE="null")
    script = answers + ["0"]
    for kind in KINDS:
        script += ["s", f"dialogue-{kind}.txt", "c"]
    script += ["8"]
    done = subprocess.run([program], input="\n".join(script) + "\n", text=True, cwd=folder, env=env,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"dialogue ended with {done.returncode}: {done.stderr}")
    return {kind: open(os.path.join(folder, f"dialogue-{kind}.txt"), "rb").read() for kind in KINDS}


def analyse_files(program, folder, arguments, stem):
    data = os.path.join(folder, "data")
    # --pad 1: the dialogue's grid.
    done = subprocess.run([program, "analyse", "--pad", "1"] + arguments + ["--data", data], text=True, cwd=folder,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"analyse ended with {done.returncode}: {done.stderr}")
    files = {kind: open(os.path.join(data, f"{stem}-{kind}.txt"), "rb").read() for kind in KINDS}
    shutil.rmtree(data)
    return files


def compare(name, dialogue, analyse):
    for kind in KINDS:
        lines = dialogue[kind].count(b"\n")
        if lines < 10:
            sys.exit(f"{name} {kind}: the dialogue saved only {lines} lines")
        if dialogue[kind] != analyse[kind]:
            a, b = dialogue[kind].split(b"\n"), analyse[kind].split(b"\n")
            first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            sys.exit(f"{name} {kind}: the files differ at line {first + 1}\n dialogue: {a[first:first + 1]}\n"
                     f" analyse:  {b[first:first + 1]}")
        print(f"{name} {kind}: {lines} lines alike")


def main():
    program = os.path.abspath(sys.argv[1])
    rwl = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(rwl, os.path.join(folder, "ThreeSeries.rwl"))
        compare("ThreeSeries.rwl series 2",
                dialogue_files(program, folder, ["ThreeSeries.rwl", "1", "2", "F"]),
                analyse_files(program, folder, ["ThreeSeries.rwl", "--layout", "1", "--series", "2"], "002-538141"))

        rng = random.Random(11)
        noise, values = 0.0, []
        for t in range(300):
            noise = 0.6 * noise + rng.gauss(0.0, 1.0)
            values.append(2.5 * math.cos(2 * math.pi * 0.1 * t) + noise)
        with open(os.path.join(folder, "made.txt"), "w") as f:
            f.write("made\n1\n" + "".join(f"{v:.6f}\n" for v in values))
        compare("constructed series",
                dialogue_files(program, folder, ["made.txt", "3", "1", "F"]),
                analyse_files(program, folder, ["made.txt", "--layout", "3"], "001-made"))


main()
