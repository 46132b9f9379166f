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
    scene.loopsIn(x - t, y - t, x + t, y + t).forEach(function (i) {
      const loop = scene.loops[i], b = loop.box;
      if (!(x >= b.minX - t && x <= b.maxX + t && y >= b.minY - t && y <= b.maxY + t)) return;
      const hit = screenSize(b) < TINY || nearLine(loop.line, loop.closed, x, y, t) ||
        (loop.closed && inside(loop.line, x, y));
      if (hit && (!best || loop.area < best.area)) best = loop;
    });
    return best;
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
  const pointerText = document.getElementById('pointer');
  // The pointer's place in drawing units (mm), to 0.1 mm.
  function showPointer(at) {
    if (!at) {
      pointerText.textContent = '';
      pointerText.removeAttribute('data-x');
      pointerText.removeAttribute('data-y');
      return;
    }
    const x = (at.x - view.tx) / view.scale, y = (view.ty - at.y) / view.scale;
    pointerText.textContent = 'x ' + rounded(x, 1) + ', y ' + rounded(y, 1) + ' mm';
    pointerText.setAttribute('data-x', String(x));
    pointerText.setAttribute('data-y', String(y));
  }
  viewElement.addEventListener('pointermove', function (event) {
    const at = local(event);
    showPointer(at);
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
    showPointer(null);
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
  // Escape forgets the kept loop and the search, wherever the focus is.
  function clearAll() {
    select(null, false);
    if (search.value) {
      search.value = '';
      runSearch();
    }
  }
  document.addEventListener('keydown', function (event) {
    const target = event.target || {};
    if (event.key === 'Escape') {
      event.preventDefault();
      const inResults = results.contains(target);
      clearAll();
      if (inResults) search.focus();
      return;
    }
    // Typing in the search box, or a key that works a button or a box, is theirs.
    if (target.id === 'search' || target.tagName === 'INPUT' && target.type !== 'checkbox') return;
    const s = size();
    const step = Math.min(s.w, s.h) / 8;
    const keys = {
      ArrowLeft: function () { panBy(step, 0); }, ArrowRight: function () { panBy(-step, 0); },
      ArrowUp: function () { panBy(0, step); }, ArrowDown: function () { panBy(0, -step); },
      '+': function () { zoomAt(ZOOM_STEP, s.w / 2, s.h / 2); }, '=': function () { zoomAt(ZOOM_STEP, s.w / 2, s.h / 2); },
      '-': function () { zoomAt(1 / ZOOM_STEP, s.w / 2, s.h / 2); },
      '0': fit, f: fit, F: fit,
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

  // ---- search --------------------------------------------------------------------------------

  function describe(p, l) {
    const report = scene.polygons[p].report;
    return report.name + ' (' + report.source + ', polygon ' + report.index + ')' +
      (l === null || l === undefined ? '' : ', loop ' + l);
  }
  function goTo(p, l) {
    const polygon = scene.polygons[p];
    if (!polygon) return;
    const loop = polygon.loops[l === null || l === undefined ? 0 : l] || polygon.loops[0];
    if (loop) select(loop, true);
  }

  const search = document.getElementById('search');
  const results = document.getElementById('search-results');
  const status = document.getElementById('status');
  function clearResults() {
    while (results.firstChild) results.removeChild(results.firstChild);
  }
  function runSearch() {
    clearResults();
    const text = search.value.trim().toLowerCase();
    if (!text) {
      status.textContent = summaryLine();
      return [];
    }
    const found = [];
    scene.names.forEach(function (name, p) { if (name.indexOf(text) !== -1) found.push(p); });
    found.slice(0, 50).forEach(function (p) {
      const li = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('data-polygon', String(p));
      button.textContent = describe(p, null);
      li.appendChild(button);
      results.appendChild(li);
    });
    status.textContent = found.length + (found.length === 1 ? ' polygon found' : ' polygons found') +
      (found.length > 50 ? ', the first 50 listed' : '');
    return found;
  }
  // One listener for every result there will be: a result goes to its polygon and keeps it.
  results.addEventListener('click', function (event) {
    const button = event.target.closest ? event.target.closest('button[data-polygon]') : null;
    if (!button) return;
    goTo(Number(button.getAttribute('data-polygon')), 0);
    clearResults();
    search.focus();
  });
  // Up and down move between the box and its results.
  results.addEventListener('keydown', function (event) {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const buttons = Array.from(results.querySelectorAll('button'));
    const at = buttons.indexOf(document.activeElement);
    event.preventDefault();
    event.stopPropagation();
    const next = at + (event.key === 'ArrowDown' ? 1 : -1);
    if (next < 0) search.focus();
    else if (buttons[Math.min(next, buttons.length - 1)]) buttons[Math.min(next, buttons.length - 1)].focus();
  });
  search.addEventListener('input', runSearch);
  search.addEventListener('keydown', function (event) {
    if (event.key === 'Enter') {
      const found = runSearch();
      if (found.length) {
        goTo(found[0], 0);
        clearResults();
      }
    } else if (event.key === 'ArrowDown' && results.firstChild) {
      event.preventDefault();
      results.querySelector('button').focus();
    }
  });
