#!/usr/bin/env python3
"""Measures the benchmarks and rewrites their figures in docs/performance.md (Python's standard
library only).

    bench/performance-page.py [--only SECTION,...] [--repetitions 9] [--tool-repetitions 3]
                              [--quick] [--page docs/performance.md]

Run from a checkout with the benchmarks built (`cmake --workflow --preset bench`) and the Release
tool (`cmake --preset default && cmake --build --preset default`); the tool's benchmark needs
`scripts/install-deps.sh bench` (Shapely, GNU time). Each section of the page between
`<!-- NAME:begin -->` and `<!-- NAME:end -->` is replaced by what its command prints now, headed
by the commit measured (`git rev-parse --short HEAD`), the machine (its cores as nproc counts
them, its load) and the command itself, so that every figure on the page says where it comes
from and how to get it again. Everything outside the markers is left as it is. Sections:

- ratios: bench/ratios.py --markdown (library / direct, the stand-in against Boost.Geometry and
  GEOS, peak heap);
- kernels: tamo_bench on each kernel set this machine runs (--kernels=NAME), box, orientation
  and centroid on rings of 1,024 vertices, beside Boost.Geometry's times in the same run;
- tool: bench/tool/run.py --markdown (tamo-polygon against Shapely);
- scaling: bench/tool/run.py --scaling-only --markdown with jobs 1, 2, 4, 8, the cores and 20
  (the tool's speed-up, how busy its reading thread is, the reader's throughput; --base BUILD
  runs an earlier build's tool at --jobs 1 beside it);
- streaming: the tool on generated GeoJSON, one feature per line, under GNU time: peak RSS and
  wall time on some 11 and 110 MB of small rectangles, and what --svg keeps of 4 M vertices;
- page: the `page-measure` target of the test build (--test-dir, build/test after
  `cmake --workflow --preset test`): the page of 10,000 generated plots in Debian's chromium.

--quick runs every section at its smallest (ratios.py --quick, run.py --quick, a tenth of the
streaming inputs, one repetition of the kernels), to try the script; the page then says so.
"""

import argparse
import json
import math
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SECTIONS = ["ratios", "kernels", "tool", "scaling", "regions", "streaming", "page"]
GNU_TIME = "/usr/bin/time"
KERNEL_SETS = ["baseline", "avx2", "avx512f"]
RATIOS_REPETITIONS = 9  # bench/ratios.py's default
KERNEL_MEASURES = ["Box", "Orientation", "Centroid"]
KERNEL_RING = 1024
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# The streaming inputs: small rectangles, one feature per line (about 210 bytes each, so some 11
# and 110 MB), and polygons of many vertices for the picture.
RECTANGLES = [51245, 512451]
CIRCLES, CIRCLE_VERTICES = 20000, 200


def shown(command):
    """A command as a shell takes it, paths inside the checkout relative to it."""
    return shlex.join(command).replace(ROOT + os.sep, "")


def output_of(command, **kwargs):
    print("running: " + shown(command), file=sys.stderr, flush=True)
    result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, check=True, text=True,
                            **kwargs)
    return result.stdout


def machine():
    cores = output_of(["nproc"]).strip()
    model = "an unnamed processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return cores, model


def commit():
    head = "`%s`" % output_of(["git", "rev-parse", "--short", "HEAD"]).strip()
    # Documents do not change what is measured; anything else uncommitted would make the
    # figures those of no commit.
    changed = [line[3:] for line in output_of(["git", "status", "--porcelain"]).splitlines()
               if not (line[3:].endswith(".md") or line[3:].startswith("docs/"))]
    return head + (" (with uncommitted changes to %s)" % ", ".join(changed) if changed else "")


def stamp(section, commands, started, quick, note=""):
    """The lines that head a section: commit, machine, load, the commands and how to rerun."""
    cores, model = machine()
    lines = ["Measured at commit %s on the development machine (%s cores by nproc, %s; load "
             "%.1f at the start, %.1f at the end) in %.0f s%s, by:" % (
                 commit(), cores, model, started[1], os.getloadavg()[0],
                 time.monotonic() - started[0],
                 "; **quick mode: small inputs, no figure to go by**" if quick else ""),
             ""]
    lines += ["    " + command for command in commands]
    if note:
        lines += ["", note]
    lines += ["", "Regenerate: `bench/performance-page.py --only %s`." % section]
    return lines


def start():
    return time.monotonic(), os.getloadavg()[0]


def block_kind(line):
    return "table" if line.startswith("|") else "list" if line.startswith("- ") else "text"


