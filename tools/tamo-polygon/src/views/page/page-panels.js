  // ---- the side panels: problems, notes, totals, legend ---------------------------------------

  const problemList = document.getElementById('problems');
  const noteList = document.getElementById('notes');
  const totalsTable = document.getElementById('totals');
  const legend = document.getElementById('legend');
  const MAX_LISTED = 2000;  // problems listed at most; the count is of all

  function clear(element) {
    while (element.firstChild) element.removeChild(element.firstChild);
  }
  const plural = function (n, one, many) { return n + ' ' + (n === 1 ? one : many); };

  function summaryLine() {
    return plural(scene.polygons.length, 'polygon', 'polygons') + ', ' + plural(scene.loops.length, 'loop', 'loops') +
      ', ' + plural(scene.problems.length, 'problem', 'problems');
  }

  // One entry per problem, under a heading per loop (or polygon) it is about, in the polygons'
  // order; an entry is a button, so Tab reaches it and Enter goes to its loop.
  function listProblems() {
    clear(problemList);
    let group = null, key = null;
    scene.problems.slice(0, MAX_LISTED).forEach(function (problem) {
      const l = problem.l === null ? '' : String(problem.l);
      if (key !== problem.p + ' ' + l) {
        key = problem.p + ' ' + l;
        const li = element('li', null, undefined, 'problem-group');
        li.setAttribute('data-polygon', String(problem.p));
        li.setAttribute('data-loop', l);
        li.appendChild(element('div', null, describe(problem.p, problem.l), 'group-heading'));
        group = element('ul');
        li.appendChild(group);
        problemList.appendChild(li);
      }
      const li = document.createElement('li');
      const button = element('button', null, problem.text);
      button.type = 'button';
      button.setAttribute('data-polygon', String(problem.p));
      button.setAttribute('data-loop', l);
      button.setAttribute('data-code', problem.code);
      button.setAttribute('data-kind', problem.kind);
      li.appendChild(button);
      group.appendChild(li);
    });
    if (scene.problems.length > MAX_LISTED) {
      problemList.appendChild(element('li', null, 'and ' + (scene.problems.length - MAX_LISTED) + ' more', 'hint'));
    }
    document.getElementById('problem-count').textContent = '(' + scene.problems.length + ')';
  }
  problemList.addEventListener('click', function (event) {
    const button = event.target.closest ? event.target.closest('button[data-polygon]') : null;
    if (!button) return;
    const l = button.getAttribute('data-loop');
    goTo(Number(button.getAttribute('data-polygon')), l === '' ? null : Number(l));
  });

  // A note as the table words it: its line and its code; those worth a look marked.
  function noteLine(note) {
    return [note.source, note.place, note.text].filter(function (part) { return part; }).join(': ') +
      (note.code ? ' [' + note.code + ']' : '');
  }
  function listNotes() {
    clear(noteList);
    scene.notes.forEach(function (note) {
      const li = element('li', null, noteLine(note), scene.noteProblems.indexOf(note) !== -1 ? 'worth-a-look' : undefined);
      li.setAttribute('data-code', note.code || '');
      noteList.appendChild(li);
    });
    const heading = document.getElementById('notes-heading');
    heading.hidden = !scene.notes.length;
    heading.textContent = 'Notes (' + scene.notes.length + (scene.noteProblems.length ?
      ', ' + scene.noteProblems.length + ' worth a look' : '') + ')';
  }

  // The report's totals of each input and of its named layers, as the table gives them.
  function listTotals() {
    clear(totalsTable);
    const head = element('tr');
    ['input or layer', 'polygons', 'net area m²', 'edge length m'].forEach(function (text) { head.appendChild(element('th', null, text)); });
    const thead = element('thead');
    thead.appendChild(head);
    totalsTable.appendChild(thead);
    const body = element('tbody');
    const addRow = function (what, totals, source, layer) {
      const tr = element('tr', null, undefined, layer === undefined ? 'input' : 'layer');
      tr.setAttribute('data-source', source);
      if (layer !== undefined) tr.setAttribute('data-layer', layer);
      tr.appendChild(element('th', null, what));
      [['polygons', String(totals.polygons), ''], ['netArea', (totals.netArea / 1e6).toFixed(3), full(totals.netArea) + ' mm²'],
        ['edgeLength', (totals.edgeLength / 1000).toFixed(3), full(totals.edgeLength) + ' mm']].forEach(function (cell) {
        const td = element('td', null, cell[1]);
        td.setAttribute('data-key', cell[0]);
        td.setAttribute('data-value', JSON.stringify(totals[cell[0]]));
        if (cell[2]) td.title = cell[2];
        tr.appendChild(td);
      });
      body.appendChild(tr);
    };
    scene.totals.forEach(function (input) {
      addRow(input.source, input, input.source);
      (input.layers || []).forEach(function (layer) {
        if (layer.layer !== null && layer.layer !== undefined) addRow('layer ' + layer.layer, layer, input.source, layer.layer);
      });
    });
    totalsTable.appendChild(body);
    document.getElementById('totals-heading').hidden = !scene.totals.length;
  }

  // Every kind of mark the page may draw: its legend entry, whether this report has any, and
  // for those a person may hide, the class that hides them (#plan.hide-MARK, page.css).
  const MARKS = [
    { mark: 'anticlockwise', text: 'anticlockwise loop', has: function (s) { return s.loops.some(function (l) { return l.cls === 'anticlockwise'; }); } },
    { mark: 'clockwise', text: 'clockwise loop, or of zero area', has: function (s) { return s.loops.some(function (l) { return l.cls === 'clockwise'; }); } },
    { mark: 'hole', text: 'hole: a loop after the polygon\'s first, less from its net area (dashed, in its direction\'s colour)', has: function (s) { return s.loops.some(function (l) { return l.hole; }); } },
    { mark: 'refused', text: 'loop whose closing the library refused', has: function (s) { return s.loops.some(function (l) { return l.refused; }); } },
    { mark: 'areas', text: 'area of a closed loop', toggle: true, has: function (s) { return s.loops.some(function (l) { return l.closed; }); } },
    { mark: 'boxes', text: 'bounding box, drawn 4 px outside', toggle: true, has: function (s) { return s.loops.some(function (l) { return l.answer.box; }); } },
    { mark: 'centroids', text: 'centroid', toggle: true, has: function (s) { return s.loops.some(function (l) { return l.answer.centroid; }); } },
    { mark: 'orientation', text: 'direction of travel along an edge', toggle: true, has: function (s) { return s.loops.length > 0; } },
    { mark: 'long-edge', text: 'long-edge direction', toggle: true, has: function (s) { return s.loops.some(function (l) { return l.answer.longEdgeDirection; }); } },
    { mark: 'closing', text: 'closing segment', toggle: true, has: function (s) { return s.loops.some(function (l) { return l.answer.closing && l.answer.closing.segment; }); } },
    { mark: 'problems', text: 'problem: a warning (dashed), a fault of the shape (a ring at its place), a refused closing', toggle: true, has: function (s) { return s.problems.length > 0; } },
    { mark: 'removed', text: 'loop removed by regularising', toggle: true, has: function (s) { return s.polygons.some(function (p) { return p.removed.size > 0; }); } },
    { mark: 'labels', text: 'polygon name', toggle: true, has: function (s) { return s.polygons.length > 0; } },
    { mark: 'highlight', text: 'the loop under the pointer, or kept', has: function (s) { return s.loops.length > 0; } },
  ];
  function listLegend() {
    clear(legend);
    MARKS.forEach(function (kind) {
      svg.classList.remove('hide-' + kind.mark);
      if (!kind.has(scene)) return;
      const li = element('li');
      li.setAttribute('data-mark', kind.mark);
      const label = element('label');
      if (kind.toggle) {
        const box = element('input');
        box.type = 'checkbox';
        box.checked = true;
        box.setAttribute('data-mark', kind.mark);
        label.appendChild(box);
      }
      label.appendChild(element('span', null, undefined, 'swatch ' + kind.mark));
      label.appendChild(document.createTextNode(kind.text));
      li.appendChild(label);
      legend.appendChild(li);
    });
  }
  legend.addEventListener('change', function (event) {
    const mark = event.target.getAttribute('data-mark');
    if (mark) svg.classList.toggle('hide-' + mark, !event.target.checked);
  });

  // ---- one report on show ----------------------------------------------------------------------

  // Shows `data` ({records, notes, summary, totals, worthALook}, as the page's data elements hold
  // them; docs/page.md) in place of whatever was shown: nothing of the last report stays, the
  // view fitted anew, the lists and the legend rebuilt, the toggles all on.
  function render(data) {
    renderTimes.started = performance.now();
    renderTimes.drawn = null;
    cancelAnimationFrame(pending);
    pending = 0;
    clearTimeout(idleTimer);
    hovered = null;
    selected = null;
    drag = null;
    viewElement.classList.remove('dragging');
    exactValues = false;
    scene = buildScene(data || {});
    Object.keys(layers).forEach(function (name) { clear(layers[name]); });
    search.value = '';
    clearResults();
    listProblems();
    listNotes();
    listTotals();
    listLegend();
    showDetails(null);
    showPointer(null);
    status.textContent = summaryLine();
    const sources = Array.from(new Set(scene.polygons.map(function (polygon) { return polygon.report.source; })));
    document.title = 'tamo-polygon: ' + (sources.length <= 3 ? sources.join(', ') : sources.length + ' files');
    fit();
  }

  // For tests, for a person at the console and for a page that shows reports of its own: the
  // view as numbers, a way to wait for the drawing of the current view, and render.
  window.tamoPage = {
    render: render,
    view: function () { return { scale: view.scale, tx: view.tx, ty: view.ty }; },
    drawn: function () { return generation > 0 && !pending && drawn.scale === view.scale && drawn.tx === view.tx && drawn.ty === view.ty; },
    problemCount: function () { return scene.problems.length; },
    // The problems by code, those of the polygons and the notes worth a look: the JSON report's
    // summary.problems.
    problemsByCode: function () {
      const counts = {};
      scene.problems.concat(scene.noteProblems).forEach(function (p) { counts[p.code] = (counts[p.code] || 0) + 1; });
      return counts;
    },
    drawMs: function () { return lastDrawMs; },
    // ms from the page's start to the last render() and to its first drawing.
    renderTimes: function () { return { started: renderTimes.started, drawn: renderTimes.drawn }; },
  };

  const records = document.getElementById('tamo-polygons');
  const rest = document.getElementById('tamo-report');
  render(Object.assign({ records: records ? JSON.parse(records.textContent) : [] },
    rest ? JSON.parse(rest.textContent) : {}));
})();
