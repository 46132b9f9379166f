// What the browser tests and the screenshot share: the tool run on inputs, Debian's chromium
// started headless through puppeteer-core (which downloads no browser of its own), and a page
// loaded with every console error, page error and request recorded.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the CTest registration sets it)`);
  return value;
}

export const tool = () => required('TAMO_POLYGON_EXE');
export const examplesDir = () => required('TAMO_EXAMPLES_DIR');
export const outputDir = () => {
  const dir = required('TAMO_BROWSER_OUT');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
};

// The examples (plans, GeoJSON, drawings) as the demo names them (examples/NAME), run from the
// examples' parent folder.
export function exampleFiles() {
  return fs.readdirSync(examplesDir())
    .filter((name) => ['.json', '.geojson', '.dxf'].some((ending) => name.endsWith(ending)))
    .sort()
    .map((name) => path.join(path.basename(examplesDir()), name));
}

// The examples as the demo's combined page reads them: without the drawings of loose lines,
// which the demo reads as regions on their own (their linework lies over the other examples).
export function combinedExampleFiles() {
  return exampleFiles().filter((file) => !/-lines\.dxf$/.test(file));
}

// Runs the tool on `inputs` (relative to `cwd`), writing the JSON report and the page; returns
// the report and the page's file: URL.
export function runTool(stem, inputs, cwd = path.dirname(examplesDir()), extra = []) {
  const dir = outputDir();
  const json = path.join(dir, `${stem}.json`);
  const html = path.join(dir, `${stem}.html`);
  execFileSync(tool(), ['--json', '-o', json, '--html', html, ...extra, ...inputs],
    { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  return { report: JSON.parse(fs.readFileSync(json, 'utf8')), html, url: pathToFileURL(html).href };
}

export async function launch() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--disable-dev-shm-usage', '--font-render-hinting=none'];
  // Chromium's sandbox refuses to run as root, as CI runs.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.TAMO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// Opens `url` in a new tab of `width` x `height` px and waits for the first drawing. `problems`
// collects console errors, uncaught exceptions, failed requests and every request for anything
// but the page itself.
export async function open(browser, url, width = 1200, height = 800) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('request', (request) => {
    if (request.url() !== url) problems.push(`request: ${request.url()}`);
  });
  await page.setViewport({ width, height });
  await page.goto(url, { waitUntil: 'load' });
  await settle(page);
  return { page, problems };
}

// Waits until the page has drawn its current view.
export async function settle(page) {
  await page.waitForFunction(() => window.tamoPage && window.tamoPage.drawn(), { timeout: 20000 });
}

export async function screenshot(page, name) {
  const file = path.join(outputDir(), `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}