def as_markdown(text, leave_out=None):
    """ratios.py's and run.py's output as Markdown: its "# ..." line as text, every other line of
    text a paragraph of its own, indented lines as list items (in code, as they hold names and
    comparisons), tables as they are. `leave_out` names a heading line whose list is dropped."""
    lines = []
    skipping = False
    for line in text.replace(ROOT + os.sep, "").splitlines():
        if leave_out is not None and line.strip() == leave_out:
            skipping = True
            continue
        if skipping:
            if line.startswith("  ") or not line.strip():
                continue
            skipping = False
        if line.startswith("# "):
            line = line[2:]
        if line.startswith("  ") and line.strip():
            line = "- `%s`" % line.strip()
        previous = lines[-1] if lines else ""
        # A blank line between blocks of different kinds and between two lines of text.
        if line.strip() and previous.strip() and (
                block_kind(line) != block_kind(previous) or block_kind(line) == "text"):
            lines.append("")
        if line.strip() or (lines and lines[-1].strip()):
            lines.append(line)
    while lines and not lines[-1].strip():
        lines.pop()
    while lines and not lines[0].strip():
        lines.pop(0)
    return lines


def ratios(options):
    started = start()
    command = [sys.executable, "bench/ratios.py", "--markdown"]
    command += ["--quick"] if options.quick else ["--repetitions", str(options.repetitions)]
    text = output_of(command)
    missed = "targets missed in this run:"
    note = ("The list that follows \"%s\" in bench/ratios.py's output is left out here: `!` marks "
            "the same ratios in the tables." % missed)
    if not options.quick and options.repetitions != RATIOS_REPETITIONS:
        note += " %d repetitions, where bench/ratios.py's default is %d." % (
            options.repetitions, RATIOS_REPETITIONS)
    return stamp("ratios", [shown(["bench/ratios.py"] + command[2:])], started, options.quick,
                 note) + [""] + as_markdown(text, leave_out=missed)


def kernel_times(bench, kernel_set, repetitions):
    pattern = "^vs/(%s)/(standin|boost)/%d$" % ("|".join(KERNEL_MEASURES), KERNEL_RING)
    command = [bench, "--kernels=" + kernel_set, "--benchmark_filter=" + pattern,
               "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_enable_random_interleaving=true"]
    if repetitions > 1:
        command.append("--benchmark_report_aggregates_only=true")
    print("running: " + shown(command), file=sys.stderr, flush=True)
    result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    if result.returncode == 2:  # a set this machine does not run
        return None, command
    result.check_returncode()
    times = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if repetitions == 1 or entry.get("aggregate_name") == "median":
            times[entry["run_name"]] = entry["cpu_time"] * UNIT_NS[entry.get("time_unit", "ns")]
    return times, command


def kernels(options):
    started = start()
    bench = os.path.join(options.bench_dir, "bin", "tamo_bench")
    repetitions = 1 if options.quick else 5
    rows, commands = [], []
    for kernel_set in KERNEL_SETS:
        times, command = kernel_times(bench, kernel_set, repetitions)
        commands.append(shown(command))
        if times is None:
            rows.append("| %s | not on this machine | | |" % kernel_set)
            continue
        cells = []
        for measure in KERNEL_MEASURES:
            own = times["vs/%s/standin/%d" % (measure, KERNEL_RING)] / KERNEL_RING
            boost = times["vs/%s/boost/%d" % (measure, KERNEL_RING)] / KERNEL_RING
            cells.append("%.3f (%.2f)" % (own, own / boost))
        rows.append("| %s | %s |" % (kernel_set, " | ".join(cells)))
    return stamp("kernels", commands, started, options.quick) + [
        "",
        "Median CPU time of %d repetition%s, ns a vertex on a ring of %s vertices, and in "
        "brackets the ratio to Boost.Geometry's time in the same run:" % (
            repetitions, "" if repetitions == 1 else "s", "{:,}".format(KERNEL_RING)),
        "",
        "| kernel set | box | orientation | centroid |",
        "|---|---:|---:|---:|",
    ] + rows


def tool(options):
    started = start()
    command = [sys.executable, "bench/tool/run.py", "--markdown", "--tool", options.tool]
    command += ["--quick"] if options.quick else ["--repetitions", str(options.tool_repetitions)]
    text = output_of(command)
    heading = stamp("tool", [shown(["bench/tool/run.py"] + command[2:])], started, options.quick)
    return heading + [""] + as_markdown(text)


