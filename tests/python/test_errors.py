"""What the module refuses, and how: a value or setting the analysis
cannot take raises ValueError with the reason, a wrong type TypeError;
nothing that is passed crashes the interpreter."""
import numpy as np
import pytest

import varnelo

RNG = np.random.default_rng(2026)
SERIES = RNG.standard_normal(300)

# (case, values, keywords, exception, words the message holds)
REFUSALS = [
    ("empty array", np.array([]), {}, ValueError, "fewer than 3 values"),
    ("two values", [1.0, 2.0], {}, ValueError, "fewer than 3 values"),
    ("a NaN", np.r_[SERIES[:10], np.nan, SERIES[10:]], {}, ValueError, "element 10 is nan"),
    ("an infinity", np.r_[SERIES, np.inf], {}, ValueError, "finite"),
    ("beyond float32", np.r_[SERIES, 1e300], {}, ValueError, "finite"),
    ("constant series", np.ones(100), {}, ValueError, "no variance"),
    ("2-D array", SERIES.reshape(10, 30), {}, ValueError, "one-dimensional, not of shape (10, 30)"),
    ("scalar", 3.0, {}, ValueError, "one-dimensional"),
    ("strings", ["a", "b", "c"], {}, TypeError, "real numbers"),
    ("booleans", np.ones(10, dtype=bool), {}, TypeError, "real numbers"),
    ("complex numbers", SERIES.astype(complex), {}, TypeError, "real numbers"),
    ("objects", [None, 1, 2], {}, TypeError, "real numbers"),
    ("ragged list", [[1.0, 2.0], [3.0]], {}, ValueError, "inhomogeneous"),
    ("dt zero", SERIES, dict(dt=0.0), ValueError, "dt"),
    ("dt NaN", SERIES, dict(dt=float("nan")), ValueError, "dt"),
    ("dt as text", SERIES, dict(dt="1"), TypeError, ""),
    ("nine tapers", SERIES, dict(tapers=9), ValueError, "between 1 and 8"),
    ("no tapers", SERIES, dict(tapers=0), ValueError, "between 1 and 8"),
    ("tapers as float", SERIES, dict(tapers=3.5), TypeError, ""),
    ("resolution 0", SERIES, dict(resolution=0), ValueError, "at least 1"),
    ("resolution just below 1", SERIES, dict(resolution=0.999), ValueError, "at least 1"),
    ("resolution NaN", SERIES, dict(resolution=float("nan")), ValueError, "at least 1"),
    ("resolution infinite", SERIES, dict(resolution=float("inf")), ValueError, "finite"),
    ("resolution above N/2", SERIES, dict(resolution=150), ValueError, "resolution"),
    ("resolution just at N/2", SERIES[:299], dict(resolution=149.5), ValueError, "below N/2"),
    ("resolution as text", SERIES, dict(resolution="2.5"), TypeError, "resolution must be a number"),
    ("unknown null", SERIES, dict(null="pink"), ValueError, 'null: "pink" is not one of "red", "white", "local"'),
    ("null as number", SERIES, dict(null=1), TypeError, ""),
    ("unknown background", SERIES, dict(background="smooth"), ValueError, "background"),
    ("unknown fit", SERIES, dict(fit="cubic"), ValueError, "fit"),
    ("unknown signal", SERIES, dict(signal="all"), ValueError, "signal"),
    ("unknown estimate", SERIES, dict(estimate="fast"), ValueError, "estimate"),
    ("unknown normalise", SERIES, dict(normalise="max"), ValueError, "normalise"),
    ("harmonic with red null", SERIES, dict(signal="harmonic", null="white"), ValueError,
     'requires null="local"'),
    ("reshape at 80", SERIES, dict(reshape=80), ValueError, "not one of 50, 90, 95, 99, 99.5, 99.9, off"),
    ("reshape as word", SERIES, dict(reshape="high"), TypeError, "percentage"),
    ("band upside down", SERIES, dict(band=(0.3, 0.1)), ValueError, "fmax must lie above fmin"),
    ("band below zero", SERIES, dict(band=(-0.1, 0.3)), ValueError, "fmin must be at least 0"),
    ("band beyond Nyquist", SERIES, dict(band=(0.1, 0.9)), ValueError, "Nyquist"),
    ("band of one number", SERIES, dict(band=0.2), TypeError, "pair"),
    ("band of words", SERIES, dict(band=("a", "b")), TypeError, "pair"),
    ("pad 3", SERIES, dict(pad=3), ValueError, "pad: 3 is not one of 1, 2, 4, 8"),
    ("unknown detrend", SERIES, dict(detrend="loess"), ValueError, "detrend"),
    ("spline length without spline", SERIES, dict(spline_length=30.0), ValueError, "spline"),
    ("spline length negative", SERIES, dict(detrend="spline", spline_length=-1.0), ValueError, "positive"),
    ("unknown index", SERIES, dict(index="log"), ValueError, "index"),
    ("index without a curve", SERIES, dict(index="difference"), ValueError, "index needs detrend"),
    ("unknown concentrations", SERIES, dict(concentrations="fast"), ValueError, "concentrations"),
    ("jackknife as text", SERIES, dict(jackknife="yes"), TypeError, ""),
    ("negative calibration", SERIES, dict(calibrate=-1), ValueError, "calibrate"),
    ("negative seed", SERIES, dict(seed=-1), TypeError, ""),
]


