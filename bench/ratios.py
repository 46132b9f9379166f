#!/usr/bin/env python3
"""Runs the benchmarks once and prints their ratios (Python standard library only).

    bench/ratios.py [--build-dir build/bench] [--repetitions 9] [--min-time 0.05]
                    [--markdown] [--save FILE] [--load FILE] [--quick] [--no-memory]

Every ratio divides two medians taken in the same run of tamo_bench, with the repetitions of
all benchmarks interleaved in random order, so that both sides of a pair see the same machine:

- library / direct for each operation, edge kind, loop count and size (curves per loop), with
  the operation's growth: the exponent k of time ~ n^k between 1,024 and 262,144 curves per
  loop, and the RMS of Google Benchmark's fit time = c n (relative; near 0 fits well);
- stand-in / Boost.Geometry for box, orientation, centroid and loop copy on rings of 1,024 to
  1,048,576 vertices, with each side's fit c n;
- then tamo_bench_memory's peak heap of GetAllCurves and GetCentroid on the largest polygon.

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
# The targets: library / direct from 64 curves up, stand-in / Boost for these measures.
LIBRARY_TARGET = 1.05
STANDIN_TARGET = 1.5
STANDIN_TARGETED = {"Box", "Orientation", "Centroid"}
QUICK_FILTER = "^(op/.*/4|vs/.*/1024|call/.*)$"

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


def standin_table(times, fits, markdown, misses, over_target):
    header = ["measure"] + [f"{n:,}" for n in RING_SIZES] + ["stand-in c n", "Boost c n"]
    rows = []
    for measure in MEASURES:
        cells = []
        for n in RING_SIZES:
            r = ratio(times, f"vs/{measure}/standin/{n}", f"vs/{measure}/boost/{n}")
            cell = fmt(r)
            if r is not None and measure in STANDIN_TARGETED and r > STANDIN_TARGET:
                cell += " !"
                misses.append(f"stand-in/Boost {r:.3f} > {STANDIN_TARGET}: {measure}/{n}")
                over_target.append((f"vs/{measure}/standin/{n}", f"vs/{measure}/boost/{n}",
                                 STANDIN_TARGET))
            cells.append(cell)
        fit = []
        for side in ["standin", "boost"]:
            c, rms = fits.get(f"vs/{measure}/{side}", [None, None])
            fit.append("-" if c is None else f"{c:.2f} ns n (RMS {fmt(rms)})")
        rows.append([measure] + cells + fit)
    return table(header, rows, markdown)


def mib(value):
    return f"{value / 2**20:,.1f} MiB"


def memory_table(document, markdown, misses):
    header = ["operation", "edges", "side", "result", "loop copy", "bound", "bound is", "peak",
              "peak - bound"]
    rows = []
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
        if operation == "GetCentroid":
            what = f"2 loop copies + empty polygon ({entry['empty_polygon']:.0f} B)"
        else:
            what = "result + 1 loop copy"
        rows.append([operation, edges, side, mib(entry["result"]), mib(entry["loop_copy"]),
                     mib(entry["bound"]), what, mib(entry["peak"]), f"{excess:+,.0f} B"])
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
    print("\nstand-in / Boost.Geometry (ring vertices)\n")
    print(standin_table(times, fits, options.markdown, misses, over_target))
    if memory is not None:
        print("\npeak heap, 16 loops of 262,144 curves\n")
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
