"""Series far beyond the dialogue's store: a sinusoid of known frequency in
white noise, 2^20 values, is found by the module and by the command line
reading it from a CSV table, padded, with the records sized to it."""
import numpy as np

import varnelo
from conftest import run_analyse, table

N = 1 << 20
# A line between two frequencies of the unpadded grid, so that only the
# padded transform (twice the series by default) lies within a quarter
# of a bin of it.
FREQUENCY = (131072 + 0.5) / N


def long_series(seed=5, n=N, amplitude=0.05):
    t = np.arange(n)
    noise = np.random.default_rng(seed).normal(size=n)
    return (amplitude * np.sin(2 * np.pi * FREQUENCY * t + 0.3) + noise).astype(np.float32)


def strongest_near(frequencies, statistics, f, width):
    near = np.abs(np.asarray(frequencies) - f) <= width
    return near.any() and np.max(np.asarray(statistics)[near]) == np.max(statistics)


# The band around the line, to look at it alone.
BAND = (0.12, 0.13)


def test_module_finds_the_line_of_a_series_of_2_to_the_20_values():
    x = long_series()
    r = varnelo.analyse(x, signal="harmonic", null="local", band=BAND)
    # The default transform holds twice the series: 2^21 points.
    assert np.float32(r.frequency[1] - r.frequency[0]) == np.float32(1.0 / (2 * N))
    assert abs(len(r.frequency) - 0.01 * 2 * N) <= 2
    p = r.peaks
    assert np.any((p["level"] == 99) & (np.abs(p["frequency"] - FREQUENCY) <= 0.25 / N))
    # Its amplitude 0.05 against unit noise: F far above any noise bin.
    assert strongest_near(r.frequency, r.f, FREQUENCY, 1.0 / N)


def test_the_line_is_listed_over_the_whole_band():
    # Over all 2^21 bins the nominal 99 % level is crossed by noise some
    # 10^4 times, far more than the 300 candidates the search holds: a run
    # sized to its series keeps the strongest of them, so the line is
    # listed without a band, and first by its statistic.
    x = long_series(amplitude=0.3)
    r = varnelo.analyse(x)
    p = r.peaks
    strongest = p[np.argmax(p["statistic"])]
    assert strongest["level"] == 99 and abs(strongest["frequency"] - FREQUENCY) <= 0.25 / N


def test_series_beyond_the_dialogues_store_are_analysed():
    # 40000 values: beyond the dialogue's 32768 of a run.
    x = np.random.default_rng(4).normal(size=40000)
    r = varnelo.analyse(x)
    assert len(r.frequency) == 65536


def test_module_reconstructs_a_long_series_line():
    n = 1 << 17
    t = np.arange(n)
    x = (np.sin(2 * np.pi * 0.1 * t) + 0.1 * np.random.default_rng(2).normal(size=n)).astype(np.float32)
    rec = varnelo.reconstruct(x, [0.1])
    assert len(rec.sum) == n
    middle = slice(n // 4, 3 * n // 4)
    # The rebuilt sinusoid matches the noiseless one to a few percent.
    truth = np.sin(2 * np.pi * 0.1 * t)
    assert np.sqrt(np.mean((rec.sum[middle] - truth[middle]) ** 2)) < 0.05


def test_command_line_reads_and_finds_the_line_of_a_long_csv_series(program, tmp_path):
    x = long_series()
    csv = tmp_path / "long.csv"
    with open(csv, "w") as out:
        out.write("time,long\n")
        out.write("".join(f"{i + 1},{v:.7g}\n" for i, v in enumerate(x)))
    run_analyse(program, ["--layout", "csv", "--signal", "harmonic", "--null", "local", "--band", "0.12:0.13", "--peaks", "peaks.csv",
                          "--summary", "summary.csv", str(csv)], tmp_path)
    summary = table(tmp_path / "summary.csv")
    assert len(summary) == 1
    peaks = table(tmp_path / "peaks.csv")
    found = [row for row in peaks if abs(float(row["frequency"]) - FREQUENCY) <= 0.25 / N
             and float(row["significance"]) == 99]
    assert found, peaks[:5]
