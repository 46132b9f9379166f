#!/usr/bin/python3
"""Runs tamo-polygon over a directory of partitions on a Dask cluster, one task per partition.

Each task runs `tamo-polygon --json-seq` on one partition (a GeoJSON text sequence, or any input
the tool reads) and writes its report into a part file beside the output; the client then
concatenates the part files in partition order into the output, through a temporary file that is
renamed over the output only when every partition has succeeded. Since the reports of
--json-seq concatenate (docs/report.md, "The report as a sequence"), the output is byte for byte
the report of one tamo-polygon run over all the partitions in that order.

  run.py --scheduler tcp://HOST:8786 --tool /shared/bin/tamo-polygon \\
         --output /shared/out/report.jsonl /shared/footprints
  run.py --local 4 --output report.jsonl partitions/          # a cluster on this machine
  run.py --local 4 --parts reports/ partitions/               # a report per partition

Partitions are the directory's regular files in the order of their names (as Spark and Dask
name them, part-00000 ...), those starting with '.' or '_' (_SUCCESS) left out. Every worker must
see the tool and the directory at the same paths, and the output's directory (shared storage);
see examples/cluster/README.md.

With --parts DIR instead of --output, the reports stay one file per partition, put in place as
DIR (which must not exist) when every partition has succeeded: NNNNNN-NAME.jsonl, NNNNNN the
partition's place, so that `cat DIR/*` is the one report; nothing is concatenated.

Exit status: 0 done; 1 a partition failed (each named, with the tool's message; the output is
left as it was); 2 bad arguments or an output that cannot be written.
"""

import argparse
import os
import secrets
import shutil
import subprocess
import sys

# Options that would change what a task writes or where: the script owns the report's layout and
# its file.
REFUSED_TOOL_OPTIONS = {"-o", "--output", "--json", "--json-seq", "--svg", "--html", "--csv",
                        "--list-layers", "--wide", "--all", "-j", "--jobs", "-h", "--help",
                        "--version"}

# The end of a failed task's stderr that is kept for its message.
STDERR_KEPT = 4096


class Refused(Exception):
    """What the script cannot start with (exit status 2); the message names it."""


def run_partition(tool, directory, name, part_path, jobs, tool_options, timeout):
    """One task: the tool on one partition, its report into part_path. Runs on a worker.

    The tool runs in the partitions' directory on the partition's file name, so that the report
    names each polygon's partition by its name, wherever the shared storage is mounted. It writes
    the part file itself (-o: a temporary renamed into place, every write checked), so a task
    that is run again after a worker was lost overwrites a whole file or none. Returns
    (exit status, the end of stderr)."""
    command = [tool, "--json-seq", "--jobs", str(jobs), "-o", part_path, *tool_options,
               "--", name]
    try:
        done = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        return None, f"no report within {timeout} s"
    except OSError as error:
        return None, f"cannot start {tool}: {error.strerror}"
    message = done.stderr[-STDERR_KEPT:].decode("utf-8", "replace").strip()
    return done.returncode, message


def list_partitions(directory):
    names = sorted(entry.name for entry in os.scandir(directory)
                   if entry.is_file() and not entry.name.startswith((".", "_")))
    if not names:
        raise Refused(f"{directory}: no partitions (regular files not starting with '.' or '_')")
    return names


def concatenate(part_paths, output):
    """The part files one after the other into output, through a temporary in its directory,
    flushed to disk and renamed over it: output is whole or as it was. Raises OSError."""
    directory = os.path.dirname(os.path.abspath(output))
    # Created as a new file is (0666 less the umask), then given the mode of the output it
    # replaces; O_EXCL, so that a name that is there already is never written through.
    temporary = os.path.join(directory,
                             f".{os.path.basename(output)}.{secrets.token_hex(6)}.tmp")
    handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        try:
            os.chmod(handle, os.stat(output).st_mode & 0o7777)
        except FileNotFoundError:
            pass
        with os.fdopen(handle, "wb") as target:
            for part_path in part_paths:
                with open(part_path, "rb") as part:
                    shutil.copyfileobj(part, target, 1 << 20)
            target.flush()
            os.fsync(target.fileno())
        os.replace(temporary, output)
    except BaseException:
        os.unlink(temporary)
        raise


def connect(arguments):
    """A client of the scheduler, or of a cluster started here; and that cluster (else None)."""
    # Imported here so that --help works without Dask.
    import distributed

    cluster = None
    try:
        if arguments.local is not None:
            cluster = distributed.LocalCluster(n_workers=arguments.local, threads_per_worker=1,
                                               processes=True, host="127.0.0.1",
                                               dashboard_address=None)
        client = distributed.Client(cluster or arguments.scheduler,
                                    timeout=arguments.connect_timeout)
    except (OSError, TimeoutError) as error:
        if cluster is not None:
            cluster.close()
        where = arguments.scheduler or "a local cluster"
        raise Refused(f"cannot reach {where}: {error}") from error
    return client, cluster


