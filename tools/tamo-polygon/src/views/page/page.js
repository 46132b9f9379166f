// The page's script: draws the polygons of the embedded report as SVG, in screen units, and
// lets a person pan, zoom, search and inspect. Names and other text from the report are only
// ever set with textContent, never parsed as markup.
//
// Model: millimetres, y up. Screen: pixels of the view, y down. A model point (x, y) is drawn
// at (tx + x * scale, ty - y * scale); the svg element carries the three as data-tx, data-ty
// and data-scale after every drawing, with data-generation counting the drawings.
(function () {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const records = JSON.parse(document.getElementById('tamo-polygons').textContent);
  const notes = JSON.parse(document.getElementById('tamo-notes').textContent);

  // Sizes on screen, in px.
  const TINY = 3;             // a loop whose box is smaller is drawn as one dot
  const SMALL = 12;           // a smaller loop is drawn in one path with the others, unmarked;
                              // from this size up a loop has its own line, box and centroid
  const LONG_EDGE = 40;       // length of the long-edge arrow
  const LONG_EDGE_MIN = 48;   // the long-edge arrow from this size up
  const ARROW = 8;            // an orientation arrowhead
  const ARROW_EDGE_MIN = 24;  // an edge carries an orientation arrow from this length up
  const CENTROID_RADIUS = 4;
  const PROBLEM_PAD = 6;      // a problem's frame around its loop
  const HIT = 5;              // how near the pointer must come to a loop's line
  const MARGIN = 24;          // around the plan when fitted
  const MAX_LABELS = 400;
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

  const polygons = [];
  const loops = [];
  const plan = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };

  function grow(box, x, y) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    if (x < box.minX) box.minX = x;
    if (x > box.maxX) box.maxX = x;
    if (y < box.minY) box.minY = y;
    if (y > box.maxY) box.maxY = y;
  }

  records.forEach(function (record, p) {
    const report = record.report;
    const polygon = { p: p, report: report, loops: [], removed: new Set(report.removedByRegularising || []),
      box: { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity } };
    polygons.push(polygon);
    record.geometry.forEach(function (geometry, l) {
      const answer = report.loops[l];
      const xy = geometry.xy;
      const bulges = new Map();
      const b = geometry.bulge || [];
      for (let i = 0; i + 1 < b.length; i += 2) bulges.set(b[i], b[i + 1]);
      const n = xy.length / 2;
      const edges = answer.closed ? n : n - 1;
      // The outline as a polyline with arcs flattened, closed loops back to their start.
      const line = [xy[0], xy[1]];
      for (let e = 0; e < edges; ++e) {
        const j = ((e + 1) % n) * 2;
        const bulge = bulges.get(e) || 0;
        if (bulge !== 0) arcPoints(xy[2 * e], xy[2 * e + 1], xy[j], xy[j + 1], bulge, line);
        else line.push(xy[j], xy[j + 1]);
      }
      const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
      for (let i = 0; i < line.length; i += 2) grow(box, line[i], line[i + 1]);
      // Marks may lie outside the outline (a centroid, a closing segment): they count for what
      // is in view, not for the loop's size.
      const extent = Object.assign({}, box);
      if (answer.box) {
        grow(extent, answer.box.min[0], answer.box.min[1]);
        grow(extent, answer.box.max[0], answer.box.max[1]);
      }
      if (answer.centroid) grow(extent, answer.centroid[0], answer.centroid[1]);
      if (answer.closing && answer.closing.segment) {
        grow(extent, answer.closing.segment.start[0], answer.closing.segment.start[1]);
        grow(extent, answer.closing.segment.end[0], answer.closing.segment.end[1]);
      }
      const loop = { p: p, l: l, polygon: polygon, answer: answer, xy: xy, bulges: bulges,
        edges: edges, closed: answer.closed, line: line, box: box, extent: extent,
        area: (box.maxX - box.minX) * (box.maxY - box.minY),
        refused: !!(answer.closing && !answer.closing.accepted),
        cls: answer.closing && !answer.closing.accepted ? 'refused'
          : answer.anticlockwise ? 'anticlockwise' : 'clockwise',
        problem: false };
      polygon.loops.push(loop);
      loops.push(loop);
      grow(polygon.box, extent.minX, extent.minY);
      grow(polygon.box, extent.maxX, extent.maxY);
    });
    grow(plan, polygon.box.minX, polygon.box.minY);
    grow(plan, polygon.box.maxX, polygon.box.maxY);
  });
  if (!(plan.minX <= plan.maxX)) Object.assign(plan, { minX: 0, minY: 0, maxX: 1000, maxY: 1000 });

  // ---- problems: the library's warnings, refused closings, loops regularising removed ---------

  const problems = [];
  polygons.forEach(function (polygon) {
    const report = polygon.report;
    report.warnings.forEach(function (warning) {
      problems.push({ p: polygon.p, l: warning.loop, kind: 'warning',
        text: warning.function + ': ' + warning.message });
    });
    polygon.loops.forEach(function (loop) {
      if (loop.refused) {
        problems.push({ p: polygon.p, l: loop.l, kind: 'refused',
          text: 'MakeCurveClosed refused to close the loop' });
      }
      if (polygon.removed.has(loop.l)) {
        problems.push({ p: polygon.p, l: loop.l, kind: 'removed',
          text: 'regularising removed the loop' });
      }
    });
  });
  problems.forEach(function (problem) {
    const polygon = polygons[problem.p];
    if (problem.l === null || problem.l === undefined || !polygon.loops[problem.l]) {
      polygon.problem = true;
    } else {
      polygon.loops[problem.l].problem = true;
    }
  });

  // ---- a grid over the plan, to find the loops in view and under the pointer ------------------

  const GRID = Math.max(1, Math.min(256, Math.ceil(Math.sqrt(loops.length))));
  const cellW = (plan.maxX - plan.minX) / GRID || 1;
  const cellH = (plan.maxY - plan.minY) / GRID || 1;
  const cells = new Array(GRID * GRID);
  const wide = [];  // loops over more cells than is worth listing, tested every time
  function cellRange(minX, minY, maxX, maxY) {
    const clamp = function (v) { return Math.max(0, Math.min(GRID - 1, v)); };
    return [clamp(Math.floor((minX - plan.minX) / cellW)), clamp(Math.floor((minY - plan.minY) / cellH)),
      clamp(Math.floor((maxX - plan.minX) / cellW)), clamp(Math.floor((maxY - plan.minY) / cellH))];
  }
  loops.forEach(function (loop, i) {
    const e = loop.extent;
    if (!(e.minX <= e.maxX)) return;
    const r = cellRange(e.minX, e.minY, e.maxX, e.maxY);
    if ((r[2] - r[0] + 1) * (r[3] - r[1] + 1) > 64) {
      wide.push(i);
      return;
    }
    for (let cy = r[1]; cy <= r[3]; ++cy) {
      for (let cx = r[0]; cx <= r[2]; ++cx) {
        const c = cy * GRID + cx;
        (cells[c] || (cells[c] = [])).push(i);
      }
    }
  });
  const stamps = new Uint32Array(loops.length);
  let stamp = 0;
  function loopsIn(minX, minY, maxX, maxY) {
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
    const r = cellRange(minX, minY, maxX, maxY);
    for (let cy = r[1]; cy <= r[3]; ++cy) {
      for (let cx = r[0]; cx <= r[2]; ++cx) {
        const cell = cells[cy * GRID + cx];
        if (cell) cell.forEach(take);
      }
    }
    found.sort(function (a, b) { return a - b; });
    return found;
  }

