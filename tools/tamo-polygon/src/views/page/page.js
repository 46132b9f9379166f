// The page's script: draws the polygons of a report as SVG, in screen units, and lets a person
// pan, zoom, search and inspect. Names and other text from the report are only ever set with
// textContent, never parsed as markup.
//
// Model: millimetres, y up. Screen: pixels of the view, y down. A model point (x, y) is drawn
// at (tx + x * scale, ty - y * scale); the svg element carries the three as data-tx, data-ty
// and data-scale after every drawing, with data-generation counting the drawings.
//
// What is shown comes from one call of render(data) (page-panels.js), which replaces all of it;
// everything that belongs to one report lives in `scene`, built here, and the listeners, added
// once, read whatever scene is current.
(function () {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';

  // Sizes on screen, in px.
  const TINY = 3;             // a loop whose box is smaller is drawn as one dot
  const SMALL = 12;           // a smaller loop is drawn in one path with the others, unmarked;
                              // from this size up a loop has its own line, box and centroid
  const LONG_EDGE = 40;       // length of the long-edge arrow
  const LONG_EDGE_MIN = 48;   // the long-edge arrow from this size up
  const ARROW = 8;            // an orientation arrowhead
  const ARROW_EDGE_MIN = 24;  // an edge carries an orientation arrow from this length up
  const CENTROID_RADIUS = 4;
  const BOX_OFFSET = 4;       // a bounding box is drawn this far outside the loop's box, so
                              // that it never lies on a rectangle's outline
  const PROBLEM_PAD = 8;      // a problem's frame around its loop, outside the box
  const HIT = 5;              // how near the pointer must come to a loop's line
  const MARGIN = 24;          // around the plan when fitted
  const MIN_SAGITTA = 0.05;   // an arc bent less than this on screen is drawn straight
  const ZOOM_STEP = 1.5;

  // ---- the loops, with what drawing and hit-testing need --------------------------------------

  // Points along an arc from (ax, ay) to (bx, by) with bulge b = tan(sweep / 4), excluding the
  // start. The centre lies left of the chord by d (1 - b^2) / (4 b).
  function arcPoints(ax, ay, bx, by, b, out) {
    const dx = bx - ax, dy = by - ay;
    const d = Math.hypot(dx, dy);
    const sweep = 4 * Math.atan(b);
    if (!(d > 0)) {
      out.push(bx, by);
      return;
    }
    const k = (1 - b * b) / (4 * b);
    const cx = (ax + bx) / 2 - dy * k;
    const cy = (ay + by) / 2 + dx * k;
    const r = Math.hypot(ax - cx, ay - cy);
    const start = Math.atan2(ay - cy, ax - cx);
    const n = Math.max(4, Math.ceil(Math.abs(sweep) / (Math.PI / 16)));
    for (let i = 1; i < n; ++i) {
      const a = start + (sweep * i) / n;
      out.push(cx + r * Math.cos(a), cy + r * Math.sin(a));
    }
    out.push(bx, by);
  }

  const emptyBox = function () { return { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity }; };
  function grow(box, x, y) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    if (x < box.minX) box.minX = x;
    if (x > box.maxX) box.maxX = x;
    if (y < box.minY) box.minY = y;
    if (y > box.maxY) box.maxY = y;
  }
  const meets = function (a, b) {
    return a.maxX >= b.minX && a.minX <= b.maxX && a.maxY >= b.minY && a.minY <= b.maxY;
  };
  const hasLoop = function (l) { return l !== null && l !== undefined; };

  function buildLoop(polygon, geometry, l) {
    const answer = polygon.report.loops[l] || {};
    const xy = geometry.xy || [];
    const bulges = new Map();
    const b = geometry.bulge || [];
    for (let i = 0; i + 1 < b.length; i += 2) bulges.set(b[i], b[i + 1]);
    const n = xy.length / 2;
    const closed = !!answer.closed;
    const edges = n === 0 ? 0 : closed ? n : n - 1;
    // The outline as a polyline with arcs flattened, closed loops back to their start.
    const line = n ? [xy[0], xy[1]] : [];
    for (let e = 0; e < edges; ++e) {
      const j = ((e + 1) % n) * 2;
      const bulge = bulges.get(e) || 0;
      if (bulge !== 0) arcPoints(xy[2 * e], xy[2 * e + 1], xy[j], xy[j + 1], bulge, line);
      else line.push(xy[j], xy[j + 1]);
    }
    const box = emptyBox();
    for (let i = 0; i < line.length; i += 2) grow(box, line[i], line[i + 1]);
    // Marks may lie outside the outline (a centroid, a closing segment): they count for what is
    // in view, not for the loop's size.
    const extent = Object.assign({}, box);
    if (answer.box) {
      grow(extent, answer.box.min[0], answer.box.min[1]);
      grow(extent, answer.box.max[0], answer.box.max[1]);
    }
    if (answer.centroid) grow(extent, answer.centroid[0], answer.centroid[1]);
    const segment = answer.closing && answer.closing.segment;
    if (segment) {
      grow(extent, segment.start[0], segment.start[1]);
      grow(extent, segment.end[0], segment.end[1]);
    }
    const refused = !!(answer.closing && !answer.closing.accepted);
    return { p: polygon.p, l: l, polygon: polygon, answer: answer, xy: xy, bulges: bulges,
      edges: edges, closed: closed, line: line, box: box, extent: extent,
      area: (box.maxX - box.minX) * (box.maxY - box.minY), refused: refused,
      // The first loop is the outline, every other a hole: the nesting the input gives, as the
      // net area takes it (analysis/Quantities.h).
      hole: l > 0,
      cls: refused ? 'refused' : answer.anticlockwise ? 'anticlockwise' : 'clockwise',
      problems: [] };
  }

  // A polygon's problems as the table counts them (views/SummaryTable, views/MessageText): each
  // fault of its shape and each library warning of a code worth a look, one entry each, about a
  // loop or (loop null) the whole polygon. A refused closing is the warning that says so, once.
  function problemsOf(polygon, worthALook) {
    const report = polygon.report;
    const found = [];
    (report.warnings || []).forEach(function (warning) {
      if (worthALook && !worthALook.has(warning.code)) return;
      found.push({ p: polygon.p, l: hasLoop(warning.loop) ? warning.loop : null, code: warning.code,
        kind: 'warning', text: warning.sentence || warning.message });
    });
    (report.problems || []).forEach(function (problem) {
      found.push({ p: polygon.p, l: hasLoop(problem.loop) ? problem.loop : null, code: problem.code,
        kind: 'shape', text: problem.code + ': ' + problem.text, point: problem.point || null });
    });
    // In the order of the loops they are about, the polygon's own first: the list's groups.
    return found.map(function (problem, k) { return [problem, k]; }).sort(function (a, b) {
      return (hasLoop(a[0].l) ? a[0].l : -1) - (hasLoop(b[0].l) ? b[0].l : -1) || a[1] - b[1];
    }).map(function (pair) { return pair[0]; });
  }

  // ---- a grid over the plan, to find the loops in view and under the pointer ------------------

  function buildGrid(loops, plan) {
    const size = Math.max(1, Math.min(256, Math.ceil(Math.sqrt(loops.length))));
    const cellW = (plan.maxX - plan.minX) / size || 1;
    const cellH = (plan.maxY - plan.minY) / size || 1;
    const cells = new Array(size * size);
    const wide = [];  // loops over more cells than is worth listing, tested every time
    const clamp = function (v) { return Math.max(0, Math.min(size - 1, v)); };
    const range = function (minX, minY, maxX, maxY) {
      return [clamp(Math.floor((minX - plan.minX) / cellW)), clamp(Math.floor((minY - plan.minY) / cellH)),
        clamp(Math.floor((maxX - plan.minX) / cellW)), clamp(Math.floor((maxY - plan.minY) / cellH))];
    };
    loops.forEach(function (loop, i) {
      const e = loop.extent;
      if (!(e.minX <= e.maxX)) return;
      const r = range(e.minX, e.minY, e.maxX, e.maxY);
      if ((r[2] - r[0] + 1) * (r[3] - r[1] + 1) > 64) {
        wide.push(i);
        return;
      }
      for (let cy = r[1]; cy <= r[3]; ++cy) {
        for (let cx = r[0]; cx <= r[2]; ++cx) {
          const c = cy * size + cx;
          (cells[c] || (cells[c] = [])).push(i);
        }
      }
    });
    const stamps = new Uint32Array(loops.length);
    let stamp = 0;
    // The indexes of the loops whose extent meets the box, in order.
    return function loopsIn(minX, minY, maxX, maxY) {
      ++stamp;
      const found = [];
      const take = function (i) {
        if (stamps[i] === stamp) return;
        stamps[i] = stamp;
        const e = loops[i].extent;
        if (e.maxX >= minX && e.minX <= maxX && e.maxY >= minY && e.minY <= maxY) found.push(i);
      };
      wide.forEach(take);
      if (maxX < plan.minX || minX > plan.maxX || maxY < plan.minY || minY > plan.maxY) return found;
      const r = range(minX, minY, maxX, maxY);
      for (let cy = r[1]; cy <= r[3]; ++cy) {
        for (let cx = r[0]; cx <= r[2]; ++cx) {
          const cell = cells[cy * size + cx];
          if (cell) cell.forEach(take);
        }
      }
      found.sort(function (a, b) { return a - b; });
      return found;
    };
  }

  // ---- the scene: everything shown of one report ----------------------------------------------

  // `data` as render() takes it: { records: [{report, geometry}], notes: [...], summary: {...},
  // totals: [...], worthALook: [codes] }; all but records may be left out.
  function buildScene(data) {
    const records = Array.isArray(data.records) ? data.records : [];
    const worthALook = Array.isArray(data.worthALook) ? new Set(data.worthALook) : null;
    const polygons = [];
    const loops = [];
    const problems = [];
    const plan = emptyBox();
    records.forEach(function (record, p) {
      const report = record.report;
      const polygon = { p: p, report: report, loops: [], problems: [], box: emptyBox(),
        removed: new Set(report.removedByRegularising || []) };
      polygons.push(polygon);
      (record.geometry || []).forEach(function (geometry, l) {
        const loop = buildLoop(polygon, geometry, l);
        polygon.loops.push(loop);
        loops.push(loop);
        grow(polygon.box, loop.extent.minX, loop.extent.minY);
        grow(polygon.box, loop.extent.maxX, loop.extent.maxY);
      });
      problemsOf(polygon, worthALook).forEach(function (problem) {
        problems.push(problem);
        const loop = hasLoop(problem.l) ? polygon.loops[problem.l] : null;
        (loop || polygon).problems.push(problem);
      });
      grow(plan, polygon.box.minX, polygon.box.minY);
      grow(plan, polygon.box.maxX, polygon.box.maxY);
    });
    if (!(plan.minX <= plan.maxX)) Object.assign(plan, { minX: 0, minY: 0, maxX: 1000, maxY: 1000 });
    const notes = Array.isArray(data.notes) ? data.notes : [];
    return { polygons: polygons, loops: loops, problems: problems, plan: plan,
      loopsIn: buildGrid(loops, plan), notes: notes,
      noteProblems: notes.filter(function (note) { return worthALook && worthALook.has(note.code); }),
      summary: data.summary || null, totals: Array.isArray(data.totals) ? data.totals : [],
      names: polygons.map(function (polygon) { return String(polygon.report.name).toLowerCase(); }) };
  }

  let scene = buildScene({});
