"""Results that travel and runs that split: the module's results pickle
and come back whole, analyse_many on a Dask cluster of two worker
processes gives the local run bit for bit, and the command line's shards
hold the whole run's rows."""
import pathlib
import pickle
import struct
import subprocess
import warnings

import numpy as np
import pytest

import varnelo
from conftest import table

ANALYSIS_ATTRIBUTES = [n for n in dir(varnelo.Analysis) if not n.startswith("_")]


def bits(value):
    """A value as exact bits: arrays by dtype, shape and bytes, floats by
    their 64-bit pattern (so NaN equals NaN), containers item by item."""
    if isinstance(value, np.ndarray):
        return ("array", value.dtype.str, value.shape, value.tobytes())
    if isinstance(value, float):
        return ("float", struct.pack("<d", value))
    if isinstance(value, dict):
        return ("dict", tuple((k, bits(v)) for k, v in value.items()))
    if isinstance(value, (list, tuple)):
        return ("list", tuple(bits(v) for v in value))
    return (type(value).__name__, value)


def attributes(result, names):
    return {n: bits(getattr(result, n)) for n in names}


def same_results(a, b):
    assert type(a) is type(b)
    if isinstance(a, varnelo.Refused):
        assert (a.index, a.reason) == (b.index, b.reason)
        return
    assert attributes(a, ANALYSIS_ATTRIBUTES) == attributes(b, ANALYSIS_ATTRIBUTES)


def test_an_analysis_attribute_list_covers_the_optional_results():
    # The comparisons below are only as strong as this list.
    for name in ["raw", "levels", "peaks", "exceed", "false_peaks", "family_peaks", "lower95", "growth_values",
                 "reconstruction", "calibration_reason", "rho1", "messages", "statistic"]:
        assert name in ANALYSIS_ATTRIBUTES


# (what, keywords, attributes that must be filled): analyses whose
# optional results are filled, or left None, in turn.
PICKLED = [
    ("start settings", {}, ["levels", "median", "f", "f_levels"]),
    ("calibrated, jackknife, detrended and rebuilt",
     dict(calibrate=12, seed=3, jackknife=True, detrend="spline", reconstruct=90),
     ["exceed", "false_peaks", "family_peaks", "series_exceed99", "lower95", "upper95", "detrend", "growth_curve",
      "growth_values", "reconstruction"]),
    ("one taper, white null: no F-test", dict(tapers=1, resolution=1, signal="narrowband", null="white"), ["levels"]),
]


@pytest.mark.parametrize("what,keywords,filled", PICKLED, ids=[p[0] for p in PICKLED])
def test_an_analysis_pickles_whole(data, what, keywords, filled):
    series = varnelo.read(data / "nm580.rwl")[3]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        a = varnelo.analyse(series.values, **keywords)
    assert all(getattr(a, n) is not None for n in filled)
    assert len(a.peaks) > 0
    for protocol in (2, pickle.HIGHEST_PROTOCOL):
        b = pickle.loads(pickle.dumps(a, protocol=protocol))
        assert type(b) is varnelo.Analysis
        assert attributes(b, ANALYSIS_ATTRIBUTES) == attributes(a, ANALYSIS_ATTRIBUTES)
        assert repr(b) == repr(a)


def test_series_refusals_and_reconstructions_pickle_whole(data):
    series = varnelo.read(data / "ThreeSeries.rwl")
    refused = varnelo.analyse_many([series[0].values, [1.0, 2.0]], errors="collect")[1]
    rng = np.random.default_rng(2)
    t = np.arange(256)
    rebuilt = varnelo.reconstruct(np.sin(2 * np.pi * 0.1 * t) + 0.1 * rng.standard_normal(256), [0.1, 0.49])
    cases = [(s, ["name", "number", "values", "times", "dt", "first", "last", "refusal"]) for s in series]
    cases += [(refused, ["index", "reason"]), (rebuilt, ["sum", "components", "rebuilt", "reasons"])]
    assert isinstance(refused, varnelo.Refused)
    for value, names in cases:
        back = pickle.loads(pickle.dumps(value))
        assert type(back) is type(value)
        assert attributes(back, names) == attributes(value, names)
    assert pickle.loads(pickle.dumps(refused)).__bool__() is False


def test_a_broken_pickled_state_is_refused():
    a = varnelo.analyse(np.sin(np.arange(64.0)))
    state = a.__getstate__()
    with pytest.raises(ValueError, match="pickled state"):
        varnelo.Analysis.__new__(varnelo.Analysis).__setstate__(state[:3])


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed", reason="Dask's distributed package is not installed")
    try:
        cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                           dashboard_address=None)
        c = distributed.Client(cluster)
    except Exception as e:  # any failure to start the cluster here
        pytest.skip("a LocalCluster of two worker processes cannot start here: %s" % e)
    yield c
    c.close()
    cluster.close()


def test_a_client_runs_the_series_on_worker_processes(client):
    workers = client.scheduler_info()["workers"]
    assert len(workers) == 2
    pids = set(client.run(lambda: __import__("os").getpid()).values())
    assert len(pids) == 2 and __import__("os").getpid() not in pids


# (what, keywords): settings that reach every part of a series' run.
CLUSTER_SETTINGS = [
    ("calibrated", dict(calibrate=20, seed=11)),
    ("calibrated, detrended, jackknife, rebuilt in a band",
     dict(calibrate=8, detrend="negexp", jackknife=True, reconstruct=95, reconstruct_band=(0.02, 0.3))),
]


