#!/usr/bin/python3
"""Measures the cluster example on this machine: run.py over partitions on local clusters of
1, 2, 4, ... worker processes, against one tamo-polygon run over the same partitions.

  examples/cluster/measure.py build/default/bin/tamo-polygon build/bench/many.geojson \\
      [--partitions 16] [--workers 1,2,4,8] [--repeat 2] [--out DIR]

The input is a FeatureCollection (bench/tool/generate.py's many.geojson); its features are cut
into --partitions GeoJSON text sequences of consecutive features in --out. Each cluster is
started once and timed from the script's start to its end, best of --repeat (the cluster's own
start is left out: a real cluster is up before the job). Every output is checked to be the one
run's, byte for byte. Prints a Markdown table with the machine's cores and load.
"""

import argparse
import json
import os
import subprocess
import sys
import time

import distributed

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run.py")


def write_partitions(source, directory, count):
    with open(source, encoding="utf-8") as text:
        features = json.load(text)["features"]
    os.makedirs(directory, exist_ok=True)
    names = []
    for part in range(count):
        name = f"part-{part:05d}.geojsons"
        chunk = features[part * len(features) // count:(part + 1) * len(features) // count]
        with open(os.path.join(directory, name), "w", encoding="utf-8") as out:
            for feature in chunk:
                out.write(json.dumps(feature, separators=(",", ":")) + "\n")
        names.append(name)
    return names, len(features)


def best_of(repeat, command, **kwargs):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def read(path):
    with open(path, "rb") as text:
        return text.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("input")
    parser.add_argument("--partitions", type=int, default=16)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--out", default="cluster-measure")
    arguments = parser.parse_args()
    tool = os.path.abspath(arguments.tool)
    directory = os.path.abspath(os.path.join(arguments.out, "partitions"))
    names, features = write_partitions(arguments.input, directory, arguments.partitions)
    one_path = os.path.abspath(os.path.join(arguments.out, "one.jsonl"))
    one = best_of(arguments.repeat, [tool, "--json-seq", "--jobs", "1", "-o", one_path, "--",
                                     *names], cwd=directory)
    expected = read(one_path)
    rows = []
    for workers in [int(n) for n in arguments.workers.split(",")]:
        output = os.path.abspath(os.path.join(arguments.out, f"cluster-{workers}.jsonl"))
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None) as cluster:
            with distributed.Client(cluster) as client:
                client.wait_for_workers(workers, timeout=120)
                elapsed = best_of(arguments.repeat,
                                  [sys.executable, SCRIPT, "--scheduler",
                                   cluster.scheduler_address, "--tool", tool, "--output",
                                   output, directory])
        if read(output) != expected:
            sys.exit(f"measure.py: {output} is not the one run's report")
        rows.append((workers, elapsed))
    print(f"{features} features in {arguments.partitions} partitions; {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.1f} at the end; best of {arguments.repeat}")
    print()
    print("| run | seconds | speed-up over one run at --jobs 1 |")
    print("|---|---|---|")
    print(f"| one run, `--jobs 1` | {one:.2f} | 1.00 |")
    for workers, elapsed in rows:
        print(f"| run.py, {workers} worker{'s' if workers > 1 else ''} | {elapsed:.2f} | "
              f"{one / elapsed:.2f} |")


if __name__ == "__main__":
    main()
