"""The module against the command line: for the same file, series and
settings, `analyse` gives the --spectra columns and the peaks table bit
for bit, `reconstruct` gives the --signals columns, and `read` gives the
series the --summary describes."""
import subprocess

import numpy as np
import pytest

import varnelo
from conftest import f32, program_has_option, run_analyse, table

MONTHLY = dict(layout="monthly", skip=3, columns=12, multiplier=1.0)
MONTHLY_ARGS = ["--layout", "6", "--skip", "3", "--columns", "12", "--multiplier", "1"]
# Files that read with warnings (the monthly file's short last year and its
# notes after the data): the command line exits 1 after analysing them.
WARNED = {"sunspots_monthly.dat"}

# (name, file, reading keywords, reading options, series number,
#  analysis keywords, the same settings as options)
CASES = [
    ("nm580 series 1, start settings", "nm580.rwl", {}, [], 1, {}, []),
    ("nm580 series 7, harmonic F-test with five tapers", "nm580.rwl", {}, [], 7,
     dict(resolution=3, tapers=5, signal="harmonic"),
     ["--resolution", "3", "--tapers", "5", "--signal", "harmonic"]),
    ("ThreeSeries 2, white null, raw background, hires, by dt, no reshaping", "ThreeSeries.rwl", {}, [], 2,
     dict(null="white", background="raw", estimate="hires", normalise="dt", reshape="off"),
     ["--null", "white", "--background", "raw", "--estimate", "hires", "--normalise", "dt", "--reshape", "off"]),
    ("monthly sunspots, band, local null, reshaping at 99", "sunspots_monthly.dat", MONTHLY, MONTHLY_ARGS, 1,
     dict(band=(0.02, 4.0), null="local", reshape=99, fit="linear"),
     ["--band", "0.02:4", "--null", "local", "--reshape", "99", "--fit", "linear"]),
    ("Tucson5 chronology 3, one taper (no F-test), narrowband", "Tucson5.crn", {}, [], 3,
     dict(tapers=1, resolution=1, signal="narrowband", normalise="n"),
     ["--tapers", "1", "--resolution", "1", "--signal", "narrowband", "--normalise", "n"]),
    ("nm580 series 2, calibrated with 30 surrogates", "nm580.rwl", {}, [], 2,
     dict(calibrate=30, seed=7), ["--calibrate", "30", "--seed", "7"]),
    ("nm580 series 5, p = 2.5 with four tapers", "nm580.rwl", {}, [], 5,
     dict(resolution=2.5, tapers=4), ["--resolution", "2.5", "--tapers", "4"]),
    ("nm580 series 3, p = 3.5, exact concentrations, jackknife, calibrated", "nm580.rwl", {}, [], 3,
     dict(resolution=3.5, tapers=6, concentrations="exact", jackknife=True, calibrate=20, seed=3),
     ["--resolution", "3.5", "--tapers", "6", "--concentrations", "exact", "--jackknife", "--calibrate", "20",
      "--seed", "3"]),
    ("ThreeSeries 1, p = 5.5, hires, harmonic", "ThreeSeries.rwl", {}, [], 1,
     dict(resolution=5.5, tapers=8, estimate="hires", signal="harmonic"),
     ["--resolution", "5.5", "--tapers", "8", "--estimate", "hires", "--signal", "harmonic"]),
]

# Settings of the analysis options beyond the menu, each checked when the
# program offers its option.
OPTION_CASES = [
    ("--pad", dict(pad=2), ["--pad", "2"]),
    ("--pad", dict(pad=1), ["--pad", "1"]),
    ("--concentrations", dict(concentrations="exact"), ["--concentrations", "exact"]),
    ("--jackknife", dict(jackknife=True), ["--jackknife"]),
    ("--detrend", dict(detrend="negexp"), ["--detrend", "negexp"]),
    ("--detrend", dict(detrend="spline", spline_length=50.0), ["--detrend", "spline:50"]),
]


def series_of(data, name, reading, number):
    series = varnelo.read(data / name, **reading)
    s = series[number - 1]
    assert s.number == number
    return s


def expect_column(rows, column, array, label):
    """Every row's field equals the array element bit for bit; an empty
    column is an array the run did not compute (None)."""
    fields = [r[column] for r in rows]
    if all(f == "" for f in fields) and column != "period":
        assert array is None, f"{label}: {column} is empty in the table but computed"
        return
    assert array is not None, f"{label}: {column} computed by the program only"
    assert array.dtype == np.float32 and array.shape == (len(rows),), label
    expected = np.array([np.inf if f == "" else f32(f) for f in fields], dtype=np.float32)
    bad = np.flatnonzero(expected.view(np.uint32) != array.view(np.uint32))
    assert bad.size == 0, f"{label}: {column} differs first at row {bad[:1]}: {expected[bad[:1]]} {array[bad[:1]]}"


