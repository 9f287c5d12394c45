"""The module as numpy users call it: keywords that default to None and
mean what they say, short errors for unknown keywords, refused series
collected, Ctrl-C honoured, paths and layouts as Python names them, the
growth curve's values, and the checks of reconstruct and masked arrays."""
import _thread
import pathlib
import threading
import time

import numpy as np
import pytest

import varnelo
from conftest import f32, run_analyse, table

RNG = np.random.default_rng(3030)
SERIES = RNG.standard_normal(600)
MONTHLY = dict(layout="monthly", skip=3, columns=12, multiplier=1.0)


def same(a, b):
    return np.array_equal(a.raw, b.raw) and a.peaks.tobytes() == b.peaks.tobytes()


def test_a_keyword_given_is_a_choice_made():
    # Explicitly the default's value: refused beside harmonic, as on the command line.
    with pytest.raises(ValueError, match='requires null="local"'):
        varnelo.analyse(SERIES, signal="harmonic", null="red")
    # None is not given; a start value given alone changes nothing.
    plain = varnelo.analyse(SERIES)
    for keywords in [dict(resolution=None, null=None, reshape=None, band=None), dict(null="red", tapers=3),
                     dict(reshape=95, pad=None)]:
        assert same(varnelo.analyse(SERIES, **keywords), plain), keywords
    assert not np.array_equal(varnelo.analyse(SERIES, background="raw").background, plain.background)
    assert varnelo.analyse(SERIES, signal="harmonic").statistic == "F"


@pytest.mark.parametrize("call,keyword", [
    (lambda **k: varnelo.analyse(SERIES, **k), "fs"),
    (lambda **k: varnelo.analyse(SERIES, **k), "NW"),
    (lambda **k: varnelo.analyse_many([SERIES], **k), "fs"),
    (lambda **k: varnelo.reconstruct(SERIES, [0.1], **k), "normalise"),
])
def test_an_unknown_keyword_is_named_in_a_short_type_error(call, keyword):
    with pytest.raises(TypeError) as raised:
        call(**{keyword: 4})
    message = str(raised.value)
    assert "'%s'" % keyword in message and len(message) < 120, message


def test_argument_misuse_reads_as_python_says_it():
    for call, words in [(lambda: varnelo.analyse(SERIES, 1.0, 2), "at most 2 positional"),
                        (lambda: varnelo.analyse(SERIES, 1.0, dt=2.0), "multiple values for argument 'dt'"),
                        (lambda: varnelo.analyse(), "missing required argument 'values'"),
                        (lambda: varnelo.analyse(SERIES, tapers=2.5), "tapers must be an int"),
                        (lambda: varnelo.analyse(SERIES, resolution=True), "resolution must be a number")]:
        with pytest.raises(TypeError, match=words):
            call()
    # numpy's integers are integers.
    assert same(varnelo.analyse(SERIES, tapers=np.int64(4)), varnelo.analyse(SERIES, tapers=4))


def test_analyse_many_collects_the_refused_series():
    nan = SERIES.copy()
    nan[5] = np.nan
    series = [SERIES, np.ones(50), nan, SERIES[:300]]
    results = varnelo.analyse_many(series, jobs=2, errors="collect")
    assert len(results) == 4
    assert isinstance(results[1], varnelo.Refused) and not results[1] and results[1].index == 1
    assert "no variance" in results[1].reason
    assert isinstance(results[2], varnelo.Refused) and "element 5 is nan" in results[2].reason
    assert same(results[0], varnelo.analyse(SERIES)) and same(results[3], varnelo.analyse(SERIES[:300]))
    with pytest.raises(ValueError, match="^series 1: "):
        varnelo.analyse_many([SERIES, np.ones(50)], errors="raise")
    with pytest.raises(ValueError, match="^series 2 must be finite"):
        varnelo.analyse_many(series)
    with pytest.raises(ValueError, match="errors"):
        varnelo.analyse_many(series, errors="ignore")


