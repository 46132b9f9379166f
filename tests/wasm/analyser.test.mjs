// The analyser page in Debian's chromium, opened from file:// and driven by puppeteer-core: it
// must load without a console error, a page error or any request beyond its own file, analyse
// every example and every DXF test drawing handed to it (through its file button; one file is
// dropped on its drop zone) with the outputs of the native tool byte for byte (the JSON report,
// the CSV, the page), refuse hostile files with the tool's error line and stay usable after
// them and after Cancel. Screenshots go to
// TAMO_BROWSER_OUT for a person to look at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { residentMb } from './resident-memory.mjs';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the CTest registration sets it)`);
  return value;
}

const source = required('TAMO_SOURCE_DIR');
const out = required('TAMO_BROWSER_OUT');
fs.mkdirSync(out, { recursive: true });

let browser;
let page;
let readyMs;
const problems = [];

before(async () => {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: required('TAMO_CHROMIUM'), headless: true, args });
  page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    if (!/^(file|blob|data):/.test(request.url())) problems.push(`request: ${request.url()}`);
  });
  const started = Date.now();
  await page.goto(pathToFileURL(required('TAMO_ANALYSER_PAGE')).href);
  await page.waitForFunction(() => window.tamoAnalyser && window.tamoAnalyser.ready(),
    { timeout: 30000 });
  readyMs = Date.now() - started;
  console.log(`# module ready ${readyMs} ms after the page was asked for`);
});

after(async () => {
  if (browser) await browser.close();
});

