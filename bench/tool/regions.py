#!/usr/bin/env python3
"""The regions benchmark: tamo-polygon --regions on wall-grid plans of 10k, 100k and 1M segments.

    bench/tool/regions.py [--tool build/default/bin/tamo-polygon] [--data build/regions-bench-data]
                          [--repetitions 3] [--markdown] [--quick]

Writes the plans with bench/tool/regions_plan.py (fixed seed; kept in --data and written again
only when the generator changes), then runs the tool on each, as a child process whose wall and
CPU time and peak RSS are taken as bench/tool/run.py takes them, every size once per
repetition, the sizes interleaved, and reports the medians: time per segment, (t(N) - t(0)) / N
with t(0) the same run on a plan of one room (start-up, and the analysis's fixed cost), in wall
and CPU time, and the ratio of the CPU figure from the smallest size to the largest (target: at
most 2). The tool runs at --jobs 1, its table to -o FILE and its loops to --csv FILE.

Every run's answers are checked, so that a broken run cannot show a good time: the CSV must list
one outline for each room of the grid and nothing else, each of the room's area, and the report
must count the stubs at the border as dangling.

--quick runs only the smallest plan, once: it shows that the harness and the tool run and
agree; it judges no time.
"""

import argparse
import csv
import hashlib
import json
import os
import re
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import regions_plan  # noqa: E402
from run import CheckFailed, GNU_TIME, digest, measure  # noqa: E402

SEED = 11
FULL = [10_000, 100_000, 1_000_000]
QUICK = [10_000]
LINEAR_TARGET = 2.0


def prepare(data, sizes):
    """The plans, by segment count (0: one room), written unless the same generator wrote them."""
    os.makedirs(data, exist_ok=True)
    stamp_path = os.path.join(data, "parameters.json")
    wanted = {"seed": SEED, "sizes": sizes,
              "generator": digest(os.path.join(HERE, "regions_plan.py"))}
    plans = {0: 1}
    plans.update({size: regions_plan.rooms_for(size) for size in sizes})
    paths = {size: os.path.join(data, "regions-%d.dxf" % size) for size in plans}
    try:
        with open(stamp_path) as stream:
            if json.load(stream) == wanted and all(os.path.exists(p) for p in paths.values()):
                return plans, paths
    except (OSError, ValueError):
        pass
    print("writing the plans into %s" % data, file=sys.stderr, flush=True)
    for size, rooms in plans.items():
        regions_plan.write(paths[size], rooms, SEED)
    with open(stamp_path, "w") as stream:
        json.dump(wanted, stream)
    return plans, paths


