"""Site chronologies: the biweight and mean chronologies of nm580 against a
reference written here from the formulas, rbar and EPS against theirs,
the prewhitening against a direct Yule-Walker solve and a known AR truth,
and the command line's chronology row, tables and report."""
import csv
import io
import subprocess

import numpy as np
import pytest

import varnelo


def biweight(x, c=9.0):
    """Tukey's biweight mean, one step from the median, unscaled MAD."""
    m = np.median(x)
    mad = np.median(np.abs(x - m))
    u = (x - m) / (c * mad + 1e-6)
    w = np.where(np.abs(u) <= 1.0, (1.0 - u * u) ** 2, 0.0)
    return np.sum(w * x) / np.sum(w)


def year_table(pairs):
    """Years from the first to the last, and per series its values (NaN where absent)."""
    first = min(f for f, v in pairs)
    last = max(f + len(v) - 1 for f, v in pairs)
    table = np.full((len(pairs), last - first + 1), np.nan)
    for k, (f, v) in enumerate(pairs):
        table[k, f - first:f - first + len(v)] = np.asarray(v, dtype=np.float64)
    return first, table


def reference(pairs, average, min_depth):
    first, table = year_table(pairs)
    depth = np.sum(~np.isnan(table), axis=0)
    # The longest run of years deep enough, the earliest on a tie.
    best, start = (0, 0), None
    for k in range(len(depth) + 1):
        deep = k < len(depth) and depth[k] >= min_depth
        if deep and start is None:
            start = k
        if not deep and start is not None:
            if k - start > best[1] - best[0]:
                best = (start, k)
            start = None
    cols = range(best[0], best[1])
    values = [average(table[~np.isnan(table[:, k]), k]) for k in cols]
    return np.arange(first + best[0], first + best[1]), np.array(values), depth[best[0]:best[1]]


def rbar_eps(pairs, depth):
    _, table = year_table(pairs)
    rs = []
    for i in range(len(pairs)):
        for j in range(i + 1, len(pairs)):
            both = ~np.isnan(table[i]) & ~np.isnan(table[j])
            if both.sum() < 30:
                continue
            rs.append(np.corrcoef(table[i, both], table[j, both])[0, 1])
    rbar = np.mean(rs)
    n = np.mean(depth)
    return rbar, n * rbar / (1 + (n - 1) * rbar), len(rs)


@pytest.fixture(scope="module")
def nm580(data):
    return [s for s in varnelo.read(str(data / "nm580.rwl")) if s.refusal is None]


@pytest.mark.parametrize("method,average,min_depth", [
    ("robust", biweight, 3),
    ("mean", np.mean, 3),
    ("robust", biweight, 10),
    ("robust", biweight, 1),
])
def test_nm580_chronology_equals_the_reference(nm580, method, average, min_depth):
    pairs = [(s.first, s.values) for s in nm580]
    c = varnelo.chronology(nm580, method=method, min_depth=min_depth)
    years, values, depth = reference(pairs, average, min_depth)
    np.testing.assert_array_equal(c.years, years)
    np.testing.assert_array_equal(c.depth, depth)
    np.testing.assert_allclose(c.values, values, rtol=1e-6)
    rbar, eps, count = rbar_eps(pairs, depth)
    assert c.pairs == count
    assert c.rbar == pytest.approx(rbar, rel=1e-9)
    assert c.eps == pytest.approx(eps, rel=1e-9)
    assert c.mean_depth == pytest.approx(np.mean(depth), rel=1e-12)


def test_detrended_chronology_averages_the_analysed_indices(nm580):
    # The indices each analysis takes out of its series, from its curve.
    pairs = []
    for s in nm580:
        a = varnelo.analyse(s.values, detrend="spline")
        pairs.append((s.first, (s.values.astype(np.float64) / a.growth_values).astype(np.float32)))
    c = varnelo.chronology(nm580, detrend="spline")
    years, values, depth = reference(pairs, biweight, 3)
    np.testing.assert_array_equal(c.years, years)
    np.testing.assert_array_equal(c.depth, depth)
    np.testing.assert_allclose(c.values, values, rtol=1e-6)
    assert 0 < c.rbar < 1 and c.eps == pytest.approx(rbar_eps(pairs, depth)[1], rel=1e-6)


def test_biweight_sets_far_outliers_aside():
    # Five series, one wild in one year: the biweight stays at the others'
    # centre where the mean follows the outlier; a lone pair of equal
    # values and the depth limit behave as the formula says.
    base = np.linspace(1.0, 2.0, 40)
    pairs = [(1900, base + d) for d in (-0.02, -0.01, 0.0, 0.01, 0.02)]
    wild = pairs[4][1].copy()
    wild[10] = 50.0
    pairs[4] = (1900, wild)
    robust = varnelo.chronology(pairs, method="robust", min_depth=5)
    mean = varnelo.chronology(pairs, method="mean", min_depth=5)
    assert robust.values[10] == pytest.approx(biweight(np.array([p[1][10] for p in pairs], dtype=np.float64)), rel=1e-6)
    assert abs(robust.values[10] - base[10]) < 0.01
    assert mean.values[10] == pytest.approx(np.mean([p[1][10] for p in pairs]), rel=1e-6)
    assert mean.values[10] > base[10] + 9