@pytest.mark.parametrize("what,keywords", CLUSTER_SETTINGS, ids=[c[0] for c in CLUSTER_SETTINGS])
def test_a_cluster_gives_the_local_run_bit_for_bit(client, data, what, keywords):
    series = [s.values for s in varnelo.read(data / "nm580.rwl")[:21]]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        local = varnelo.analyse_many(series, jobs=1, **keywords)
        remote = varnelo.analyse_many(series, client=client, **keywords)
    assert len(remote) == len(local) == len(series)
    for a, b in zip(local, remote):
        same_results(a, b)
    # The series draw their own noise: later series differ from the first.
    if "calibrate" in keywords:
        assert local[0].exceed.tobytes() != local[20].exceed.tobytes()


def test_refusals_on_a_cluster_are_the_local_ones(client, data):
    good = [s.values for s in varnelo.read(data / "ThreeSeries.rwl")]
    # Refused when taken (not finite), by the analysis (too short), and fine.
    series = [good[0], np.array([1.0, np.nan, 3.0, 4.0]), [1.0, 2.0], good[1], good[2]]
    local = varnelo.analyse_many(series, jobs=1, calibrate=6, errors="collect")
    remote = varnelo.analyse_many(series, client=client, calibrate=6, errors="collect")
    assert [type(r).__name__ for r in remote] == ["Analysis", "Refused", "Refused", "Analysis", "Analysis"]
    for a, b in zip(local, remote):
        same_results(a, b)
    for kept in ([0, 2, 3], [0, 1, 3]):
        chosen = [series[i] for i in kept]
        with pytest.raises(ValueError) as here:
            varnelo.analyse_many(chosen, jobs=1)
        with pytest.raises(ValueError) as there:
            varnelo.analyse_many(chosen, client=client)
        assert str(there.value) == str(here.value)


def test_warnings_on_a_cluster_are_the_local_ones(client, data):
    # Eight tapers at resolution 4 leak: every series warns, by its place.
    series = [s.values for s in varnelo.read(data / "ThreeSeries.rwl")] * 2
    said = []
    for where in (dict(jobs=1), dict(client=client)):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            varnelo.analyse_many(series, tapers=8, resolution=4, **where)
        said.append([(w.category, str(w.message)) for w in caught])
    assert said[0] == said[1]
    assert [m.split(":")[0] for _, m in said[0]] == ["series %d" % i for i in range(len(series))]


def test_a_client_must_be_one():
    with pytest.raises(TypeError, match="client"):
        varnelo.analyse_many([np.ones(32)], client="tcp://127.0.0.1:8786")


# --- Shards of a command-line run ---------------------------------------

FILES = ["ThreeSeries.rwl", "Tucson2.crn", "wa082.rwl"]
TABLES = ["peaks", "summary", "spectra"]


def run(program, folder, extra):
    done = subprocess.run([program, "analyse"] + [str(a) for a in extra], cwd=folder, capture_output=True,
                          text=True, timeout=600)
    assert done.returncode in (0, 1), done.stderr


def rows_by_series(path):
    """The header (or None) and the rows of each series, keyed by file and
    number, of a table whose first two fields are the file and the number."""
    lines = pathlib.Path(path).read_bytes().splitlines(keepends=True)
    header = lines[0] if lines and lines[0].startswith(b"file,series,") else None
    blocks = {}
    for line in lines[1 if header else 0:]:
        blocks.setdefault(tuple(line.split(b",")[:2]), []).append(line)
    return header, blocks


@pytest.mark.parametrize("shards", [2, 3, 5])
def test_shards_hold_the_whole_run_rows(program, data, tmp_path, shards):
    files = [data / f for f in FILES]
    common = files + ["--calibrate", "10", "--seed", "5"]
    whole = tmp_path / "whole"
    whole.mkdir()
    run(program, whole, common + ["--%s=%s.csv" % (t, t) for t in TABLES])
    order = [(r["file"].encode(), r["series"].encode()) for r in table(whole / "summary.csv")]
    assert len(order) > 2 * shards
    for t in TABLES:
        header, _ = rows_by_series(whole / ("%s.csv" % t))
        assert header is not None
        parts = []
        for i in range(1, shards + 1):
            folder = tmp_path / ("shard%d" % i)
            folder.mkdir(exist_ok=True)
            if not (folder / ("%s.csv" % t)).exists():
                run(program, folder, common + ["--shard", "%d/%d" % (i, shards)] +
                    ["--%s=%s.csv" % (u, u) for u in TABLES])
            parts.append(rows_by_series(folder / ("%s.csv" % t)))
        # Only the first shard has the header; shard i has the run's
        # series i, i + N, ... with the rows the whole run gives them.
        assert [p[0] for p in parts] == [header] + [None] * (shards - 1)
        joined = header
        for place, key in enumerate(order):
            shard_header, blocks = parts[place % shards]
            joined += b"".join(blocks.get(key, []))
        assert joined == (whole / ("%s.csv" % t)).read_bytes()
        # Every row of a shard is one of its own series'.
        for i, (_, blocks) in enumerate(parts):
            assert set(blocks) <= set(order[i::shards])
        # The shards' files joined end to end hold the whole run's lines.
        concatenated = b"".join((tmp_path / ("shard%d" % i) / ("%s.csv" % t)).read_bytes()
                                for i in range(1, shards + 1))
        assert sorted(concatenated.splitlines()) == sorted((whole / ("%s.csv" % t)).read_bytes().splitlines())