def compare(program, tmp_path, name, file, reading, reading_args, number, keywords, options, data):
    run_analyse(program, [data / file, *reading_args, "--series", number, *options, "--spectra", "spectra.csv",
                          "--peaks", "peaks.csv", "--summary", "summary.csv"], tmp_path,
                statuses=(1,) if file in WARNED else (0,))
    s = series_of(data, file, reading, number)
    if keywords.get("calibrate"):
        # Series i of the list draws the surrogates of the file's series i + 1.
        first = varnelo.read(data / file, **reading)[:number]
        r = varnelo.analyse_many([f.values for f in first], s.dt, **keywords)[-1]
    else:
        r = varnelo.analyse(s.values, s.dt, **keywords)
    rows = table(tmp_path / "spectra.csv")
    assert len(rows) == len(r.frequency) > 0, name
    for column, array in [("frequency", r.frequency), ("period", r.period), ("raw", r.raw),
                          ("background", r.background), ("median", r.median), ("reshaped", r.reshaped),
                          ("harmonic", r.harmonic), ("F", r.f)]:
        expect_column(rows, column, array, name)
    for j, column in enumerate(["level50", "level90", "level95", "level99"]):
        expect_column(rows, column, None if r.levels is None else r.levels[j], name)
    for j, column in enumerate(["F90", "F95", "F99"]):
        expect_column(rows, column, None if r.f_levels is None else np.full(len(rows), r.f_levels[j]), name)
    if "lower95" in rows[0]:
        expect_column(rows, "lower95", r.lower95, name)
        expect_column(rows, "upper95", r.upper95, name)

    summary = table(tmp_path / "summary.csv")[0]
    for column, value in [("rhoData", r.rho_data), ("rho1", r.rho1), ("rhoFit", r.rho_fit),
                          ("meanRawLevel", r.mean_raw_level), ("meanFitLevel", r.mean_fit_level)]:
        assert f32(summary[column]) == np.float32(value), f"{name}: {column}"
    if summary.get("tauFit"):
        assert f32(summary["tauFit"]) == np.float32(r.tau_fit), name
    if keywords.get("calibrate"):
        assert r.exceed.dtype == np.float64 and r.exceed.shape == (3,)
        for j, level in enumerate(["90", "95", "99"]):
            assert f32(summary["exceed" + level]) == np.float32(r.exceed[j]), name
            assert f32(summary["falsePeaks" + level]) == np.float32(r.false_peaks[j]), name
        assert f32(summary["seriesExceed99"]) == np.float32(r.series_exceed99), name
        assert int(summary["familyPeaks"]) == r.family_peaks == int(np.sum(r.peaks["p_family"] <= 0.05)), name
    else:
        assert r.exceed is None and r.false_peaks is None and r.series_exceed99 is None
        assert r.family_peaks is None

    peaks = table(tmp_path / "peaks.csv")
    assert len(peaks) == len(r.peaks), name
    assert all(p["test"] == ("F" if r.statistic == "F" else "ratio") for p in peaks), name
    for p, q in zip(peaks, r.peaks):
        assert f32(p["frequency"]) == q["frequency"], name
        assert f32(p["significance"]) == q["level"], name
        assert f32(p["statistic"]) == q["statistic"], name
        assert (p["trend"] == "yes") == bool(q["trend"]), name
        assert (np.isnan(q["period"]) if p["period"] == "" else f32(p["period"]) == q["period"]), name
        if "pLocal" in p:
            assert f32(p["pLocal"]) == q["p_local"] and f32(p["pFamily"]) == q["p_family"], name
        else:
            assert np.isnan(q["p_local"]) and np.isnan(q["p_family"]), name
    return r


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_spectra_and_peaks_equal_the_command_line(program, data, tmp_path, case):
    name, file, reading, reading_args, number, keywords, options = case
    compare(program, tmp_path, name, file, reading, reading_args, number, keywords, options, data)


@pytest.mark.parametrize("case", OPTION_CASES, ids=[" ".join(c[2]) for c in OPTION_CASES])
def test_options_beyond_the_menu_equal_the_command_line(program, data, tmp_path, case):
    flag, keywords, options = case
    if not program_has_option(program, flag):
        pytest.skip(f"the program has no {flag} yet")
    r = compare(program, tmp_path, " ".join(options), "nm580.rwl", {}, [], 4, keywords, options, data)
    if flag == "--jackknife":
        assert r.lower95 is not None and np.all(r.lower95 <= r.raw) and np.all(r.raw <= r.upper95)
    if flag == "--detrend":
        assert r.detrend in ("negexp", "linear", "mean", "spline")


def float32_mean(values):
    """The mean the program subtracts: the values summed in order in
    float32, divided by their number."""
    total = np.float32(0)
    for v in values:
        total = np.float32(total + v)
    return np.float32(total / np.float32(len(values)))


@pytest.mark.parametrize("file,number,resolution", [("ThreeSeries.rwl", 1, None), ("nm580.rwl", 3, None),
                                                    ("nm580.rwl", 3, 2.5)])