def ar_reference(x, order_max):
    """Yule-Walker by a direct Toeplitz solve at every order, AIC's choice."""
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    d = x - x.mean()
    acov = np.array([np.dot(d[k:], d[:n - k]) / n for k in range(order_max + 1)])
    best = (n * np.log(acov[0]), np.zeros(0))
    for p in range(1, order_max + 1):
        toeplitz = np.array([[acov[abs(i - j)] for j in range(p)] for i in range(p)])
        phi = np.linalg.solve(toeplitz, acov[1:p + 1])
        sigma2 = acov[0] - np.dot(phi, acov[1:p + 1])
        aic = n * np.log(sigma2) + 2 * p
        if aic < best[0]:
            best = (aic, phi)
    phi = best[1]
    p = len(phi)
    e = np.array([d[t] - np.dot(phi, d[t - p:t][::-1]) for t in range(p, n)])
    return p, phi, x.mean() + e


def test_prewhitening_recovers_an_ar2_and_matches_a_direct_solve():
    rng = np.random.default_rng(7)
    n = 600
    e = rng.standard_normal(n + 100)
    x = np.zeros(n + 100)
    for t in range(2, n + 100):
        x[t] = 0.6 * x[t - 1] - 0.3 * x[t - 2] + e[t]
    x = (1.0 + 0.1 * x[100:]).astype(np.float32)
    c = varnelo.chronology([(1000, x)], min_depth=1, prewhiten=True)
    limit = min(int(np.floor(10 * np.log10(n))), n - 1)
    p, phi, resid = ar_reference(x, limit)
    assert c.ar_orders.tolist() == [p]
    assert p == 2  # the truth, for this seed
    np.testing.assert_array_equal(c.years, np.arange(1000 + p, 1000 + n))
    # One series: each year's biweight is the value itself.
    np.testing.assert_allclose(c.values, resid, rtol=1e-6)
    assert np.allclose(phi, [0.6, -0.3], atol=0.08)


def test_refusals():
    with pytest.raises(ValueError, match="min_depth"):
        varnelo.chronology([(1, np.ones(5, np.float32))], min_depth=0)
    with pytest.raises(ValueError, match="no chronology"):
        varnelo.chronology([(1, np.ones(5, np.float32))], min_depth=2)
    with pytest.raises(ValueError, match="method"):
        varnelo.chronology([(1, np.ones(5, np.float32))], method="median")
    with pytest.raises(TypeError):
        varnelo.chronology([1, 2])


def table(text):
    return list(csv.DictReader(io.StringIO(text)))


def test_command_line_chronology_row_and_tables(program, data, nm580, tmp_path):
    rwl = str(data / "nm580.rwl")
    report = tmp_path / "r.html"
    run = subprocess.run([program, "analyse", rwl, "--detrend", "spline", "--chronology", "robust",
                          "--summary", "-", "--peaks", str(tmp_path / "p.csv"), "--report", str(report)],
                         capture_output=True, text=True)
    rows = table(run.stdout)
    cores = [r for r in rows if r["kind"] == "core"]
    chron = [r for r in rows if r["kind"] == "chronology"]
    assert len(chron) == 1 and len(cores) == len(rows) - 1 >= len(nm580)
    c = varnelo.chronology(nm580, detrend="spline")
    row = chron[0]
    assert row["name"] == "nm580" and int(row["first"]) == c.years[0] and int(row["last"]) == c.years[-1]
    assert float(row["rbar"]) == pytest.approx(c.rbar, rel=1e-6)
    assert float(row["eps"]) == pytest.approx(c.eps, rel=1e-6)
    assert all(r["rbar"] == "" for r in cores)
    # The chronology's own analysis is that of its values, not detrended again.
    a = varnelo.analyse(c.values)
    assert float(row["rho1"]) == pytest.approx(a.rho1, rel=1e-5)
    peaks = table((tmp_path / "p.csv").read_text())
    assert sum(p["name"] == "nm580" for p in peaks) == len(a.peaks)
    page = report.read_text()
    assert 'data-kind="depth"' in page and 'class="rbar"' in page and '"depth":[' in page

    alone = subprocess.run([program, "analyse", rwl, "--detrend", "spline", "--chronology", "robust",
                            "--chronology-only", "--summary", "-", "--peaks", str(tmp_path / "q.csv")],
                           capture_output=True, text=True)
    assert alone.returncode == 0, alone.stderr
    only = table(alone.stdout)
    assert len(only) == 1 and only[0]["kind"] == "chronology"
    assert only[0]["rbar"] == row["rbar"] and only[0]["rho1"] == row["rho1"]


@pytest.mark.parametrize("args,needs", [
    (["--min-depth", "2"], "--min-depth needs --chronology"),
    (["--prewhiten"], "--prewhiten needs --chronology"),
    (["--chronology-only"], "--chronology-only needs --chronology"),
    (["--chronology", "median"], "--chronology"),
])
def test_command_line_usage(program, data, args, needs):
    run = subprocess.run([program, "analyse", str(data / "nm580.rwl")] + args, capture_output=True, text=True)
    assert run.returncode == 2 and needs in run.stderr
