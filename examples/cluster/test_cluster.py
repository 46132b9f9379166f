#!/usr/bin/python3
"""The cluster example on a local Dask cluster: two worker processes on this machine, eight
generated partitions, the script's output against one tamo-polygon run over the partitions.

Usage: test_cluster.py TAMO_POLYGON SCRATCH_DIR

Every wait is bounded (the cluster's start, the script, each tamo-polygon run), so that a stuck
worker fails the test rather than hanging it; ctest bounds the whole as well.
"""

import json
import os
import random
import shutil
import subprocess
import sys

import distributed

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "run.py")
PARTITIONS = 8
FEATURES_PER_PARTITION = 40
# Far above what the runs take (a few seconds in all); only a hang reaches them.
RUN_TIMEOUT = 60


def polygon_feature(rng, name, index):
    """A feature of each kind the report tells apart: squares and rings with a hole, a bow-tie
    (a problem), a speck (a library warning), a MultiPolygon (several polygons), a LineString (a
    note), and one without a name (named by its place)."""
    x, y = rng.randrange(0, 10**6), rng.randrange(0, 10**6)
    size = rng.randrange(500, 5000)
    square = [[x, y], [x + size, y], [x + size, y + size], [x, y + size], [x, y]]
    kind = index % 7
    if kind == 0:
        geometry = {"type": "Polygon", "coordinates": [square]}
    elif kind == 1:
        hole = [[x + 100, y + 100], [x + 100, y + 200], [x + 200, y + 200], [x + 200, y + 100],
                [x + 100, y + 100]]
        geometry = {"type": "Polygon", "coordinates": [square, hole]}
    elif kind == 2:
        geometry = {"type": "Polygon", "coordinates": [[[x, y], [x + size, y + size],
                                                        [x + size, y], [x, y + size], [x, y]]]}
    elif kind == 3:
        speck = 0.0005  # below the smallest model size (0.001 mm): the library warns
        geometry = {"type": "Polygon", "coordinates": [[[x, y], [x + speck, y],
                                                        [x + speck, y + speck], [x, y + speck],
                                                        [x, y]]]}
    elif kind == 4:
        other = [[px + 2 * size, py] for px, py in square]
        geometry = {"type": "MultiPolygon", "coordinates": [[square], [other]]}
    elif kind == 5:
        geometry = {"type": "LineString", "coordinates": square[:2]}
    else:
        return {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [square]},
                "properties": {}}
    return {"type": "Feature", "geometry": geometry, "properties": {"name": name}}


def write_partitions(directory):
    """PARTITIONS GeoJSON text sequences, one feature a line, named as Spark names its parts."""
    rng = random.Random(7464)
    os.makedirs(directory)
    names = []
    for part in range(PARTITIONS):
        name = f"part-{part:05d}.geojsons"
        with open(os.path.join(directory, name), "w", encoding="utf-8") as out:
            for i in range(FEATURES_PER_PARTITION):
                feature = polygon_feature(rng, f"footprint {part}-{i}", i)
                out.write(json.dumps(feature, separators=(",", ":")) + "\n")
        names.append(name)
    return names


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=RUN_TIMEOUT, check=False,
                          **kwargs)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run_script(tool, scheduler, partitions, output, into="--output"):
    return run([sys.executable, SCRIPT, "--scheduler", scheduler, "--tool", tool,
                into, output, "--timeout", str(RUN_TIMEOUT),
                "--task-timeout", str(RUN_TIMEOUT), partitions])


def test_matches_one_run(tool, scheduler, partitions, names, scratch):
    """The script's output is byte for byte one run over the partitions in their order, and it
    holds every kind of line (so that the comparison is not of two empty files); one run over
    the partitions' bytes in one file says the same but for the places."""
    output = os.path.join(scratch, "report.jsonl")
    done = run_script(tool, scheduler, partitions, output)
    check(done.returncode == 0, f"run.py failed ({done.returncode}): {done.stderr.decode()}")
    with open(output, "rb") as report:
        clustered = report.read()
    one = run([tool, "--json-seq", "--", *names], cwd=partitions)
    check(one.returncode == 0, f"tamo-polygon failed: {one.stderr.decode()}")
    check(clustered == one.stdout,
          f"{output} is not the report of one run over the partitions "
          f"({len(clustered)} bytes against {len(one.stdout)})")
    kinds = [next(iter(json.loads(line))) for line in clustered.decode().splitlines()]
    heads = [json.loads(line)["input"]["source"] for line in clustered.decode().splitlines()
             if line.startswith('{"input"')]
    check(heads == names, f"the inputs' heads name {heads}, not the partitions in order")
    check(kinds.count("totals") == PARTITIONS and "note" in kinds and "polygon" in kinds,
          "the report lacks polygons, notes or totals")
    polygons = [json.loads(line)["polygon"] for line in clustered.decode().splitlines()
                if line.startswith('{"polygon"')]
    check(any(p["warnings"] for p in polygons) and any(p["problems"] for p in polygons),
          "no polygon of the report has a warning or a problem")
    check_against_concatenated_file(tool, partitions, names, clustered.decode(), scratch)
    # Nothing is left beside the output: the part files are removed.
    check(sorted(os.listdir(scratch)) == ["partitions", "report.jsonl"],
          f"left beside the report: {sorted(os.listdir(scratch))}")


