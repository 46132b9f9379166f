  // ---- answers as people read them -------------------------------------------------------------
  //
  // Lengths and coordinates in mm rounded to 0.1 mm, areas in m² to 0.001 m² (as the table gives
  // them); the full value (the JSON report's number, in mm or mm²) in each value's title, and in
  // place of the rounded one once "Exact values" is pressed. Nothing is shown as JSON: no quotes,
  // braces or null.

  let exactValues = false;

  // `value` rounded to `digits` decimals, trailing zeros left out ("2999.5", "4000", "-0" as 0).
  function rounded(value, digits) {
    if (!Number.isFinite(value)) return String(value);
    const text = value.toFixed(digits).replace(/\.?0+$/, '');
    return text === '-0' ? '0' : text;
  }
  const full = function (value) { return String(value); };
  const mm = function (value, exact) { return (exact ? full(value) : rounded(value, 1)) + ' mm'; };
  const point = function (p, exact) {
    return '(' + (exact ? full(p[0]) : rounded(p[0], 1)) + ', ' + (exact ? full(p[1]) : rounded(p[1], 1)) + ')';
  };
  // A length for the scale bar: mm below a metre, m from there.
  function formatLength(millimetres) {
    return millimetres >= 1000 ? rounded(millimetres / 1000, 3) + ' m' : rounded(millimetres, 3) + ' mm';
  }
  const yesNo = function (value) { return value ? 'yes' : 'no'; };
  const loopList = function (loops) {
    return loops && loops.length ? (loops.length === 1 ? 'loop ' : 'loops ') + loops.join(', ') : 'none';
  };

  // Any value whose key the table below does not know: numbers to 0.001, pairs as points, objects
  // as their members in words.
  function plain(value, exact) {
    if (value === null || value === undefined) return 'none';
    if (typeof value === 'boolean') return yesNo(value);
    if (typeof value === 'number') return Number.isInteger(value) || exact ? full(value) : rounded(value, 3);
    if (typeof value === 'string') return value;
    if (Array.isArray(value)) {
      if (value.length === 2 && value.every(function (v) { return typeof v === 'number'; })) return point(value, exact);
      return value.length ? value.map(function (v) { return plain(v, exact); }).join('; ') : 'none';
    }
    return Object.keys(value).map(function (key) { return key + ' ' + plain(value[key], exact); }).join(', ');
  }

  const area = function (value, exact) {
    if (value === null || value === undefined) return 'none (a loop is open)';
    return exact ? full(value) + ' mm²' : (value / 1e6).toFixed(3) + ' m²';
  };
  const box = function (value, exact) {
    return value ? point(value.min, exact) + ' to ' + point(value.max, exact) + ' mm' : 'none';
  };
  const direction = function (value, exact) {
    return value ? '(' + (exact ? full(value[0]) : rounded(value[0], 3)) + ', ' +
      (exact ? full(value[1]) : rounded(value[1], 3)) + ')' : 'none';
  };

  // Per key of the report's record and of a loop's: its label and how its value reads.
  const FIELDS = {
    source: ['input', plain], index: ['polygon in its input', plain], name: ['name', plain],
    layer: ['layer', function (v) { return v === null ? 'none' : v; }],
    loopCount: ['loops', plain], curveCount: ['curves', plain],
    allCurvesCount: ['curves the library lists', plain], traversedCurveCount: ['curves traversed', plain],
    rectangle: ['a rectangle', plain], firstCurveEndTangent: ["first curve's end tangent", direction],
    removedByRegularising: ['removed by regularising', loopList],
    indexShiftNote: ['loop numbers', plain],
    netArea: ['net area', area], edgeLength: ['edge length', function (v, e) { return mm(v, e); }],
    extent: ['extent', box],
    problems: ['faults of the shape', function (v) {
      return v && v.length ? v.map(function (p) { return p.code + ': ' + p.text; }).join('; ') : 'none';
    }],
    closed: ['closed', plain], vertexCount: ['vertices', plain],
    regularisedCurveCount: ['curves after regularising', plain], box: ['bounding box', box],
    anticlockwise: ['anticlockwise', plain], centroid: ['centroid', function (v, e) { return v ? point(v, e) + ' mm' : 'none'; }],
    longEdgeDirection: ['long-edge direction', direction],
    closing: ['closing', function (v, e) {
      if (!v) return 'none';
      return (v.accepted ? 'accepted' : 'refused') + (v.segment ? ', segment ' + point(v.segment.start, e) +
        ' to ' + point(v.segment.end, e) + ' mm' : '') + ', ' + v.curveCount + (v.curveCount === 1 ? ' curve' : ' curves');
    }],
    orientation: ['orientation', plain], signedArea: ['signed area', area],
    perimeter: ['perimeter', function (v, e) { return v === null ? 'none' : mm(v, e); }],
  };
  const LOOP_LABELS = { index: 'loop', curveCount: 'curves', rectangle: 'a rectangle' };

  // A row: the label, the value for people, its full value as title; data-key and data-value
  // (the value as the JSON report gives it) for scripts.
  function row(table, key, label, value, format) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = label;
    const td = document.createElement('td');
    td.setAttribute('data-key', key);
    td.setAttribute('data-value', JSON.stringify(value === undefined ? null : value));
    const short = format(value, false), long = format(value, true);
    td.textContent = exactValues ? long : short;
    if (long !== short) td.title = long;
    tr.appendChild(th);
    tr.appendChild(td);
    table.appendChild(tr);
  }
  function fieldRows(table, prefix, object, labels) {
    Object.keys(object).forEach(function (key) {
      const field = FIELDS[key] || [key, plain];
      row(table, prefix + key, (labels && labels[key]) || field[0], object[key], field[1]);
    });
  }

  const details = document.getElementById('details');
  const HINT = 'Hover over a loop to see its answers; click, or pick a problem or a search result, to keep them.';
  function element(tag, id, text, cls) {
    const e = document.createElement(tag);
    if (id) e.id = id;
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function showDetails(loop) {
    while (details.firstChild) details.removeChild(details.firstChild);
    if (!loop) {
      details.appendChild(element('p', null, HINT, 'hint'));
      details.removeAttribute('data-polygon');
      details.removeAttribute('data-loop');
      return;
    }
    details.setAttribute('data-polygon', String(loop.p));
    details.setAttribute('data-loop', String(loop.l));
    const report = loop.polygon.report;
    details.appendChild(element('h3', 'details-name', String(report.name)));
    const exact = element('button', 'exact-values', exactValues ? 'Rounded values' : 'Exact values');
    exact.type = 'button';
    exact.setAttribute('aria-pressed', String(exactValues));
    exact.title = 'Show every value as the JSON report gives it (mm, mm²), or rounded';
    details.appendChild(exact);
    const polygonTable = element('table', 'details-polygon');
    const own = {};
    Object.keys(report).forEach(function (key) { if (key !== 'loops' && key !== 'warnings' && key !== 'name') own[key] = report[key]; });
    row(polygonTable, 'name', 'name', report.name, plain);
    fieldRows(polygonTable, '', own);
    details.appendChild(polygonTable);
    details.appendChild(element('h3', 'details-loop-heading', 'loop ' + loop.l + (loop.hole ? ' (a hole)' : ' (the outline)') +
      (selected === loop ? ', kept' : '')));
    const loopTable = element('table', 'details-loop');
    fieldRows(loopTable, 'loop.', loop.answer, LOOP_LABELS);
    details.appendChild(loopTable);
    // The library's warnings about this loop or the whole polygon, as the table words them.
    const warningTable = element('table', 'details-warnings');
    (report.warnings || []).filter(function (w) { return w.loop === null || w.loop === loop.l; }).forEach(function (w, k) {
      row(warningTable, 'warning.' + k, w.loop === null ? 'warning (polygon)' : 'warning', w,
        function (v) { return v.sentence || v.message; });
    });
    if (warningTable.firstChild) warningTable.className = 'warning';
    details.appendChild(warningTable);
  }
  details.addEventListener('click', function (event) {
    if (!event.target || event.target.id !== 'exact-values') return;
    exactValues = !exactValues;
    showDetails(hovered || selected);
    const again = document.getElementById('exact-values');
    if (again) again.focus();
  });
