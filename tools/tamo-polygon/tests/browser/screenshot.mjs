// The README's picture of the page: the plan and GeoJSON examples in one page, the slab's
// opening hovered (the DXF example is drawn on the same spot as the plan's slab, so it stays out).
// Usage: node screenshot.mjs OUTPUT.png   (TAMO_POLYGON_EXE, TAMO_EXAMPLES_DIR and
// TAMO_BROWSER_OUT as for the tests; the `page-screenshot` target sets them).
import path from 'node:path';
import { exampleFiles, launch, open, runTool } from './support.mjs';

const output = process.argv[2];
if (!output) {
  console.error('usage: node screenshot.mjs OUTPUT.png');
  process.exit(2);
}
const { report, url } = runTool(
  'screenshot',
  exampleFiles().filter((name) => !name.endsWith('.dxf')),
);
const browser = await launch();
try {
  const { page, problems } = await open(browser, url, 1200, 720);
  const slab = report.polygons.findIndex((r) => r.name === 'slab S1');
  const at = await page.evaluate((id) => {
    const line = document.getElementById(id);
    const p = line.getPointAtLength(line.getTotalLength() * 0.3);
    const r = line.ownerSVGElement.getBoundingClientRect();
    return { x: r.left + p.x, y: r.top + p.y };
  }, `p${slab}-l1`);
  await page.mouse.move(at.x, at.y);
  await page.waitForFunction((p) => document.getElementById('details').dataset.polygon === String(p), {}, slab);
  await page.screenshot({ path: path.resolve(output) });
  if (problems.length) throw new Error(problems.join('\n'));
  console.log(`screenshot: ${path.resolve(output)}`);
} finally {
  await browser.close();
}