def comparable(record):
    """What a record says whatever input it came from: not where (source, index, a note's place)
    nor a name made from the place ("feature N" for a feature without one)."""
    kind, value = next(iter(record.items()))
    value = {key: item for key, item in value.items()
             if key not in ("source", "index", "place")
             and not (key == "name" and item.startswith("feature "))}
    return kind, value


def check_against_concatenated_file(tool, partitions, names, clustered, scratch):
    """One run over the partitions' bytes concatenated into one file says the same of every
    polygon and note, and counts the same polygons and loops; only the places differ."""
    whole = os.path.join(scratch, "whole.geojsons")
    with open(whole, "wb") as out:
        for name in names:
            with open(os.path.join(partitions, name), "rb") as part:
                out.write(part.read())
    one = run([tool, "--json-seq", whole])
    os.unlink(whole)
    check(one.returncode == 0, f"tamo-polygon failed on the whole: {one.stderr.decode()}")
    parts = [json.loads(line) for line in clustered.splitlines()]
    single = [json.loads(line) for line in one.stdout.decode().splitlines()]
    records = [comparable(r) for r in parts if next(iter(r)) in ("polygon", "note")]
    check(records == [comparable(r) for r in single if next(iter(r)) in ("polygon", "note")],
          "the partitions' records differ from those of the concatenated file")
    totals = [r["totals"] for r in parts if "totals" in r]
    [whole_totals] = [r["totals"] for r in single if "totals" in r]
    for key in ("polygons", "loops", "withoutArea"):
        check(sum(t[key] for t in totals) == whole_totals[key],
              f"the partitions' totals of {key} do not add up to the concatenated file's")


def test_parts_are_the_report_cut(tool, scheduler, partitions, names, scratch):
    """With --parts, a file per partition, in the partitions' order by name, that concatenate
    into the report; a folder that is there already is refused."""
    folder = os.path.join(scratch, "parts")
    done = run_script(tool, scheduler, partitions, folder, into="--parts")
    check(done.returncode == 0, f"run.py --parts failed: {done.stderr.decode()}")
    files = sorted(os.listdir(folder))
    check(files == [f"{i:06d}-{name}.jsonl" for i, name in enumerate(names)],
          f"the parts are {files}")
    joined = b""
    for name in files:
        with open(os.path.join(folder, name), "rb") as part:
            joined += part.read()
    with open(os.path.join(scratch, "report.jsonl"), "rb") as report:
        check(joined == report.read(), "the parts do not concatenate into the report")
    again = run_script(tool, scheduler, partitions, folder, into="--parts")
    check(again.returncode == 2 and b"is there already" in again.stderr,
          f"an existing --parts folder was not refused: {again.stderr.decode()}")
    shutil.rmtree(folder)


def test_failed_partition_is_named(tool, scheduler, partitions, scratch):
    """A partition the tool refuses fails the run: non-zero, the partition and the tool's
    message named, the output left as it was."""
    output = os.path.join(scratch, "report.jsonl")
    with open(output, "rb") as report:
        before = report.read()
    bad = "part-00003b.geojsons"
    with open(os.path.join(partitions, bad), "w", encoding="utf-8") as out:
        out.write('{"type": "Feature", "geometry": null, "properties": {}}\n{"type": \n')
    try:
        done = run_script(tool, scheduler, partitions, output)
    finally:
        os.unlink(os.path.join(partitions, bad))
    message = done.stderr.decode()
    check(done.returncode == 1, f"run.py exit status {done.returncode}, not 1: {message}")
    check(f"run.py: {bad}: tamo-polygon exit status 2: " in message,
          f"the failed partition is not named: {message}")
    check("1 of 9 partitions failed" in message, f"no count of failures: {message}")
    with open(output, "rb") as report:
        check(report.read() == before, "the output changed though a partition failed")


def main(tool, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    partitions = os.path.join(scratch, "partitions")
    names = write_partitions(partitions)
    # Two worker processes on this machine, reached on localhost only; the workers' files in the
    # scratch folder.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  local_directory=os.path.join(scratch, "..", "dask-workers"),
                                  timeout=RUN_TIMEOUT) as cluster:
        with distributed.Client(cluster, timeout=RUN_TIMEOUT) as client:
            client.wait_for_workers(2, timeout=RUN_TIMEOUT)
            test_matches_one_run(tool, cluster.scheduler_address, partitions, names, scratch)
            test_parts_are_the_report_cut(tool, cluster.scheduler_address, partitions, names,
                                          scratch)
            test_failed_partition_is_named(tool, cluster.scheduler_address, partitions, scratch)
    print("cluster example: the report of 8 partitions on 2 workers is one run's, byte for byte")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
