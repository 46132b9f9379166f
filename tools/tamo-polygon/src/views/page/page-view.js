  // ---- the view --------------------------------------------------------------------------------

  const viewElement = document.getElementById('view');
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('id', 'plan');
  svg.setAttribute('font-family', 'sans-serif');
  viewElement.insertBefore(svg, viewElement.firstChild);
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
  // When the last render() began, and when its first drawing was done (ms of performance.now()).
  const renderTimes = { started: 0, drawn: null };
  let pending = 0;
  let idleTimer = 0;
  let hovered = null;
  let selected = null;
  const scaleBar = document.getElementById('scale-bar');
  const scaleBarLine = document.getElementById('scale-bar-line');
  const scaleBarText = document.getElementById('scale-bar-text');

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
    return Math.min((s.w - 2 * MARGIN) / Math.max(scene.plan.maxX - scene.plan.minX, 1e-9),
      (s.h - 2 * MARGIN) / Math.max(scene.plan.maxY - scene.plan.minY, 1e-9));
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
  function fit() { fitBox(scene.plan, MARGIN); }

  // The scale bar: a length of 1, 2 or 5 times a power of ten millimetres, 60 to 150 px long at
  // the current scale, which the bar follows before the view is drawn again.
  function scaleBarLength(scale) {
    const target = 100 / scale;
    const power = Math.pow(10, Math.floor(Math.log10(target)));
    const steps = [1, 2, 5, 10];
    let best = power;
    steps.forEach(function (step) {
      if (Math.abs(Math.log(step * power / target)) < Math.abs(Math.log(best / target))) best = step * power;
    });
    return best;
  }
  function updateScaleBar() {
    const length = scaleBarLength(view.scale);
    const px = length * view.scale;
    scaleBarLine.style.width = px.toFixed(2) + 'px';
    scaleBarText.textContent = formatLength(length);
    scaleBar.setAttribute('data-length', String(length));
    scaleBar.setAttribute('data-px', px.toFixed(2));
  }

  // A drawing that was quick is redone at the next frame; a slow one only once the view has
  // rested, the last drawing meanwhile moved and scaled to the new view as a whole (a CSS
  // transform of the svg element, which the browser composites without painting it again).
  function schedule(now) {
    updateScaleBar();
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

  function draw() {
    pending = 0;
    const started = performance.now();
    const s = size();
    svg.setAttribute('viewBox', '0 0 ' + s.w + ' ' + s.h);
    const pad = 48 / view.scale;
    const visible = scene.loopsIn((0 - view.tx) / view.scale - pad, (view.ty - s.h) / view.scale - pad,
      (s.w - view.tx) / view.scale + pad, view.ty / view.scale + pad);
    const tolerance = 0.5;  // px: vertices nearer than this to the last one drawn are left out
    const tiny = { anticlockwise: '', clockwise: '', refused: '' };
    const small = { anticlockwise: '', clockwise: '', refused: '' };
    let smallAreas = '';
    let loopsSvg = '', marks = '', problemsSvg = '';
    const areaByPolygon = new Map();
    const shown = new Set();
    visible.forEach(function (i) {
      const loop = scene.loops[i];
      const answer = loop.answer;
      const id = 'p' + loop.p + '-l' + loop.l;
      const big = screenSize(loop.box);
      if (loop.problems.length) problemsSvg += problemMark(loop.box, id + '-problem', problemKind(loop.problems, loop.refused));
      loop.problems.forEach(function (problem, k) {
        if (problem.point) {
          problemsSvg += '<circle class="problem-mark problem-point" id=' + q(id + '-fault-' + k) + ' cx=' + q(f(X(problem.point[0]))) +
            ' cy=' + q(f(Y(problem.point[1]))) + ' r="6"/>';
        }
      });
      if (loop.polygon.removed.has(loop.l)) problemsSvg += problemMark(loop.box, id + '-removed', 'removed-mark');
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
      loopsSvg += '<path class=' + q('loop ' + loop.cls + (loop.hole ? ' hole' : '') + (loop.closed ? '' : ' open')) +
        ' id=' + q(id) + ' d=' + q(d) + '/>';
      if (answer.box) {
        const b = answer.box;
        marks += '<rect class="box" id=' + q(id + '-box') + ' x=' + q(f(X(b.min[0]) - BOX_OFFSET)) + ' y=' + q(f(Y(b.max[1]) - BOX_OFFSET)) +
          ' width=' + q(f((b.max[0] - b.min[0]) * view.scale + 2 * BOX_OFFSET)) +
          ' height=' + q(f((b.max[1] - b.min[1]) * view.scale + 2 * BOX_OFFSET)) +
          ' data-offset=' + q(BOX_OFFSET) + ' data-min-x=' + q(attr(b.min[0])) + ' data-min-y=' + q(attr(b.min[1])) +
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
      const polygon = scene.loops[i].polygon;
      if (polygon.problems.length && !seen.has(polygon.p)) {
        seen.add(polygon.p);
        problemsSvg += problemMark(polygon.box, 'p' + polygon.p + '-problem', problemKind(polygon.problems, false));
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
    if (renderTimes.drawn === null) renderTimes.drawn = performance.now();
  }

  // A frame's class: refused (a closing the library refused), shape (a fault of the shape) or
  // warning (any other warning).
  function problemKind(problems, refused) {
    if (refused) return 'problem-mark refused';
    return 'problem-mark ' + (problems.some(function (p) { return p.kind === 'warning'; }) ? 'warning' : 'shape');
  }
  function problemMark(box, id, cls) {
    if (!(box.minX <= box.maxX)) return '';
    const pad = cls === 'removed-mark' ? PROBLEM_PAD + 4 : PROBLEM_PAD;
    const x = X(box.minX) - pad, y = Y(box.maxY) - pad;
    const w = Math.max((box.maxX - box.minX) * view.scale + 2 * pad, 12);
    const h = Math.max((box.maxY - box.minY) * view.scale + 2 * pad, 12);
    return '<rect class=' + q(cls) + ' id=' + q(id) + ' x=' + q(f(x)) + ' y=' + q(f(y)) +
      ' width=' + q(f(w)) + ' height=' + q(f(h)) + '/>';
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

