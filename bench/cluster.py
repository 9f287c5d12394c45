#!/usr/bin/python3
"""Wall time of analyse_many over the series of a file on a Dask cluster of
two worker processes (one thread each) against the same call with jobs=1
in this process, in turns, and the ratio cluster / local of each turn.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 bench/cluster.py
       [file] [surrogates] [turns]
(defaults: tests/data/nm580.rwl, 200 surrogates, 3 turns). The cluster is
started once, before the timings: its start-up is not counted. Every turn
also checks that both runs give the same results, bit for bit. Figures to
read, never a test; on a shared machine quote the median ratio.
"""
import pathlib
import pickle
import statistics
import sys
import time

import varnelo
from distributed import Client, LocalCluster


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def worker_cpu(client):
    """Processor seconds each worker process has used so far."""
    return client.run(time.process_time)


def main():
    here = pathlib.Path(__file__).resolve().parent.parent
    path = sys.argv[1] if len(sys.argv) > 1 else here / "tests" / "data" / "nm580.rwl"
    surrogates = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    turns = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    series = [s.values for s in varnelo.read(path)]
    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    client = Client(cluster)
    ratios = []
    for turn in range(turns):
        cpu = time.process_time()
        local_s, local = timed(lambda: varnelo.analyse_many(series, jobs=1, calibrate=surrogates))
        local_cpu = time.process_time() - cpu
        before = worker_cpu(client)
        cluster_s, remote = timed(lambda: varnelo.analyse_many(series, client=client, calibrate=surrogates))
        after = worker_cpu(client)
        busy = sorted(after[w] - before[w] for w in after)
        same = all(pickle.dumps(a.__getstate__()) == pickle.dumps(b.__getstate__()) for a, b in zip(local, remote))
        ratios.append(cluster_s / local_s)
        print("turn %d: %d series, %d surrogates: jobs=1 %.2f s, cluster %.2f s, ratio %.3f, same results: %s"
              % (turn + 1, len(series), surrogates, local_s, cluster_s, ratios[-1], same), flush=True)
        print("  per series: jobs=1 %.1f ms, cluster %.1f ms" % (1000 * local_s / len(series),
                                                                 1000 * cluster_s / len(series)), flush=True)
        print("  processor time: jobs=1 %.2f s; workers %s s (their wall share: %s)"
              % (local_cpu, ", ".join("%.2f" % b for b in busy),
                 ", ".join("%.2f" % (b / cluster_s) for b in busy)), flush=True)
    print("median ratio cluster / jobs=1: %.3f" % statistics.median(ratios))
    client.close()
    cluster.close()


if __name__ == "__main__":
    main()