@pytest.mark.parametrize("call", [
    lambda: varnelo.analyse(np.random.default_rng(1).standard_normal(4096), calibrate=100000),
    lambda: varnelo.analyse_many([np.random.default_rng(i).standard_normal(4096) for i in range(3)], jobs=2,
                                 calibrate=100000),
])
def test_ctrl_c_stops_a_long_call_within_a_second(call):
    timer = threading.Timer(0.5, _thread.interrupt_main)
    start = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        call()
    timer.join()
    assert time.monotonic() - start < 1.5


def test_read_takes_the_paths_and_layout_numbers_python_has(data):
    path = data / "nm580.rwl"
    reference = varnelo.read(str(path), layout="ring-widths")
    for given, layout in [(path, 1), (bytes(path), "1"), (str(path), np.int32(1)), (pathlib.PurePath(path), 1)]:
        got = varnelo.read(given, layout=layout)
        assert [s.name for s in got] == [s.name for s in reference]
        assert all(np.array_equal(a.values, b.values) for a, b in zip(got, reference))
    for layout, exception in [(True, TypeError), (2.0, TypeError), (9, ValueError)]:
        with pytest.raises(exception):
            varnelo.read(path, layout=layout)
    with pytest.raises(TypeError, match="path"):
        varnelo.read(3)


def test_the_growth_curve_comes_back_with_its_values():
    t = np.arange(400.0) * 0.5
    y = (5.0 - 0.01 * t + 0.1 * RNG.standard_normal(t.size)).astype(np.float32)
    r = varnelo.analyse(y, dt=0.5, detrend="linear")
    g = r.growth_curve
    assert r.growth_values.dtype == np.float64 and r.growth_values.shape == (400,)
    np.testing.assert_allclose(r.growth_values, g["intercept"] + g["slope"] * t, rtol=1e-12)
    y = ((2.0 * np.exp(-0.03 * t) + 0.5) * (1 + 0.01 * RNG.standard_normal(t.size))).astype(np.float32)
    r = varnelo.analyse(y, dt=0.5, detrend="negexp")
    g = r.growth_curve
    if g["curve"] == "negexp":
        np.testing.assert_allclose(r.growth_values, g["a"] * np.exp(-g["b"] * t) + g["k"], rtol=1e-9)
    assert varnelo.analyse(y).growth_values is None


@pytest.mark.parametrize("scale,words,not_words", [(1e-45, "too small", "too large"),
                                                    (1e-30, "too small", "too large"),
                                                    (1e30, "too large", "too small")])
def test_values_out_of_reach_are_called_what_they_are(scale, words, not_words):
    with pytest.raises(ValueError) as raised, np.errstate(over="ignore", under="ignore"):
        varnelo.analyse(SERIES * scale)
    assert words in str(raised.value) and not_words not in str(raised.value)


def test_reconstruct_takes_frequencies_above_0_up_to_nyquist():
    for frequencies, dt in [([0.0], 1.0), ([-0.1], 1.0), ([0.1, 0.6], 1.0), ([1.01], 0.5)]:
        with pytest.raises(ValueError, match="Nyquist"):
            varnelo.reconstruct(SERIES, frequencies, dt)
    assert varnelo.reconstruct(SERIES, [0.5], 1.0).sum.shape == (600,)
    assert varnelo.reconstruct(SERIES, [1.0], 0.5).sum.shape == (600,)


def test_help_documents_every_attribute_of_the_results():
    for cls in [varnelo.Analysis, varnelo.Reconstruction, varnelo.Series, varnelo.Refused]:
        names = [n for n in dir(cls) if not n.startswith("_")]
        assert names, cls
        for name in names:
            assert (getattr(cls, name).__doc__ or "").strip(), (cls.__name__, name)
    r = varnelo.analyse(SERIES)
    assert {n for n in dir(varnelo.Analysis) if not n.startswith("_")} == \
        {n for n in dir(r) if not n.startswith("_")}
    for field in r.peaks.dtype.names:
        assert field in varnelo.analyse.__doc__, field


