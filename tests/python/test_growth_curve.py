"""The growth curve taken out before the analysis, as the result hands it
back: the curve used and its parameters, checked against the curves the
series were built from and against closed forms."""
import numpy as np
import pytest

import varnelo

RNG = np.random.default_rng(1212)
T = np.arange(400, dtype=np.float64)  # t = (i - 1) dt with dt = 1
NOISE = 1.0 + 0.01 * RNG.standard_normal(T.size)


def test_negexp_parameters_are_those_of_the_curve_built():
    a, b, k = 2.0, 0.03, 0.5
    y = ((a * np.exp(-b * T) + k) * NOISE).astype(np.float32)
    g = varnelo.analyse(y, detrend="negexp").growth_curve
    assert g["curve"] == "negexp"
    assert g["a"] == pytest.approx(a, rel=0.03)
    assert g["b"] == pytest.approx(b, rel=0.03)
    assert g["k"] == pytest.approx(k, rel=0.03)


def test_mean_and_line_are_the_least_squares_ones():
    y = (5.0 - 0.004 * T + 0.05 * RNG.standard_normal(T.size)).astype(np.float32)
    g = varnelo.analyse(y, detrend="mean").growth_curve
    assert g == {"curve": "mean", "mean": pytest.approx(np.mean(y.astype(np.float64)), rel=1e-12)}
    slope, intercept = np.polyfit(T, y.astype(np.float64), 1)
    g = varnelo.analyse(y, detrend="linear").growth_curve
    assert g["curve"] == "linear"
    assert g["slope"] == pytest.approx(slope, rel=1e-9)
    assert g["intercept"] == pytest.approx(intercept, rel=1e-9)


def test_a_rising_series_falls_back_to_its_mean_and_says_so():
    y = (1.0 + 0.002 * T).astype(np.float32) * NOISE.astype(np.float32)
    r = varnelo.analyse(y, detrend="negexp")
    assert r.detrend == "mean"
    assert set(r.growth_curve) == {"curve", "mean"}


def test_spline_reports_its_length_and_none_without_a_curve():
    y = (3.0 + np.sin(2 * np.pi * T / 150) * NOISE).astype(np.float32)
    assert varnelo.analyse(y, detrend="spline", spline_length=100.0).growth_curve["length"] == 100.0
    assert varnelo.analyse(y).growth_curve is None
