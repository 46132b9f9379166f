"""The report's views agree: the summary table, the --wide table, --json, --csv and the SVG of one
input give the same counts and totals, each read from that view's own output.

Usage: views_agree_test.py TOOL EXAMPLES_DIR FAULTS_PLAN GENERATOR WORK_DIR POLYGONS

Run by ctest as ViewsAgreeTest with Debian's python3. The inputs: each example alone, all of them
together, a plan of shape faults and library warnings (FAULTS_PLAN), and POLYGONS polygons that
GENERATOR (bench/tool/generate.py) writes into WORK_DIR. The JSON report is read in full and
checked against itself (its summary and totals against its records); every other view is then
compared with it at the view's own rounding:

- the summary table: per polygon its loops, its net area in m2 and edge length in m (three
  decimals, as "%.3f" of the value in mm2 / 1e6 and mm / 1e3 rounds), its problem count and the
  codes of the problems under its row; the totals of each input and layer at the same rounding;
  the problems in all; each input's extent (coordinates to three decimals, trailing zeros cut);
  the polygons left out of the net area; the notes by code;
- the --wide table: its first line's counts; per polygon (with --all) its loop rows, their boxes
  (three decimals), its refused closings, its warnings and faults by code; without --all, the
  polygons worth a look;
- the CSV: a row per loop, the numbers in full (exact), the polygons' totals summed again in
  input order (exact, as the tool sums them), the problem codes per loop;
- the SVG (every mark drawn): its polygons and loops, open and refused loops, the problem frames'
  codes per polygon, the removed loops, the boxes (exact) and the picture's mapping corner.
"""

import collections
import csv
import io
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


