// tamo-polygon's --html page in a real browser: every example's page, read back through the
// DOM and compared with the --json report of the same run.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { exampleFiles, launch, open, outputDir, runTool, screenshot, settle } from './support.mjs';

// The line a note of the JSON report reads as on the page, as the table words it: source, place
// and text, the empty ones left out, then its code.
function noteLine(note) {
  return `${[note.source, note.place, note.text].filter((part) => part).join(': ')} [${note.code}]`;
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// Everything the page shows about one loop, as the details panel gives it (key -> value).
async function detailsOf(page) {
  return page.evaluate(() => {
    const details = document.getElementById('details');
    const values = {};
    details.querySelectorAll('td[data-key]').forEach((td) => { values[td.dataset.key] = JSON.parse(td.dataset.value); });
    return { polygon: Number(details.dataset.polygon), loop: Number(details.dataset.loop),
      name: (document.getElementById('details-name') || {}).textContent, values };
  });
}

// What the --json report says about loop l of polygon record r, in the panel's keys.
function expectedDetails(record, l) {
  const values = {};
  for (const [key, value] of Object.entries(record)) {
    if (key !== 'loops' && key !== 'warnings') values[key] = value;
  }
  for (const [key, value] of Object.entries(record.loops[l])) values[`loop.${key}`] = value;
  record.warnings.filter((w) => w.loop === null || w.loop === l)
    .forEach((w, k) => { values[`warning.${k}`] = w; });
  return values;
}

// A point on loop (p, l)'s drawn line, in page coordinates, a little way along it.
async function pointOnLoop(page, p, l) {
  return page.evaluate((id) => {
    const path = document.getElementById(id);
    if (!path) return null;
    const at = path.getPointAtLength(path.getTotalLength() * 0.1);
    const r = path.ownerSVGElement.getBoundingClientRect();
    return { x: r.left + at.x, y: r.top + at.y };
  }, `p${p}-l${l}`);
}

// Every loop's marks mapped back to the model with the view the svg element gives, and the
// drawn line's own bounding box.
async function marksInModel(page) {
  return page.evaluate(() => {
    const svg = document.getElementById('plan');
    const s = Number(svg.dataset.scale), tx = Number(svg.dataset.tx), ty = Number(svg.dataset.ty);
    const mx = (x) => (x - tx) / s, my = (y) => (ty - y) / s;
    const n = (el, a) => Number(el.getAttribute(a));
    const marks = {};
    document.querySelectorAll('#plan-loops path.loop').forEach((path) => {
      const id = path.id;
      const b = path.getBBox();
      const m = { cls: path.getAttribute('class'),
        drawnBox: [mx(b.x), my(b.y + b.height), mx(b.x + b.width), my(b.y)] };
      const box = document.getElementById(`${id}-box`);
      if (box) {
        // Drawn data-offset px outside the loop's box, so that it never lies on an outline.
        const o = n(box, 'data-offset');
        m.box = [mx(n(box, 'x') + o), my(n(box, 'y') + n(box, 'height') - o), mx(n(box, 'x') + n(box, 'width') - o),
          my(n(box, 'y') + o)];
      }
      const c = document.getElementById(`${id}-centroid`);
      if (c) m.centroid = [mx(n(c, 'cx')), my(n(c, 'cy'))];
      const closing = document.getElementById(`${id}-closing`);
      if (closing) {
        m.closing = [mx(n(closing, 'x1')), my(n(closing, 'y1')), mx(n(closing, 'x2')), my(n(closing, 'y2'))];
      }
      const longEdge = document.querySelector(`[id="${id}-long-edge"] line`);
      if (longEdge) {
        const dx = n(longEdge, 'x2') - n(longEdge, 'x1'), dy = -(n(longEdge, 'y2') - n(longEdge, 'y1'));
        m.longEdge = [dx / Math.hypot(dx, dy), dy / Math.hypot(dx, dy)];
      }
      marks[id] = m;
    });
    return { scale: s, marks };
  });
}

function near(actual, expected, tolerance, what) {
  assert.equal(actual.length, expected.length, what);
  actual.forEach((a, i) => assert.ok(Math.abs(a - expected[i]) <= tolerance,
    `${what}: ${JSON.stringify(actual)} is not ${JSON.stringify(expected)} within ${tolerance}`));
}

// The marks of every loop stand where the report's answers say, at the page's current view.
async function checkMarks(page, report, where) {
  const { scale, marks } = await marksInModel(page);
  // Screen coordinates carry two decimals, so a box's far corner (corner plus size) is off by
  // up to 0.01 px; the drawn line leaves out vertices nearer than 0.5 px to the last one drawn.
  const mark = 0.011 / scale, line = 1 / scale;
  let checked = 0;
  report.polygons.forEach((record, p) => record.loops.forEach((loop, l) => {
    const m = marks[`p${p}-l${l}`];
    if (!m) return;  // out of view, or too small for its line
    const what = `${where}: ${record.name} loop ${l}`;
    const box = [loop.box.min[0], loop.box.min[1], loop.box.max[0], loop.box.max[1]];
    near(m.drawnBox, box, line, `${what} drawn line's box`);
    if (m.box) near(m.box, box, mark, `${what} box`);
    if (m.centroid) near(m.centroid, loop.centroid, mark, `${what} centroid`);
    else assert.ok(loop.centroid === null || Math.max(box[2] - box[0], box[3] - box[1]) * scale < 12, `${what}: no centroid mark`);
    if (loop.closing && loop.closing.segment) {
      near(m.closing, [...loop.closing.segment.start, ...loop.closing.segment.end], mark, `${what} closing`);
    } else {
      assert.equal(m.closing, undefined, `${what}: a closing mark without a segment`);
    }
    if (m.longEdge) {
      const d = loop.longEdgeDirection, length = Math.hypot(d[0], d[1]);
      near(m.longEdge, [d[0] / length, d[1] / length], 1e-3, `${what} long edge`);
    }
    const refused = loop.closing && !loop.closing.accepted;
    assert.match(m.cls, refused ? /refused/ : loop.anticlockwise ? /anticlockwise/ : /\bclockwise/, what);
    ++checked;
  }));
  return checked;
}

describe('every example', () => {
  for (const file of exampleFiles()) {
    const stem = path.basename(file).replace(/\.[^.]+$/, '');
    test(`${stem}: loads cleanly, marks where the answers are, hover shows every answer`, async () => {
      const { report, url } = runTool(stem, [file]);
      const { page, problems } = await open(browser, url);
      try {
        const loops = report.polygons.reduce((n, r) => n + r.loops.length, 0);
        assert.ok(await checkMarks(page, report, 'fitted') === loops, 'every loop is drawn when fitted');
        await screenshot(page, `${stem}-fitted`);
        for (const [p, record] of report.polygons.entries()) {
          for (let l = 0; l < record.loops.length; ++l) {
            const at = await pointOnLoop(page, p, l);
            assert.ok(at, `${record.name} loop ${l} is drawn`);
            await page.mouse.move(at.x, at.y);
            await page.waitForFunction((p, l) => {
              const d = document.getElementById('details');
              return d.dataset.polygon === String(p) && d.dataset.loop === String(l);
            }, { timeout: 5000 }, p, l);
            const shown = await detailsOf(page);
            assert.equal(shown.name, record.name);
            assert.deepEqual(shown.values, expectedDetails(record, l), `${record.name} loop ${l}`);
          }
        }
        await screenshot(page, `${stem}-hovered`);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('all examples in one page', () => {
  let report, page, problems;
  before(async () => {
    const run = runTool('plan', exampleFiles());
    report = run.report;
    ({ page, problems } = await open(browser, run.url));
  });
  after(async () => {
    assert.deepEqual(problems, []);
    await page.close();
  });
  const byName = (name) => report.polygons.findIndex((r) => r.name === name);

  test('the known answers read back from the page', async () => {
    const { scale, marks } = await marksInModel(page);
    const mark = 0.011 / scale;  // as in checkMarks
    const column = marks[`p${byName('column C1')}-l0`];
    near(column.centroid, [10200, 1200], mark, 'column C1 centroid');
    near(column.box, [10000, 1000, 10400, 1400], mark, 'column C1 box');
    assert.match(marks[`p${byName('slab S1')}-l1`].cls, /\bclockwise/);
    near(marks[`p${byName('sketched edge E1')}-l0`].closing, [15000, 2500, 14000, 0], mark, 'closing');
    assert.match(marks[`p${byName('shim strip')}-l0`].cls, /refused/);
    const notes = await page.$$eval('#notes li', (items) => items.map((li) => li.textContent));
    assert.deepEqual(notes, report.notes.map(noteLine));
  });

  test('marks stay where the answers are, and the same size on screen, at every zoom', async () => {
    const size = () => page.evaluate((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.width, r.height];
    }, `p${byName('column C1')}-l0-centroid`);
    const fitted = await size();
    await checkMarks(page, report, 'fitted');
    const zooms = [];
    for (const step of ['button', 'key', 'wheel']) {
      const before = await page.evaluate(() => window.tamoPage.view().scale);
      const centroid = await page.evaluate((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }, `p${byName('column C1')}-l0-centroid`);
      if (step === 'button') await page.click('#zoom-in');
      if (step === 'key') {
        await page.focus('#view');
        await page.keyboard.press('+');
      }
      if (step === 'wheel') {
        await page.mouse.move(centroid.x, centroid.y);
        await page.mouse.wheel({ deltaY: -300 });
      }
      await page.waitForFunction((s) => window.tamoPage.view().scale > s * 1.2, {}, before);
      await settle(page);
      zooms.push((await page.evaluate(() => window.tamoPage.view().scale)) / before);
      await checkMarks(page, report, `after zooming by ${step}`);
      assert.deepEqual(await size(), fitted, `the centroid mark after zooming by ${step}`);
    }
    await screenshot(page, 'plan-zoomed');
    assert.ok(zooms.every((z) => z > 1.2), `zoomed: ${zooms}`);
    await page.click('#fit');
    await settle(page);
  });

  test('drag, arrow keys and fit move the view as asked', async () => {
    const view = () => page.evaluate(() => window.tamoPage.view());
    const fitted = await view();
    const box = await page.$eval('#view', (el) => { const r = el.getBoundingClientRect(); return { x: r.left, y: r.top }; });
    await page.mouse.move(box.x + 300, box.y + 300);
    await page.mouse.down();
    await page.mouse.move(box.x + 340, box.y + 280, { steps: 4 });
    await page.mouse.up();
    await settle(page);
    const dragged = await view();
    near([dragged.tx - fitted.tx, dragged.ty - fitted.ty, dragged.scale], [40, -20, fitted.scale], 1e-6, 'drag');
    await page.focus('#view');
    await page.keyboard.press('ArrowLeft');
    await settle(page);
    assert.ok((await view()).tx > dragged.tx, 'ArrowLeft shows what is left of the view');
    await page.keyboard.press('f');
    await settle(page);
    assert.deepEqual(await view(), fitted);
    await checkMarks(page, report, 'after fit');
  });

  test('search finds a polygon by name and goes to it', async () => {
    await page.click('#search');
    await page.keyboard.type('SHIM');
    const found = await page.$$eval('#search-results button', (buttons) => buttons.map((b) => b.textContent));
    assert.equal(found.length, 1);
    assert.match(found[0], /^shim strip \(examples\/narrow-strip\.json, polygon 0\)$/);
    await page.keyboard.press('Enter');
    await settle(page);
    const shown = await detailsOf(page);
    assert.equal(shown.name, 'shim strip');
    assert.deepEqual(shown.values, expectedDetails(report.polygons[byName('shim strip')], 0));
    await page.$eval('#search', (input) => { input.value = 'no such polygon'; input.dispatchEvent(new Event('input')); });
    assert.equal(await page.$$eval('#search-results button', (b) => b.length), 0);
    assert.match(await page.$eval('#status', (s) => s.textContent), /^0 polygons found$/);
  });

  test('the problem list holds one entry per warning and fault of a shape, and goes to each', async () => {
    // Worked out from the JSON report here, independently of the page: as the table counts them.
    const expected = [];
    report.polygons.forEach((record, p) => {
      record.warnings.forEach((w) => expected.push(`warning ${p} ${w.loop === null ? '' : w.loop}`));
      record.problems.forEach((q) => expected.push(`shape ${p} ${q.loop === null ? '' : q.loop}`));
    });
    assert.ok(expected.length > 0, 'the examples have problems to list');
    const listed = await page.$$eval('#problems button', (buttons) =>
      buttons.map((b) => `${b.dataset.kind} ${b.dataset.polygon} ${b.dataset.loop}`));
    assert.deepEqual(listed.slice().sort(), expected.slice().sort());
    const frames = await page.$$eval('#plan-problems rect.problem-mark', (rects) => rects.map((r) => r.id));
    for (const [i, item] of listed.entries()) {
      const [, p, l] = item.split(' ');
      assert.ok(frames.includes(l === '' ? `p${p}-problem` : `p${p}-l${l}-problem`), `${item} is framed`);
      await page.click('#fit');
      await settle(page);
      const buttons = await page.$$('#problems button');
      await buttons[i].click();
      await settle(page);
      const shown = await detailsOf(page);
      assert.equal(shown.polygon, Number(p));
      assert.equal(shown.loop, l === '' ? 0 : Number(l));
      // The loop is in the middle of the view.
      const off = await page.evaluate((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        const v = document.getElementById('view').getBoundingClientRect();
        return [r.left + r.width / 2 - (v.left + v.width / 2), r.top + r.height / 2 - (v.top + v.height / 2)];
      }, `p${p}-l${shown.loop}`);
      near(off, [0, 0], 2, `${item} centred`);
    }
    await screenshot(page, 'plan-problem');
  });
});

test('the policy lets only the page\'s own script and style run, by their hashes', async () => {
  const { html, url } = runTool('policy', [exampleFiles()[0]]);
  const text = fs.readFileSync(html, 'utf8');
  const policy = text.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
  const sources = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/))
    .map(([name, ...values]) => [name, values]));
  const hash = (body) => `'sha256-${crypto.createHash('sha256').update(body, 'utf8').digest('base64')}'`;
  assert.deepEqual(sources['script-src'], [hash(text.match(/<script>([\s\S]*?)<\/script>/)[1])]);
  assert.deepEqual(sources['style-src'], [hash(text.match(/<style>([\s\S]*?)<\/style>/)[1])]);
  const { page, problems } = await open(browser, url);
  try {
    // The script ran and the style applies: a refused one would leave a console error.
    assert.ok(await page.evaluate(() => typeof window.tamoPage === 'object'));
    assert.notEqual(await page.$eval('body', (body) => getComputedStyle(body).margin), '8px');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a page of no polygon loads cleanly, pans and zooms, and lists the note', async () => {
  const input = path.join(outputDir(), 'lines-input.geojson');
  fs.writeFileSync(input, JSON.stringify({ type: 'FeatureCollection', features: [
    { type: 'Feature', properties: {}, geometry: { type: 'LineString', coordinates: [[0, 0], [1, 1]] } }] }));
  const { report, url } = runTool('lines', [input], outputDir());
  assert.equal(report.polygons.length, 0);
  const { page, problems } = await open(browser, url);
  try {
    await page.focus('#view');
    await page.keyboard.press('+');
    await page.mouse.move(300, 300);
    await page.mouse.wheel({ deltaY: -200 });
    await page.keyboard.press('f');
    await settle(page);
    assert.match(await page.$eval('#status', (s) => s.textContent), /^0 polygons, 0 loops, 0 problems$/);
    assert.deepEqual(await page.$$eval('#notes li', (items) => items.map((li) => li.textContent)), report.notes.map(noteLine));
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// A plan of n x n small polygons: squares of 100 mm, 150 mm apart, named "block R-C".
function grid(n) {
  const polygons = [];
  for (let r = 0; r < n; ++r) {
    for (let c = 0; c < n; ++c) {
      const x = c * 150, y = r * 150;
      polygons.push({ name: `block ${r}-${c}`,
        loops: [{ vertices: [[x, y], [x + 100, y], [x + 100, y + 100], [x, y + 100]] }] });
    }
  }
  const file = path.join(outputDir(), `grid-${n}-input.json`);
  fs.writeFileSync(file, JSON.stringify({ units: 'mm', polygons }));
  return file;
}

test('labels and arrows only where they fit, labels never overlapping', async () => {
  const { url } = runTool('grid-40', [grid(40)], outputDir());
  const { page, problems } = await open(browser, url, 1000, 700);
  const state = () => page.evaluate(() => {
    const labels = Array.from(document.querySelectorAll('#plan-labels text')).map((t) => {
      const r = t.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    });
    // The blocks wholly in view, and which of them have their name inside their own square.
    const v = document.getElementById('view').getBoundingClientRect();
    const whole = Array.from(document.querySelectorAll('#plan-loops path')).filter((path) => {
      const r = path.getBoundingClientRect();
      return r.left >= v.left && r.right <= v.right && r.top >= v.top && r.bottom <= v.bottom;
    });
    const namedInside = whole.filter((path) => {
      const label = document.getElementById(path.id.replace(/-l0$/, '-label'));
      if (!label) return false;
      const r = path.getBoundingClientRect(), t = label.getBoundingClientRect();
      return t.left >= r.left && t.right <= r.right && t.top >= r.top && t.bottom <= r.bottom;
    });
    return { labels, arrows: document.querySelectorAll('#plan-marks .long-edge').length,
      whole: whole.length, namedInside: namedInside.length,
      visible: Number(document.getElementById('plan').dataset.visibleLoops) };
  });
  const overlapping = (labels) => labels.some((a, i) => labels.some((b, j) =>
    i < j && a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]));
  try {
    const fitted = await state();
    assert.equal(fitted.visible, 1600);
    assert.ok(fitted.labels.length < 1600, 'fitted, not every label fits');
    assert.equal(fitted.arrows, 0, 'fitted, no long-edge arrow fits a 100 mm block');
    assert.ok(!overlapping(fitted.labels));
    await screenshot(page, 'grid-fitted');
    // Five steps of 1.5 make the 100 mm blocks about 75 px on screen: room for a label.
    const fittedScale = await page.evaluate(() => window.tamoPage.view().scale);
    await page.focus('#view');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('+');
    await page.waitForFunction((s) => window.tamoPage.view().scale > 7 * s, {}, fittedScale);
    await settle(page);
    const zoomed = await state();
    assert.ok(zoomed.visible < 1600, `zoomed in, only what is in view is drawn (${zoomed.visible})`);
    // A block cut by the view's edge may go unnamed: its name would not be wholly in view.
    assert.ok(zoomed.whole > 0 && zoomed.namedInside === zoomed.whole,
      `zoomed in, every block wholly in view is named inside its square (${zoomed.namedInside} of ${zoomed.whole})`);
    assert.ok(zoomed.arrows > 0, 'zoomed in, the long-edge arrows fit');
    assert.ok(!overlapping(zoomed.labels));
    await screenshot(page, 'grid-zoomed');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a page of 10,000 polygons loads, draws only what is in view and pans', async (t) => {
  const { html, url } = runTool('grid-100', [grid(100)], outputDir());
  const started = Date.now();
  const { page, problems } = await open(browser, url, 1200, 800);
  t.diagnostic(`page ${fs.statSync(html).size} bytes, loaded and drawn in ${Date.now() - started} ms`);
  try {
    assert.equal(await page.$eval('#plan', (svg) => svg.dataset.visibleLoops), '10000');
    const fitted = await page.evaluate(() => window.tamoPage.view().scale);
    await page.mouse.move(600, 400);
    for (let i = 0; i < 8; ++i) await page.mouse.wheel({ deltaY: -400 });
    await page.waitForFunction((s) => window.tamoPage.view().scale > 100 * s, {}, fitted);
    await settle(page);
    const visible = Number(await page.$eval('#plan', (svg) => svg.dataset.visibleLoops));
    assert.ok(visible > 0 && visible < 10000, `zoomed in, ${visible} loops drawn`);
    const before = await page.evaluate(() => window.tamoPage.view());
    await page.mouse.move(600, 400);
    await page.mouse.down();
    await page.mouse.move(300, 200, { steps: 10 });
    await page.mouse.up();
    await settle(page);
    const panned = await page.evaluate(() => window.tamoPage.view());
    near([panned.tx - before.tx, panned.ty - before.ty], [-300, -200], 1e-6, 'pan');
    await screenshot(page, 'grid-100-panned');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// The page's data as its two data elements hold them, read back from a page the tool wrote: what
// render() takes.
function pageData(html) {
  const text = fs.readFileSync(html, 'utf8');
  const element = (id) => {
    const start = text.indexOf('>', text.indexOf(`id="${id}"`)) + 1;
    return JSON.parse(text.slice(start, text.indexOf('</script>', start)));
  };
  return { records: element('tamo-polygons'), ...element('tamo-report') };
}

// Every event listener on the window, the document and each element, through the DevTools
// protocol: "type on what" for each.
async function listeners(page) {
  const client = await page.createCDPSession();
  const found = [];
  const targets = await client.send('Runtime.evaluate', {
    expression: '[window, document, ...document.querySelectorAll("*")]' });
  const { result } = await client.send('Runtime.getProperties', { objectId: targets.result.objectId, ownProperties: true });
  for (const property of result) {
    if (!/^\d+$/.test(property.name)) continue;
    const { listeners: on } = await client.send('DOMDebugger.getEventListeners', { objectId: property.value.objectId });
    on.forEach((l) => found.push(`${l.type} on ${property.value.description}`));
  }
  await client.detach();
  return found.sort();
}

test('render(data) replaces everything shown, leaving no listener or state behind', async () => {
  const first = runTool('render-plan', exampleFiles());
  const second = runTool('render-grid', [grid(3)], outputDir());
  const { page, problems } = await open(browser, first.url);
  const shown = () => page.evaluate(() => ({ side: document.getElementById('side').innerHTML,
    status: document.getElementById('status').textContent,
    ids: Array.from(document.querySelectorAll('#plan-loops path, #plan-tiny path')).map((p) => p.id).join(' '),
    labels: Array.from(document.querySelectorAll('#plan-labels text')).map((t) => t.textContent).sort().join('|'),
    hidden: document.getElementById('plan').getAttribute('class') || '', title: document.title }));
  try {
    const loaded = await shown();
    const before = await listeners(page);
    assert.ok(before.some((l) => /^pointermove on div#view/.test(l)), `the listeners are found: ${before}`);
    // State a person leaves: a kept loop, a search, a mark hidden, exact values.
    await page.click('#problems button');
    await page.click('#exact-values');
    await page.click('#legend input[data-mark="boxes"]');
    await page.type('#search', 'slab');
    assert.match((await shown()).hidden, /hide-boxes/);
    const data = pageData(second.html);
    await page.evaluate((d) => window.tamoPage.render(d), data);
    await settle(page);
    const replaced = await shown();
    assert.equal(replaced.status, '9 polygons, 9 loops, 0 problems');
    assert.equal(replaced.labels.split('|').length <= 9 && replaced.labels.split('|').every((n) => /^block \d-\d$/.test(n)), true,
      `only the second report's names: ${replaced.labels}`);
    assert.ok(replaced.ids.split(' ').every((id) => /^p[0-8]-l0$/.test(id)), replaced.ids);
    assert.equal(await page.$eval('#search', (s) => s.value), '');
    assert.equal(await page.$eval('#details', (d) => d.dataset.polygon), undefined, 'no loop kept');
    assert.equal(replaced.hidden, '', 'every mark shown again');
    assert.equal(await page.$$eval('#problems button', (b) => b.length), 0);
    assert.deepEqual(await page.$$eval('#totals tbody tr', (rows) => rows.map((r) => r.dataset.source)),
      data.totals.map((t) => t.source));
    // Hovering a block shows the second report's answers.
    const at = await pointOnLoop(page, 4, 0);
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction(() => document.getElementById('details').dataset.polygon === '4');
    assert.equal(await page.$eval('#details-name', (h) => h.textContent), data.records[4].report.name);
    await page.mouse.move(1, 1);
    // The first report again: the very page it loaded as, with the same listeners as ever.
    await page.evaluate((d) => window.tamoPage.render(d), pageData(first.html));
    await settle(page);
    assert.deepEqual(await shown(), loaded);
    assert.deepEqual(await listeners(page), before);
    await page.evaluate((d) => window.tamoPage.render(d), data);
    await settle(page);
    assert.deepEqual(await listeners(page), before);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
