// Measures the analyser page in Debian's chromium and prints the figures (no test judges time):
// the page's size raw and gzipped, the time from asking for the page to the module's being
// ready, the time to analyse the benchmark's input of N polygons (bench/tool/generate.py) in
// the page and with the native tool on one job, and the browser's memory (the resident size of
// all its processes) after one and after ten drops of it.
//
//   TAMO_ANALYSER_PAGE=... TAMO_NATIVE_TOOL=... TAMO_SOURCE_DIR=... TAMO_BROWSER_OUT=...
//   TAMO_CHROMIUM=/usr/bin/chromium node measure-analyser.mjs [N]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { residentMb } from './resident-memory.mjs';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const polygons = Number(process.argv[2] || 20000);
const out = env('TAMO_BROWSER_OUT');
fs.mkdirSync(out, { recursive: true });
execFileSync('python3', [path.join(env('TAMO_SOURCE_DIR'), 'bench/tool/generate.py'), '--out', out,
  '--polygons', String(polygons), '--holes', '0'], { stdio: 'ignore' });
const input = path.join(out, 'many.geojson');

const html = fs.readFileSync(env('TAMO_ANALYSER_PAGE'));
console.log(`page: ${html.length} bytes, ${gzipSync(html, { level: 9 }).length} gzipped`);

const nativeStarted = process.hrtime.bigint();
execFileSync(env('TAMO_NATIVE_TOOL'), ['--jobs', '1', '--json', '-o', path.join(out, 'native.json'),
  '--csv', path.join(out, 'native.csv'), '--html', path.join(out, 'native.html'), 'many.geojson'],
{ cwd: out, stdio: 'ignore' });
const nativeMs = Number(process.hrtime.bigint() - nativeStarted) / 1e6;

const args = ['--disable-gpu', '--no-first-run', '--disable-dev-shm-usage'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: env('TAMO_CHROMIUM'), headless: true, args });
const page = await browser.newPage();
const started = Date.now();
await page.goto(pathToFileURL(env('TAMO_ANALYSER_PAGE')).href);
await page.waitForFunction(() => window.tamoAnalyser && window.tamoAnalyser.ready(), { timeout: 60000 });
console.log(`module ready ${Date.now() - started} ms after the page was asked for`);
const times = [];
const memory = [];
for (let drop = 1; drop <= 10; ++drop) {
  const before = await page.evaluate(() => window.tamoAnalyser.runs());
  await (await page.$('#file')).uploadFile(input);
  await page.waitForFunction((runs) => window.tamoAnalyser.runs() > runs && !window.tamoAnalyser.busy(),
    { timeout: 600000 }, before);
  times.push((await page.evaluate(() => window.tamoAnalyser.timings())).lastRun);
  await new Promise((resolve) => setTimeout(resolve, 500));
  memory.push(residentMb(browser.process().pid));
}
const outputs = await page.evaluate(() => window.tamoAnalyser.lastOutputs());
const same = outputs['report.json'] === fs.readFileSync(path.join(out, 'native.json'), 'utf8');
console.log(`${polygons} polygons: page ${Math.round(times[0])} ms (fastest of ten ${Math.round(Math.min(...times))}), ` +
  `native --jobs 1 ${Math.round(nativeMs)} ms; JSON the same as native: ${same}`);
console.log(`browser resident memory: ${Math.round(memory[0])} MB after one drop, ` +
  `${Math.round(memory[9])} MB after ten`);
await browser.close();
