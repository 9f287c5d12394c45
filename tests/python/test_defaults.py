"""The module's defaults and warnings: a line between two frequencies of
the unpadded grid is found without asking, more tapers than 2p - 1 and a
white null over correlated data warn, and the data's lag-1
autocorrelation and the series' own share above its 99 % curve are
reported."""
import warnings

import numpy as np
import pytest

import varnelo


def half_bin_line(seed, amplitude=0.7, n=1024):
    """A sinusoid at (200 + 1/2)/1024 cycles per step in unit white noise."""
    t = np.arange(1, n + 1)
    f = 200.5 / 1024
    x = amplitude * np.sin(2 * np.pi * f * t + 0.4) + np.random.default_rng(seed).normal(size=n)
    return x, f


def found_at_99(r, f, n=1024):
    p = r.peaks
    return bool(np.any((p["level"] == 99) & (np.abs(p["frequency"] - f) <= 0.25 / n)))


def test_half_bin_line_is_found_by_default_and_not_on_the_unpadded_grid():
    # The harmonic F-test: on the unpadded grid the line lies half a bin
    # from both neighbours; padded to twice the series an element lies on it.
    by_default = unpadded = 0
    for seed in range(1, 6):
        x, f = half_bin_line(seed)
        by_default += found_at_99(varnelo.analyse(x, signal="harmonic", null="local"), f)
        unpadded += found_at_99(varnelo.analyse(x, signal="harmonic", null="local", pad=1), f)
    assert by_default == 5
    assert unpadded == 0


@pytest.mark.parametrize("n, grid", [(300, 1024), (512, 1024), (600, 2048), (1024, 2048), (20000, 65536)])
def test_default_transform_holds_twice_the_series_where_it_fits(n, grid):
    x = np.random.default_rng(n).normal(size=n)
    r = varnelo.analyse(x)
    assert len(r.frequency) == grid // 2
    assert np.float32(r.frequency[1] - r.frequency[0]) == np.float32(1.0 / grid)
    assert len(varnelo.analyse(x, pad=1).frequency) == max(1024, 1 << (n - 1).bit_length()) // 2


def test_pad_takes_a_factor_or_none():
    x = np.random.default_rng(3).normal(size=600)
    assert len(varnelo.analyse(x, pad=None).frequency) == 1024
    with pytest.raises(TypeError, match="pad"):
        varnelo.analyse(x, pad=True)
    with pytest.raises(ValueError, match="pad"):
        varnelo.analyse(x, pad=3)


def test_more_tapers_than_2p_minus_1_warn_with_their_concentrations():
    x = np.random.default_rng(5).normal(size=1000)
    # scipy.signal.windows.dpss(1000, 4, Kmax=8, return_ratios=True): the
    # eighth taper keeps 0.69884 of its energy inside the band.
    with pytest.warns(UserWarning, match=r"more than the 2p - 1 = 7 .* 69\.88 % for taper 8"):
        varnelo.analyse(x, tapers=8, resolution=4)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        varnelo.analyse(x, tapers=7, resolution=4)
        varnelo.analyse(x)


def ar1(rho, n, seed):
    e = np.random.default_rng(seed).normal(size=n)
    x = np.empty(n)
    x[0] = e[0] / np.sqrt(1 - rho * rho)
    for t in range(1, n):
        x[t] = rho * x[t - 1] + e[t]
    return x


def lag1(x):
    d = np.asarray(x, dtype=np.float64) - np.mean(x)
    return (np.dot(d[:-1], d[1:]) / (len(d) - 1)) / (np.dot(d, d) / len(d))


def test_white_null_on_red_data_warns_and_reports_rho1():
    x = ar1(0.7, 1024, 11)
    with pytest.warns(UserWarning, match=r"lag-1 autocorrelation 0\.\d+ lies beyond \+-2/sqrt\(N\) = \+-0\.062"):
        r = varnelo.analyse(x, null="white", background="raw", calibrate=40)
    assert r.rho_data == 0
    assert r.rho1 == pytest.approx(lag1(x.astype(np.float32)), abs=1e-5)
    # White surrogates pass the 99 % curve at about 1 % of their
    # frequencies; the red series itself at about a tenth of its own.
    assert r.exceed[2] < 0.02
    assert r.series_exceed99 > 0.08
    with pytest.warns(UserWarning, match="series 1: the lag-1"):
        varnelo.analyse_many([np.random.default_rng(1).normal(size=1024), x], null="white")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        red = varnelo.analyse(x)
        varnelo.analyse(np.random.default_rng(2).normal(size=1024), null="white")
    assert red.rho1 == red.rho_data