class Disagreement(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Disagreement(what)


def equal(a, b, what):
    check(a == b, f"{what}: {a!r} != {b!r}")


def run(tool, args):
    result = subprocess.run([tool, "-j", "1"] + args, capture_output=True)
    if result.returncode != 0:
        raise SystemExit(f"{args}: exit {result.returncode}: {result.stderr.decode()}")
    return result.stdout.decode("utf-8")


# ---- the numbers as the views print them ---------------------------------------------------------

def fixed3(value):
    text = "%.3f" % value
    return "0.000" if text == "-0.000" else text


def m2(mm2):
    return fixed3(mm2 / 1e6)


def m(mm):
    return fixed3(mm / 1e3)


def number(value, decimals=3):
    """FormatNumber: at most `decimals` decimals, no trailing zeros, no -0."""
    text = "%.*f" % (decimals, value)
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def point(p):
    return f"({number(p[0])}, {number(p[1])})"


def union(a, b):
    if a is None or b is None:
        return a or b
    return {"min": [min(a["min"][0], b["min"][0]), min(a["min"][1], b["min"][1])],
            "max": [max(a["max"][0], b["max"][0]), max(a["max"][1], b["max"][1])]}


# ---- what the JSON report says, checked against itself ---------------------------------------------

def worth_a_look_codes(report_md):
    """The codes the documents' message table marks worth a look (MessageCodesTest holds it true)."""
    with open(report_md, encoding="utf-8") as f:
        text = f.read()
    table = text.split("<!-- message-codes:begin -->")[1].split("<!-- message-codes:end -->")[0]
    codes = {}
    for row in re.finditer(r"^\| `([a-z-]+)` \| (library|tool) \| (yes|no) \|", table, re.M):
        codes[row.group(1)] = (row.group(2), row.group(3) == "yes")
    check(len(codes) > 10, "the message table was not found")
    return codes


def problem_codes(record):
    """A polygon's problems as the summary counts them: faults of shape, then warnings."""
    return [p["code"] for p in record["problems"]] + [w["code"] for w in record["warnings"]]


def totals_of(records):
    totals = {"polygons": 0, "loops": 0, "netArea": 0.0, "withoutArea": 0, "edgeLength": 0.0,
              "extent": None}
    for r in records:
        totals["polygons"] += 1
        totals["loops"] += len(r["loops"])
        if r["netArea"] is None:
            totals["withoutArea"] += 1
        else:
            totals["netArea"] += r["netArea"]
        totals["edgeLength"] += r["edgeLength"]
        totals["extent"] = union(totals["extent"], r["extent"])
    return totals


def by_source(records):
    groups = collections.OrderedDict()
    for r in records:
        groups.setdefault(r["source"], []).append(r)
    return groups


def by_layer(records):
    groups = collections.OrderedDict()
    for r in records:
        groups.setdefault(r["layer"], []).append(r)
    return groups


def worth_a_look(record, codes):
    return (any(codes[w["code"]][1] for w in record["warnings"]) or record["problems"] or
            record["removedByRegularising"] or
            any(l["closing"] and not l["closing"]["accepted"] for l in record["loops"]))


def check_json(doc, codes):
    records = doc["polygons"]
    summary = doc["summary"]
    equal(summary["polygons"], len(records), "summary.polygons")
    equal(summary["loops"], sum(r["loopCount"] for r in records), "summary.loops")
    equal(summary["loops"], sum(len(r["loops"]) for r in records), "summary.loops (records)")
    equal(summary["curves"], sum(r["curveCount"] for r in records), "summary.curves")
    equal(summary["warnings"], sum(len(r["warnings"]) for r in records), "summary.warnings")
    equal(summary["refusedClosings"],
          sum(1 for r in records for l in r["loops"] if l["closing"] and not l["closing"]["accepted"]),
          "summary.refusedClosings")
    equal(summary["loopsRemovedByRegularising"],
          sum(len(r["removedByRegularising"]) for r in records), "summary.loopsRemovedByRegularising")
    equal(summary["polygonsWorthALook"], sum(1 for r in records if worth_a_look(r, codes)),
          "summary.polygonsWorthALook")
    expected = collections.Counter(c for r in records for c in problem_codes(r) if c not in codes or
                                   codes[c][1])
    expected.update(n["code"] for n in doc["notes"] if codes[n["code"]][1])
    equal(dict(summary["problems"]), dict(expected), "summary.problems")
    whole = totals_of(records)
    for key in ("netArea", "withoutArea", "edgeLength", "extent"):
        equal(summary[key], whole[key], f"summary.{key}")
    inputs = by_source(records)
    equal([t["source"] for t in doc["totals"]], list(inputs), "totals[].source")
    for entry, (source, group) in zip(doc["totals"], inputs.items()):
        for key, value in totals_of(group).items():
            equal(entry[key], value, f"totals {source}: {key}")
        layers = by_layer(group)
        equal([l["layer"] for l in entry["layers"]], list(layers), f"totals {source}: layers")
        for layer, (name, members) in zip(entry["layers"], layers.items()):
            for key, value in totals_of(members).items():
                equal(layer[key], value, f"totals {source} layer {name}: {key}")
    for r in records:
        edge = 0.0
        for loop in r["loops"]:
            edge += loop["perimeter"]
        equal(r["edgeLength"], edge, f"{r['name']}: edgeLength and the perimeters")


# ---- the summary table ------------------------------------------------------------------------------

ROW = re.compile(r"^  (?P<cells>\S.*?)\s+(?P<loops>\d+)\s+(?P<area>-|-?\d+\.\d{3})\s+"
                 r"(?P<length>-?\d+\.\d{3})\s+(?P<last>\d+)$")
CODE_AT_END = re.compile(r"\[([a-z-]+)\]$")


def item_code(item):
    found = CODE_AT_END.search(item)
    return found.group(1) if found else item.split(":", 1)[0]


def parse_summary(text):
    """The table as: inputs (source, rows with their problem codes), the totals rows, the
    problems in all, extents, left-out counts and notes' codes."""
    lines = text.split("\n")
    table = {"inputs": [], "totals": [], "extents": {}, "leftOut": {}, "notes": []}
    i = 0
    while i < len(lines) and not lines[i].startswith("totals ("):
        line = lines[i]
        if line and not line.startswith(" "):
            table["inputs"].append({"source": line[:-1], "rows": []})
            equal(lines[i + 1].split(), ["name", "layer", "loops", "net", "area", "m2", "edge",
                                         "length", "m", "problems"], "the summary's heading")
            i += 2
            continue
        if line.startswith("        "):
            table["inputs"][-1]["rows"][-1]["items"][-1] += " " + line.strip()
        elif line.startswith("      "):
            table["inputs"][-1]["rows"][-1]["items"].append(line.strip())
        elif line.startswith("  "):
            row = ROW.match(line)
            check(row, f"a summary row: {line!r}")
            table["inputs"][-1]["rows"].append({**row.groupdict(), "items": []})
        i += 1
    head = re.match(r"totals \(net area: outlines less their holes\), (\d+) problems? in all:$",
                    lines[i])
    check(head, f"the totals' heading: {lines[i]!r}")
    table["problems"] = int(head.group(1))
    i += 2
    pending = None
    for line in lines[i:]:
        extent = re.match(r"^  (.*): extent (\(.*\)) to (\(.*\)) mm$", line)
        left = re.match(r"^  (.*): the net area leaves out (\d+) polygons? with an open loop$", line)
        if line.startswith("note: "):
            table["notes"].append(item_code(line))
        elif extent:
            table["extents"][extent.group(1)] = (extent.group(2), extent.group(3))
        elif left:
            table["leftOut"][left.group(1)] = int(left.group(2))
        elif line.startswith("  "):
            figures = re.match(r"^  (.*?)\s*(\d+)\s+(-?\d+\.\d{3})\s+(-?\d+\.\d{3})\s+(\d+)$", line)
            if not figures:
                pending = line.strip()  # a name too long for its cell: its figures follow
                continue
            what = figures.group(1).strip() or pending
            pending = None
            table["totals"].append((what,) + tuple(figures.groups()[1:]))
    return table


def check_summary(text, doc, codes):
    table = parse_summary(text)
    inputs = by_source(doc["polygons"])
    equal([t["source"] for t in table["inputs"]], list(inputs), "summary: inputs")
    problems = 0
    for entry, group in zip(table["inputs"], inputs.values()):
        equal(len(entry["rows"]), len(group), f"summary {entry['source']}: polygon rows")
        for row, r in zip(entry["rows"], group):
            what = f"summary {r['source']} {r['name']!r}"
            equal(int(row["loops"]), len(r["loops"]), f"{what}: loops")
            equal(row["area"], "-" if r["netArea"] is None else m2(r["netArea"]), f"{what}: net area")
            equal(row["length"], m(r["edgeLength"]), f"{what}: edge length")
            faults = problem_codes(r)
            equal(int(row["last"]), len(faults), f"{what}: problems")
            equal(sorted(item_code(item) for item in row["items"]), sorted(faults),
                  f"{what}: problems by code")
            problems += len(faults)
    equal(table["problems"], problems, "summary: problems in all")
    # The JSON summary's problems of the library's codes and the faults' (the notes' apart) are
    # the table's problems in all: every library code is worth a look.
    equal(table["problems"], sum(n for c, n in doc["summary"]["problems"].items()
                                 if c not in codes or codes[c][0] == "library"),
          "summary: problems in all and the JSON summary's problems")
    expected_totals = []
    for entry in doc["totals"]:
        rows = [(entry["source"], entry)]
        rows += [(f"layer \"{l['layer']}\"", l) for l in entry["layers"] if l["layer"] is not None]
        for what, t in rows:
            expected_totals.append((what, str(t["loops"]), m2(t["netArea"]), m(t["edgeLength"]),
                                    str(t["polygons"])))
        if entry["extent"]:
            equal(table["extents"].get(entry["source"]),
                  (point(entry["extent"]["min"]), point(entry["extent"]["max"])),
                  f"summary {entry['source']}: extent")
        equal(table["leftOut"].get(entry["source"], 0), entry["withoutArea"],
              f"summary {entry['source']}: polygons without a net area")
    equal(table["totals"], expected_totals, "summary: totals of inputs and layers")
    equal(table["notes"], [n["code"] for n in doc["notes"]], "summary: notes by code")


# ---- the --wide table -------------------------------------------------------------------------------

def check_wide(text, doc, shown):
    """`shown`: the records the table lists (every one with --all)."""
    s = doc["summary"]
    lines = text.split("\n")
    first = (f"{s['polygons']} polygon{'s' if s['polygons'] != 1 else ''}, "
             f"{s['loops']} loop{'s' if s['loops'] != 1 else ''}, "
             f"{s['curves']} curve{'s' if s['curves'] != 1 else ''}: "
             f"{s['warnings']} warning{'s' if s['warnings'] != 1 else ''}, "
             f"{s['refusedClosings']} refused closing{'s' if s['refusedClosings'] != 1 else ''}, "
             f"{s['loopsChangedByRegularising']} loop"
             f"{'s' if s['loopsChangedByRegularising'] != 1 else ''} changed by regularising "
             "(units: mm)")
    equal(lines[0], first, "wide: the first line")
    polygons = []
    for line in lines[2:]:
        if line.startswith("polygon "):
            polygons.append({"head": line, "rows": [], "refused": 0, "items": []})
        elif not polygons:
            continue
        elif re.match(r"^  \d+  ", line):
            polygons[-1]["rows"].append(re.split(r"\s{2,}", line.strip()))
        elif re.match(r"^  loop \d+ closed on a copy: .*refused", line):
            polygons[-1]["refused"] += 1
        elif line.startswith("    "):
            polygons[-1]["items"].append(line.strip())
        elif re.match(r"^  \d+ loops?, ", line):
            polygons[-1]["counts"] = line
    equal(len(polygons), len(shown), "wide: polygons listed")
    for listed, r in zip(polygons, shown):
        what = f"wide {r['source']} {r['name']!r}"
        layer = f" on layer {json.dumps(r['layer'])}" if r["layer"] is not None else ""
        check(listed["head"].startswith(f"polygon {r['index']} ") and
              listed["head"].endswith(f"{layer} in {r['source']}"), f"{what}: {listed['head']!r}")
        check(listed["counts"].startswith(
            f"  {r['loopCount']} loop{'s' if r['loopCount'] != 1 else ''}, {r['curveCount']} "
            f"curves (GetAllCurves {r['allCurvesCount']}, TraverseAllCurves "
            f"{r['traversedCurveCount']}), "), f"{what}: {listed['counts']!r}")
        equal(len(listed["rows"]), len(r["loops"]), f"{what}: loop rows")
        for row, loop in zip(listed["rows"], r["loops"]):
            equal(row[0], str(loop["index"]), f"{what}: loop index")
            equal(row[1], "closed" if loop["closed"] else "open", f"{what}: closed")
            box = loop["box"]
            equal(row[6:8], [point(box["min"]), point(box["max"])] if box else ["-", "-"],
                  f"{what} loop {loop['index']}: box")
        equal(listed["refused"],
              sum(1 for l in r["loops"] if l["closing"] and not l["closing"]["accepted"]),
              f"{what}: refused closings")
        equal(sorted(item_code(item) for item in listed["items"]), sorted(problem_codes(r)),
              f"{what}: problems by code")


# ---- the CSV ----------------------------------------------------------------------------------------

def check_csv(text, doc):
    rows = list(csv.reader(io.StringIO(text, newline="")))
    header = rows[0]
    equal(header, ["source", "polygon", "name", "layer", "loop", "role", "closed", "vertices",
                   "signed area (mm2)", "perimeter (mm)", "polygon net area (mm2)",
                   "polygon edge length (mm)", "problems"], "csv: header")
    rows = [dict(zip(header, row)) for row in rows[1:]]
    records = doc["polygons"]
    equal(len(rows), sum(len(r["loops"]) for r in records), "csv: rows (loops)")
    polygons = collections.OrderedDict()
    for row in rows:
        polygons.setdefault((row["source"], row["polygon"]), []).append(row)
    equal(len(polygons), len(records), "csv: polygons")

    def optional(field):
        return None if field == "" else float(field)

    net_by_source = collections.OrderedDict()
    for (key, loops), r in zip(polygons.items(), records):
        what = f"csv {r['source']} {r['name']!r}"
        equal(key, (r["source"], str(r["index"])), f"{what}: source and index")
        edge = 0.0
        codes = []
        for row, loop in zip(loops, r["loops"]):
            equal(row["loop"], str(loop["index"]), f"{what}: loop")
            equal(row["closed"], "yes" if loop["closed"] else "no", f"{what}: closed")
            equal(int(row["vertices"]), loop["vertexCount"], f"{what}: vertices")
            equal(optional(row["signed area (mm2)"]), loop["signedArea"], f"{what}: signed area")
            equal(float(row["perimeter (mm)"]), loop["perimeter"], f"{what}: perimeter")
            equal(optional(row["polygon net area (mm2)"]), r["netArea"], f"{what}: net area")
            equal(float(row["polygon edge length (mm)"]), r["edgeLength"], f"{what}: edge length")
            edge += float(row["perimeter (mm)"])
            codes += [c for c in row["problems"].split(";") if c]
        equal(edge, r["edgeLength"], f"{what}: the perimeters' sum")
        equal(sorted(codes), sorted(problem_codes(r)), f"{what}: problems by code")
        totals = net_by_source.setdefault(r["source"], {"netArea": 0.0, "edgeLength": 0.0,
                                                        "withoutArea": 0, "loops": 0})
        net = optional(loops[0]["polygon net area (mm2)"])
        if net is None:
            totals["withoutArea"] += 1
        else:
            totals["netArea"] += net
        totals["edgeLength"] += float(loops[0]["polygon edge length (mm)"])
        totals["loops"] += len(loops)
    for entry in doc["totals"]:
        for key, value in net_by_source[entry["source"]].items():
            equal(value, entry[key], f"csv {entry['source']}: total {key}")


# ---- the SVG ----------------------------------------------------------------------------------------

def check_svg(path, doc):
    root = ET.parse(path).getroot()
    groups = [g for g in root.iter(SVG + "g") if g.get("class") == "polygon"]
    records = doc["polygons"]
    equal(len(groups), len(records), "svg: polygons")
    problems_group = next(g for g in root.iter(SVG + "g") if g.get("id") == "problems")
    codes = collections.defaultdict(list)
    removed = 0
    for frame in problems_group:
        owner = re.match(r"^(p\d+)", frame.get("id")).group(1)
        if frame.get("class") == "problem":
            codes[owner] += frame.get("data-codes").split(" ")
        else:
            equal(frame.get("class"), "removed", "svg: a frame's class")
            removed += 1
    equal(removed, doc["summary"]["loopsRemovedByRegularising"], "svg: removed loops")
    refused = 0
    extent = None
    for number, (group, r) in enumerate(zip(groups, records)):
        pid = f"p{number}"
        what = f"svg {r['source']} {r['name']!r}"
        equal(group.get("id"), pid, f"{what}: id")
        equal((group.get("data-source"), group.get("data-index"), group.get("data-name"),
               group.get("data-layer")), (r["source"], str(r["index"]), r["name"], r["layer"]),
              f"{what}: source, index, name, layer")
        loops = [e for e in group if e.tag == SVG + "path" and
                 e.get("class", "").split()[0] == "loop"]
        equal(len(loops), len(r["loops"]), f"{what}: loops")
        for path_element, loop in zip(loops, r["loops"]):
            classes = path_element.get("class").split()
            equal("open" in classes, not loop["closed"], f"{what}: open")
            refused += "refused" in classes
        boxes = {e.get("id"): e for e in group if e.get("class") == "box"}
        for loop in r["loops"]:
            box = boxes.get(f"{pid}-l{loop['index']}-box")
            if loop["box"] is None:
                continue
            check(box is not None, f"{what}: loop {loop['index']}: no box drawn")
            drawn = {"min": [float(box.get("data-min-x")), float(box.get("data-min-y"))],
                     "max": [float(box.get("data-max-x")), float(box.get("data-max-y"))]}
            equal(drawn, loop["box"], f"{what} loop {loop['index']}: box")
            extent = union(extent, drawn)
        equal(sorted(codes.get(pid, [])), sorted(problem_codes(r)), f"{what}: problems by code")
    equal(refused, doc["summary"]["refusedClosings"], "svg: refused closings")
    equal(sum(len(c) for c in codes.values()),
          sum(len(problem_codes(r)) for r in records), "svg: problems")
    if extent is not None:
        # The picture's mapping starts at the plan's left and top.
        equal(float(root.get("data-min-x")), extent["min"][0], "svg: data-min-x")
        equal(float(root.get("data-max-y")), extent["max"][1], "svg: data-max-y")
        equal(extent, doc["summary"]["extent"], "svg: the boxes' union and the extent")


# ---- the runs ---------------------------------------------------------------------------------------

def check_views(tool, args, work, name, codes, listed_check=True):
    svg = os.path.join(work, name + ".svg")
    csv_path = os.path.join(work, name + ".csv")
    summary = run(tool, args + ["--csv", csv_path, "--svg", svg, "--marks", "all"])
    doc = json.loads(run(tool, ["--json"] + args))
    check_json(doc, codes)
    check_summary(summary, doc, codes)
    check_wide(run(tool, ["--wide", "--all"] + args), doc, doc["polygons"])
    if listed_check:
        check_wide(run(tool, ["--wide"] + args), doc,
                   [r for r in doc["polygons"] if worth_a_look(r, codes)])
    with open(csv_path, encoding="utf-8", newline="") as f:
        check_csv(f.read(), doc)
    check_svg(svg, doc)
    return doc


def main():
    tool, examples, faults, generator, work, polygons = sys.argv[1:7]
    os.makedirs(work, exist_ok=True)
    codes = worth_a_look_codes(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                            "..", "docs", "report.md"))
    files = sorted(os.path.join(examples, f) for f in os.listdir(examples)
                   if f.endswith((".json", ".geojson", ".dxf")))
    check(len(files) >= 5, f"only {len(files)} examples in {examples}")
    subprocess.run([sys.executable, generator, "--out", work, "--polygons", polygons, "--holes",
                    "0"], check=True, capture_output=True)
    runs = [([f], os.path.basename(f)) for f in files]
    runs += [(files, "examples"), (["--nest", "--layer", "S-*"] + files, "examples-nested"),
             ([faults], "faults"), ([os.path.join(work, "many.geojson")], "many")]
    failures = 0
    for args, name in runs:
        try:
            doc = check_views(tool, args, work, name, codes, listed_check=name != "many")
            print(f"{name}: the views agree on {doc['summary']['polygons']} polygons, "
                  f"{doc['summary']['loops']} loops, {sum(doc['summary']['problems'].values())} "
                  "problems")
        except Disagreement as e:
            failures += 1
            print(f"{name}: {e}")
    if failures:
        raise SystemExit(f"{failures} of {len(runs)} inputs: the views disagree")


if __name__ == "__main__":
    main()