// The native tool's outputs for `input` (relative to `cwd`), by the names the page gives them.
function nativeOutputs(input, cwd, extra) {
  const dir = fs.mkdtempSync(path.join(out, 'native-'));
  let status = 0;
  try {
    execFileSync(required('TAMO_NATIVE_TOOL'), [...extra, '--json', '-o', path.join(dir, 'report.json'),
      '--csv', path.join(dir, 'loops.csv'), '--html', path.join(dir, 'page.html'), input],
    { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    status = error.status;
  }
  const outputs = { status };
  for (const name of ['report.json', 'loops.csv', 'page.html']) {
    const file = path.join(dir, name);
    if (fs.existsSync(file)) outputs[name] = fs.readFileSync(file, 'utf8');
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return outputs;
}

// Hands `file` to the page's file button and waits for the run to end; returns its outputs.
async function analyse(file) {
  await page.evaluate(() => { window.__runsBefore = window.tamoAnalyser.runs(); });
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.waitForFunction(
    () => window.tamoAnalyser.runs() > window.__runsBefore && !window.tamoAnalyser.busy(),
    { timeout: 120000 });
  return page.evaluate(() => window.tamoAnalyser.lastOutputs());
}

// Whether the view shows any loop's line (a path with its outline).
async function loopsDrawn() {
  await page.waitForFunction(() => window.tamoPage.drawn(), { timeout: 30000 });
  return page.$$eval('#view svg path', (paths) => paths.some((p) => (p.getAttribute('d') || '') !== ''));
}

async function setNest(on) {
  await page.evaluate((checked) => { document.getElementById('nest').checked = checked; }, on);
}

// Sets the regions box and the gap field as a person would leave them.
async function setRegions(on, gap) {
  await page.evaluate((checked, value) => {
    document.getElementById('regions').checked = checked;
    document.getElementById('gap').value = value;
  }, on, gap);
}

function inputs() {
  const examples = fs.readdirSync(path.join(source, 'examples'))
    .filter((name) => /\.(json|geojson|dxf)$/.test(name)).sort()
    .map((name) => path.join(source, 'examples', name));
  const drawingsDir = path.join(source, 'tools/tamo-polygon/tests/dxf/drawings');
  const drawings = fs.readdirSync(drawingsDir).filter((name) => name.endsWith('.dxf')).sort()
    .map((name) => path.join(drawingsDir, name));
  return [...examples, ...drawings];
}

test('every example and test drawing gives the native outputs byte for byte', async () => {
  for (const nest of [false, true]) {
    await setNest(nest);
    for (const file of inputs()) {
      if (nest && !file.endsWith('.dxf')) continue;
      const browserOutputs = await analyse(file);
      const native = nativeOutputs(path.basename(file), path.dirname(file), nest ? ['--nest'] : []);
      const label = `${path.basename(file)}${nest ? ' --nest' : ''}`;
      assert.equal(browserOutputs.status, native.status, `${label}: exit status`);
      for (const name of ['report.json', 'loops.csv', 'page.html']) {
        assert.ok(native[name] !== undefined, `${label}: the native tool wrote ${name}`);
        assert.ok(browserOutputs[name] === native[name], `${label}: ${name} differs from native`);
      }
    }
  }
  await setNest(false);
  await page.screenshot({ path: path.join(out, 'analyser-last-drawing.png') });
});

test('a text sequence and regions of loose lines, with and without a gap, give the native outputs', async () => {
  // The site's features one a line: a GeoJSON text sequence, told apart by its content.
  const site = JSON.parse(fs.readFileSync(path.join(source, 'examples/site.geojson'), 'utf8'));
  fs.writeFileSync(path.join(out, 'site-lines.geojsons'),
    site.features.map((feature) => JSON.stringify(feature)).join('\n') + '\n');
  const examples = path.join(source, 'examples');
  const cases = [
    { file: path.join(out, 'site-lines.geojsons'), regions: false, gap: '', args: [] },
    { file: path.join(examples, 'floor-plan-lines.dxf'), regions: true, gap: '', args: ['--regions'] },
    { file: path.join(examples, 'floor-plan-lines.dxf'), regions: true, gap: '100',
      args: ['--regions', '--gap', '100'] },
  ];
  for (const { file, regions, gap, args } of cases) {
    await setRegions(regions, gap);
    const browserOutputs = await analyse(file);
    const native = nativeOutputs(path.basename(file), path.dirname(file), args);
    const label = [path.basename(file), ...args].join(' ');
    assert.equal(browserOutputs.status, native.status, `${label}: exit status`);
    for (const name of ['report.json', 'loops.csv', 'page.html']) {
      assert.ok(native[name] !== undefined, `${label}: the native tool wrote ${name}`);
      assert.ok(browserOutputs[name] === native[name], `${label}: ${name} differs from native`);
    }
  }
  // The options change the answer: regions find polygons where the lines alone give none.
  const plain = nativeOutputs('floor-plan-lines.dxf', examples, []);
  assert.notEqual(plain['report.json'], nativeOutputs('floor-plan-lines.dxf', examples, ['--regions'])['report.json']);
  await page.screenshot({ path: path.join(out, 'analyser-regions.png') });
  await setRegions(false, '');
});

test('hostile files end in the tool\'s error line and the page stays usable', async () => {
  const plan = fs.readFileSync(path.join(source, 'examples/slab-plan.dxf'));
  const hostile = {
    'truncated.dxf': plan.subarray(0, Math.floor(plan.length / 2)),
    'binary.dxf': Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 131 + 7) % 256)),
    'truncated.json': Buffer.from('{"polygons": [{"name": "a", "loops": [[[0, 0], [1'),
    'empty.geojson': Buffer.alloc(0),
  };
  for (const [name, bytes] of Object.entries(hostile)) {
    const file = path.join(out, name);
    fs.writeFileSync(file, bytes);
    const browserOutputs = await analyse(file);
    const native = nativeOutputs(name, out, []);
    assert.equal(browserOutputs.status, native.status, `${name}: exit status`);
    assert.notEqual(browserOutputs.status, 0, `${name}: refused`);
    const shown = await page.$$eval('#messages li.error', (items) => items.map((item) => item.textContent));
    assert.ok(shown.some((line) => line.startsWith('tamo-polygon: error: ')), `${name}: error line shown`);
    assert.equal(await page.evaluate(() => window.tamoPage.problemCount()), 0,
      `${name}: nothing of the last report is left on show`);
    assert.equal(await loopsDrawn(), false, `${name}: no loop drawn`);
    await page.screenshot({ path: path.join(out, `analyser-${name}.png`) });
  }
  const after = await analyse(path.join(source, 'examples/slab.json'));
  assert.equal(after.status, 0, 'a good file after the hostile ones');
  assert.equal(await loopsDrawn(), true, 'its loops drawn');
  assert.equal(after['report.json'], nativeOutputs('slab.json', path.join(source, 'examples'), [])['report.json']);
});

