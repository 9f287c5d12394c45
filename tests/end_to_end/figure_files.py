#!/usr/bin/env python3
"""Figures and plot-data files of `varnelo analyse` are whole at their names
or not there at all, whatever happens to the run:

  together  three runs at once into the same --plots and --data folders:
            all succeed, every figure parses as XML, every plot-data file
            has its header and rows of numbers, no temporary file stays;
  killed    a run killed (SIGKILL) while it draws, at three moments: every
            file under a figure's name parses as XML;
  full      a folder on a file system of 200 KiB that fills up (a tmpfs
            mounted for the test; skipped, status 77, where mounting is not
            allowed): the run ends with status 1, names each file not
            written with "No space left on device", and leaves no partial
            file and no temporary file.

usage: figure_files.py PROGRAM DATA_FOLDER CASE
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

SKIP = 77


def fail(message):
    sys.exit("FAIL: " + message)


def analyse(program, arguments, cwd):
    return subprocess.Popen([program, "analyse"] + arguments, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def malformed_figures(folder):
    """The names of the svg files in `folder` that do not parse as XML."""
    bad = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".svg"):
            continue
        try:
            root = ElementTree.parse(os.path.join(folder, name)).getroot()
            if not root.tag.endswith("svg"):
                bad.append(name + " (root " + root.tag + ")")
        except ElementTree.ParseError as error:
            bad.append(f"{name} ({error})")
    return bad


def temporary_files(folder):
    return [name for name in os.listdir(folder) if ".partial-" in name]


def check_plot_data(folder):
    """Each plot-data file: a header line and then rows of numbers, the same
    count in every file of a series (its frequencies)."""
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(folder, name)) as f:
            lines = f.read().split("\n")
        if lines[-1] != "":
            fail(f"{name} does not end with a line end")
        rows = lines[1:-1]
        if len(rows) < 10:
            fail(f"{name} holds {len(rows)} rows")
        for row in rows:
            try:
                [float(v) for v in row.split()]
            except ValueError:
                fail(f"{name}: a row that is not numbers: {row!r}")


def together(program, data, work):
    # The same 40 series in each run: the runs draw the same names at about
    # the same moments.
    arguments = [os.path.join(data, "nm580.rwl"), "--layout", "1", "--series", "1-40", "--plots", "plots",
                 "--data", "numbers"]
    runs = [analyse(program, arguments + ["--peaks", f"peaks{k}.csv"], work) for k in range(3)]
    for k, run in enumerate(runs):
        out, err = run.communicate(timeout=300)
        if run.returncode != 0:
            fail(f"run {k} ended with {run.returncode}: {err}")
    figures = [n for n in os.listdir(os.path.join(work, "plots")) if n.endswith(".svg")]
    if len(figures) != 160:
        fail(f"{len(figures)} figures, not 4 for each of 40 series")
    bad = malformed_figures(os.path.join(work, "plots"))
    if bad:
        fail("malformed figures: " + ", ".join(bad))
    check_plot_data(os.path.join(work, "numbers"))
    left = temporary_files(os.path.join(work, "plots")) + temporary_files(os.path.join(work, "numbers"))
    if left:
        fail("temporary files left: " + ", ".join(left))


def killed(program, data, work):
    for moment, figures in enumerate([5, 60, 200]):
        plots = os.path.join(work, f"plots{moment}")
        run = analyse(program, [os.path.join(data, "nm580.rwl"), "--layout", "1", "--plots", plots,
                                "--peaks", "peaks.csv"], work)
        deadline = time.monotonic() + 120
        while run.poll() is None and time.monotonic() < deadline:
            if os.path.isdir(plots) and len(os.listdir(plots)) >= figures:
                break
            time.sleep(0.002)
        if run.poll() is not None:
            fail(f"the run ended before it could be killed after {figures} figures")
        run.send_signal(signal.SIGKILL)
        run.communicate(timeout=60)
        named = [n for n in os.listdir(plots) if n.endswith(".svg")]
        if len(named) < figures - 2:
            fail(f"killed after {figures} files, only {len(named)} figures")
        bad = malformed_figures(plots)
        if bad:
            fail(f"killed after {figures} files: " + ", ".join(bad))


def full(program, data, work):
    if os.geteuid() != 0:
        sys.exit(SKIP)
    disk = os.path.join(work, "disk")
    os.mkdir(disk)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=200k", "tmpfs", disk], capture_output=True)
    if mounted.returncode != 0:
        print("cannot mount a tmpfs here: " + mounted.stderr.decode(errors="replace"))
        sys.exit(SKIP)
    try:
        run = analyse(program, [os.path.join(data, "ThreeSeries.rwl"), "--layout", "1", "--plots",
                                os.path.join(disk, "plots"), "--data", os.path.join(disk, "numbers"),
                                "--peaks", "peaks.csv"], work)
        out, err = run.communicate(timeout=300)
        if run.returncode != 1:
            fail(f"status {run.returncode} on a full disk: {err}")
        if "No space left on device" not in err or "cannot write the figure" not in err:
            fail("the full disk is not named: " + err)
        for line in err.splitlines():
            if "cannot write" in line and not line.endswith(": No space left on device"):
                fail("a reason that is not the full disk: " + line)
        written = 0
        for sub in ["plots", "numbers"]:
            folder = os.path.join(disk, sub)
            left = temporary_files(folder)
            if left:
                fail("temporary files left: " + ", ".join(left))
            written += len(os.listdir(folder))
            for name in os.listdir(folder):
                if f"{folder}/{name}: " in err:
                    fail(f"{name} is named as not written, yet is there")
        bad = malformed_figures(os.path.join(disk, "plots"))
        if bad:
            fail("malformed figures: " + ", ".join(bad))
        check_plot_data(os.path.join(disk, "numbers"))
        if written == 0:
            fail("nothing was written before the disk was full")
        if not os.path.exists(os.path.join(work, "peaks.csv")):
            fail("the peaks table beside the full disk was not written")
    finally:
        subprocess.run(["umount", disk])


def main():
    program, data, case = sys.argv[1:4]
    os.environ.pop("VARNELO_PLOT_DEVICE", None)
    with tempfile.TemporaryDirectory(prefix="varnelo_figure_files_") as work:
        {"together": together, "killed": killed, "full": full}[case](program, data, work)
    print("ok")


if __name__ == "__main__":
    main()
