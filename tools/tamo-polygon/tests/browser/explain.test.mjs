// The page explains itself: its problems and totals are the table's and --json's, its answers
// read as a person reads them, with pointer coordinates, a scale bar, marks to hide, names by
// their own polygons, a legend of all it draws, a narrow screen and the keyboard.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { exampleFiles, launch, open, outputDir, runTool, screenshot, settle, tool } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// The summary table of the same inputs: its "N problems in all" and its totals' rows by their
// first column.
function table(inputs, cwd) {
  const text = execFileSync(tool(), inputs, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const problems = Number(text.match(/, (\d+) problems? in all:/)[1]);
  const totals = {};
  // A row's first column that does not fit has a line of its own, the figures the next.
  let pending = null;
  for (const line of text.slice(text.indexOf('\ntotals ')).split('\n').slice(2)) {
    const parts = line.trim().split(/\s{2,}/);
    if (parts.length === 1) pending = parts[0];
    if (parts.length < 4) continue;
    const [loops, netArea, edgeLength, polygons] = parts.slice(-4);
    totals[parts.length === 5 ? parts[0] : pending] = { loops: Number(loops), netArea, edgeLength, polygons: Number(polygons) };
  }
  return { problems, totals };
}

// What the page says of its problems and totals.
async function pageCounts(page) {
  return page.evaluate(() => ({
    count: window.tamoPage.problemCount(),
    byCode: window.tamoPage.problemsByCode(),
    status: document.getElementById('status').textContent,
    heading: document.getElementById('problem-count').textContent,
    entries: Array.from(document.querySelectorAll('#problems button')).map((b) => ({
      p: Number(b.dataset.polygon), l: b.dataset.loop, code: b.dataset.code, text: b.textContent })),
    groups: Array.from(document.querySelectorAll('#problems .problem-group')).map((g) => `${g.dataset.polygon} ${g.dataset.loop}`),
    totals: Array.from(document.querySelectorAll('#totals tbody tr')).map((tr) => ({
      what: tr.querySelector('th').textContent,
      source: tr.dataset.source, layer: tr.dataset.layer,
      cells: Object.fromEntries(Array.from(tr.querySelectorAll('td')).map((td) => [td.dataset.key, [JSON.parse(td.dataset.value), td.textContent]])),
    })),
  }));
}

// A plan of shape faults, a refused closing and loops that regularising removes.
function faults() {
  const file = path.join(outputDir(), 'faults-input.json');
  const square = (x, y, w, h) => [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
  fs.writeFileSync(file, JSON.stringify({ units: 'mm', polygons: [
    { name: 'bow-tie', loops: [{ vertices: [[0, 0], [1000, 1000], [1000, 0], [0, 1000]] }] },
    { name: 'stray hole', loops: [{ vertices: square(2000, 0, 1000, 1000) }, { vertices: square(3500, 200, 200, 200).reverse() }] },
    { name: 'two holes', loops: [{ vertices: square(4000, 0, 2000, 2000) }, { vertices: square(4200, 200, 800, 800).reverse() },
      { vertices: square(4500, 500, 1000, 1000).reverse() }] },
    { name: 'crossed and stray', loops: [{ vertices: [[7000, 0], [8000, 1000], [8000, 0], [7000, 1000]] },
      { vertices: square(8500, 200, 200, 200).reverse() }] },
    { name: 'shim', loops: [{ closed: false, vertices: [[0, -1000], [3000, -1000], [3000, -999.5], [200, -999.5]] }] },
    // Two specks of no area, which regularising removes (and the library warns about).
    { name: 'with specks', loops: [{ vertices: square(10000, 0, 1000, 1000) },
      { vertices: [[10500, 500], [10500.0001, 500], [10500.0001, 500.0001]] }, { vertices: [[10200, 200], [10200, 200.0002], [10200, 200.0004]] }] },
  ] }));
  return file;
}

// Writes the benchmark's input of 10,000 polygons (bench/tool/generate.py) into the build folder.
function benchmarkInput() {
  const dir = path.join(outputDir(), 'bench');
  const script = path.resolve(path.dirname(process.env.TAMO_EXAMPLES_DIR), 'bench/tool/generate.py');
  execFileSync(process.env.TAMO_PYTHON || 'python3', [script, '--out', dir, '--polygons', '10000', '--holes', '0'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  return path.join(dir, 'many.geojson');
}

describe('the problems and totals are the table\'s and the JSON summary\'s', () => {
  const cases = [
    { name: 'each example', inputs: () => exampleFiles().map((f) => [f]) },
    { name: 'all examples', inputs: () => [exampleFiles()] },
    { name: 'shape faults', inputs: () => [[faults()]] },
    { name: 'the 10,000-polygon benchmark input', inputs: () => [[benchmarkInput()]] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      for (const inputs of c.inputs()) {
        const cwd = path.dirname(process.env.TAMO_EXAMPLES_DIR);
        const stem = `counts-${path.basename(inputs[0]).replace(/\W/g, '-')}-${inputs.length}`;
        const { report, url } = runTool(stem, inputs, cwd);
        const expected = table(inputs, cwd);
        const { page, problems } = await open(browser, url);
        try {
          const shown = await pageCounts(page);
          const what = `${c.name}: ${inputs.join(' ')}`;
          // The count: the table's, and the JSON summary's by code (notes worth a look included).
          assert.equal(shown.count, expected.problems, what);
          assert.equal(shown.entries.length, expected.problems, `${what}: one entry per problem`);
          assert.match(shown.status, new RegExp(`, ${expected.problems} problems?$`));
          assert.equal(shown.heading, `(${expected.problems})`);
          assert.deepEqual(shown.byCode, report.summary.problems, what);
          // One entry per warning and fault of the JSON report, under the heading of its loop.
          const entries = [];
          report.polygons.forEach((r, p) => {
            r.warnings.forEach((w) => entries.push({ p, l: w.loop === null ? '' : String(w.loop), code: w.code, text: w.sentence }));
            r.problems.forEach((q) => entries.push({ p, l: q.loop === null ? '' : String(q.loop), code: q.code, text: `${q.code}: ${q.text}` }));
          });
          const key = (e) => `${e.p} ${e.l} ${e.code} ${e.text}`;
          assert.deepEqual(shown.entries.map(key).sort(), entries.map(key).sort(), what);
          assert.deepEqual(shown.groups, [...new Set(shown.entries.map((e) => `${e.p} ${e.l}`))], `${what}: a group per loop`);
          assert.equal(new Set(shown.groups).size, shown.groups.length, `${what}: each loop grouped once`);
          // The totals: the JSON report's values, shown as the table shows them.
          const rows = [];
          report.totals.forEach((input) => {
            rows.push({ what: input.source, totals: input });
            input.layers.filter((l) => l.layer !== null).forEach((l) => rows.push({ what: `layer ${l.layer}`, totals: l, table: `layer "${l.layer}"` }));
          });
          assert.equal(shown.totals.length, rows.length, what);
          rows.forEach((row, i) => {
            const cells = shown.totals[i].cells;
            assert.equal(shown.totals[i].what, row.what);
            for (const k of ['polygons', 'netArea', 'edgeLength']) assert.equal(cells[k][0], row.totals[k], `${row.what} ${k}`);
            const line = expected.totals[row.table || row.what];
            assert.ok(line, `the table has a totals row for ${row.what}`);
            assert.deepEqual([cells.polygons[1], cells.netArea[1], cells.edgeLength[1]],
              [String(line.polygons), line.netArea, line.edgeLength], `${row.what} as the table shows it`);
          });
          if (inputs.length > 1 || c.name !== 'each example') await screenshot(page, stem);
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      }
    });
  }
});

// A point on loop (p, l)'s drawn line, in page coordinates, a little way along it.
async function pointOnLoop(page, p, l) {
  return page.evaluate((id) => {
    const line = document.getElementById(id);
    if (!line) return null;
    const at = line.getPointAtLength(line.getTotalLength() * 0.1);
    const r = line.ownerSVGElement.getBoundingClientRect();
    return { x: r.left + at.x, y: r.top + at.y };
  }, `p${p}-l${l}`);
}
// The middle of an element, in page coordinates.
const middleOf = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
});
// The details panel as shown: key -> [text, title, value].
const detailsShown = (page) => page.evaluate(() => Object.fromEntries(
  Array.from(document.querySelectorAll('#details td[data-key]')).map((td) =>
    [td.dataset.key, [td.textContent, td.title, JSON.parse(td.dataset.value)]])));

// How the test expects a value of a length, an area and a box to read (independently of the page).
const tenth = (v) => { const t = (Math.round(v * 10) / 10).toFixed(1).replace(/\.0$/, ''); return t === '-0' ? '0' : t; };
const expectedText = {
  edgeLength: (v) => `${tenth(v)} mm`,
  'loop.perimeter': (v) => (v === null ? 'none' : `${tenth(v)} mm`),
  netArea: (v) => (v === null ? 'none (a loop is open)' : `${(v / 1e6).toFixed(3)} m²`),
  'loop.signedArea': (v) => (v === null ? 'none (a loop is open)' : `${(v / 1e6).toFixed(3)} m²`),
  extent: (v) => (v ? `(${tenth(v.min[0])}, ${tenth(v.min[1])}) to (${tenth(v.max[0])}, ${tenth(v.max[1])}) mm` : 'none'),
  'loop.box': (v) => (v ? `(${tenth(v.min[0])}, ${tenth(v.min[1])}) to (${tenth(v.max[0])}, ${tenth(v.max[1])}) mm` : 'none'),
  'loop.centroid': (v) => (v ? `(${tenth(v[0])}, ${tenth(v[1])}) mm` : 'none'),
  'loop.closed': (v) => (v ? 'yes' : 'no'),
  layer: (v) => (v === null ? 'none' : v),
};
// Its full value, where rounding changed it.
const fullText = { edgeLength: (v) => `${v} mm`, netArea: (v) => `${v} mm²`, 'loop.perimeter': (v) => `${v} mm` };

describe('the page of all examples', () => {
  let report, page, problems;
  before(async () => {
    const run = runTool('explain', exampleFiles());
    report = run.report;
    ({ page, problems } = await open(browser, run.url));
  });
  after(async () => {
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the hover panel reads in units, rounded to 0.1 mm, the full value on demand, no JSON', async () => {
    let checked = 0;
    for (const [p, record] of report.polygons.entries()) {
      for (let l = 0; l < record.loops.length; ++l) {
        const at = await pointOnLoop(page, p, l);
        if (!at) continue;  // too small to have a line of its own at this zoom
        await page.mouse.move(at.x, at.y);
        const hit = await page.waitForFunction((p, l) => {
          const d = document.getElementById('details');
          return d.dataset.polygon === String(p) && d.dataset.loop === String(l);
        }, { timeout: 1000 }, p, l).then(() => true, () => false);
        if (!hit) continue;  // another loop lies nearer the pointer here
        const shown = await detailsShown(page);
        const what = `${record.name} loop ${l}`;
        for (const [key, [text, title, value]] of Object.entries(shown)) {
          if (!key.startsWith('warning.') && key !== 'name' && key !== 'source' && key !== 'indexShiftNote') {
            assert.doesNotMatch(text, /[{}[\]"]|\bnull\b|\btrue\b|\bfalse\b/, `${what} ${key}: ${text}`);
          }
          assert.doesNotMatch(text, /\d\.\d{2,} mm\b/, `${what} ${key}: to 0.1 mm`);
          if (expectedText[key]) assert.equal(text, expectedText[key](value), `${what} ${key}`);
          if (fullText[key] && value !== null && text !== fullText[key](value)) assert.equal(title, fullText[key](value), `${what} ${key} title`);
        }
        record.warnings.filter((w) => w.loop === null || w.loop === l).forEach((w, k) => {
          assert.equal(shown[`warning.${k}`][0], w.sentence, `${what}: the warning as the table words it`);
        });
        ++checked;
      }
    }
    // 15 of the 18: the DXF example draws three of its loops over the plan's own.
    assert.ok(checked >= 12, `${checked} loops checked`);
    // Exact values: every value as the JSON report gives it, and back.
    const at = await pointOnLoop(page, report.polygons.findIndex((r) => r.name === 'round column C2'), 0);
    // Kept by a click, so that the panel stays while the pointer goes to the button.
    await page.mouse.click(at.x, at.y);
    await page.waitForSelector('#exact-values');
    const rounded = await detailsShown(page);
    await page.click('#exact-values');
    const exact = await detailsShown(page);
    assert.equal(exact.edgeLength[0], `${exact.edgeLength[2]} mm`);
    assert.equal(exact.netArea[0], `${exact.netArea[2]} mm²`);
    assert.notEqual(exact.edgeLength[0], rounded.edgeLength[0], 'the round column\'s edge length is not a whole tenth');
    await screenshot(page, 'explain-exact-values');
    await page.click('#exact-values');
    assert.deepEqual(await detailsShown(page), rounded);
    await page.keyboard.press('Escape');
  });

  test('the pointer\'s coordinates in mm, and a scale bar that follows the zoom', async () => {
    await page.click('#fit');
    await settle(page);
    const centroid = `#p${report.polygons.findIndex((r) => r.name === 'column C1')}-l0-centroid`;
    for (let step = 0; step < 3; ++step) {
      const { scale } = await page.evaluate(() => window.tamoPage.view());
      const at = await middleOf(page, centroid);
      await page.mouse.move(at.x, at.y);
      const pointer = await page.$eval('#pointer', (e) => ({ x: Number(e.dataset.x), y: Number(e.dataset.y), text: e.textContent }));
      // The centroid's mark is drawn to 0.01 px; the pointer lands on a whole px.
      assert.ok(Math.abs(pointer.x - 10200) <= 1 / scale && Math.abs(pointer.y - 1200) <= 1 / scale, JSON.stringify(pointer));
      assert.equal(pointer.text, `x ${tenth(pointer.x)}, y ${tenth(pointer.y)} mm`);
      const bar = await page.evaluate(() => {
        const b = document.getElementById('scale-bar');
        return { length: Number(b.dataset.length), px: document.getElementById('scale-bar-line').getBoundingClientRect().width,
          text: document.getElementById('scale-bar-text').textContent };
      });
      assert.ok(Math.abs(bar.px - bar.length * scale) < 0.05, `the bar is ${bar.length} mm at ${scale} px/mm: ${bar.px} px`);
      assert.ok(bar.px >= 50 && bar.px <= 200, `${bar.px} px`);
      assert.ok(/^1|^2|^5/.test(String(bar.length)), `a round length: ${bar.length}`);
      assert.equal(bar.text, bar.length >= 1000 ? `${bar.length / 1000} m` : `${bar.length} mm`);
      await page.click('#zoom-in');
      await settle(page);
    }
    await screenshot(page, 'explain-pointer-and-scale');
    await page.mouse.move(1, 1);
    assert.equal(await page.$eval('#pointer', (e) => e.textContent), '', 'off the plan, no coordinates');
    await page.click('#fit');
    await settle(page);
  });

  // Each kind of mark by the elements that draw it (what the test knows of the drawing, written
  // apart from the page's own table).
  const MARK_ELEMENTS = {
    anticlockwise: '#plan-loops path.loop.anticlockwise', clockwise: '#plan-loops path.loop.clockwise',
    hole: '#plan-loops path.loop.hole', refused: '#plan-loops path.loop.refused', areas: '#plan-areas .area',
    boxes: '#plan-marks .box', centroids: '#plan-marks .centroid', orientation: '#plan-marks .orientation-mark',
    'long-edge': '#plan-marks .long-edge', closing: '#plan-marks .closing-segment', problems: '#plan-problems .problem-mark',
    removed: '#plan-problems .removed-mark', labels: '#plan-labels .label', highlight: '#plan-highlight .highlight',
  };
  const displayed = (selector) => page.$$eval(selector, (elements) =>
    elements.filter((e) => getComputedStyle(e).display !== 'none').length);

  test('each kind of mark can be hidden and shown again, alone', async () => {
    const toggles = await page.$$eval('#legend input[type=checkbox]', (boxes) => boxes.map((b) => b.dataset.mark));
    assert.deepEqual(toggles.slice().sort(), ['areas', 'boxes', 'centroids', 'closing', 'labels', 'long-edge', 'orientation', 'problems'].sort());
    const counts = async () => Object.fromEntries(await Promise.all(Object.entries(MARK_ELEMENTS).map(async ([mark, selector]) => [mark, await displayed(selector)])));
    const all = await counts();
    for (const mark of toggles) {
      assert.ok(all[mark] > 0, `${mark} drawn`);
      await page.click(`#legend input[data-mark="${mark}"]`);
      const hidden = await counts();
      assert.equal(hidden[mark], 0, `${mark} hidden`);
      for (const other of Object.keys(all)) if (other !== mark) assert.equal(hidden[other], all[other], `${other} still shown with ${mark} hidden`);
      await page.click(`#legend input[data-mark="${mark}"]`);
      assert.deepEqual(await counts(), all, `${mark} shown again`);
    }
    // Hidden marks stay hidden through zoom and pan, which draw the view anew.
    for (const mark of ['boxes', 'orientation', 'labels']) await page.click(`#legend input[data-mark="${mark}"]`);
    await page.click('#zoom-in');
    await settle(page);
    for (const mark of ['boxes', 'orientation', 'labels']) assert.equal(await displayed(MARK_ELEMENTS[mark]), 0, `${mark} after zooming`);
    await screenshot(page, 'explain-marks-hidden');
    for (const mark of ['boxes', 'orientation', 'labels']) await page.click(`#legend input[data-mark="${mark}"]`);
    await page.click('#fit');
    await settle(page);
  });

  test('the legend lists every mark drawn, holes and the highlight among them, in colours apart', async () => {
    // Something kept, so that the highlight is drawn.
    await page.click('#problems button');
    await settle(page);
    const listed = await page.$$eval('#legend li', (items) => items.map((li) => li.dataset.mark));
    for (const [mark, selector] of Object.entries(MARK_ELEMENTS)) {
      if (await displayed(selector)) assert.ok(listed.includes(mark), `${mark} is drawn and in the legend`);
    }
    assert.ok(listed.includes('hole') && listed.includes('highlight'));
    const colour = (selector, property) => page.$eval(selector, (e, p) => getComputedStyle(e)[p], property);
    const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
    const highlight = await colour('#plan-highlight .highlight', 'stroke');
    assert.deepEqual(rgb(await colour('#legend .swatch.highlight', 'borderTopColor')), rgb(highlight), 'the swatch is the highlight\'s colour');
    const closing = await colour('#plan-marks .closing-segment', 'stroke');
    assert.deepEqual(rgb(await colour('#legend .swatch.closing', 'borderTopColor')), rgb(closing));
    const distance = Math.hypot(...rgb(highlight).map((c, i) => c - rgb(closing)[i]));
    assert.ok(distance > 200, `the highlight ${highlight} is far from the closing segment's ${closing} (${distance.toFixed(0)})`);
    await screenshot(page, 'explain-legend');
    await page.keyboard.press('Escape');
  });
});

// Every name on the page against the drawing: names cover no other name; a name sits on no
// other polygon's line or inside (by nine points of its box, the browser's own hit test of the
// drawn paths), unless that polygon's extent encloses its own (a slab around its column); a name
// placed inside lies inside its own outline. Returns the names' places.
async function checkLabels(page, report, what) {
  const extents = report.polygons.map((r) => r.extent);
  const result = await page.evaluate((extents) => {
    const encloses = (a, b) => a && b && a.min[0] <= b.min[0] && a.min[1] <= b.min[1] && a.max[0] >= b.max[0] && a.max[1] >= b.max[1];
    const svg = document.getElementById('plan');
    const labels = Array.from(document.querySelectorAll('#plan-labels text'));
    const paths = Array.from(document.querySelectorAll('#plan-loops path'));
    const faults = [];
    const boxes = labels.map((t) => t.getBBox());
    labels.forEach((t, i) => {
      const p = Number(t.id.match(/^p(\d+)-label$/)[1]);
      const b = boxes[i];
      const points = [];
      for (const fx of [0.02, 0.5, 0.98]) for (const fy of [0.1, 0.5, 0.9]) {
        const point = svg.createSVGPoint();
        point.x = b.x + fx * b.width;
        point.y = b.y + fy * b.height;
        points.push(point);
      }
      boxes.forEach((o, j) => {
        if (j > i && b.x < o.x + o.width && o.x < b.x + b.width && b.y < o.y + o.height && o.y < b.y + b.height) {
          faults.push(`${t.textContent} covers ${labels[j].textContent}`);
        }
      });
      paths.forEach((path) => {
        const q = Number(path.id.match(/^p(\d+)-l/)[1]);
        if (q === p || encloses(extents[q], extents[p])) return;
        if (points.some((pt) => path.isPointInFill(pt) || path.isPointInStroke(pt))) faults.push(`${t.textContent} lies on ${path.id}`);
      });
      if (t.dataset.place === 'inside') {
        const outline = document.getElementById(`p${p}-l0`);
        if (!points.every((pt) => outline.isPointInFill(pt))) faults.push(`${t.textContent} is not inside its outline`);
      }
    });
    return { faults, places: labels.map((t) => t.dataset.place) };
  }, extents);
  assert.deepEqual(result.faults, [], what);
  return result.places;
}

// A map of touching rectangles, as countries lie: a name above its box would lie in the next
// row's.
function touchingMap() {
  const file = path.join(outputDir(), 'map-input.json');
  const polygons = [];
  for (let r = 0; r < 4; ++r) {
    for (let c = 0; c < 5; ++c) {
      const x = c * 3000, y = r * 1000;
      polygons.push({ name: `country ${r}${c}`, loops: [{ vertices: [[x, y], [x + 3000, y], [x + 3000, y + 1000], [x, y + 1000]] }] });
    }
  }
  fs.writeFileSync(file, JSON.stringify({ units: 'mm', polygons }));
  return file;
}

test('names go inside or beside their own polygon, never on another\'s', async () => {
  const cases = [
    { stem: 'labels-map', inputs: () => [touchingMap()], everyInside: true },
    { stem: 'labels-examples', inputs: () => exampleFiles(), cwd: path.dirname(process.env.TAMO_EXAMPLES_DIR) },
    { stem: 'labels-faults', inputs: () => [faults()] },
  ];
  for (const c of cases) {
    const { report, url } = runTool(c.stem, c.inputs(), c.cwd || outputDir());
    const { page, problems } = await open(browser, url, 1000, 700);
    try {
      for (const zoom of [0, 2]) {
        for (let i = 0; i < zoom; ++i) await page.click('#zoom-in');
        await settle(page);
        const places = await checkLabels(page, report, `${c.stem}, zoomed in ${zoom} times`);
        assert.ok(places.length > 0, `${c.stem}: some names placed`);
        if (c.everyInside && zoom === 0) {
          assert.equal(places.length, report.polygons.length, 'every country named');
          assert.ok(places.every((p) => p === 'inside'), `every name inside its country: ${places}`);
        }
        await screenshot(page, `${c.stem}-${zoom}`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});

test('at 390 px wide the plan takes the width, the panels below; the keyboard does it all', async () => {
  const { report, url } = runTool('narrow', exampleFiles());
  const { page, problems } = await open(browser, url, 390, 844);
  try {
    const rect = (selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height, bottom: r.bottom }; });
    const plan = await rect('#view');
    const side = await rect('#side');
    assert.ok(plan.width >= 0.95 * 390, `the plan is ${plan.width} px wide`);
    assert.ok(plan.height >= 300, `the plan is ${plan.height} px high`);
    assert.ok(side.top >= plan.bottom - 1, 'the panels are below the plan');
    assert.ok(side.width >= 0.95 * 390, `the panels are ${side.width} px wide`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), 'nothing wider than the screen');
    await screenshot(page, 'narrow');
    // Tab from the start reaches the search box, the plan, each problem and each toggle, in that order.
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return e.id || (e.dataset.mark ? `mark ${e.dataset.mark}` : e.dataset.code ? `problem ${e.dataset.polygon} ${e.dataset.loop}` : e.tagName);
    });
    const order = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    const problemEntries = report.polygons.flatMap((r, p) => r.warnings.map((w) => `problem ${p} ${w.loop === null ? '' : w.loop}`));
    const at = (name) => order.indexOf(name);
    assert.ok(at('search') >= 0 && at('search') < at('view'), order.join(', '));
    problemEntries.forEach((entry) => assert.ok(at(entry) > at('view'), `${entry} by Tab: ${order.join(', ')}`));
    assert.ok(at('mark boxes') > at(problemEntries[problemEntries.length - 1]), order.join(', '));
    // Enter on a problem keeps its loop; Escape clears it.
    await page.keyboard.down('Shift');
    while ((await focused()) !== problemEntries[0]) await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    await settle(page);
    const [, p, l] = problemEntries[0].split(' ');
    assert.deepEqual(await page.$eval('#details', (d) => [d.dataset.polygon, d.dataset.loop]), [p, l]);
    await screenshot(page, 'narrow-problem-kept');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#details', (d) => d.dataset.polygon), undefined);
    // The search by keys alone: type, down to the results, Enter.
    await page.focus('#search');
    await page.keyboard.type('column');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const second = await page.evaluate(() => document.activeElement.dataset.polygon);
    const found = await page.$$eval('#search-results button', (b) => b.map((e) => e.dataset.polygon));
    assert.equal(second, found[1], 'the second result has the focus');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await page.$eval('#details', (d) => d.dataset.polygon), second);
    assert.equal(await focused(), 'search', 'back in the search box');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#details', (d) => d.dataset.polygon), undefined);
    assert.equal(await page.$eval('#search', (s) => s.value), '');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('loops that regularising removed are framed, in the legend, and can be hidden', async () => {
  const { report, url } = runTool('removed', [faults()], outputDir());
  const specks = report.polygons.findIndex((r) => r.name === 'with specks');
  assert.deepEqual(report.polygons[specks].removedByRegularising, [1, 2]);
  const { page, problems } = await open(browser, url);
  try {
    const frames = () => page.$$eval('#plan-problems .removed-mark', (rects) =>
      rects.filter((r) => getComputedStyle(r).display !== 'none').map((r) => r.id));
    assert.deepEqual(await frames(), [`p${specks}-l1-removed`, `p${specks}-l2-removed`]);
    assert.ok(await page.$('#legend li[data-mark="removed"]'), 'in the legend');
    await page.click('#legend input[data-mark="removed"]');
    assert.deepEqual(await frames(), []);
    await page.click('#legend input[data-mark="removed"]');
    assert.equal((await frames()).length, 2);
    await screenshot(page, 'removed');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
