#!/usr/bin/env python3
"""The tool's benchmark: tamo-polygon against Shapely on the same files, side by side in one run.

    bench/tool/run.py [--tool build/default/bin/tamo-polygon] [--data build/tool-bench-data]
                      [--repetitions 3] [--jobs 4] [--markdown] [--quick]
                      [--scaling-jobs 1,2,4,8,CORES] [--base OTHER-TOOL] [--scaling-only]

Builds nothing: --tool names a Release build (`cmake --preset default && cmake --build --preset
default`). Writes the inputs with bench/tool/generate.py (fixed seed; kept in --data and
written again only when the parameters change), then runs, each as a child process whose wall
time and peak RSS (GNU time's maximum resident set size) are taken, every configuration once per
repetition (runs under 0.2 s seven times after the first), the configurations interleaved, and
reports the medians:

- holes-N.geojson, one polygon with N = 1k, 4k, 16k, 64k square holes: the tool at --jobs 1
  and Shapely (bench/tool/peer.py); time per loop is (t(N) - t(0)) / N, t(0) the same run on
  the outline alone (start-up, reading and writing an almost empty report), in wall and in CPU
  time, and the ratio of the CPU figure from 1k to 64k (target: at most 1.5);
- many.geojson, 100,000 polygons (1 % with 100 to 500 holes): the tool at --jobs 1 and
  --jobs J (the --json report to -o FILE), at --jobs 1 with the report on standard output
  (redirected to a file), and Shapely; the speed-up in wall time t(1) / t(J) (target: at
  least 3 at J = 4) and Shapely's time over the tool's at --jobs 1 (target: at least 3);
- many-arcs.json, the same polygons as a plan, every third star-shaped outline with arcs: the
  tool alone (Shapely reads no arcs), at --jobs 1 and --jobs J.

- the scaling table: many.geojson at each of --scaling-jobs (default 1, 2, 4, 8 and the
  machine's cores), with the core count and the load average before and after; each run with
  TAMO_POLYGON_STATS set, so that the tool says how busy its reading thread was (docs/
  performance.md). The reader's throughput on one thread is the input's size over the time
  the reading thread and the other threads spent reading (cutting, parsing and converting the
  features, not analysing them) at the lowest jobs above 1. Targets: --jobs 4 at least 3.3
  times --jobs 1, --jobs 8 at least 5.5 times, the reading thread busy at most 30 % of the run
  at --jobs 4, and jobs above the cores no slower than at the cores (within 5 %). --base names
  another build (an earlier commit's) to run at --jobs 1 beside it, interleaved; --scaling-only
  runs this table alone.

Every run's report is checked, so that a broken run cannot show a good time: the tool's --json
report must be byte for byte that of its first run and of --jobs 1; the first is compared in
full with Shapely's (polygon and loop counts, curve and regularised counts, boxes exactly,
orientation, rectangles, centroids within 1e-9 of the coordinates' size, edge directions where
the longest edge is unambiguous); the plan with arcs must give the GeoJSON's answers for the
polygons without arcs, and boxes that contain the straight ones for those with. A failed check
ends the run with exit 1.

--quick writes small inputs into a temporary folder and runs each configuration once: it shows
that the harness, the tool and the peer run and agree; it judges no time. Shapely comes from
Debian's python3-shapely and GNU time from time (scripts/install-deps.sh bench); when this
interpreter cannot import Shapely, the peer runs under /usr/bin/python3.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate  # noqa: E402

GNU_TIME = "/usr/bin/time"
SEED = 11
FULL = {"polygons": 100000, "holes": [1000, 4000, 16000, 64000]}
QUICK = {"polygons": 2000, "holes": [100, 400]}
SHORT_RUN = 0.2
SHORT_REPEATS = 7
# Targets (full runs only).
LINEAR_TARGET = 1.5
SPEEDUP_TARGET = 3.0
PEER_TARGET = 3.0


class CheckFailed(Exception):
    pass


def peer_python():
    try:
        import shapely  # noqa: F401 (only whether it imports)
    except ImportError:
        return "/usr/bin/python3"
    return sys.executable


def measure(command, output, to_stdout=False):
    """Runs `command` (its standard output into `output` when `to_stdout`); returns (wall
    seconds, peak RSS in KiB, CPU seconds: user and system, its standard error's text). Fails on
    a non-zero exit.

    The peak comes from GNU time, which runs the command as its own child: a child of this
    process would carry this interpreter's peak into its ru_maxrss (the kernel keeps the peak
    of the memory it had before exec), and this process holds the generated shapes. The CPU
    time is os.wait4's for GNU time, which includes the command it waited for, to the
    microsecond (GNU time prints it to 10 ms)."""
    usage = output + ".time"
    with open(output + ".stderr", "w") as err, \
            open(output if to_stdout else os.devnull, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", usage] + command,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, resources = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    with open(output + ".stderr") as err:
        errors = err.read()
    if child.returncode != 0:
        raise CheckFailed("%s exited with %d: %s" % (" ".join(command), child.returncode,
                                                     errors[-2000:]))
    with open(usage) as stream:
        rss = int(stream.read().split()[-1])
    os.remove(usage)
    os.remove(output + ".stderr")
    return wall, rss, resources.ru_utime + resources.ru_stime, errors


STATS = re.compile(r"reading thread busy ([0-9.]+) s of a [0-9.]+ s run \([0-9]+ %\), "
                   r"features read on the other threads ([0-9.]+) s")


def reading_stats(errors):
    """(reading thread's busy seconds, seconds of reads on the other threads) from the tool's
    TAMO_POLYGON_STATS line, or None where it printed none (a build without it)."""
    found = STATS.search(errors)
    return (float(found.group(1)), float(found.group(2))) if found else None


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            sha.update(block)
    return sha.hexdigest()


def load(path):
    with open(path) as stream:
        return json.load(stream)["polygons"]


def close(a, b, scale):
    return abs(a - b) <= 1e-9 * scale


def compare_with_peer(tool_path, peer_path, expected):
    """The tool's report against Shapely's, polygon by polygon and loop by loop."""
    tool, peer = load(tool_path), load(peer_path)
    if len(tool) != expected or len(peer) != expected:
        raise CheckFailed("%d polygons from the tool, %d from Shapely, %d generated"
                          % (len(tool), len(peer), expected))
    compared = 0
    for t, p in zip(tool, peer):
        where = "polygon %s" % t["name"]
        for key in ("name", "loopCount", "curveCount", "rectangle"):
            if t[key] != p[key]:
                raise CheckFailed("%s: %s %r, Shapely %r" % (where, key, t[key], p[key]))
        for tl, pl in zip(t["loops"], p["loops"]):
            at = "%s, loop %d" % (where, tl["index"])
            regularised = pl["regularisedCurveCount"]
            expected_counts = (pl["curveCount"], -1 if regularised is None else regularised)
            if (tl["curveCount"], tl["regularisedCurveCount"]) != expected_counts:
                raise CheckFailed("%s: curves %r, Shapely %r" % (
                    at, (tl["curveCount"], tl["regularisedCurveCount"]), expected_counts))
            if tl["box"] != pl["box"] or tl["anticlockwise"] != pl["anticlockwise"] or \
                    tl["rectangle"] != pl["rectangle"]:
                raise CheckFailed("%s: box, orientation or rectangle differ: %r / %r"
                                  % (at, tl, pl))
            (x0, y0), (x1, y1) = pl["box"]["min"], pl["box"]["max"]
            scale = max(abs(x0), abs(x1), abs(y0), abs(y1), 1.0)
            tc, pc = tl["centroid"], pl["centroid"]
            if (tc is None) != (pc is None) or (
                    tc is not None and not all(close(a, b, scale) for a, b in zip(tc, pc))):
                raise CheckFailed("%s: centroid %r, Shapely %r" % (at, tc, pc))
            compared += 1
    return compared


def compare_directions(tool_path, peer_path):
    """First-edge and long-edge directions. The library keeps the first edge longer by more than
    MIN_MODEL_SIZE than the longest before it, Shapely's side the first maximum: the two agree
    wherever the longest edge is longer than every other by more than MIN_MODEL_SIZE (ties of
    exactly equal length included), and only there are they compared."""
    compared = 0
    same = lambda a, b: all(abs(u - v) <= 1e-12 for u, v in zip(a, b))  # noqa: E731
    for t, p in zip(load(tool_path), load(peer_path)):
        a, b = t["firstCurveEndTangent"], p["firstCurveEndTangent"]
        if b is not None and not same(a, b):
            raise CheckFailed("polygon %s: first tangent %r, Shapely %r" % (t["name"], a, b))
        for tl, pl in zip(t["loops"], p["loops"]):
            margin = pl["longEdgeMargin"]
            if margin is not None and margin <= 0.001:
                continue
            a, b = tl["longEdgeDirection"], pl["longEdgeDirection"]
            if (a is None) != (b is None) or (a is not None and not same(a, b)):
                raise CheckFailed("polygon %s, loop %d: long edge %r, Shapely %r"
                                  % (t["name"], tl["index"], a, b))
            compared += 1
    return compared


def compare_arcs(arcs_path, straight_path, arc_names):
    """The plan with arcs against the same polygons straight: equal answers without arcs; with
    arcs bulging outward, a box that contains the straight one and another centroid."""
    bent = 0
    for a, s in zip(load(arcs_path), load(straight_path)):
        if a["name"] != s["name"] or a["loopCount"] != s["loopCount"]:
            raise CheckFailed("plan polygon %s against GeoJSON %s" % (a["name"], s["name"]))
        if a["name"] not in arc_names:
            if a["loops"] != s["loops"]:
                raise CheckFailed("plan polygon %s: answers differ from the GeoJSON's" % a["name"])
            continue
        bent += 1
        loop, straight = a["loops"][0], s["loops"][0]
        box, line_box = loop["box"], straight["box"]
        if not (box["min"][0] <= line_box["min"][0] and box["min"][1] <= line_box["min"][1] and
                box["max"][0] >= line_box["max"][0] and box["max"][1] >= line_box["max"][1]) or \
                loop["centroid"] == straight["centroid"]:
            raise CheckFailed("plan polygon %s: arcs give box %r and centroid %r, straight %r, %r"
                              % (a["name"], box, loop["centroid"], line_box,
                                 straight["centroid"]))
    if bent != len(arc_names):
        raise CheckFailed("%d polygons with arcs reported, %d generated" % (bent, len(arc_names)))
    return bent


def check_holes(path, count):
    """The holes polygon: every hole a 60 mm square with its centroid at its middle."""
    report = load(path)
    if len(report) != 1 or report[0]["loopCount"] != count + 1:
        raise CheckFailed("%s: not one polygon of %d loops" % (path, count + 1))
    rings = generate.holes_polygon(count)
    for loop, ring in zip(report[0]["loops"][1:], rings[1:]):
        middle = [ring[0][0] + 30.0, ring[0][1] + 30.0]
        centroid = loop["centroid"] or [float("nan")] * 2
        if loop["regularisedCurveCount"] != 4 or loop["anticlockwise"] or \
                not all(close(a, b, max(middle)) for a, b in zip(centroid, middle)):
            raise CheckFailed("%s: hole %d: %r" % (path, loop["index"], loop))


def prepare(data, sizes):
    stamp_path = os.path.join(data, "parameters.json")
    wanted = {"seed": SEED, "generator": digest(os.path.join(HERE, "generate.py"))}
    wanted.update(sizes)
    try:
        with open(stamp_path) as stream:
            if json.load(stream) == wanted:
                with open(os.path.join(data, "paths.json")) as paths:
                    return json.load(paths)
    except (OSError, ValueError):
        pass
    print("writing the inputs into %s" % data, file=sys.stderr, flush=True)
    paths = generate.generate(data, SEED, sizes["polygons"], sizes["holes"])
    paths["arcNames"] = sorted(
        ("%s part %d" % (name, part)) if part is not None else name
        for name, _, bulges, part in generate.many_polygons(sizes["polygons"], SEED)
        if bulges is not None)
    paths["holes"] = {str(k): v for k, v in paths["holes"].items()}
    with open(os.path.join(data, "paths.json"), "w") as stream:
        json.dump(paths, stream)
    with open(stamp_path, "w") as stream:
        json.dump(wanted, stream)
    return paths


class Config:
    def __init__(self, key, program, jobs, build, to_stdout=False):
        self.key, self.program, self.jobs = key, program, jobs
        self.build = build  # output path -> command
        self.to_stdout = to_stdout  # the report goes to standard output, redirected to a file
        self.walls, self.rss, self.cpus, self.stats = [], [], [], []
        self.env = None  # environment for the command, where not this process's
        self.first = None
        self.digest = None
        self.repeats = 1

    def command(self, output):
        return self.build(output)


def cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default="build/default/bin/tamo-polygon")
    parser.add_argument("--data", default="build/tool-bench-data")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--markdown", action="store_true", help="print only the tables")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--scaling-jobs", default="1,2,4,8,%d" % cores(),
                        help="the jobs of the scaling table, comma-separated")
    parser.add_argument("--base", help="another build to run at --jobs 1 beside --tool")
    parser.add_argument("--scaling-only", action="store_true",
                        help="run the scaling table alone")
    args = parser.parse_args()
    args.scaling = sorted({int(j) for j in args.scaling_jobs.split(",")} | {1})
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit("run.py: no tool at %s (cmake --preset default && cmake --build --preset "
                 "default)" % args.tool)
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("run.py: no GNU time at %s (scripts/install-deps.sh bench)" % GNU_TIME)
    python = peer_python()
    peer = os.path.join(HERE, "peer.py")
    sizes = QUICK if args.quick else FULL
    scratch = tempfile.mkdtemp(prefix="tamo-tool-bench-")
    try:
        data = os.path.join(scratch, "data") if args.quick else args.data
        paths = prepare(data, sizes)
        repetitions = 1 if args.quick else args.repetitions
        return run(args, tool, python, peer, sizes, paths, repetitions, scratch)
    except CheckFailed as failure:
        print("run.py: check failed: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run(args, tool, python, peer, sizes, paths, repetitions, scratch):
    def tool_config(key, jobs, input_path):
        return Config(key, "tamo-polygon", jobs,
                      lambda out: [tool, "--jobs", str(jobs), "--json", "-o", out, input_path])

    def stdout_config(key, jobs, input_path):
        return Config(key, "tamo-polygon", jobs,
                      lambda out: [tool, "--jobs", str(jobs), "--json", input_path], True)

    def peer_config(key, input_path):
        return Config(key, "Shapely", 1, lambda out: [python, peer, input_path, "-o", out])

    holes = sizes["holes"]
    configs = []
    for jobs in args.scaling:
        configs.append(tool_config(("scaling", jobs, "tool"), jobs, paths["many"]))
    if args.base:
        base = os.path.abspath(args.base)
        configs.append(Config(("scaling", 1, "base"), "base", 1,
                              lambda out: [base, "--jobs", "1", "--json", "-o", out,
                                           paths["many"]]))
    if args.scaling_only:
        holes = []
    for count in ([0] + holes) if not args.scaling_only else []:
        configs.append(tool_config(("holes", count, "tool"), 1, paths["holes"][str(count)]))
        configs.append(peer_config(("holes", count, "peer"), paths["holes"][str(count)]))
    for jobs in sorted({1, args.jobs}) if not args.scaling_only else []:
        configs.append(tool_config(("many", jobs, "tool"), jobs, paths["many"]))
    if not args.scaling_only:
        configs.append(stdout_config(("many", 1, "stdout"), 1, paths["many"]))
        configs.append(peer_config(("many", 1, "peer"), paths["many"]))
    for jobs in sorted({1, args.jobs}) if not args.scaling_only else []:
        configs.append(tool_config(("arcs", jobs, "tool"), jobs, paths["arcs"]))
    by_key = {c.key: c for c in configs}
    load_before = os.getloadavg()
    os.environ["TAMO_POLYGON_STATS"] = "1"

    for repetition in range(repetitions):
        for config in configs:
            # A run under SHORT_RUN seconds is repeated SHORT_REPEATS times in each round after
            # the first, so that the start-up's jitter does not decide its median.
            runs = 1 if not config.walls else config.repeats
            for run_index in range(runs):
                output = os.path.join(scratch, "%s-%s-%s-%d-%d.json"
                                      % (config.key + (repetition, run_index)))
                if not args.markdown:
                    print("run %d/%d: %s" % (repetition + 1, repetitions,
                                              " ".join(config.command(output))),
                          file=sys.stderr, flush=True)
                wall, rss, cpu, errors = measure(config.command(output), output,
                                                 config.to_stdout)
                stats = reading_stats(errors)
                if stats is not None:
                    config.stats.append(stats)
                config.walls.append(wall)
                config.rss.append(rss)
                config.cpus.append(cpu)
                if config.first is None:
                    config.first = output
                    config.digest = digest(output)
                    config.repeats = SHORT_REPEATS if wall < SHORT_RUN else 1
                elif digest(output) != config.digest:
                    raise CheckFailed("%s: report differs from the first run's" % output)
                else:
                    os.remove(output)

    load_after = os.getloadavg()
    for jobs in args.scaling:
        if by_key[("scaling", jobs, "tool")].digest != by_key[("scaling", 1, "tool")].digest:
            raise CheckFailed("many: --jobs %d report differs from --jobs 1" % jobs)
    if args.base and by_key[("scaling", 1, "base")].digest != by_key[("scaling", 1,
                                                                        "tool")].digest:
        raise CheckFailed("many: the base build's report differs from the tool's")
    if args.scaling_only:
        print_scaling(args, by_key, paths, repetitions, load_before, load_after)
        return 0

    # Answers: every configuration's first report (the later ones are byte for byte the same).
    for count in [0] + holes:
        tool_report = by_key[("holes", count, "tool")].first
        compare_with_peer(tool_report, by_key[("holes", count, "peer")].first, 1)
        if count:
            check_holes(tool_report, count)
    for kind in ("many", "arcs"):
        if by_key[(kind, args.jobs, "tool")].digest != by_key[(kind, 1, "tool")].digest:
            raise CheckFailed("%s: --jobs %d report differs from --jobs 1" % (kind, args.jobs))
    if by_key[("many", 1, "stdout")].digest != by_key[("many", 1, "tool")].digest:
        raise CheckFailed("many: the report on standard output differs from the one in -o FILE")
    many_tool = by_key[("many", 1, "tool")].first
    loops = compare_with_peer(many_tool, by_key[("many", 1, "peer")].first, paths["polygons"])
    directions = compare_directions(many_tool, by_key[("many", 1, "peer")].first)
    if directions < loops // 2:
        raise CheckFailed("only %d of %d long edges unambiguous" % (directions, loops))
    bent = compare_arcs(by_key[("arcs", 1, "tool")].first, many_tool, set(paths["arcNames"]))

    print_tables(args, by_key, holes, paths, loops, bent, repetitions)
    print_scaling(args, by_key, paths, repetitions, load_before, load_after)
    return 0


def print_scaling(args, by_key, paths, repetitions, load_before, load_after):
    judged = not args.quick
    mark = (lambda ok: "" if not judged else (" (met)" if ok else " (missed)"))
    t = lambda key: median(by_key[key].walls)  # noqa: E731
    size = os.path.getsize(paths["many"]) / 1e6
    n = cores()
    print()
    print("Scaling on many.geojson (%.0f MB), %d cores (nproc), load average %.2f / %.2f / %.2f "
          "before and %.2f / %.2f / %.2f after; medians of %d runs:" % (
              size, n, *load_before, *load_after, repetitions))
    print()
    print("| jobs | wall s | speed-up | CPU s | peak RSS MiB | reading thread busy s "
          "| busy % of the run | reads on the other threads s |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    one = t(("scaling", 1, "tool"))
    rows = [(("scaling", 1, "base"), "1 (base)")] if args.base else []
    rows += [(("scaling", jobs, "tool"), str(jobs)) for jobs in args.scaling]
    busy = {}
    for key, label in rows:
        config = by_key[key]
        stats = config.stats
        busy_s = median([s[0] for s in stats]) if stats else None
        reads_s = median([s[1] for s in stats]) if stats else None
        busy[key] = (busy_s, reads_s)
        print("| %s | %.2f | %.2f | %.2f | %.0f | %s | %s | %s |" % (
            label, t(key), one / t(key), median(config.cpus), median(config.rss) / 1024.0,
            "—" if busy_s is None else "%.2f" % busy_s,
            "—" if busy_s is None else "%.0f %%" % (100.0 * busy_s / t(key)),
            "—" if reads_s is None else "%.2f" % reads_s))
    print()
    parallel = [j for j in args.scaling if j > 1]
    if parallel:
        busy_s, reads_s = busy[("scaling", parallel[0], "tool")]
        if busy_s is not None:
            print("Reader throughput on one thread: %.0f MB/s (cutting, parsing and converting, "
                  "at --jobs %d: %.2f s on the reading thread and %.2f s on the others); the "
                  "reading thread alone cuts at %.0f MB/s." % (
                      size / (busy_s + reads_s), parallel[0], busy_s, reads_s,
                      size / busy_s if busy_s > 0 else float("inf")))
    targets = []
    if ("scaling", 4, "tool") in by_key:
        s4 = one / t(("scaling", 4, "tool"))
        targets.append("--jobs 4 %.2f times --jobs 1 (target at least 3.3)%s" % (
            s4, mark(s4 >= 3.3)))
        busy4 = busy[("scaling", 4, "tool")][0]
        if busy4 is not None:
            share = busy4 / t(("scaling", 4, "tool"))
            targets.append("reading thread busy %.0f %% of the run at --jobs 4 (target at most "
                           "30 %%)%s" % (100 * share, mark(share <= 0.30)))
    if ("scaling", 8, "tool") in by_key:
        s8 = one / t(("scaling", 8, "tool"))
        targets.append("--jobs 8 %.2f times (target at least 5.5)%s" % (s8, mark(s8 >= 5.5)))
    if ("scaling", n, "tool") in by_key:
        for jobs in [j for j in args.scaling if j > n]:
            ratio = t(("scaling", jobs, "tool")) / t(("scaling", n, "tool"))
            targets.append("--jobs %d %.2f of --jobs %d's time (target at most 1.05)%s" % (
                jobs, ratio, n, mark(ratio <= 1.05)))
    if args.base:
        ratio = t(("scaling", 1, "tool")) / t(("scaling", 1, "base"))
        targets.append("--jobs 1 %.2f of the base build's time (target at most 1.05)%s" % (
            ratio, mark(ratio <= 1.05)))
    for line in targets:
        print("- " + line)


def median(values):
    return statistics.median(values)


def print_tables(args, by_key, holes, paths, loops, bent, repetitions):
    judged = not args.quick
    mark = (lambda ok: "" if not judged else (" (met)" if ok else " (missed)"))
    t = lambda key: median(by_key[key].walls)  # noqa: E731
    cpu = lambda key: median(by_key[key].cpus)  # noqa: E731
    mib = lambda key: median(by_key[key].rss) / 1024.0  # noqa: E731
    jobs = args.jobs

    print()
    print("Medians of %d runs each (%d for runs under %.1f s), all configurations interleaved; "
          "wall time, CPU time, peak RSS (GNU time); every report checked against Shapely's (%d "
          "loops compared)." % (repetitions, 1 + (repetitions - 1) * SHORT_REPEATS, SHORT_RUN,
                                loops))
    print()
    print("One polygon with N square holes; time per loop (t(N) - t(0)) / N in wall and in CPU "
          "time (user + system, which the machine's other load disturbs less):")
    print()
    print("| holes | tamo-polygon wall s | CPU s | µs per loop, wall | CPU | RSS MiB "
          "| Shapely wall s | µs per loop, wall | CPU | RSS MiB | Shapely / tool, wall |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    per_loop = {}
    for count in [0] + holes:
        tool, peer = ("holes", count, "tool"), ("holes", count, "peer")
        cells = []
        for key in (tool, peer):
            base = ("holes", 0, key[2])
            if count:
                wall_per = (t(key) - t(base)) / count
                cpu_per = (cpu(key) - cpu(base)) / count
                if key is tool:
                    per_loop[count] = cpu_per
                cells.append("%.2f | %.2f" % (wall_per * 1e6, cpu_per * 1e6))
            else:
                cells.append("— | —")
        print("| %s | %.3f | %.3f | %s | %.1f | %.3f | %s | %.1f | %.1f |" % (
            "{:,}".format(count), t(tool), cpu(tool), cells[0], mib(tool), t(peer), cells[1],
            mib(peer), t(peer) / t(tool)))
    first, last = holes[0], holes[-1]
    growth = per_loop[last] / per_loop[first] if per_loop[first] > 0 else float("inf")
    print()
    print("CPU time per loop, %s holes over %s: %.2f (target at most %.1f)%s" % (
        "{:,}".format(last), "{:,}".format(first), growth, LINEAR_TARGET,
        mark(growth <= LINEAR_TARGET)))
    print()
    size = os.path.getsize(paths["many"]) / 1048576.0
    arcs_size = os.path.getsize(paths["arcs"]) / 1048576.0
    print("%s polygons, %s loops, %s vertices (many.geojson, %.0f MiB; many-arcs.json, %.0f MiB, "
          "%s polygons with arcs):" % ("{:,}".format(paths["polygons"]),
                                        "{:,}".format(paths["loops"]),
                                        "{:,}".format(paths["vertices"]), size, arcs_size,
                                        "{:,}".format(bent)))
    print()
    print("| input | program | jobs | report | wall s | CPU s | peak RSS MiB | µs per polygon, "
          "wall |")
    print("|---|---|---:|---|---:|---:|---:|---:|")
    rows = [("many.geojson", ("many", 1, "tool")), ("many.geojson", ("many", jobs, "tool")),
            ("many.geojson", ("many", 1, "stdout")), ("many.geojson", ("many", 1, "peer")),
            ("many-arcs.json", ("arcs", 1, "tool")), ("many-arcs.json", ("arcs", jobs, "tool"))]
    seen = set()
    for name, key in rows:
        if key in seen:
            continue
        seen.add(key)
        config = by_key[key]
        report = "standard output" if config.to_stdout else "-o FILE"
        print("| %s | %s | %d | %s | %.2f | %.2f | %.0f | %.1f |" % (
            name, config.program, config.jobs, report, t(key), cpu(key), mib(key),
            t(key) / paths["polygons"] * 1e6))
    speedup = t(("many", 1, "tool")) / t(("many", jobs, "tool"))
    arcs_speedup = t(("arcs", 1, "tool")) / t(("arcs", jobs, "tool"))
    peer_ratio = t(("many", 1, "peer")) / t(("many", 1, "tool"))
    print()
    print("Speed-up --jobs %d over --jobs 1: %.2f on many.geojson (target at least %.1f)%s, "
          "%.2f on many-arcs.json" % (jobs, speedup, SPEEDUP_TARGET,
                                      mark(speedup >= SPEEDUP_TARGET), arcs_speedup))
    print("Shapely / tamo-polygon --jobs 1 on many.geojson: %.2f (target at least %.1f)%s" % (
        peer_ratio, PEER_TARGET, mark(peer_ratio >= PEER_TARGET)))
    if args.quick:
        print("(--quick: small inputs, one run each; no time is judged)")
    print()
    print("Commands (OUT a scratch file): `%s`; `%s`" % (
        " ".join(by_key[("many", jobs, "tool")].command("OUT")),
        " ".join(by_key[("many", 1, "peer")].command("OUT"))))


if __name__ == "__main__":
    sys.exit(main())
