"""Several series at once: analyse_many on two workers and analyse from a
pool of Python threads give what a loop gives, and the analysis lets other
Python threads run while it works."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import varnelo

SETTINGS = [dict(), dict(tapers=5, resolution=3, signal="harmonic"), dict(null="local", reshape=99)]


def same(a, b):
    """Two analyses with the same arrays and peaks, bit for bit."""
    for name in ["frequency", "raw", "background", "levels", "median", "reshaped", "harmonic", "f", "f_levels"]:
        x, y = getattr(a, name), getattr(b, name)
        if x is None or y is None:
            assert x is None and y is None, name
        else:
            assert x.tobytes() == y.tobytes(), name
    assert a.peaks.tobytes() == b.peaks.tobytes()
    assert (a.rho_data, a.rho_fit, a.mean_raw_level) == (b.rho_data, b.rho_fit, b.mean_raw_level)


def test_workers_and_threads_give_the_loop_results(data):
    # Series of different lengths, so that workers switch transform sizes.
    series = [s.values for s in varnelo.read(data / "nm580.rwl")[:24]]
    for settings in SETTINGS:
        loop = [varnelo.analyse(x, **settings) for x in series]
        many = varnelo.analyse_many(series, jobs=2, **settings)
        with ThreadPoolExecutor(max_workers=3) as pool:
            threaded = list(pool.map(lambda x: varnelo.analyse(x, **settings), series))
        assert len(many) == len(threaded) == len(series)
        for a, b, c in zip(loop, many, threaded):
            same(a, b)
            same(a, c)


def test_calibrated_series_draw_by_their_place():
    rng = np.random.default_rng(5)
    series = [rng.standard_normal(256) for _ in range(4)]
    many = varnelo.analyse_many(series, jobs=2, calibrate=10)
    again = varnelo.analyse_many(series, jobs=1, calibrate=10)
    for a, b in zip(many, again):
        assert a.exceed.tobytes() == b.exceed.tobytes()
    # The first of a list draws as a series analysed alone.
    alone = varnelo.analyse(series[0], calibrate=10)
    assert alone.exceed.tobytes() == many[0].exceed.tobytes()


def test_the_interpreter_runs_on_while_series_are_analysed():
    # Long series: the call takes a while, during which this thread, which
    # needs the interpreter lock, must keep running. With the lock held
    # through the call, its longest pause would be the whole call.
    rng = np.random.default_rng(9)
    series = [rng.standard_normal(32768) for _ in range(16)]
    done = threading.Event()
    worker = threading.Thread(target=lambda: (varnelo.analyse_many(series, jobs=1, tapers=8, resolution=4),
                                              done.set()))
    start = last = time.perf_counter()
    longest = 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    worker.join()
    elapsed = last - start
    assert longest < 0.5 * elapsed, (longest, elapsed)
