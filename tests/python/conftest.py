"""Shared fixtures of the module's tests: the built program, the data
files, and the command line's CSV tables read back.

The module is imported from PYTHONPATH (the build's python/ folder) and
the program is named by the environment variable VARNELO_PROGRAM; both
are set by the CTest registration."""
import csv
import os
import pathlib
import subprocess

import numpy as np
import pytest

DATA = pathlib.Path(__file__).resolve().parent.parent / "data"


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("VARNELO_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("VARNELO_PROGRAM does not name the built program")
    return path


@pytest.fixture(scope="session")
def data():
    return DATA


def run_analyse(program, args, folder, statuses=(0,)):
    """Runs `varnelo analyse ARGS` in `folder`; its standard output. The
    exit status must be one of `statuses` (1: a series not analysed)."""
    done = subprocess.run([program, "analyse"] + [str(a) for a in args], cwd=folder, capture_output=True,
                          text=True, timeout=600)
    assert done.returncode in statuses, done.stderr
    return done.stdout


def table(path):
    """The rows of a CSV table as dictionaries keyed by its header."""
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def f32(text):
    """A CSV number as the float32 it was written from: the program writes
    the shortest text that reads back to its float, so the conversion is
    exact. An empty field is None."""
    return None if text == "" else np.float32(float(text))


def program_has_option(program, flag):
    done = subprocess.run([program, "analyse", "--help"], capture_output=True, text=True, timeout=60)
    return flag in done.stdout
