// How the page copes with a large plan: its size, its load and its drawing, and the frames a
// person sees while panning. Prints numbers; judges nothing (the tests do not time the page).
// Usage: node measure.mjs [POLYGONS]   (default 10000; env as for the tests): a generated site
//        node measure.mjs bench         the benchmark's input of 10,000 polygons
//                                       (bench/tool/generate.py), and the examples' pages' sizes
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { exampleFiles, launch, open, outputDir, runTool, settle } from './support.mjs';

const bench = process.argv[2] === 'bench';
const count = bench ? 10000 : Number(process.argv[2] || 10000);
// A site of `count` plots in a square grid: each plot an outline of 12 vertices, every tenth with
// a square hole, 10 m apart.
const side = Math.ceil(Math.sqrt(count));
const polygons = [];
let vertices = 0;
for (let i = 0; i < count && !bench; ++i) {
  const x = (i % side) * 10000, y = Math.floor(i / side) * 10000;
  const outline = [];
  for (let k = 0; k < 12; ++k) {
    const a = (2 * Math.PI * k) / 12, r = 3000 + 1500 * ((k * 7 + i) % 3) / 2;
    outline.push([Math.round(x + 5000 + r * Math.cos(a)), Math.round(y + 5000 + r * Math.sin(a))]);
  }
  const loops = [{ vertices: outline }];
  if (i % 10 === 0) {
    loops.push({ vertices: [[x + 4000, y + 4000], [x + 4000, y + 6000], [x + 6000, y + 6000], [x + 6000, y + 4000]] });
  }
  vertices += loops.reduce((n, l) => n + l.vertices.length, 0);
  polygons.push({ name: `plot ${i}`, loops });
}
if (bench) {
  for (const file of exampleFiles()) {
    const { html } = runTool(`example-${path.basename(file)}`, [file]);
    console.log(`${file}: page ${fs.statSync(html).size} bytes`);
  }
  const { html } = runTool('examples-all', exampleFiles());
  console.log(`all examples in one page: ${fs.statSync(html).size} bytes`);
}
let input = path.join(outputDir(), `site-${count}-input.json`);
if (bench) {
  const dir = path.join(outputDir(), 'bench');
  execFileSync('python3', [path.resolve(path.dirname(process.env.TAMO_EXAMPLES_DIR), 'bench/tool/generate.py'),
    '--out', dir, '--polygons', String(count), '--holes', '0'], { stdio: 'ignore' });
  input = path.join(dir, 'many.geojson');
} else {
  fs.writeFileSync(input, JSON.stringify({ units: 'mm', polygons }));
}
const { html, url } = runTool(bench ? 'bench-10000' : `site-${count}`, [input], outputDir());
// The page's data split into the reports' records and the geometry (each as compact JSON).
const text = fs.readFileSync(html, 'utf8');
const bytes = Buffer.byteLength(text);
const start = text.indexOf('>', text.indexOf('id="tamo-polygons"')) + 1;
const data = text.slice(start, text.indexOf('</script>', start));
const records = JSON.parse(data);
const reportBytes = records.reduce((n, r) => n + JSON.stringify(r.report).length, 0);
const geometryBytes = records.reduce((n, r) => n + JSON.stringify(r.geometry).length, 0);
const loops = records.reduce((n, r) => n + r.geometry.length, 0);
if (bench) vertices = records.reduce((n, r) => n + r.geometry.reduce((m, g) => m + g.xy.length / 2, 0), 0);
console.log(`${count} polygons, ${loops} loops, ${vertices} vertices: page ${bytes} bytes, ` +
  `${(bytes / vertices).toFixed(1)} bytes per vertex in all; geometry ${(geometryBytes / vertices).toFixed(1)} ` +
  `bytes per vertex, the report's record ${(reportBytes / loops).toFixed(0)} bytes per loop, ` +
  `the page around its data ${bytes - Buffer.byteLength(data)} bytes`);

const browser = await launch();
try {
  const started = Date.now();
  const { page, problems } = await open(browser, url, 1400, 900);
  const loaded = Date.now() - started;
  const times = await page.evaluate(() => window.tamoPage.renderTimes());
  console.log(`loaded and first drawn in ${loaded} ms; in the page, from its start: render() at ` +
    `${times.started.toFixed(0)} ms, its first drawing done at ${times.drawn.toFixed(0)} ms ` +
    `(time to first render ${(times.drawn - times.started).toFixed(0)} ms); drawing the fitted view took ` +
    `${(await page.evaluate(() => window.tamoPage.drawMs())).toFixed(1)} ms`);
  // Frames while dragging: the time between animation frames as the page paints them.
  async function pan(label) {
    await page.evaluate(() => {
      window.frames_ = [];
      const tick = (t) => { window.frames_.push(t); if (window.frames_.length < 400) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
    });
    await page.mouse.move(700, 450);
    await page.mouse.down();
    for (let i = 1; i <= 60; ++i) await page.mouse.move(700 - i * 5, 450 - i * 3);
    await page.mouse.up();
    await settle(page);
    const frames = await page.evaluate(() => window.frames_);
    const gaps = frames.slice(1).map((t, i) => t - frames[i]).sort((a, b) => a - b);
    const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1);
    const drawn = await page.$eval('#plan', (svg) => svg.dataset.visibleLoops);
    console.log(`${label}: frames while panning median ${at(0.5)} ms, 95th percentile ${at(0.95)} ms, ` +
      `longest ${at(1)} ms; ${drawn} loops drawn, last drawing ${(await page.evaluate(() => window.tamoPage.drawMs())).toFixed(1)} ms`);
  }
  await pan('fitted');
  // Zoomed about the first vertex of the middle polygon, so that there is something in view
  // whatever the layout: the vertex dragged to the middle of the view, then eight steps of + (1.5
  // each) about the middle.
  const [x, y] = records[Math.floor(records.length / 2)].geometry[0].xy;
  const { scale, tx, ty } = await page.evaluate(() => window.tamoPage.view());
  const box = await page.$eval('#view', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, w: r.width, h: r.height }; });
  await page.mouse.move(box.left + tx + x * scale, box.top + ty - y * scale);
  await page.mouse.down();
  await page.mouse.move(box.left + box.w / 2, box.top + box.h / 2, { steps: 5 });
  await page.mouse.up();
  await page.focus('#view');
  for (let i = 0; i < 8; ++i) await page.keyboard.press('+');
  await settle(page);
  await pan('zoomed in 25 times');
  if (problems.length) console.log(`problems: ${problems.join('; ')}`);
} finally {
  await browser.close();
}
