
// The analyser's worker: it holds the compiled module and runs the tool once for each file it is
// sent, in a fresh instance each time, so that nothing of one run (memory, files, state) is left
// for the next. Its messages:
//   in:  {type: 'init', wasm: ArrayBuffer}            out: {type: 'ready', ms}
//   in:  {type: 'run', kind, name, bytes: ArrayBuffer, args}
//                                     out: {type: 'done', kind, status, stderr, files}
//                                       or {type: 'failed', kind, message}
//                                     and on the way {type: 'progress', kind, read, size}
// `kind` 'report' runs the report (report.json, loops.csv, page.html), 'layers' the listing of
// the layers (--list-layers --json, layers.json); `files` maps each output's name to its bytes.
(function () {
  'use strict';
  let compiled = null;

  // The tool reads its input in one pass, each polygon analysed as soon as it has been read
  // (one job here), so the bytes it has read of its input measure how far it has come. They are
  // counted where every read of the in-memory files passes (FS.read), which leaves the tool and
  // its outputs as they are; the page is told at each 1/200 of the file, and at its end.
  function countReading(fs, path, kind, size) {
    const read = fs.read;
    let done = 0;
    let told = 0;
    fs.read = function (stream) {
      const count = read.apply(this, arguments);
      if (stream.path === path && count > 0) {
        done += count;
        if (done >= size || (done - told) * 200 >= size) {
          told = done;
          self.postMessage({ type: 'progress', kind: kind, read: done, size: size });
        }
      }
      return count;
    };
  }

  // A plan of `count` twelve-cornered outlines, each with a square hole, every other one with an
  // arc: the work of a real file in small (reading, analysis, every output), for the warm-up
  // below.
  function warmUpPlan(count) {
    const polygons = [];
    for (let k = 0; k < count; ++k) {
      const x = (k % 40) * 100;
      const y = Math.floor(k / 40) * 100;
      const outline = [];
      for (let i = 0; i < 12; ++i) {
        const radius = i % 2 === 0 ? 40 : 25;
        const angle = (2 * Math.PI * i) / 12;
        const vertex = [Math.round((x + radius * Math.cos(angle)) * 1000) / 1000,
          Math.round((y + radius * Math.sin(angle)) * 1000) / 1000];
        if (i === 0 && k % 2 === 0) vertex.push(0.2);
        outline.push(vertex);
      }
      const hole = [[x - 5, y - 5], [x - 5, y + 5], [x + 5, y + 5], [x + 5, y - 5]];
      polygons.push({ name: 'warm-up ' + k, loops: [{ closed: true, vertices: outline },
        { closed: true, vertices: hole }] });
    }
    return new TextEncoder().encode(JSON.stringify({ polygons: polygons }));
  }

  // The engine first runs the module's code as compiled quickly and compiles a function for speed
  // only once it has run a while, so the first file would be analysed at about half speed. One
  // run on a small plan after the module is ready (a few hundred milliseconds, nothing sent back)
  // gets the code that every file runs compiled for speed before a person's first file.
  function warmUp() {
    const bytes = warmUpPlan(600).buffer;
    return run({ type: 'run', kind: 'warm-up', name: 'warm-up.json', bytes: bytes, args: [] })
      .catch(function () {});
  }

  async function run(message) {
    let stderr = '';
    const module = await createTamoPolygon({
      noInitialRun: true,
      print: function () {},
      printErr: function (text) { stderr += text + '\n'; },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(function (instance) { receive(instance); });
        return {};
      },
    });
    module.FS.mkdir('/in');
    module.FS.mkdir('/out');
    // The name as given, but never a path: the report names the input by it.
    const name = String(message.name).replace(/[\/\\]/g, '_') || 'input';
    module.FS.writeFile('/in/' + name, new Uint8Array(message.bytes));
    if (message.kind !== 'warm-up') {
      countReading(module.FS, '/in/' + name, message.kind, message.bytes.byteLength);
    }
    module.FS.chdir('/in');
    const layers = message.kind === 'layers';
    const outputs = layers ? ['layers.json'] : ['report.json', 'loops.csv', 'page.html'];
    const args = message.args.concat(layers
      ? ['--list-layers', '--json', '-o', '/out/layers.json', name]
      : ['--json', '-o', '/out/report.json', '--csv', '/out/loops.csv', '--html', '/out/page.html',
        name]);
    const status = module.callMain(args);
    const files = {};
    outputs.forEach(function (output) {
      try {
        files[output] = module.FS.readFile('/out/' + output);
      } catch (error) {
        // Not written: the run failed before it committed its outputs.
      }
    });
    if (message.kind === 'warm-up') return;
    const transfer = Object.keys(files).map(function (output) { return files[output].buffer; });
    self.postMessage({ type: 'done', kind: message.kind, status: status, stderr: stderr,
      files: files }, transfer);
  }

  self.onmessage = function (event) {
    const message = event.data;
    if (message.type === 'init') {
      const started = performance.now();
      WebAssembly.compile(message.wasm).then(function (module) {
        compiled = module;
        self.postMessage({ type: 'ready', ms: performance.now() - started });
        warmUp();
      }, function (error) {
        self.postMessage({ type: 'failed', message: String(error) });
      });
    } else if (message.type === 'run') {
      run(message).catch(function (error) {
        self.postMessage({ type: 'failed', kind: message.kind,
          message: String(error && error.message || error) });
      });
    }
  };
})();
