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

  // ---- the view --------------------------------------------------------------------------------

  const viewElement = document.getElementById('view');
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('id', 'plan');
  svg.setAttribute('font-family', 'sans-serif');
  viewElement.appendChild(svg);
  const content = document.createElementNS(SVG_NS, 'g');
  content.setAttribute('id', 'content');
  svg.appendChild(content);
  const layers = {};
  ['areas', 'tiny', 'loops', 'marks', 'labels', 'problems', 'highlight'].forEach(function (name) {
    const g = document.createElementNS(SVG_NS, 'g');
    g.setAttribute('id', 'plan-' + name);
    content.appendChild(g);
    layers[name] = g;
  });

  const view = { scale: 1, tx: 0, ty: 0 };
  let drawn = { scale: 1, tx: 0, ty: 0 };
  let generation = 0;
  let lastDrawMs = 0;
  let pending = 0;
  let idleTimer = 0;
  let hovered = null;
  let selected = null;

  function size() {
    return { w: viewElement.clientWidth || 800, h: viewElement.clientHeight || 600 };
  }
  const X = function (x) { return view.tx + x * view.scale; };
  const Y = function (y) { return view.ty - y * view.scale; };
  const f = function (v) { return Number.isFinite(v) ? Math.round(v * 100) / 100 : 0; };

  function fitBox(box, padding) {
    const s = size();
    const w = Math.max(box.maxX - box.minX, 1e-9);
    const h = Math.max(box.maxY - box.minY, 1e-9);
    const scale = Math.min((s.w - 2 * padding) / w, (s.h - 2 * padding) / h);
    setView(scale, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
  }
  const fitScale = function () {
    const s = size();
    return Math.min((s.w - 2 * MARGIN) / Math.max(plan.maxX - plan.minX, 1e-9),
      (s.h - 2 * MARGIN) / Math.max(plan.maxY - plan.minY, 1e-9));
  };
  // Limits: an eighth of the fitted plan, and 1e4 px per mm (0.0001 mm a pixel).
  function clampScale(scale) {
    return Math.min(Math.max(scale, fitScale() / 8), Math.max(1e4, fitScale()));
  }
  // The model point (cx, cy) at the middle of the view.
  function setView(scale, cx, cy) {
    const s = size();
    view.scale = clampScale(scale);
    view.tx = s.w / 2 - cx * view.scale;
    view.ty = s.h / 2 + cy * view.scale;
    schedule(true);
  }
  function zoomAt(factor, sx, sy) {
    const mx = (sx - view.tx) / view.scale;
    const my = (view.ty - sy) / view.scale;
    view.scale = clampScale(view.scale * factor);
    view.tx = sx - mx * view.scale;
    view.ty = sy + my * view.scale;
    schedule(false);
  }
  function panBy(dx, dy) {
    view.tx += dx;
    view.ty += dy;
    schedule(false);
  }
  function fit() { fitBox(plan, MARGIN); }

  // A drawing that was quick is redone at the next frame; a slow one only once the view has
  // rested, the last drawing meanwhile moved and scaled to the new view as a whole (a CSS
  // transform of the svg element, which the browser composites without painting it again).
  function schedule(now) {
    const k = view.scale / drawn.scale;
    svg.style.transform = 'translate(' + (view.tx - drawn.tx * k) + 'px,' +
      (view.ty - drawn.ty * k) + 'px) scale(' + k + ')';
    clearTimeout(idleTimer);
    if (now || lastDrawMs < 20) {
      if (!pending) pending = requestAnimationFrame(draw);
    } else {
      idleTimer = setTimeout(function () { if (!pending) pending = requestAnimationFrame(draw); }, 120);
    }
  }

  // ---- drawing ---------------------------------------------------------------------------------

  function pathData(loop, tolerance) {
    const xy = loop.xy;
    const n = xy.length / 2;
    let d = 'M' + f(X(xy[0])) + ' ' + f(Y(xy[1]));
    let lastX = X(xy[0]), lastY = Y(xy[1]);
    for (let e = 0; e < loop.edges; ++e) {
      const j = ((e + 1) % n) * 2;
      const x = X(xy[j]), y = Y(xy[j + 1]);
      const bulge = loop.bulges.get(e) || 0;
      const chord = Math.hypot(x - lastX, y - lastY);
      const b = Math.abs(bulge);
      const last = e === loop.edges - 1;
      if (bulge !== 0 && (b * chord) / 2 >= MIN_SAGITTA) {
        const r = (chord * (1 + b * b)) / (4 * b);
        d += 'A' + f(r) + ' ' + f(r) + ' 0 ' + (b > 1 ? 1 : 0) + ' ' + (bulge > 0 ? 0 : 1) + ' ' + f(x) + ' ' + f(y);
      } else if (chord < tolerance && !last) {
        continue;  // too short to see: the next vertex that is far enough stands for it
      } else {
        d += 'L' + f(x) + ' ' + f(y);
      }
      lastX = x;
      lastY = y;
    }
    return loop.closed ? d + 'Z' : d;
  }

  function arrowhead(x, y, ux, uy, size) {
    // (ux, uy) a unit direction on screen
    const nx = -uy, ny = ux;
    const tipX = x + ux * size * 0.6, tipY = y + uy * size * 0.6;
    const baseX = x - ux * size * 0.4, baseY = y - uy * size * 0.4;
    return f(tipX) + ',' + f(tipY) + ' ' + f(baseX + nx * size * 0.45) + ',' + f(baseY + ny * size * 0.45) +
      ' ' + f(baseX - nx * size * 0.45) + ',' + f(baseY - ny * size * 0.45);
  }

  function screenSize(box) {
    return Math.max((box.maxX - box.minX) * view.scale, (box.maxY - box.minY) * view.scale);
  }
  const attr = function (v) { return JSON.stringify(v); };
  const q = function (v) { return '"' + v + '"'; };

  let textMeasure = null;
  function textWidth(text) {
    if (!textMeasure) {
      textMeasure = document.createElement('canvas').getContext('2d');
      textMeasure.font = '12px sans-serif';
    }
    return textMeasure.measureText(text).width;
  }

  function draw() {
    pending = 0;
    const started = performance.now();
    const s = size();
    svg.setAttribute('viewBox', '0 0 ' + s.w + ' ' + s.h);
    const pad = 48 / view.scale;
    const visible = loopsIn((0 - view.tx) / view.scale - pad, (view.ty - s.h) / view.scale - pad,
      (s.w - view.tx) / view.scale + pad, view.ty / view.scale + pad);
    const tolerance = 0.5;  // px: vertices nearer than this to the last one drawn are left out
    const tiny = { anticlockwise: '', clockwise: '', refused: '' };
    const small = { anticlockwise: '', clockwise: '', refused: '' };
    let smallAreas = '';
    let loopsSvg = '', marks = '', problemsSvg = '';
    const areaByPolygon = new Map();
    const shown = new Set();
    visible.forEach(function (i) {
      const loop = loops[i];
      const answer = loop.answer;
      const id = 'p' + loop.p + '-l' + loop.l;
      const big = screenSize(loop.box);
      if (loop.problem) problemsSvg += problemMark(loop.box, id, loop.refused ? 'refused' : 'warning');
      if (!(big >= TINY)) {
        const x = X(loop.box.minX), y = Y(loop.box.maxY);
        tiny[loop.cls] += 'M' + f(x - 1) + ' ' + f(y - 1) + 'h' + f(Math.max(2, (loop.box.maxX - loop.box.minX) * view.scale)) +
          'v' + f(Math.max(2, (loop.box.maxY - loop.box.minY) * view.scale)) + 'h' + f(-Math.max(2, (loop.box.maxX - loop.box.minX) * view.scale)) + 'Z';
        return;
      }
      shown.add(loop.p);
      const d = pathData(loop, tolerance);
      if (big < SMALL) {
        small[loop.cls] += d;
        if (loop.closed) smallAreas += d;
        return;
      }
      if (loop.closed) areaByPolygon.set(loop.p, (areaByPolygon.get(loop.p) || '') + d);
      loopsSvg += '<path class=' + q('loop ' + loop.cls + (loop.closed ? '' : ' open')) + ' id=' + q(id) + ' d=' + q(d) + '/>';
      if (answer.box) {
        const b = answer.box;
        marks += '<rect class="box" id=' + q(id + '-box') + ' x=' + q(f(X(b.min[0]))) + ' y=' + q(f(Y(b.max[1]))) +
          ' width=' + q(f((b.max[0] - b.min[0]) * view.scale)) + ' height=' + q(f((b.max[1] - b.min[1]) * view.scale)) +
          ' data-min-x=' + q(attr(b.min[0])) + ' data-min-y=' + q(attr(b.min[1])) +
          ' data-max-x=' + q(attr(b.max[0])) + ' data-max-y=' + q(attr(b.max[1])) + '/>';
      }
      // Orientation arrows on the edges long enough to carry one, in view.
      const xy = loop.xy, n = xy.length / 2;
      for (let e = 0; e < loop.edges; ++e) {
        const j = ((e + 1) % n) * 2;
        const ax = xy[2 * e], ay = xy[2 * e + 1], bx = xy[j], by = xy[j + 1];
        const length = Math.hypot(bx - ax, by - ay);
        if (length * view.scale < ARROW_EDGE_MIN) continue;
        const ux = (bx - ax) / length, uy = (by - ay) / length;
        const bulge = loop.bulges.get(e) || 0;
        // An arc's middle lies right of the chord's middle by bulge * chord / 2.
        const mx = (ax + bx) / 2 + uy * bulge * length / 2, my = (ay + by) / 2 - ux * bulge * length / 2;
        const sx = X(mx), sy = Y(my);
        if (sx < -ARROW || sy < -ARROW || sx > s.w + ARROW || sy > s.h + ARROW) continue;
        marks += '<polygon class=' + q('orientation-mark ' + loop.cls) + ' points=' + q(arrowhead(sx, sy, ux, -uy, ARROW)) + '/>';
      }
      if (answer.closing && answer.closing.segment) {
        const g = answer.closing.segment;
        marks += '<line class="closing-segment" id=' + q(id + '-closing') + ' x1=' + q(f(X(g.start[0]))) + ' y1=' + q(f(Y(g.start[1]))) +
          ' x2=' + q(f(X(g.end[0]))) + ' y2=' + q(f(Y(g.end[1]))) + ' data-start-x=' + q(attr(g.start[0])) +
          ' data-start-y=' + q(attr(g.start[1])) + ' data-end-x=' + q(attr(g.end[0])) + ' data-end-y=' + q(attr(g.end[1])) + '/>';
      }
      const direction = answer.longEdgeDirection;
      const anchor = answer.centroid ? answer.centroid
        : answer.box ? [(answer.box.min[0] + answer.box.max[0]) / 2, (answer.box.min[1] + answer.box.max[1]) / 2] : null;
      const dirLength = direction ? Math.hypot(direction[0], direction[1]) : 0;
      if (anchor && dirLength > 0 && Number.isFinite(dirLength) && big >= LONG_EDGE_MIN) {
        const ux = direction[0] / dirLength, uy = -direction[1] / dirLength;
        const x1 = X(anchor[0]), y1 = Y(anchor[1]);
        const x2 = x1 + ux * LONG_EDGE, y2 = y1 + uy * LONG_EDGE;
        marks += '<g class="long-edge" id=' + q(id + '-long-edge') + ' data-dx=' + q(attr(direction[0])) + ' data-dy=' + q(attr(direction[1])) +
          '><line x1=' + q(f(x1)) + ' y1=' + q(f(y1)) + ' x2=' + q(f(x2)) + ' y2=' + q(f(y2)) +
          '/><polygon points=' + q(arrowhead(x2, y2, ux, uy, ARROW)) + '/><\/g>';
      }
      if (answer.centroid) {
        const c = answer.centroid;
        marks += '<circle class="centroid" id=' + q(id + '-centroid') + ' cx=' + q(f(X(c[0]))) + ' cy=' + q(f(Y(c[1]))) +
          ' r=' + q(CENTROID_RADIUS) + ' data-x=' + q(attr(c[0])) + ' data-y=' + q(attr(c[1])) + '/>';
      }
    });
    // Problems about a whole polygon are framed around it.
    const seen = new Set();
    visible.forEach(function (i) {
      const polygon = loops[i].polygon;
      if (polygon.problem && !seen.has(polygon.p)) {
        seen.add(polygon.p);
        problemsSvg += problemMark(polygon.box, 'p' + polygon.p, 'warning');
      }
    });
    // Small polygons' areas in one path: they rarely overlap, and where they do the overlap
    // shows unfilled.
    let areas = smallAreas ? '<path class="area" fill-rule="evenodd" d=' + q(smallAreas) + '/>' : '';
    areaByPolygon.forEach(function (d) { areas += '<path class="area" fill-rule="evenodd" d=' + q(d) + '/>'; });
    let tinySvg = '';
    Object.keys(tiny).forEach(function (cls) {
      if (tiny[cls]) tinySvg += '<path class=' + q('tiny ' + cls) + ' d=' + q(tiny[cls]) + '/>';
      if (small[cls]) tinySvg += '<path class=' + q('loop small ' + cls) + ' d=' + q(small[cls]) + '/>';
    });
    // Nothing here comes from a name: the markup is numbers and fixed words only.
    layers.areas.innerHTML = areas;
    layers.tiny.innerHTML = tinySvg;
    layers.loops.innerHTML = loopsSvg;
    layers.marks.innerHTML = marks;
    layers.problems.innerHTML = problemsSvg;
    drawLabels(shown);
    drawHighlight();
    svg.style.transform = '';
    drawn = { scale: view.scale, tx: view.tx, ty: view.ty };
    svg.setAttribute('data-scale', String(view.scale));
    svg.setAttribute('data-tx', String(view.tx));
    svg.setAttribute('data-ty', String(view.ty));
    svg.setAttribute('data-generation', String(++generation));
    svg.setAttribute('data-visible-loops', String(visible.length));
    lastDrawMs = performance.now() - started;
  }

  function problemMark(box, id, kind) {
    if (!(box.minX <= box.maxX)) return '';
    const x = X(box.minX) - PROBLEM_PAD, y = Y(box.maxY) - PROBLEM_PAD;
    const w = Math.max((box.maxX - box.minX) * view.scale + 2 * PROBLEM_PAD, 12);
    const h = Math.max((box.maxY - box.minY) * view.scale + 2 * PROBLEM_PAD, 12);
    return '<rect class=' + q('problem-mark ' + kind) + ' id=' + q(id + '-problem') + ' x=' + q(f(x)) + ' y=' + q(f(y)) +
      ' width=' + q(f(w)) + ' height=' + q(f(h)) + '/>';
  }

  // Labels go above their polygon's box, biggest polygons first, where the polygon is at least
  // as wide as the label (or 80 px) and the label overlaps no other.
  function drawLabels(shown) {
    const g = layers.labels;
    while (g.firstChild) g.removeChild(g.firstChild);
    const order = Array.from(shown).sort(function (a, b) {
      return screenSize(polygons[b].box) - screenSize(polygons[a].box) || a - b;
    });
    const placed = [];
    const fragment = document.createDocumentFragment();
    for (let k = 0; k < order.length && placed.length < MAX_LABELS; ++k) {
      const polygon = polygons[order[k]];
      const name = polygon.report.name;
      const box = polygon.box;
      const width = textWidth(name);
      const boxWidth = (box.maxX - box.minX) * view.scale;
      if (boxWidth < Math.min(width, 80)) continue;
      // A polygon that runs off the left of the view keeps its label in view while it can.
      let x = X(box.minX);
      if (x < 2) x = Math.min(2, Math.max(x, X(box.maxX) - width));
      const y = Y(box.maxY) - 5;
      const r = { x0: x, y0: y - 12, x1: x + width, y1: y + 3 };
      if (placed.some(function (o) { return r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1; })) continue;
      placed.push(r);
      const text = document.createElementNS(SVG_NS, 'text');
      text.setAttribute('class', 'label');
      text.setAttribute('id', 'p' + polygon.p + '-label');
      text.setAttribute('x', f(x));
      text.setAttribute('y', f(y));
      text.textContent = name;
      fragment.appendChild(text);
    }
    g.appendChild(fragment);
  }

  function drawHighlight() {
    const g = layers.highlight;
    while (g.firstChild) g.removeChild(g.firstChild);
    const loop = hovered || selected;
    if (!loop) return;
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('class', 'highlight');
    path.setAttribute('d', screenSize(loop.box) >= TINY ? pathData(loop, 0.5)
      : 'M' + f(X(loop.box.minX) - 4) + ' ' + f(Y(loop.box.maxY) - 4) + 'h8v8h-8Z');
    g.appendChild(path);
  }

  // ---- the loop under the pointer --------------------------------------------------------------

  function inside(line, x, y) {
    let odd = false;
    for (let i = 0, j = line.length - 2; i < line.length; j = i, i += 2) {
      const yi = line[i + 1], yj = line[j + 1];
      if ((yi > y) !== (yj > y) && x < ((line[j] - line[i]) * (y - yi)) / (yj - yi) + line[i]) odd = !odd;
    }
    return odd;
  }
  function nearLine(line, closed, x, y, tolerance) {
    const count = line.length / 2;
    for (let k = 0; k + 1 < count + (closed ? 1 : 0); ++k) {
      const i = 2 * k, j = 2 * ((k + 1) % count);
      const dx = line[j] - line[i], dy = line[j + 1] - line[i + 1];
      const l2 = dx * dx + dy * dy;
      const t = l2 > 0 ? Math.max(0, Math.min(1, ((x - line[i]) * dx + (y - line[i + 1]) * dy) / l2)) : 0;
      if (Math.hypot(x - line[i] - t * dx, y - line[i + 1] - t * dy) <= tolerance) return true;
    }
    return false;
  }
  // The smallest loop whose line passes within HIT px of the screen point (sx, sy), or inside
  // which it lies; a loop drawn as a dot is hit anywhere near its dot.
  function loopAt(sx, sy) {
    const x = (sx - view.tx) / view.scale, y = (view.ty - sy) / view.scale;
    const t = HIT / view.scale;
    let best = null;
    loopsIn(x - t, y - t, x + t, y + t).forEach(function (i) {
      const loop = loops[i], b = loop.box;
      if (!(x >= b.minX - t && x <= b.maxX + t && y >= b.minY - t && y <= b.maxY + t)) return;
      const hit = screenSize(b) < TINY || nearLine(loop.line, loop.closed, x, y, t) ||
        (loop.closed && inside(loop.line, x, y));
      if (hit && (!best || loop.area < best.area)) best = loop;
    });
    return best;
  }

  // ---- the answers of one loop -----------------------------------------------------------------

  const details = document.getElementById('details');
  // A row per answer: the value as the JSON report gives it (data-value), shown as JSON text, a
  // warning as the line the tool printed for it.
  function row(table, key, label, value, warning) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = label;
    const td = document.createElement('td');
    td.setAttribute('data-key', key);
    td.setAttribute('data-value', JSON.stringify(value));
    td.textContent = warning ? value.function + ': ' + value.message : JSON.stringify(value);
    if (warning) td.className = 'warning';
    tr.appendChild(th);
    tr.appendChild(td);
    table.appendChild(tr);
  }
  function showDetails(loop) {
    while (details.firstChild) details.removeChild(details.firstChild);
    if (!loop) {
      const p = document.createElement('p');
      p.className = 'hint';
      p.textContent = 'Hover over a loop to see its answers; click to keep them.';
      details.appendChild(p);
      details.removeAttribute('data-polygon');
      details.removeAttribute('data-loop');
      return;
    }
    details.setAttribute('data-polygon', String(loop.p));
    details.setAttribute('data-loop', String(loop.l));
    const report = loop.polygon.report;
    const h3 = document.createElement('h3');
    h3.id = 'details-name';
    h3.textContent = report.name;
    details.appendChild(h3);
    const polygonTable = document.createElement('table');
    polygonTable.id = 'details-polygon';
    Object.keys(report).forEach(function (key) {
      if (key !== 'loops' && key !== 'warnings') row(polygonTable, key, key, report[key]);
    });
    details.appendChild(polygonTable);
    const h4 = document.createElement('h3');
    h4.textContent = 'loop ' + loop.l + (selected === loop ? ' (kept)' : '');
    details.appendChild(h4);
    const loopTable = document.createElement('table');
    loopTable.id = 'details-loop';
    Object.keys(loop.answer).forEach(function (key) { row(loopTable, 'loop.' + key, key, loop.answer[key]); });
    details.appendChild(loopTable);
    const warnings = report.warnings.filter(function (w) { return w.loop === null || w.loop === loop.l; });
    const warningTable = document.createElement('table');
    warningTable.id = 'details-warnings';
    warnings.forEach(function (w, k) {
      row(warningTable, 'warning.' + k, w.loop === null ? 'warning (polygon)' : 'warning', w, true);
    });
    details.appendChild(warningTable);
  }

  function select(loop, zoom) {
    selected = loop;
    hovered = null;
    showDetails(loop);
    if (loop && zoom) {
      const b = loop.box;
      const s = size();
      // The loop fills a third of the view at least; a loop too narrow to fill it is shown
      // with the room around it.
      const w = Math.max(b.maxX - b.minX, b.maxY - b.minY, 1e-6);
      const scale = Math.min(Math.min(s.w, s.h) / 3 / w, (Math.min(s.w, s.h) - 2 * MARGIN) /
        Math.max(b.maxX - b.minX, b.maxY - b.minY, 1e-9));
      setView(scale, (b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2);
    } else {
      drawHighlight();
    }
  }

  // ---- pointer, wheel and keys -----------------------------------------------------------------

  let drag = null;
  // The pointer in view coordinates (the view's box, which the transient transform leaves alone).
  function local(event) {
    const r = viewElement.getBoundingClientRect();
    return { x: event.clientX - r.left, y: event.clientY - r.top };
  }
  viewElement.addEventListener('pointerdown', function (event) {
    if (event.button !== 0) return;
    const at = local(event);
    drag = { x: at.x, y: at.y, startX: at.x, startY: at.y, id: event.pointerId };
    viewElement.setPointerCapture(event.pointerId);
    viewElement.focus({ preventScroll: true });
  });
  viewElement.addEventListener('pointermove', function (event) {
    const at = local(event);
    if (drag) {
      if (Math.abs(at.x - drag.startX) + Math.abs(at.y - drag.startY) > 3) viewElement.classList.add('dragging');
      panBy(at.x - drag.x, at.y - drag.y);
      drag.x = at.x;
      drag.y = at.y;
      return;
    }
    const loop = loopAt(at.x, at.y);
    if (loop !== hovered) {
      hovered = loop;
      showDetails(loop || selected);
      drawHighlight();
    }
  });
  viewElement.addEventListener('pointerup', function (event) {
    if (!drag) return;
    const at = local(event);
    const click = Math.abs(at.x - drag.startX) + Math.abs(at.y - drag.startY) <= 3;
    viewElement.releasePointerCapture(drag.id);
    viewElement.classList.remove('dragging');
    drag = null;
    if (click) select(loopAt(at.x, at.y), false);
  });
  viewElement.addEventListener('pointerleave', function () {
    if (drag) return;
    hovered = null;
    showDetails(selected);
    drawHighlight();
  });
  viewElement.addEventListener('wheel', function (event) {
    event.preventDefault();
    const at = local(event);
    const delta = event.deltaMode === 1 ? event.deltaY * 16 : event.deltaY;
    zoomAt(Math.exp(-delta * 0.002), at.x, at.y);
  }, { passive: false });
  document.addEventListener('keydown', function (event) {
    if (event.target && event.target.id === 'search') return;
    const s = size();
    const step = Math.min(s.w, s.h) / 8;
    const keys = {
      ArrowLeft: function () { panBy(step, 0); }, ArrowRight: function () { panBy(-step, 0); },
      ArrowUp: function () { panBy(0, step); }, ArrowDown: function () { panBy(0, -step); },
      '+': function () { zoomAt(ZOOM_STEP, s.w / 2, s.h / 2); }, '=': function () { zoomAt(ZOOM_STEP, s.w / 2, s.h / 2); },
      '-': function () { zoomAt(1 / ZOOM_STEP, s.w / 2, s.h / 2); },
      '0': fit, f: fit, F: fit,
      Escape: function () { select(null, false); },
    };
    if (keys[event.key] && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      keys[event.key]();
    }
  });
  document.getElementById('fit').addEventListener('click', fit);
  document.getElementById('zoom-in').addEventListener('click', function () {
    const s = size();
    zoomAt(ZOOM_STEP, s.w / 2, s.h / 2);
  });
  document.getElementById('zoom-out').addEventListener('click', function () {
    const s = size();
    zoomAt(1 / ZOOM_STEP, s.w / 2, s.h / 2);
  });
  window.addEventListener('resize', function () { schedule(true); });

  // ---- search and the problem list -------------------------------------------------------------

  function describe(p, l) {
    const report = polygons[p].report;
    return report.name + ' (' + report.source + ', polygon ' + report.index + ')' +
      (l === null || l === undefined ? '' : ', loop ' + l);
  }
  function goTo(p, l) {
    const polygon = polygons[p];
    const loop = polygon.loops[l === null || l === undefined ? 0 : l] || polygon.loops[0];
    if (loop) select(loop, true);
  }

  const search = document.getElementById('search');
  const results = document.getElementById('search-results');
  const status = document.getElementById('status');
  const names = polygons.map(function (polygon) { return polygon.report.name.toLowerCase(); });
  function runSearch() {
    while (results.firstChild) results.removeChild(results.firstChild);
    const text = search.value.trim().toLowerCase();
    if (!text) {
      status.textContent = summary;
      return [];
    }
    const found = [];
    names.forEach(function (name, p) { if (name.indexOf(text) !== -1) found.push(p); });
    found.slice(0, 50).forEach(function (p) {
      const li = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('data-polygon', String(p));
      button.textContent = describe(p, null);
      button.addEventListener('click', function () {
        goTo(p, 0);
        while (results.firstChild) results.removeChild(results.firstChild);
      });
      li.appendChild(button);
      results.appendChild(li);
    });
    status.textContent = found.length + (found.length === 1 ? ' polygon found' : ' polygons found') +
      (found.length > 50 ? ', the first 50 listed' : '');
    return found;
  }
  search.addEventListener('input', runSearch);
  search.addEventListener('keydown', function (event) {
    if (event.key === 'Enter') {
      const found = runSearch();
      if (found.length) {
        goTo(found[0], 0);
        while (results.firstChild) results.removeChild(results.firstChild);
      }
    } else if (event.key === 'Escape') {
      search.value = '';
      runSearch();
    }
  });

  const problemList = document.getElementById('problems');
  problems.forEach(function (problem) {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('data-polygon', String(problem.p));
    button.setAttribute('data-loop', problem.l === null || problem.l === undefined ? '' : String(problem.l));
    button.setAttribute('data-kind', problem.kind);
    const kind = document.createElement('span');
    kind.className = 'kind';
    kind.textContent = problem.kind;
    button.appendChild(kind);
    button.appendChild(document.createTextNode(describe(problem.p, problem.l) + ': ' + problem.text));
    button.addEventListener('click', function () { goTo(problem.p, problem.l); });
    li.appendChild(button);
    problemList.appendChild(li);
  });
  document.getElementById('problem-count').textContent = '(' + problems.length + ')';
  const noteList = document.getElementById('notes');
  notes.forEach(function (note) {
    const li = document.createElement('li');
    li.textContent = note;
    noteList.appendChild(li);
  });
  if (!notes.length) document.getElementById('notes-heading').style.display = 'none';

  const sources = Array.from(new Set(polygons.map(function (polygon) { return polygon.report.source; })));
  const summary = polygons.length + (polygons.length === 1 ? ' polygon, ' : ' polygons, ') + loops.length +
    (loops.length === 1 ? ' loop, ' : ' loops, ') + problems.length + (problems.length === 1 ? ' problem' : ' problems');
  status.textContent = summary;
  document.title = 'tamo-polygon: ' + (sources.length <= 3 ? sources.join(', ') : sources.length + ' files');

  // For tests and for a person at the console: the view as numbers, and a way to wait for the
  // drawing of the current view.
  window.tamoPage = {
    view: function () { return { scale: view.scale, tx: view.tx, ty: view.ty }; },
    drawn: function () { return generation > 0 && !pending && drawn.scale === view.scale && drawn.tx === view.tx && drawn.ty === view.ty; },
    problems: problems.length,
    drawMs: function () { return lastDrawMs; },
  };
  fit();
})();