test('a file dropped on the drop zone is analysed as one chosen with the button', async () => {
  const file = path.join(source, 'examples/site.geojson');
  const base64 = fs.readFileSync(file).toString('base64');
  const before = await page.evaluate(() => window.tamoAnalyser.runs());
  await page.evaluate((name, text) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    const zone = document.getElementById('drop');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, path.basename(file), base64);
  await page.waitForFunction((runs) => window.tamoAnalyser.runs() > runs && !window.tamoAnalyser.busy(),
    { timeout: 60000 }, before);
  const dropped = await page.evaluate(() => window.tamoAnalyser.lastOutputs());
  const native = nativeOutputs(path.basename(file), path.dirname(file), []);
  assert.equal(dropped.status, 0);
  assert.ok(dropped['report.json'] === native['report.json'], 'the JSON report is the native one');
});

test('a drawing\'s layers are listed to pick from, and the picked ones are read', async () => {
  const dir = path.join(source, 'examples');
  await analyse(path.join(dir, 'slab-plan.dxf'));
  const listing = JSON.parse(execFileSync(required('TAMO_NATIVE_TOOL'),
    ['--list-layers', '--json', 'slab-plan.dxf'], { cwd: dir, encoding: 'utf8' }));
  const names = await page.$$eval('#layer-table tbody tr', (rows) => rows.map((row) => row.cells[1].textContent));
  assert.deepEqual(names, listing.inputs[0].layers.map((layer) => layer.name));
  const picked = ['S-SLAB', 'S-COL'];
  for (const name of picked) {
    await page.click(`#layer-table tbody tr:nth-child(${names.indexOf(name) + 1}) input`);
  }
  assert.equal(await page.$eval('#layers', (field) => field.value), 'S-SLAB, S-COL');
  const before = await page.evaluate(() => window.tamoAnalyser.runs());
  await page.click('#again');
  await page.waitForFunction((runs) => window.tamoAnalyser.runs() > runs && !window.tamoAnalyser.busy(),
    { timeout: 60000 }, before);
  const outputs = await page.evaluate(() => window.tamoAnalyser.lastOutputs());
  const native = nativeOutputs('slab-plan.dxf', dir, ['--layer', 'S-SLAB', '--layer', 'S-COL']);
  assert.equal(outputs.status, native.status);
  assert.ok(outputs['report.json'] === native['report.json'], 'the report of the picked layers');
  assert.notEqual(outputs['report.json'], nativeOutputs('slab-plan.dxf', dir, [])['report.json']);
  await page.screenshot({ path: path.join(out, 'analyser-layers.png') });
  await page.evaluate(() => { document.getElementById('layers').value = ''; });
});

test('Cancel stops a long run, and the next file is analysed', async () => {
  // The benchmark's input of 10,000 polygons: seconds of work, so Cancel comes while it runs.
  execFileSync('python3', [path.join(source, 'bench/tool/generate.py'), '--out', out,
    '--polygons', '10000', '--holes', '0'], { stdio: 'ignore' });
  await (await page.$('#file')).uploadFile(path.join(out, 'many.geojson'));
  await page.waitForFunction(() => window.tamoAnalyser.busy(), { timeout: 30000 });
  // The bar measures the share of the file read: it moves, and never past the whole.
  const share = () => page.$eval('#progress', (bar) => (bar.hasAttribute('value') ? bar.value : null));
  await page.waitForFunction(() => {
    const bar = document.getElementById('progress');
    return bar.hasAttribute('value') && bar.value > 0 && bar.value < 1;
  }, { timeout: 30000 });
  const first = await share();
  await page.waitForFunction((seen) => document.getElementById('progress').value > seen,
    { timeout: 30000 }, first);
  const later = await share();
  assert.ok(later > first && later <= 1, `the bar moved from ${first} to ${later}`);
  await page.click('#cancel');
  assert.equal(await page.evaluate(() => window.tamoAnalyser.busy()), false);
  assert.equal(await page.$eval('#run-status', (element) => element.textContent), 'Cancelled.');
  await page.waitForFunction(() => window.tamoAnalyser.ready(), { timeout: 30000 });
  const next = await analyse(path.join(source, 'examples/column.json'));
  assert.equal(next.status, 0);
  assert.ok(next['report.json'] ===
    nativeOutputs('column.json', path.join(source, 'examples'), [])['report.json']);
});

// The benchmark's input of `polygons` polygons, in a folder of its own.
function benchmarkInput(polygons) {
  const dir = path.join(out, `bench-${polygons}`);
  fs.mkdirSync(dir, { recursive: true });
  execFileSync('python3', [path.join(source, 'bench/tool/generate.py'), '--out', dir,
    '--polygons', String(polygons), '--holes', '0'], { stdio: 'ignore' });
  return path.join(dir, 'many.geojson');
}

