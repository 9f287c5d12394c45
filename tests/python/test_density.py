"""The one-sided power spectral density: on white noise the level of
scipy's periodogram with density scaling, frequency by frequency the
level of nitime's adaptive multitaper estimate, an integral from 0 to the
Nyquist frequency equal to the variance, and every curve on one scale."""
import numpy as np
import pytest
import scipy.signal
from nitime.algorithms import multi_taper_psd

import varnelo


def white(n, sigma, seed):
    return (sigma * np.random.default_rng(seed).standard_normal(n)).astype(np.float32).astype(np.float64)


@pytest.mark.parametrize("n,dt,sigma", [(4096, 0.25, 2.0), (1000, 1.0, 0.3), (2048, 1 / 12, 5.0)])
def test_white_noise_has_scipys_density_level(n, dt, sigma):
    x = white(n, sigma, n)
    r = varnelo.analyse(x, dt, normalise="density")
    f, p = scipy.signal.periodogram(x, fs=1 / dt, scaling="density")
    level = p[1:-1].mean()  # the doubled bins; both 2 dt sigma^2 in expectation
    assert r.raw[1:].mean() == pytest.approx(level, rel=0.04)
    assert level == pytest.approx(2 * dt * x.var(), rel=0.04)
    # The integral from 0 to the Nyquist frequency is the variance.
    nyquist = 0.5 / dt
    integral = np.trapz(r.raw, r.frequency) + r.raw[-1] * (nyquist - r.frequency[-1])
    assert integral == pytest.approx(x.var(), rel=0.04)


def test_red_noise_has_nitimes_multitaper_density():
    n, dt = 1024, 0.25
    e = np.random.default_rng(5).standard_normal(n + 200)
    x = np.zeros_like(e)
    for t in range(1, e.size):
        x[t] = 0.7 * x[t - 1] + e[t]
    x = x[200:].astype(np.float32).astype(np.float64)
    r = varnelo.analyse(x, dt, normalise="density", pad=1, resolution=2, tapers=3)
    f, p, _ = multi_taper_psd(x, Fs=1 / dt, NW=2, adaptive=True, jackknife=False)
    m = r.frequency.size
    np.testing.assert_allclose(r.frequency, f[:m], rtol=1e-6)
    ratio = r.raw[1:m] / p[1:m]
    assert np.median(ratio) == pytest.approx(1.0, abs=0.03)
    assert np.mean(np.abs(ratio - 1) < 0.2) > 0.9


@pytest.mark.parametrize("keywords", [dict(), dict(null="white", background="raw"), dict(null="local"),
                                      dict(estimate="hires", jackknife=True)])
def test_every_curve_takes_the_density_scale(keywords):
    n, dt = 700, 0.5
    x = white(n, 1.0, 7) + np.sin(2 * np.pi * 0.3 * np.arange(n) * dt)
    plain = varnelo.analyse(x, dt, **keywords)
    density = varnelo.analyse(x, dt, normalise="density", **keywords)
    factor = 2 * dt / n
    for name in ["raw", "background", "levels", "median", "reshaped", "harmonic", "lower95", "upper95"]:
        a, b = getattr(plain, name), getattr(density, name)
        assert (a is None) == (b is None), name
        if a is not None:
            np.testing.assert_allclose(b, a * factor, rtol=2e-4, atol=1e-30, err_msg=name)
    np.testing.assert_array_equal(plain.peaks[["frequency", "level"]], density.peaks[["frequency", "level"]])
    assert density.mean_raw_level == pytest.approx(plain.mean_raw_level * factor, rel=1e-4)