def task_failure(name, future):
    """The failure of a task that did not finish, in words."""
    if future.status == "error":
        return f"{name}: the task failed: {future.exception()!r}"
    return f"{name}: the task did not finish ({future.status})"


def run(arguments):
    directory = os.path.abspath(arguments.partitions)
    names = list_partitions(directory)
    target = arguments.output or arguments.parts
    output = os.path.abspath(target.rstrip("/") or "/")
    if arguments.parts and os.path.lexists(output):
        raise Refused(f"{target}: is there already (--parts makes it)")
    # The part files go beside the output, on the storage every worker sees.
    # Made as any new folder is (0777 less the umask), so that --parts gives an ordinary one.
    parts = os.path.join(os.path.dirname(output),
                         f".{os.path.basename(output)}.parts.{secrets.token_hex(6)}")
    os.mkdir(parts, 0o777)
    try:
        part_paths = [os.path.join(parts, f"{i:06d}-{name}.jsonl") for i, name in enumerate(names)]
        client, cluster = connect(arguments)
        try:
            import distributed

            futures = client.map(run_partition, [arguments.tool] * len(names),
                                 [directory] * len(names), names, part_paths,
                                 [arguments.tool_jobs] * len(names),
                                 [arguments.tool_options] * len(names),
                                 [arguments.task_timeout] * len(names),
                                 key=[f"tamo-polygon-{i:06d}" for i in range(len(names))],
                                 pure=False)
            distributed.wait(futures, timeout=arguments.timeout)
            failures = []
            for name, future in zip(names, futures):
                if future.status != "finished":
                    failures.append(task_failure(name, future))
                    continue
                status, message = future.result()
                if status is None:
                    failures.append(f"{name}: {message}")
                elif status != 0:
                    failures.append(f"{name}: tamo-polygon exit status {status}: {message}")
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
        if failures:
            for failure in failures:
                print(f"run.py: {failure}", file=sys.stderr)
            print(f"run.py: {len(failures)} of {len(names)} partitions failed; "
                  f"{target} is left as it was", file=sys.stderr)
            return 1
        try:
            if arguments.parts:
                # Each part was flushed by the tool; the folder comes whole under its name.
                os.rename(parts, output)
            else:
                concatenate(part_paths, output)
        except OSError as error:
            print(f"run.py: cannot write {target}: {error}", file=sys.stderr)
            return 2
        return 0
    finally:
        shutil.rmtree(parts, ignore_errors=True)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="tamo-polygon --json-seq over a directory of partitions on Dask, one task "
                    "per partition, the reports concatenated in partition order.")
    parser.add_argument("partitions", help="the directory of partitions")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the Dask scheduler's address (tcp://host:8786)")
    where.add_argument("--local", metavar="N", type=int,
                       help="start a cluster of N worker processes on this machine instead")
    into = parser.add_mutually_exclusive_group(required=True)
    into.add_argument("-o", "--output",
                      help="the report (replaced only when every partition succeeded)")
    into.add_argument("--parts", metavar="DIR",
                      help="instead, the reports one file per partition in DIR, made when every "
                           "partition succeeded")
    parser.add_argument("--tool", default="tamo-polygon",
                        help="the tool, at a path every worker sees (default: on PATH)")
    parser.add_argument("--tool-jobs", type=int, default=1, metavar="N",
                        help="each task's --jobs (default 1: a task per worker thread)")
    parser.add_argument("--timeout", type=float, default=None, metavar="S",
                        help="give up when the partitions are not all done after S seconds")
    parser.add_argument("--task-timeout", type=float, default=None, metavar="S",
                        help="a task that runs longer than S seconds fails")
    parser.add_argument("--connect-timeout", type=float, default=30, metavar="S",
                        help="reaching the scheduler (default 30 s)")
    parser.add_argument("tool_options", nargs="*", metavar="-- OPTION",
                        help="options for every tamo-polygon run, after '--' (--units m, ...)")
    arguments = parser.parse_args(argv)
    for option in arguments.tool_options:
        if option.split("=", 1)[0] in REFUSED_TOOL_OPTIONS:
            parser.error(f"the tool's option {option} is the script's to set")
    if arguments.local is not None and arguments.local < 1:
        parser.error("--local needs at least one worker")
    return arguments


def main(argv):
    arguments = parse_arguments(argv)
    if not os.path.isdir(arguments.partitions):
        print(f"run.py: {arguments.partitions}: not a directory", file=sys.stderr)
        return 2
    try:
        return run(arguments)
    except TimeoutError:
        print(f"run.py: the partitions were not all done within {arguments.timeout} s; "
              f"{arguments.output or arguments.parts} is left as it was", file=sys.stderr)
        return 1
    except (Refused, OSError) as error:
        print(f"run.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