def test_a_masked_array_is_refused_unless_nothing_is_masked():
    masked = np.ma.masked_array(SERIES, mask=np.zeros(SERIES.size, dtype=bool))
    assert same(varnelo.analyse(masked), varnelo.analyse(SERIES))
    masked[10] = np.ma.masked
    masked.data[10] = 1e6  # a value the mask hides must not be analysed
    with pytest.raises(ValueError, match="masked array with 1 masked values"):
        varnelo.analyse(masked)
    results = varnelo.analyse_many([SERIES, masked], errors="collect")
    assert results[0] and not results[1] and "masked" in results[1].reason


def test_each_peak_gives_the_periods_of_its_band():
    t = np.arange(1000)
    x = np.sin(2 * np.pi * 0.123 * t) + np.random.default_rng(8).standard_normal(1000) + 0.004 * t
    r = varnelo.analyse(x)
    p = r.peaks
    w = np.float32(0.5) * np.float32(r.bandwidth)
    assert p.size > 0
    np.testing.assert_array_equal(p["period_min"], (np.float32(1) / (p["frequency"] + w)).astype(np.float32))
    inside = p["frequency"] > w
    np.testing.assert_array_equal(p["period_max"][inside],
                                  (np.float32(1) / (p["frequency"][inside] - w)).astype(np.float32))
    assert np.all(np.isinf(p["period_max"][~inside]))
    line = p[np.argmin(np.abs(p["frequency"] - 0.123))]
    assert line["period_min"] <= 1 / 0.123 <= line["period_max"]


def test_the_eleven_year_cycle_is_rebuilt_alone(program, data, tmp_path):
    s = varnelo.read(data / "sunspots_monthly.dat", **MONTHLY)[0]
    band = (1 / 14.0, 1 / 8.0)
    r = varnelo.analyse(s.values, s.dt, reconstruct=90, reconstruct_band=band)
    p = r.peaks
    chosen = (p["frequency"] >= np.float32(band[0])) & (p["frequency"] <= np.float32(band[1])) & (p["level"] >= 90)
    assert chosen.any() and (~chosen).any()
    np.testing.assert_array_equal(p["reconstructed"], chosen)
    # The sum is that of the chosen frequencies rebuilt alone.
    alone = varnelo.reconstruct(s.values, p["frequency"][chosen], s.dt)
    assert np.array_equal(r.reconstruction, alone.sum)
    # Its strongest period is the cycle's.
    power = np.abs(np.fft.rfft(r.reconstruction)) ** 2
    frequencies = np.fft.rfftfreq(r.reconstruction.size, s.dt)
    assert 8.0 <= 1 / frequencies[np.argmax(power)] <= 14.0
    # The command line rebuilds the same signals into the same sum.
    run_analyse(program, [data / "sunspots_monthly.dat", "--layout", "6", "--skip", "3", "--columns", "12",
                          "--multiplier", "1", "--reconstruct", "90", "--reconstruct-band",
                          "%r:%r" % band, "--peaks", "peaks.csv", "--signals", "signals.csv"], tmp_path,
                statuses=(0, 1))
    rows = table(tmp_path / "peaks.csv")
    assert [row["reconstructed"] == "yes" for row in rows] == list(chosen)
    for row, peak in zip(rows, p):
        assert f32(row["periodMin"]) == peak["period_min"]
        assert f32(row["periodMax"]) == peak["period_max"] or (row["periodMax"] == "inf" and np.isinf(peak["period_max"]))
    signals = np.array([f32(row["reconstruction"]) for row in table(tmp_path / "signals.csv")], dtype=np.float32)
    assert np.array_equal(signals, r.reconstruction)
    for wrong in [["--reconstruct-band", "0.1:0.2"], ["--reconstruct", "90", "--reconstruct-band", "0.2:0.1"]]:
        run_analyse(program, [data / "nm580.rwl"] + wrong, tmp_path, statuses=(2,))