def test_reconstruct_equals_the_signals_table(program, data, tmp_path, file, number, resolution):
    options = [] if resolution is None else ["--resolution", resolution, "--tapers", "4"]
    run_analyse(program, [data / file, "--series", number, *options, "--reconstruct", "90", "--signals",
                          "signals.csv", "--peaks", "peaks.csv"], tmp_path)
    s = series_of(data, file, {}, number)
    peaks = table(tmp_path / "peaks.csv")
    rebuilt = np.array([f32(p["frequency"]) for p in peaks if p["reconstructed"] == "yes"], dtype=np.float32)
    assert rebuilt.size > 0
    rows = table(tmp_path / "signals.csv")
    assert len(rows) == len(s.values)
    rc = varnelo.reconstruct(s.values, rebuilt, s.dt, **({} if resolution is None else
                                                         dict(resolution=resolution, tapers=4)))
    assert rc.sum.dtype == np.float32 and rc.components.shape == (rebuilt.size, len(s.values))
    assert rc.rebuilt.all() and rc.reasons == [""] * rebuilt.size
    expected = np.array([f32(r["reconstruction"]) for r in rows], dtype=np.float32)
    assert np.array_equal(expected.view(np.uint32), rc.sum.view(np.uint32))
    # The components add up to the sum in the order given, in float32.
    total = np.zeros(len(s.values), dtype=np.float32)
    for c in rc.components:
        total = (total + c).astype(np.float32)
    assert np.array_equal(total, rc.sum)
    # The series column: the values read, less their mean.
    mean = float32_mean(s.values)
    values = np.array([f32(r["value"]) for r in rows], dtype=np.float32)
    assert np.array_equal(values, (s.values - mean).astype(np.float32))
    times = np.array([float(r["time"]) for r in rows])
    assert np.array_equal(times.astype(np.float32), s.times.astype(np.float32))


READ_CASES = [
    ("nm580.rwl", {}, []),
    ("ThreeSeries.rwl", dict(layout="ring-widths"), ["--layout", "ring-widths"]),
    ("Tucson5.crn", {}, []),
    ("Tucson2.crn", dict(layout="2"), ["--layout", "2"]),
    ("sunspots_monthly.dat", MONTHLY, MONTHLY_ARGS),
    ("sunspots.csv", dict(layout="two-columns", skip=0), ["--layout", "4", "--skip", "0"]),
    ("DOEL1.fh", dict(layout="heidelberg"), ["--layout", "heidelberg"]),
]


@pytest.mark.parametrize("file,reading,reading_args", READ_CASES, ids=[c[0] for c in READ_CASES])
def test_read_gives_the_series_of_the_command_line(program, data, tmp_path, file, reading, reading_args):
    run_analyse(program, [data / file, *reading_args, "--summary", "summary.csv", "--peaks", "peaks.csv"],
                tmp_path, statuses=(0, 1))
    rows = table(tmp_path / "summary.csv")
    series = varnelo.read(data / file, **reading)
    assert [s.name for s in series] == [r["name"] for r in rows]
    for s, r in zip(series, rows):
        assert s.number == int(r["series"])
        assert (s.first, s.last, len(s.values)) == (int(r["first"]), int(r["last"]), int(r["n"])), s.name
        assert f32(r["dt"]) == np.float32(s.dt), s.name
        assert s.values.dtype == np.float32 and s.times.dtype == np.float64
        assert len(s.times) == len(s.values)
        if len(s.values):
            assert s.times[0] == s.first and np.allclose(np.diff(s.times), s.dt)


def test_read_warns_of_the_lines_the_command_line_passes_over(program, tmp_path):
    path = tmp_path / "pairs.txt"
    path.write_text("time value\n1 2.0\n2 x\n3 4.0\n4 1.0\n5 3.0\n6 2.5\n")
    done = subprocess.run([program, "analyse", str(path), "--layout", "4", "--skip", "0", "--peaks",
                           str(tmp_path / "peaks.csv")], capture_output=True, text=True, timeout=60)
    passed_over = [line for line in done.stderr.splitlines() if ": warning: " in line]
    # The line passed over, and the gap it leaves in the times.
    assert len(passed_over) == 2 and passed_over[0].startswith(f"{path}:3: warning: ")
    assert passed_over[1].startswith(f"{path}:4: warning: ") and "is 2 after the time before it" in passed_over[1]
    with pytest.warns(UserWarning) as caught:
        series = varnelo.read(path, "two-columns", skip=0)
    assert [str(w.message) for w in caught] == passed_over
    assert series[0].values.tolist() == [2.0, 4.0, 1.0, 3.0, 2.5]
    assert series[0].refusal is not None


@pytest.mark.parametrize("given,shown", [(None, "2, 3"), ("2.5", "2.5, 4"), ("3.3", "3.3, 4")])
def test_report_names_the_resolution_as_given(program, data, tmp_path, given, shown):
    options = [] if given is None else ["--resolution", given, "--tapers", "4"]
    run_analyse(program, [data / "ThreeSeries.rwl", "--series", 1, *options, "--report", "run.html",
                          "--peaks", "peaks.csv"], tmp_path)
    page = (tmp_path / "run.html").read_text()
    assert f"<dt>Resolution p, tapers K</dt><dd>{shown}</dd>" in page
