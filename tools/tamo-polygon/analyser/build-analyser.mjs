// Writes tamo-polygon-analyser.html: one self-contained page that works from file:// offline.
//
//   node build-analyser.mjs --out PAGE --module MODULE.js --wasm MODULE.wasm
//        --unpacker UNPACK.wasm --xz XZ --page-dir DIR --page-scripts DIR/page.js,...
//
// It holds the page's style, markup and script (the --html page's own files, from DIR), the
// analyser's (this folder), the worker's script (the module's JavaScript and
// analyser-worker.js, as text for a blob: URL), the module packed as an LZMA stream by XZ and
// the unpacker module (LzmaUnpack.c), both in base64 (a separate .wasm could not be loaded
// from file://). Its Content-Security-Policy names exactly that: its two scripts and its style
// by their SHA-256, 'wasm-unsafe-eval' to compile the modules, blob: for the worker, data:
// images as the page has; no connection of any kind.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const required of ['out', 'module', 'wasm', 'unpacker', 'xz', 'page-dir', 'page-scripts']) {
  if (!options[required]) throw new Error(`build-analyser.mjs: --${required} is missing`);
}

const read = (path) => readFileSync(path, 'utf8');
const pageFile = (name) => read(join(options['page-dir'], name));
// An element's text is a line feed and then its files, as the policy's hashes are computed.
const element = (parts) => '\n' + parts.join('');
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// Text that would end its element early, or start a comment that hides the rest.
function checked(name, text, forbidden) {
  const lower = text.toLowerCase();
  for (const sequence of forbidden) {
    if (lower.includes(sequence)) {
      throw new Error(`build-analyser.mjs: ${name} holds '${sequence}', which would end its element`);
    }
  }
  return text;
}

// The scripts as the page holds them: minified by terser (Debian's node-terser, found through
// NODE_PATH as emscripten finds its own tools), which writes a string's "<\/" as "</"; it is
// put back, as only strings and regular expressions hold it and both read "<\/" alike.
const { minify } = createRequire(import.meta.url)('terser');
async function minified(text) {
  const result = await minify(text, { compress: true, mangle: true });
  return result.code.replaceAll('</', '<\\/');
}

const style = checked('the style', element([pageFile('page.css'), read(join(here, 'analyser.css'))]), ['</']);
const pageScript = checked('the page script',
  element([await minified(options['page-scripts'].split(',').map(read).join(''))]), ['</', '<!--']);
const analyserScript = checked('the analyser script',
  element([await minified(read(join(here, 'analyser.js')))]), ['</', '<!--']);
const workerScript = checked('the worker script',
  element([await minified(read(options.module) + read(join(here, 'analyser-worker.js')))]),
  ['</script', '<!--']);
// The module as an .lzma stream at xz's best, with one literal context bit and no position bits
// (each saves a little on WebAssembly's byte code). xz writes the unpacked size as unknown; it
// goes into the header, where the page reads it. The same module gives the same stream.
function packed(path) {
  const module = readFileSync(path);
  const stream = execFileSync(options.xz, ['--format=lzma', '--lzma1=preset=9e,lc=1,pb=0',
    '--stdout', path], { maxBuffer: 2 * module.length + 65536 });
  stream.writeBigUInt64LE(BigInt(module.length), 5);
  return stream;
}
const wasm = packed(options.wasm).toString('base64');
const unpacker = readFileSync(options.unpacker).toString('base64');

const policy = ["default-src 'none'",
  `script-src ${hash(pageScript)} ${hash(analyserScript)} 'wasm-unsafe-eval'`,
  'worker-src blob:', `style-src ${hash(style)}`, 'img-src data:'].join('; ');

const page = `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${policy}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>tamo-polygon analyser</title>
<style>${style}</style>
</head>
<body>
${read(join(here, 'analyser.html'))}${pageFile('page.html')}<script type="text/plain" id="tamo-worker">${workerScript}</script>
<script type="application/x-lzma" id="tamo-module">
${wasm}
</script>
<script type="application/wasm" id="tamo-unpacker">
${unpacker}
</script>
<script>${pageScript}</script>
<script>${analyserScript}</script>
</body>
</html>
`;
writeFileSync(options.out, page);