def regions(options):
    started = start()
    command = [sys.executable, "bench/tool/regions.py", "--markdown", "--tool", options.tool]
    command += ["--quick"] if options.quick else ["--repetitions", str(options.tool_repetitions)]
    text = output_of(command)
    heading = stamp("regions", [shown(["bench/tool/regions.py"] + command[2:])], started,
                    options.quick)
    return heading + [""] + as_markdown(text)


def scaling(options):
    started = start()
    jobs = "1,2,4,8,%d,20" % (len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity")
                              else (os.cpu_count() or 1))
    command = [sys.executable, "bench/tool/run.py", "--scaling-only", "--markdown", "--tool",
               options.tool, "--scaling-jobs", jobs]
    command += ["--quick"] if options.quick else ["--repetitions", str(options.tool_repetitions)]
    if options.base:
        command += ["--base", options.base]
    text = output_of(command)
    heading = stamp("scaling", [shown(["bench/tool/run.py"] + command[2:])], started,
                    options.quick)
    return heading + [""] + as_markdown(text)


def write_rectangles(path, count):
    """A FeatureCollection of `count` small rectangles, one feature per line."""
    rng = random.Random(7)
    with open(path, "w") as out:
        out.write('{"type": "FeatureCollection", "features": [\n')
        for k in range(count):
            x, y = (k % 1000) * 5000.0, (k // 1000) * 5000.0
            w, h = rng.randint(500, 4000), rng.randint(500, 4000)
            ring = [[x, y], [x + w, y], [x + w, y + h], [x, y + h], [x, y]]
            feature = {"type": "Feature", "properties": {"name": "rectangle %d" % k},
                       "geometry": {"type": "Polygon", "coordinates": [ring]}}
            out.write(("" if k == 0 else ",\n") + json.dumps(feature, separators=(",", ":")))
        out.write("\n]}\n")


def write_circles(path, count, vertices):
    """A FeatureCollection of `count` polygons of `vertices` vertices each (regular, straight)."""
    with open(path, "w") as out:
        out.write('{"type": "FeatureCollection", "features": [\n')
        for k in range(count):
            cx, cy = (k % 200) * 3000.0, (k // 200) * 3000.0
            ring = [[round(cx + 1000 * math.cos(2 * math.pi * i / vertices), 3),
                     round(cy + 1000 * math.sin(2 * math.pi * i / vertices), 3)]
                    for i in range(vertices)]
            feature = {"type": "Feature", "properties": {"name": "circle %d" % k},
                       "geometry": {"type": "Polygon", "coordinates": [ring + [ring[0]]]}}
            out.write(("" if k == 0 else ",\n") + json.dumps(feature, separators=(",", ":")))
        out.write("\n]}\n")


def timed(arguments, stdout_path=os.devnull):
    """Runs the tool under GNU time; returns (peak RSS in MiB, wall seconds)."""
    usage = tempfile.mktemp(prefix="tamo-time-")
    with open(stdout_path, "wb") as out:
        subprocess.run([GNU_TIME, "-f", "%M %e", "-o", usage] + arguments, cwd=ROOT,
                       stdout=out, stderr=subprocess.DEVNULL, check=True)
    with open(usage) as stream:
        rss, wall = stream.read().split()[-2:]
    os.remove(usage)
    return int(rss) / 1024.0, float(wall)


def streaming(options):
    started = start()
    tool_path = os.path.abspath(os.path.join(ROOT, options.tool))
    scale = 10 if options.quick else 1
    scratch = tempfile.mkdtemp(prefix="tamo-streaming-")
    rows, commands = [], []
    try:
        out = os.path.join(scratch, "out")
        for count in RECTANGLES:
            path = os.path.join(scratch, "rectangles-%d.geojson" % (count // scale))
            write_rectangles(path, count // scale)
            size = os.path.getsize(path) / 1e6
            configs = [("`-j 1`, table to standard output", ["-j", "1"]),
                       ("`-j 4`, table to standard output", ["-j", "4"]),
                       ("`-j 4 --json -o FILE`", ["-j", "4", "--json", "-o", out]),
                       ("`-j 4 --all -o FILE`", ["-j", "4", "--all", "-o", out])]
            for what, arguments in configs:
                rss, wall = timed([tool_path] + arguments + [path])
                written = ""
                if "-o" in arguments:
                    written = " (%.0f MB written)" % (os.path.getsize(out) / 1e6)
                rows.append("| %.0f MB GeoJSON, %s polygons | %s%s | %.1f | %.2f |" % (
                    size, "{:,}".format(count // scale), what, written, rss, wall))
        commands.append(shown([GNU_TIME, "-f", "%M %e", tool_path, "-j", "4", "--json", "-o",
                               "OUT", "rectangles.geojson"]))
        circles = os.path.join(scratch, "circles.geojson")
        count = CIRCLES // scale
        write_circles(circles, count, CIRCLE_VERTICES)
        vertices = count * CIRCLE_VERTICES
        plain, _ = timed([tool_path, "-j", "1", "-o", out, circles])
        svg_path = os.path.join(scratch, "plan.svg")
        with_svg, _ = timed([tool_path, "-j", "1", "-o", out, "--svg", svg_path, circles])
        svg_size = os.path.getsize(svg_path)
        commands.append(shown([GNU_TIME, "-f", "%M %e", tool_path, "-j", "1", "-o", "OUT",
                               "--svg", "plan.svg", "circles.geojson"]))
        circles_size = os.path.getsize(circles) / 1e6
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return stamp("streaming", commands, started, options.quick,
                 "The inputs are written by this script (`write_rectangles`, `write_circles`) "
                 "into a temporary folder and removed afterwards.") + [
        "",
        "| input | run | peak RSS MiB | wall s |",
        "|---|---|---:|---:|",
    ] + rows + [
        "",
        "The picture: %s polygons of %d vertices (%s vertices, %.0f MB of GeoJSON), "
        "`-j 1 -o FILE`: peak RSS %.1f MiB with `--svg`, %.1f MiB without, so %.1f bytes a "
        "vertex kept for the picture; the picture itself %.1f MB, %.1f bytes a vertex." % (
            "{:,}".format(count), CIRCLE_VERTICES, "{:,}".format(vertices), circles_size,
            with_svg, plain, (with_svg - plain) * 1048576 / vertices, svg_size / 1e6,
            svg_size / vertices),
    ]


def page_measure(options):
    started = start()
    command = ["cmake", "--build", options.test_dir, "--target", "page-measure"]
    text = output_of(command)
    # What measure.mjs prints, without the build tool's and npm's own lines.
    kept = [line for line in text.splitlines() if line.strip() and
            not re.match(r"(\[|-- |ninja:|npm |added |up to date|removed |changed )", line)]
    browser = output_of(["chromium", "--version"]).strip()
    return stamp("page", [shown(command)], started, options.quick,
                 "The plan: 10,000 plots of 12 vertices, every tenth with a square hole "
                 "(`tools/tamo-polygon/tests/browser/measure.mjs`); the page in headless "
                 "%s at 1400 x 900 px." % browser) + [""] + ["- " + line for line in kept]


def replace_section(page, name, lines):
    begin, end = "<!-- %s:begin -->" % name, "<!-- %s:end -->" % name
    pattern = re.compile(re.escape(begin) + r".*?" + re.escape(end), re.S)
    if not pattern.search(page):
        sys.exit("performance-page.py: %s has no %s ... %s" % (PAGE, begin, end))
    body = "\n".join([begin, ""] + lines + ["", end])
    return pattern.sub(lambda _: body, page)


PAGE = os.path.join("docs", "performance.md")


def main():
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--only", default=",".join(SECTIONS),
                        help="the sections to measure, of " + ",".join(SECTIONS))
    parser.add_argument("--repetitions", type=int, default=RATIOS_REPETITIONS,
                        help="for bench/ratios.py")
    parser.add_argument("--tool-repetitions", type=int, default=3, help="for bench/tool/run.py")
    parser.add_argument("--base", help="scaling: an earlier build of the tool to run at --jobs 1 "
                                       "beside it")
    parser.add_argument("--bench-dir", default="build/bench")
    parser.add_argument("--tool", default="build/default/bin/tamo-polygon")
    parser.add_argument("--test-dir", default="build/test", help="the test build, for page")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--page", default=PAGE)
    options = parser.parse_args()
    chosen = [name for name in options.only.split(",") if name]
    unknown = [name for name in chosen if name not in SECTIONS]
    if unknown:
        parser.error("unknown section %s (sections: %s)" % (", ".join(unknown),
                                                             ", ".join(SECTIONS)))
    measure = {"ratios": ratios, "kernels": kernels, "tool": tool, "scaling": scaling,
               "regions": regions, "streaming": streaming, "page": page_measure}
    results = {name: measure[name](options) for name in chosen}
    path = os.path.join(ROOT, options.page)
    with open(path) as stream:
        page = stream.read()
    for name, lines in results.items():
        page = replace_section(page, name, lines)
    with open(path, "w") as stream:
        stream.write(page)
    print("rewrote %s: %s" % (options.page, ", ".join(chosen)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
