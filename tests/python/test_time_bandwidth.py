"""Real time-bandwidth products: `resolution=2.5` makes the Slepian tapers
for NW = 2.5 and everything that follows from them. The spectrum and the
F-test are rebuilt here from the peer's tapers (scipy.signal.windows.dpss)
and concentrations (its return_ratios), and a whole p given as a float is
the whole p itself."""
import numpy as np
import pytest

import varnelo

scipy_windows = pytest.importorskip("scipy.signal.windows")

RNG = np.random.default_rng(31)


def ar1_with_line(n, rho=0.5, frequency=0.123, amplitude=0.8):
    e = RNG.standard_normal(n)
    x = np.empty(n)
    x[0] = e[0]
    for t in range(1, n):
        x[t] = rho * x[t - 1] + e[t]
    return x + amplitude * np.cos(2 * np.pi * frequency * np.arange(n))


SERIES = ar1_with_line(500)


def peer_eigencoefficients(x, frequencies, nw, k):
    """y_k(f) = sum_t v_k(t) x'(t) exp(-2 pi i f t) with the peer's windows
    scaled to a sum of squares N, x' the float32 series less its float32
    mean; the windows' sums U_k and concentrations lambda_k beside them."""
    x32 = np.asarray(x, dtype=np.float32)
    total = np.float32(0)
    for v in x32:
        total = np.float32(total + v)
    demeaned = (x32 - np.float32(total / np.float32(len(x32)))).astype(np.float64)
    n = len(x32)
    windows, ratios = scipy_windows.dpss(n, nw, k, return_ratios=True)
    tapers = windows * np.sqrt(n)
    phase = np.exp(-2j * np.pi * np.outer(frequencies.astype(np.float64), np.arange(n)))
    y = phase @ (tapers * demeaned).T  # (frequencies, tapers)
    return y, tapers.sum(axis=1), ratios


@pytest.mark.parametrize("nw,k", [(2.5, 4), (3.5, 6), (5.5, 8)])
def test_high_resolution_spectrum_is_the_peers(nw, k):
    # S(f) = (1/K) sum_k |y_k(f)|^2 / lambda_k, exact concentrations.
    r = varnelo.analyse(SERIES, resolution=nw, tapers=k, estimate="hires", concentrations="exact")
    y, _, ratios = peer_eigencoefficients(SERIES, r.frequency, nw, k)
    expected = np.mean(np.abs(y) ** 2 / ratios, axis=1)
    np.testing.assert_allclose(r.raw, expected, rtol=2e-4, atol=1e-6 * expected.max())
    # The rounded p would not pass: the check tells the tapers apart.
    y2, _, ratios2 = peer_eigencoefficients(SERIES, r.frequency, np.floor(nw), k)
    other = np.mean(np.abs(y2) ** 2 / ratios2, axis=1)
    assert np.max(np.abs(other - expected) / expected) > 1e-2


@pytest.mark.parametrize("nw,k", [(2.5, 4), (3.5, 6)])
def test_f_test_is_the_peers(nw, k):
    # F = (K - 1) |mu|^2 Q / sum_k |y_k - mu U_k|^2, mu = sum U_k y_k / Q,
    # Q = sum U_k^2 (independent of each taper's sign).
    r = varnelo.analyse(SERIES, resolution=nw, tapers=k, signal="harmonic", null="local")
    y, u, _ = peer_eigencoefficients(SERIES, r.frequency, nw, k)
    q = np.sum(u ** 2)
    mu = (y @ u) / q
    residual = np.sum(np.abs(y - np.outer(mu, u)) ** 2, axis=1)
    expected = (k - 1) * np.abs(mu) ** 2 * q / residual
    relative = np.abs(r.f - expected) / expected
    assert np.percentile(relative, 99) < 1e-3 and relative.max() < 1e-2, relative.max()


def test_bandwidth_and_peak_periods_follow_the_real_p():
    dt = 0.25
    r = varnelo.analyse(SERIES, dt, resolution=2.5, tapers=4)
    # 2W = p 2 (1/(dt N)), in float32 in that order.
    rayleigh = np.float32(1) / (np.float32(dt) * np.float32(len(SERIES)))
    bandwidth = np.float32(2.5) * np.float32(2) * rayleigh
    assert np.float32(r.bandwidth) == bandwidth
    assert r.bandwidth == pytest.approx(2 * 2.5 / (len(SERIES) * dt), rel=1e-6)
    w = bandwidth / np.float32(2)
    assert len(r.peaks) > 0
    for peak in r.peaks[~r.peaks["trend"]]:
        f = np.float64(peak["frequency"])
        assert peak["period_min"] == pytest.approx(1 / (f + np.float64(w)), rel=1e-5)


def test_a_whole_p_as_a_float_is_the_whole_p():
    for p, k in ((1, 1), (2, 3), (4, 7)):
        a = varnelo.analyse(SERIES, resolution=p, tapers=k)
        b = varnelo.analyse(SERIES, resolution=float(p), tapers=k)
        c = varnelo.analyse(SERIES, resolution=np.float32(p), tapers=k)
        for other in (b, c):
            assert np.array_equal(a.raw.view(np.uint32), other.raw.view(np.uint32))
            assert a.peaks.tobytes() == other.peaks.tobytes()
    default = varnelo.analyse(SERIES)
    assert np.array_equal(default.raw, varnelo.analyse(SERIES, resolution=2.0).raw)


def test_reconstruct_takes_a_real_p():
    r = varnelo.analyse(SERIES, resolution=2.5, tapers=4)
    lines = r.peaks["frequency"][~r.peaks["trend"]]
    assert lines.size > 0
    whole = varnelo.reconstruct(SERIES, lines, resolution=2, tapers=4)
    real = varnelo.reconstruct(SERIES, lines, resolution=2.5, tapers=4)
    assert real.rebuilt.all()
    assert not np.array_equal(real.sum, whole.sum)
    # The line at 0.123 cycles per sample comes back with about its amplitude.
    near = np.argmin(np.abs(lines - 0.123))
    assert abs(lines[near] - 0.123) < 0.005
    amplitude = np.sqrt(2 * np.mean(real.components[near] ** 2))
    assert 0.5 < amplitude < 1.1, amplitude
