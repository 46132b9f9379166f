#!/usr/bin/env python3
"""Runs the benchmarks once and prints their ratios (Python standard library only).

    bench/ratios.py [--build-dir build/bench] [--repetitions 9] [--min-time 0.05]
                    [--markdown] [--save FILE] [--load FILE] [--quick] [--no-memory]

Every ratio divides two medians taken in the same run of tamo_bench, with the repetitions of
all benchmarks interleaved in random order, so that both sides of a pair see the same machine:

- library / direct for each operation, edge kind, loop count and size (curves per loop), with
  the operation's growth: the exponent k of time ~ n^k between 1,024 and 262,144 curves per
  loop, and the RMS of Google Benchmark's fit time = c n (relative; near 0 fits well);
- the stand-in against Boost.Geometry and GEOS for box, orientation, centroid and loop copy on
  rings of 1,024 to 1,048,576 vertices: the stand-in's ns per vertex (per copy for the loop
  copy), both ratios, and memcpy of the same coordinates, the machine's copy bandwidth;
- GetLoopCurveCount on one loop of 1,048,576 curves, library and direct;
- then tamo_bench_memory's peak heap of the one-loop queries, GetAllCurves and GetCentroid on
  the largest polygon, against bounds that allow no copy of a loop's points.

Times are CPU times (the process's own), which other load on the machine disturbs less than
wall time. --quick runs every benchmark once at its smallest size, as CI does: it shows that
they run and judges no time.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import time
from collections import defaultdict

SIZES = [4, 64, 1024, 16384, 262144]
RING_SIZES = [1024, 4096, 16384, 65536, 262144, 1048576]
OPERATIONS = [
    "GetLoopCurveCount", "GetLoopBox", "IsLoopAnticlockwise", "IsLoopRectangle", "IsRectangle",
    "GetCentroid", "GetLoopCurves", "GetAllCurves", "GetCurveCount",
    "GetCurvesCount4LoopInPolygon", "TraverseAllCurves", "GetLongEdgeDir",
    "GetFirstCurvetEndTangent", "MakeCurveClosed",
]
MEASURES = ["Box", "Orientation", "Centroid", "LoopCopy"]
KERNELS = {"Box", "Orientation", "Centroid"}
# The targets: library / direct from 64 curves up; the kernels at most these times Boost and
# GEOS in cache (1,024 to 65,536 vertices) and at most this times Boost at 1,048,576 vertices
# (bound by memory there); a loop copy and GetLoopCurveCount on 1M curves under these times.
LIBRARY_TARGET = 1.05
IN_CACHE = [1024, 4096, 16384, 65536]
IN_CACHE_TARGET = {"boost": 0.35, "geos": 0.5}
LARGEST = 1048576
LARGEST_TARGET = {"boost": 1.1}
LOOP_COPY_NS = 50.0
BIG_COUNT_NS = 100.0
BIG_COUNT = "big/GetLoopCurveCount/straight/L1"
PEERS = [("boost", "Boost"), ("geos", "GEOS")]
QUICK_FILTER = "^(op/.*/4|vs/.*/1024|call/.*|big/.*)$"

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def run(executable, arguments):
    command = [executable, "--benchmark_format=json"] + arguments
    print("running: " + " ".join(command), file=sys.stderr, flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    return json.loads(result.stdout)


def medians(document):
    """run name -> median CPU time in ns; family name -> (BigO coefficient ns, RMS)."""
    times, fits, errors = {}, {}, []
    singles = defaultdict(list)
    for entry in document["benchmarks"]:
        if entry.get("error_occurred"):
            errors.append(entry["name"] + ": " + entry.get("error_message", ""))
            continue
        kind = entry.get("aggregate_name")
        scale = UNIT_NS.get(entry.get("time_unit", "ns"), 1.0)
        if kind == "median":
            times[entry["run_name"]] = entry["cpu_time"] * scale
        elif kind == "BigO":
            fits.setdefault(entry["run_name"], [None, None])[0] = entry["cpu_coefficient"] * scale
        elif kind == "RMS":
            fits.setdefault(entry["run_name"], [None, None])[1] = entry["rms"]
        elif entry.get("run_type") == "iteration":
            singles[entry["run_name"]].append(entry["cpu_time"] * scale)
    # Without repetitions there are no aggregates: the single runs serve.
    for name, values in singles.items():
        if name not in times:
            values.sort()
            times[name] = values[len(values) // 2]
    return times, fits, errors


def ratio(times, a, b):
    if a in times and b in times and times[b] > 0:
        return times[a] / times[b]
    return None


def growth(times, name):
    low, high = times.get(name + "/1024"), times.get(name + "/262144")
    if not low or not high:
        return None
    return math.log(high / low) / math.log(262144 / 1024)


def fmt(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"


def table(header, rows, markdown):
    lines = []
    if markdown:
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
        for row in rows:
            lines.append("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
        line = lambda r: "  ".join(
            (str(c).ljust(w) if i == 0 else str(c).rjust(w)) for i, (c, w) in enumerate(zip(r, widths)))
        lines.append(line(header))
        lines.append("  ".join("-" * w for w in widths))
        lines.extend(line(r) for r in rows)
    return "\n".join(lines)


def operations_table(times, fits, markdown, misses, over_target):
    header = ["operation", "edges", "loops"] + [f"{n:,}" for n in SIZES] + ["k", "fit RMS"]
    rows = []
    for operation in OPERATIONS:
        for edges in ["straight", "mixed"]:
            variants = ["closed", "open"] if operation == "MakeCurveClosed" else ["L1", "L16"]
            for variant in variants:
                base = f"op/{operation}/{edges}/{variant}"
                cells = []
                for n in SIZES:
                    r = ratio(times, f"{base}/lib/{n}", f"{base}/direct/{n}")
                    cell = fmt(r)
                    if r is not None and n >= 64 and r > LIBRARY_TARGET:
                        cell += " !"
                        misses.append(f"library/direct {r:.3f} > {LIBRARY_TARGET}: {base}/{n}")
                        over_target.append((f"{base}/lib/{n}", f"{base}/direct/{n}", LIBRARY_TARGET))
                    cells.append(cell)
                k = growth(times, f"{base}/lib")
                if k is not None and k > 1.15:
                    misses.append(f"growth n^{k:.2f} (more than linear): {base}/lib")
                rms = fits.get(f"{base}/lib", [None, None])[1]
                loops = variant if operation == "MakeCurveClosed" else variant[1:]
                rows.append([operation, edges, loops] + cells + [fmt(k), fmt(rms)])
    return table(header, rows, markdown)


def target_for(measure, peer, n):
    if measure not in KERNELS:
        return None
    if n in IN_CACHE:
        return IN_CACHE_TARGET.get(peer)
    if n == LARGEST:
        return LARGEST_TARGET.get(peer)
    return None


def standin_table(times, fits, markdown, misses, over_target):
    """Per measure: the stand-in's time, its ratio to each peer, and the peers' fits."""
    header = ["measure", "row"] + [f"{n:,}" for n in RING_SIZES] + ["c n (fit RMS)"]
    rows = []

    def fit(name):
        c, rms = fits.get(name, [None, None])
        return "-" if c is None else f"{c:.2f} ns n ({fmt(rms)})"

    for measure in MEASURES:
        base = f"vs/{measure}/standin"
        cells = []
        for n in RING_SIZES:
            t = times.get(f"{base}/{n}")
            if measure == "LoopCopy":
                cell = "-" if t is None else f"{t:.1f} ns"
                if t is not None and t > LOOP_COPY_NS:
                    cell += " !"
                    misses.append(f"loop copy {t:.1f} ns > {LOOP_COPY_NS:.0f} ns: {base}/{n}")
            else:
                cell = "-" if t is None else f"{t / n:.3f}"
            cells.append(cell)
        what = "stand-in ns a copy" if measure == "LoopCopy" else "stand-in ns/vertex"
        rows.append([measure, what] + cells + [fit(base)])
        for peer, peer_name in PEERS:
            cells = []
            for n in RING_SIZES:
                numerator, denominator = f"{base}/{n}", f"vs/{measure}/{peer}/{n}"
                r = ratio(times, numerator, denominator)
                cell = fmt(r)
                target = target_for(measure, peer, n)
                if r is not None and target is not None and r > target:
                    cell += " !"
                    misses.append(f"stand-in/{peer_name} {r:.3f} > {target}: {measure}/{n}")
                    over_target.append((numerator, denominator, target))
                cells.append(cell)
            rows.append([measure, f"/ {peer_name}"] + cells + [fit(f"vs/{measure}/{peer}")])
    cells = []
    for n in RING_SIZES:
        t = times.get(f"vs/MemoryCopy/memcpy/{n}")
        cells.append("-" if t is None else f"{t / n:.3f} ({16 * (n + 1) * 2 / t:.0f} GB/s)")
    rows.append(["memcpy", "ns/vertex (read + write GB/s)"] + cells +
                [fit("vs/MemoryCopy/memcpy")])
    return table(header, rows, markdown)


def big_count_line(times, misses):
    lib = times.get(f"{BIG_COUNT}/lib/1048576")
    direct = times.get(f"{BIG_COUNT}/direct/1048576")
    if lib is None or direct is None:
        return None
    if lib > BIG_COUNT_NS:
        misses.append(f"GetLoopCurveCount on 1M curves {lib:.1f} ns > {BIG_COUNT_NS:.0f} ns")
    return (f"GetLoopCurveCount on one loop of 1,048,576 curves: library {lib:.1f} ns, direct "
            f"{direct:.1f} ns (library / direct {lib / direct:.2f}; target under "
            f"{BIG_COUNT_NS:.0f} ns)")


def mib(value):
    return f"{value / 2**20:,.1f} MiB"


BOUND_IS = {
    "GetAllCurves": "result + 1 loop copy",
    "GetLoopCurves": "result + 1 loop copy",
    "GetCentroid": "1 loop copy + polygon with it",
}


def memory_table(document, markdown, misses):
    header = ["operation", "edges", "side", "result", "loop copy", "loop storage", "bound",
              "bound is", "peak", "peak - bound"]
    rows = []

    def size(value):
        return mib(value) if value >= 2**20 else f"{value:,.0f} B"

    for entry in document["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        _, operation, edges, _, side = entry["name"].split("/")[:5]
        if entry.get("error_occurred"):
            misses.append(f"memory benchmark failed: {entry['name']}")
            continue
        excess = entry["excess"]
        if side == "lib" and excess > 0:
            misses.append(f"peak heap over its bound by {excess:,.0f} bytes: {entry['name']}")
        what = BOUND_IS.get(operation, "1 loop copy")
        if operation == "GetCentroid":
            what += f" ({entry['polygon_with_loop']:.0f} B)"
        rows.append([operation, edges, side, size(entry["result"]), size(entry["loop_copy"]),
                     size(entry["loop_storage"]), size(entry["bound"]), what,
                     size(entry["peak"]), f"{excess:+,.0f} B"])
    return table(header, rows, markdown)


def recheck(options, over_target):
    """Runs the pairs over their target again, only they, with more repetitions.

    This tells a ratio that noise on a busy machine pushed over its target from one that stays
    over it; the tables above stay those of the single run."""
    names = sorted({name for pair in over_target for name in pair[:2]})
    pattern = "^(" + "|".join(names) + ")$"
    document = run(os.path.join(options.build_dir, "bin", "tamo_bench"), [
        "--benchmark_filter=" + pattern,
        f"--benchmark_repetitions={max(15, options.repetitions)}",
        f"--benchmark_min_time={options.min_time}",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
    ])
    times, _, _ = medians(document)
    print(f"\nthe same pairs again, on their own ({max(15, options.repetitions)} repetitions):")
    for numerator, denominator, target in over_target:
        r = ratio(times, numerator, denominator)
        verdict = "over" if r is not None and r > target else "within"
        print(f"  {numerator} / {denominator.rsplit('/', 2)[-2]}: {fmt(r, 3)} ({verdict} "
              f"{target})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench"))
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--min-time", type=float, default=0.05)
    parser.add_argument("--filter", default=None, help="--benchmark_filter for tamo_bench")
    parser.add_argument("--quick", action="store_true",
                        help="every benchmark once at its smallest size (what CI runs)")
    parser.add_argument("--markdown", action="store_true", help="tables in Markdown")
    parser.add_argument("--save", help="write the raw results (JSON) to this file")
    parser.add_argument("--load", help="read raw results saved by --save instead of running")
    parser.add_argument("--no-memory", action="store_true", help="leave out tamo_bench_memory")
    parser.add_argument("--no-recheck", action="store_true",
                        help="do not run the pairs over their target again on their own")
    options = parser.parse_args()

    started = time.monotonic()
    if options.load:
        with open(options.load) as stream:
            saved = json.load(stream)
        timings, memory = saved["timings"], saved.get("memory")
    else:
        binaries = os.path.join(options.build_dir, "bin")
        if options.quick:
            arguments = ["--benchmark_filter=" + QUICK_FILTER, "--benchmark_min_time=0"]
        else:
            arguments = [
                f"--benchmark_repetitions={options.repetitions}",
                f"--benchmark_min_time={options.min_time}",
                "--benchmark_enable_random_interleaving=true",
                "--benchmark_report_aggregates_only=true",
            ]
            if options.filter:
                arguments.append("--benchmark_filter=" + options.filter)
        timings = run(os.path.join(binaries, "tamo_bench"), arguments)
        memory = None
        if not options.no_memory:
            memory = run(os.path.join(binaries, "tamo_bench_memory"), [])
        if options.save:
            with open(options.save, "w") as stream:
                json.dump({"timings": timings, "memory": memory}, stream)

    times, fits, errors = medians(timings)
    misses = []
    over_target = []  # pairs over their target in this run: (numerator, denominator, target)
    context = timings.get("context", {})
    print(f"# {context.get('date', '')}, {context.get('num_cpus', '?')} CPUs, "
          f"load {context.get('load_avg', '?')}, median CPU time of "
          f"{options.repetitions if not options.quick else 1} repetitions\n")
    print("library / direct (curves per loop; k: time ~ n^k from 1,024 to 262,144 curves; "
          "fit RMS: of time = c n)\n")
    print(operations_table(times, fits, options.markdown, misses, over_target))
    bare = times.get("call/BareLibraryCall")
    if bare is not None:
        print(f"\na bare call into the library (TamoPolygonUtil::operator=): {bare:.2f} ns")
        for edges in ["straight", "mixed"]:
            lib = times.get(f"op/IsRectangle/{edges}/L16/lib/262144")
            direct = times.get(f"op/IsRectangle/{edges}/L16/direct/262144")
            if lib is not None and direct is not None:
                print(f"IsRectangle, 16 loops ({edges}; one GetLoopCount answers it): "
                      f"library {lib:.2f} ns, direct {direct:.2f} ns, difference "
                      f"{lib - direct:.2f} ns")
    print("\nthe stand-in against Boost.Geometry and GEOS (ring vertices; '!': over the target, "
          "in cache 0.35 Boost / 0.5 GEOS, at 1,048,576 1.1 Boost, a loop copy 50 ns)\n")
    print(standin_table(times, fits, options.markdown, misses, over_target))
    line = big_count_line(times, misses)
    if line is not None:
        print("\n" + line)
    if memory is not None:
        print("\npeak heap, 16 loops of 262,144 curves (loop storage: what the loop holds, which "
              "no copy may duplicate)\n")
        print(memory_table(memory, options.markdown, misses))
    if not options.load:
        print(f"\nrun took {time.monotonic() - started:.0f} s")
    for error in errors:
        print("error: " + error)
    if options.quick:
        # CI judges no time: only that every benchmark ran and answered right.
        return 1 if errors else 0
    if misses:
        print("\ntargets missed in this run:")
        for miss in misses:
            print("  " + miss)
    if over_target and not options.load and not options.no_recheck:
        recheck(options, over_target)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
