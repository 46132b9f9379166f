"""The --json report of every example, alone and all together, against docs/report.schema.json.

Usage: report_schema_test.py TOOL SCHEMA EXAMPLES_DIR (run by ctest as ReportSchemaTest, with
Debian's python3 and its python3-jsonschema). Also checks that the schema refuses what schema 1
wrote and a warning without its code, so that a schema that accepts anything cannot pass, and
that the summary's counts are those of the records.
"""

import copy
import glob
import json
import os
import subprocess
import sys

import jsonschema


def report(tool, args):
    run = subprocess.run([tool, "--json", "-j", "1"] + args, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"{args}: exit {run.returncode}: {run.stderr}")
    return json.loads(run.stdout)


def check_summary(document, what):
    polygons = document["polygons"]
    summary = document["summary"]
    expected = {
        "polygons": len(polygons),
        "loops": sum(p["loopCount"] for p in polygons),
        "curves": sum(p["curveCount"] for p in polygons),
        "warnings": sum(len(p["warnings"]) for p in polygons),
        "notes": len(document["notes"]),
        "loopsRemovedByRegularising": sum(len(p["removedByRegularising"]) for p in polygons),
    }
    for key, value in expected.items():
        if summary[key] != value:
            raise SystemExit(f"{what}: summary.{key} is {summary[key]}, the records give {value}")


def main():
    tool, schema_path, examples = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    files = sorted(glob.glob(os.path.join(examples, "*.json")) +
                   glob.glob(os.path.join(examples, "*.geojson")) +
                   glob.glob(os.path.join(examples, "*.dxf")))
    if len(files) < 5:
        raise SystemExit(f"only {len(files)} examples in {examples}")
    runs = [[f] for f in files] + [files, ["--nest", "--layer", "S-*"] + files]
    whole = None
    for args in runs:
        document = report(tool, args)
        validator.validate(document)
        check_summary(document, args)
        if len(args) == len(files):
            whole = document
    print(f"{len(runs)} reports valid against {schema_path}")

    # What the schema must refuse, each made from a valid report.
    assert whole["notes"] and any(p["warnings"] for p in whole["polygons"]), "examples changed"
    refused = []
    old_notes = copy.deepcopy(whole)
    old_notes["notes"] = [n["source"] + ": " + n["text"] for n in old_notes["notes"]]
    refused.append(("notes as strings (schema 1)", old_notes))
    no_code = copy.deepcopy(whole)
    next(p for p in no_code["polygons"] if p["warnings"])["warnings"][0].pop("code")
    refused.append(("a warning without its code", no_code))
    unknown = copy.deepcopy(whole)
    unknown["summary"]["problems"]["no-such-code"] = 1
    refused.append(("a problem of no known code", unknown))
    for what, document in refused:
        if validator.is_valid(document):
            raise SystemExit(f"the schema takes {what}")
    print(f"{len(refused)} broken reports refused")


if __name__ == "__main__":
    main()
