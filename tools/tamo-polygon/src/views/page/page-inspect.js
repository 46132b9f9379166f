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