def check(csv_path, table_path, rooms):
    """One anticlockwise outline of PITCH^2 per room, and the border's stubs dangling."""
    area = float(regions_plan.PITCH) ** 2
    with open(csv_path, newline="") as stream:
        rows = list(csv.DictReader(row for row in stream if not row.startswith("#")))
    if len(rows) != rooms * rooms:
        raise CheckFailed("%s: %d loops, %d rooms" % (csv_path, len(rows), rooms * rooms))
    area_key = next(key for key in rows[0] if key.startswith("signed area"))
    for row in rows:
        if row["role"] != "outline" or abs(float(row[area_key]) - area) > 1e-6 * area:
            raise CheckFailed("%s: %r is no room of the grid" % (csv_path, row))
    with open(table_path) as stream:
        table = stream.read()
    stubs = 4 * (rooms + 1)
    if not re.search(r"\b%d pieces of linework bound no region" % stubs, table):
        raise CheckFailed("%s: no note of %d dangling pieces" % (table_path, stubs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default="build/default/bin/tamo-polygon")
    parser.add_argument("--data", default="build/regions-bench-data")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--markdown", action="store_true", help="print only the table")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit("regions.py: no tool at %s (cmake --preset default && cmake --build --preset "
                 "default)" % args.tool)
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("regions.py: no GNU time at %s (scripts/install-deps.sh bench)" % GNU_TIME)
    sizes = QUICK if args.quick else FULL
    scratch = tempfile.mkdtemp(prefix="tamo-regions-bench-")
    try:
        data = os.path.join(scratch, "data") if args.quick else args.data
        plans, paths = prepare(data, sizes)
        repetitions = 1 if args.quick else args.repetitions
        results = run(tool, plans, paths, repetitions, scratch, args.markdown)
        print_table(args, tool, plans, paths, results, repetitions)
        return 0
    except CheckFailed as failure:
        print("regions.py: check failed: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def command(tool, table, csv_path, plan):
    return [tool, "--regions", "--jobs", "1", "-o", table, "--csv", csv_path, plan]


def run(tool, plans, paths, repetitions, scratch, quiet):
    results = {size: {"wall": [], "cpu": [], "rss": [], "digest": None} for size in plans}
    for repetition in range(repetitions):
        for size in plans:
            table = os.path.join(scratch, "regions-%d-%d.txt" % (size, repetition))
            csv_path = table[:-4] + ".csv"
            if not quiet:
                print("run %d/%d: %s" % (repetition + 1, repetitions,
                                          " ".join(command(tool, table, csv_path, paths[size]))),
                      file=sys.stderr, flush=True)
            wall, rss, cpu, _ = measure(command(tool, table, csv_path, paths[size]), table)
            result = results[size]
            result["wall"].append(wall)
            result["cpu"].append(cpu)
            result["rss"].append(rss)
            answer = hashlib.sha256(digest(table).encode() + digest(csv_path).encode()).hexdigest()
            if result["digest"] is None:
                check(csv_path, table, plans[size])
                result["digest"] = answer
            elif answer != result["digest"]:
                raise CheckFailed("%s: answers differ from the first run's" % table)
            os.remove(table)
            os.remove(csv_path)
    return results


def print_table(args, tool, plans, paths, results, repetitions):
    median = lambda size, key: statistics.median(results[size][key])  # noqa: E731
    print()
    print("Medians of %d runs each, the sizes interleaved; wall time, CPU time (user + system), "
          "peak RSS (GNU time); tamo-polygon --regions --jobs 1, every answer checked." %
          repetitions)
    print()
    print("| segments | rooms (faces) | file MiB | wall s | CPU s | ns per segment, wall | CPU "
          "| peak RSS MiB |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    per_segment = {}
    for size in sorted(plans):
        segments = regions_plan.segments(plans[size])
        cells = "— | —"
        if size:
            wall = (median(size, "wall") - median(0, "wall")) / segments
            cpu = (median(size, "cpu") - median(0, "cpu")) / segments
            per_segment[size] = cpu
            cells = "%.0f | %.0f" % (wall * 1e9, cpu * 1e9)
        print("| %s | %s | %.1f | %.3f | %.3f | %s | %.0f |" % (
            "{:,}".format(segments), "{:,}".format(plans[size] ** 2),
            os.path.getsize(paths[size]) / 1048576.0, median(size, "wall"), median(size, "cpu"),
            cells, median(size, "rss") / 1024.0))
    sizes = sorted(per_segment)
    growth = per_segment[sizes[-1]] / per_segment[sizes[0]] if per_segment[sizes[0]] > 0 \
        else float("inf")
    print()
    if args.quick:
        print("(--quick: the smallest plan, one run; no time is judged)")
    else:
        print("CPU time per segment, %s segments over %s: %.2f (target at most %.1f)%s" % (
            "{:,}".format(regions_plan.segments(plans[sizes[-1]])),
            "{:,}".format(regions_plan.segments(plans[sizes[0]])), growth, LINEAR_TARGET,
            " (met)" if growth <= LINEAR_TARGET else " (missed)"))
    print()
    print("Command (TABLE, CSV scratch files): `%s`" % " ".join(
        command(os.path.relpath(tool), "TABLE", "CSV", "regions-N.dxf")))


if __name__ == "__main__":
    sys.exit(main())