@pytest.mark.parametrize("case,values,keywords,exception,words", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_analyse_refuses_with_the_reason(case, values, keywords, exception, words):
    # numpy's own warning of a value beyond float32 is not in question here.
    with pytest.raises(exception) as raised, np.errstate(over="ignore"):
        varnelo.analyse(values, **keywords)
    assert words in str(raised.value), case


# Arrays numpy users pass that the module takes as the same float32 series.
ACCEPTED = [
    ("integers", np.arange(200) % 7),
    ("unsigned integers", (np.arange(200) % 7).astype(np.uint8)),
    ("a list", list((np.arange(200) % 7).astype(float))),
    ("non-contiguous", np.repeat(np.arange(200) % 7, 2).astype(np.float64)[::2]),
    ("reversed view", (np.arange(200) % 7)[::-1][::-1]),
    ("big-endian", (np.arange(200) % 7).astype(">f8")),
    ("float16", (np.arange(200) % 7).astype(np.float16)),
]


@pytest.mark.parametrize("case,values", ACCEPTED, ids=[a[0] for a in ACCEPTED])
def test_numbers_of_any_kind_are_taken_as_float32(case, values):
    reference = varnelo.analyse((np.arange(200) % 7).astype(np.float32))
    r = varnelo.analyse(values)
    assert np.array_equal(r.raw, reference.raw) and r.peaks.tobytes() == reference.peaks.tobytes(), case


def test_reconstruct_refusals():
    for values, frequencies, keywords, exception, words in [
        ([1.0, 2.0], [0.1], {}, ValueError, "fewer than 3 values"),
        (SERIES, np.zeros((2, 2)), {}, ValueError, "frequencies must be one-dimensional"),
        (SERIES, [0.1], dict(constraint="smooth"), ValueError, "constraint"),
        (SERIES, [0.1], dict(tapers=20), ValueError, "between 1 and 8"),
        (SERIES, np.full(101, 0.1), {}, ValueError, "at most 100 frequencies"),
        (SERIES, ["x"], {}, TypeError, "real numbers"),
    ]:
        with pytest.raises(exception) as raised:
            varnelo.reconstruct(values, frequencies, **keywords)
        assert words in str(raised.value)


def test_read_refusals(data, tmp_path):
    nm580 = data / "nm580.rwl"
    for path, keywords, exception, words in [
        (tmp_path / "missing.rwl", {}, OSError, "cannot open"),
        (tmp_path, {}, OSError, "folder"),
        (nm580, dict(layout="decades"), ValueError, "layout"),
        (nm580, dict(layout="columns"), ValueError, "skip, columns and filler are required by layout 5"),
        (nm580, dict(skip=2), ValueError, "skip does not apply to layout auto"),
        (nm580, dict(layout="monthly", skip=3, columns=200, multiplier=1.0), ValueError,
         "columns: the number of values per line must be between 1 and 99"),
        (nm580, dict(layout="rows", skip=0, columns=1, format="(Q5)"), ValueError, "format: format not accepted"),
        (nm580, dict(skip="2"), TypeError, ""),
    ]:
        with pytest.raises(exception) as raised:
            varnelo.read(path, **keywords)
        assert words in str(raised.value), keywords
    garbage = tmp_path / "garbage.txt"
    garbage.write_bytes(b"\x00\x01 not a data file\n")
    with pytest.raises(ValueError) as raised:
        varnelo.read(garbage)
    assert "layout not recognised" in str(raised.value) and "layout=" in str(raised.value)


def test_analyse_many_names_the_refused_series():
    with pytest.raises(ValueError) as raised:
        varnelo.analyse_many([SERIES, np.ones(50), SERIES], jobs=2)
    assert str(raised.value).startswith("series 1: ")
    for jobs, exception in [(0, ValueError), (2.0, TypeError), ("2", TypeError)]:
        with pytest.raises(exception):
            varnelo.analyse_many([SERIES], jobs=jobs)
    assert varnelo.analyse_many([]) == []