// A drawing of `polygons` closed outlines in a folder of its own, on a grid of 5 m cells and
// three layers: rectangles, rectangles with one side bent out by a half circle, and circles.
function drawingInput(polygons) {
  const dir = path.join(out, `drawing-${polygons}`);
  fs.mkdirSync(dir, { recursive: true });
  const lines = ['0', 'SECTION', '2', 'HEADER', '9', '$ACADVER', '1', 'AC1015', '9', '$INSUNITS',
    '70', '4', '0', 'ENDSEC', '0', 'SECTION', '2', 'ENTITIES'];
  const side = Math.ceil(Math.sqrt(polygons));
  for (let i = 0; i < polygons; ++i) {
    const x = (i % side) * 5000;
    const y = Math.floor(i / side) * 5000;
    if (i % 3 === 2) {
      lines.push('0', 'CIRCLE', '8', 'S-COL', '10', String(x + 2000), '20', String(y + 2000),
        '40', '400');
      continue;
    }
    const bulge = i % 3;
    lines.push('0', 'LWPOLYLINE', '8', bulge ? 'S-WALL' : 'S-SLAB', '90', '4', '70', '1',
      '10', String(x), '20', String(y), '10', String(x + 4000), '20', String(y),
      '42', String(bulge), '10', String(x + 4000), '20', String(y + 3000),
      '10', String(x), '20', String(y + 3000));
  }
  lines.push('0', 'ENDSEC', '0', 'EOF', '');
  const file = path.join(dir, `drawing-${polygons}.dxf`);
  fs.writeFileSync(file, lines.join('\n'));
  return file;
}

// `file` analysed in the page and by the native tool on one job: the page's time (for a
// drawing its layers' listing and then its report, as a person waits for them) against the
// native tool's report, which must be the page's.
async function timedAgainstNative(file, what) {
  const outputs = await analyse(file);
  const pageMs = (await page.evaluate(() => window.tamoAnalyser.timings())).lastRun;
  const started = process.hrtime.bigint();
  const native = nativeOutputs(path.basename(file), path.dirname(file), ['--jobs', '1']);
  const nativeMs = Number(process.hrtime.bigint() - started) / 1e6;
  assert.ok(outputs['report.json'] === native['report.json'], `${what}: the native report`);
  console.log(`# budget: ${what} ${Math.round(pageMs)} ms in the page, native --jobs 1 ` +
    `${Math.round(nativeMs)} ms (its outputs included): ${(pageMs / nativeMs).toFixed(2)} times (within 3)`);
}

// The budgets of docs/analyser.md. The page's size is the same on every machine and is held to
// its budget; the times and the memory depend on the machine and are reported, never judged.
test('the budgets: the page\'s size held, the time and memory reported', async () => {
  const html = fs.readFileSync(required('TAMO_ANALYSER_PAGE'));
  const gzipped = gzipSync(html, { level: 9 }).length;
  console.log(`# budget: page ${html.length} bytes (under 1,500,000), ${gzipped} gzipped ` +
    '(under 500,000)');
  assert.ok(html.length < 1500000, `the page is ${html.length} bytes`);
  assert.ok(gzipped < 500000, `the page is ${gzipped} bytes gzipped`);
  console.log(`# budget: module ready ${readyMs} ms after the page was asked for (within 500)`);

  const pid = browser.process().pid;
  const before = residentMb(pid);
  await timedAgainstNative(benchmarkInput(20000), '20,000 polygons');
  const afterOne = residentMb(pid);
  // Ten drops of a smaller input after the large one: memory must come back to what one drop
  // of the large input left, plus at most its working set.
  const small = benchmarkInput(2000);
  for (let drop = 0; drop < 10; ++drop) await analyse(small);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const afterTen = residentMb(pid);
  console.log(`# budget: browser resident ${Math.round(before)} MB before, ${Math.round(afterOne)} MB ` +
    `after 20,000 polygons (working set ${Math.round(afterOne - before)} MB), ` +
    `${Math.round(afterTen)} MB after ten more drops (within ${Math.round(2 * afterOne - before)})`);
  await timedAgainstNative(drawingInput(20000), 'a drawing of 20,000 polygons');
});

test('no console error, page error or request beyond the page\'s own file', () => {
  assert.deepEqual(problems, []);
});
