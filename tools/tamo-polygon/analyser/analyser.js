// The analyser: a dropped or chosen file is analysed by the tool itself, built for WebAssembly,
// on a worker made from this page's own text (a blob: URL); a drawing's layers are listed first,
// for a person to pick from. The report is shown by the page's code (window.tamoPage.render)
// and offered for download. Nothing is fetched or sent:
// the page's policy allows no connection at all.
(function () {
  'use strict';

  const byId = function (id) { return document.getElementById(id); };
  const drop = byId('drop');
  const fileInput = byId('file');
  const progress = byId('progress');
  const cancel = byId('cancel');
  const status = byId('run-status');
  const messages = byId('messages');
  const downloads = byId('downloads');
  const again = byId('again');
  const layerPicker = byId('layer-picker');
  const layerRows = byId('layer-table').tBodies[0];
  const layersField = byId('layers');
  const timings = { ready: null, lastRun: null };
  let lastOutputs = {};
  let runs = 0;
  let worker = null;
  let ready = false;
  let busy = false;
  let pending = null;
  let urls = [];
  // The file on show: its name and bytes, kept so that it can be analysed again with other
  // options.
  let current = null;

  // The module as the page holds it: an LZMA stream in base64, unpacked by the page's unpacker
  // module (the LZMA SDK's decoder, also in base64), still one file and a quarter smaller than
  // the module gzipped.
  function bytesOf(id) {
    const binary = atob(byId(id).textContent.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  const wasm = WebAssembly.instantiate(bytesOf('tamo-unpacker'), {
    env: { emscripten_notify_memory_growth: function () {} },
  }).then(function (result) {
    const unpacker = result.instance.exports;
    unpacker._initialize();
    const stream = bytesOf('tamo-module');
    // The unpacked size: 8 bytes little-endian after the 5 of the stream's properties.
    const size = Number(new DataView(stream.buffer).getBigUint64(5, true));
    const source = unpacker.malloc(stream.length);
    const target = unpacker.malloc(size);
    if (source === 0 || target === 0) throw new Error('no memory to unpack ' + size + ' bytes');
    new Uint8Array(unpacker.memory.buffer, source, stream.length).set(stream);
    if (unpacker.TamoLzmaUnpack(target, size, source, stream.length) !== 0) {
      throw new Error('the module\'s stream is damaged');
    }
    return new Uint8Array(unpacker.memory.buffer, target, size).slice().buffer;
  });
  const workerUrl = URL.createObjectURL(
    new Blob([byId('tamo-worker').textContent], { type: 'text/javascript' }));

  function startWorker() {
    ready = false;
    worker = new Worker(workerUrl);
    worker.onmessage = onWorkerMessage;
    worker.onerror = function (event) { finish(); showError('the analyser failed: ' + event.message); };
    const starting = worker;
    wasm.then(function (bytes) {
      if (worker === starting) worker.postMessage({ type: 'init', wasm: bytes.slice(0) });
    }, function (error) {
      showError('the analyser cannot unpack its module: ' + error);
    });
  }

  function showError(text) {
    const item = document.createElement('li');
    item.className = 'error';
    item.textContent = text;
    messages.appendChild(item);
    status.textContent = 'Failed.';
  }

  function finish() {
    busy = false;
    again.disabled = !current;
    progress.hidden = true;
    cancel.hidden = true;
  }

  function download(link, name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type }));
    urls.push(url);
    link.href = url;
    link.download = name;
  }

  // The text of the data element `id` of the tool's --html page, whose JSON never holds a "<"
  // followed by "/" (the tool escapes the slash), so the element ends at the first closing tag
  // after it (written here in two parts, which this page's own element needs too). Not parsed
  // as a document: that would apply the page's own style, which this page's policy refuses.
  function dataElement(html, id) {
    const start = html.indexOf('<script type="application/json" id="' + id + '">');
    if (start < 0) return null;
    const from = html.indexOf('>', start) + 1;
    return html.slice(from, html.indexOf('<' + '/script>', from));
  }

  // The page's data as the tool's --html page holds it: its two data elements.
  function pageData(html) {
    const records = dataElement(html, 'tamo-polygons');
    const rest = dataElement(html, 'tamo-report');
    return Object.assign({ records: records !== null ? JSON.parse(records) : [] },
      rest !== null ? JSON.parse(rest) : {});
  }

  // The layers' table of the drawing's --list-layers --json listing, each row with a box that
  // puts its layer in the layers field, or takes it out.
  function showLayers(listing) {
    layerRows.textContent = '';
    const input = listing.inputs && listing.inputs[0];
    const layers = input && Array.isArray(input.layers) ? input.layers : [];
    layers.forEach(function (layer) {
      const row = layerRows.insertRow();
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.setAttribute('aria-label', 'read layer ' + layer.name);
      box.addEventListener('change', function () {
        const names = Array.from(layerRows.querySelectorAll('input')).filter(function (b) {
          return b.checked;
        }).map(function (b) { return b.closest('tr').cells[1].textContent; });
        layersField.value = names.join(', ');
      });
      row.insertCell().appendChild(box);
      const entities = (layer.entities || []).map(function (e) { return e.count + ' ' + e.type; });
      [layer.name, layer.polygons, layer.loops, layer.openLoops, layer.skipped,
        entities.join(', ') || '-'].forEach(function (value) {
        row.insertCell().textContent = String(value);
      });
      if (!layer.inLayerTable) row.cells[1].title = 'not in the drawing\'s LAYER table';
    });
    layerPicker.hidden = layers.length === 0;
  }

  function onWorkerMessage(event) {
    // A cancelled worker's messages still queued are not this run's.
    if (event.target !== worker) return;
    if ((event.data.type === 'done' || event.data.type === 'failed') && event.data.kind !== 'layers') {
      ++runs;
    }
    const message = event.data;
    if (message.type === 'progress') {
      if (busy && message.size > 0) progress.value = Math.min(message.read / message.size, 1);
      return;
    }
    if (message.type === 'ready') {
      ready = true;
      timings.ready = performance.now();
      // A worker started again after Cancel leaves "Cancelled." standing until the next run.
      if (!current) status.textContent = 'Ready: drop a file.';
      if (pending !== null && current) start(pending);
      return;
    }
    if (message.type === 'failed') {
      lastOutputs = { status: 'failed', stderr: message.message };
      finish();
      showError('the analyser failed: ' + message.message);
      return;
    }
    if (message.kind === 'layers') {
      showProgress('Analysing ');
      if (message.files['layers.json']) {
        showLayers(JSON.parse(new TextDecoder().decode(message.files['layers.json'])));
      }
      post('report');
      return;
    }
    finish();
    timings.lastRun = performance.now() - timings.runStarted;
    message.stderr.split('\n').filter(Boolean).forEach(function (line) {
      const item = document.createElement('li');
      if (/^tamo-polygon: error:/.test(line)) item.className = 'error';
      item.textContent = line;
      messages.appendChild(item);
    });
    const files = message.files;
    if (!files['page.html']) {
      lastOutputs = { status: message.status, stderr: message.stderr };
      // The last file's report goes: what is shown is this file's, which has none.
      window.tamoPage.render({});
      status.textContent = 'No report (exit status ' + message.status + ').';
      return;
    }
    const decoder = new TextDecoder();
    lastOutputs = { status: message.status, stderr: message.stderr };
    Object.keys(files).forEach(function (output) { lastOutputs[output] = decoder.decode(files[output]); });
    const name = timings.name.replace(/\.[^.]*$/, '');
    download(byId('download-json'), name + '.json', files['report.json'], 'application/json');
    download(byId('download-csv'), name + '.csv', files['loops.csv'], 'text/csv');
    download(byId('download-html'), name + '.html', files['page.html'], 'text/html');
    downloads.hidden = false;
    window.tamoPage.render(pageData(decoder.decode(files['page.html'])));
    status.textContent = timings.name + ': analysed in ' + Math.round(timings.lastRun) + ' ms' +
      (message.status === 0 ? '.' : ' (exit status ' + message.status + ').');
  }

  function argsOfOptions() {
    const args = [];
    byId('layers').value.split(',').map(function (s) { return s.trim(); }).filter(Boolean)
      .forEach(function (pattern) { args.push('--layer', pattern); });
    if (byId('units').value) args.push('--units', byId('units').value);
    if (byId('nest').checked) args.push('--nest');
    if (byId('curve-tolerance').value) args.push('--curve-tolerance', byId('curve-tolerance').value);
    if (byId('regions').checked) {
      args.push('--regions');
      if (byId('gap').value) args.push('--gap', byId('gap').value);
    }
    return args;
  }

  // Sends the current file to the worker: its layers' listing first (a drawing's, when it is
  // new), then its report.
  function post(kind) {
    const bytes = current.bytes.slice(0);
    worker.postMessage({ type: 'run', kind: kind, name: current.name, bytes: bytes,
      args: kind === 'layers' ? [] : argsOfOptions() }, [bytes]);
  }

  // The bar runs without a measure until the tool has read its first bytes of the file, and
  // then shows the share of the file read (the worker's 'progress' messages).
  function showProgress(doing) {
    progress.removeAttribute('value');
    status.textContent = doing + current.name + '…';
  }

  function start(withLayers) {
    if (!ready) {
      pending = withLayers;
      return;
    }
    pending = null;
    busy = true;
    again.disabled = true;
    urls.forEach(function (url) { URL.revokeObjectURL(url); });
    urls = [];
    downloads.hidden = true;
    messages.textContent = '';
    progress.hidden = false;
    cancel.hidden = false;
    showProgress(withLayers ? 'Listing the layers of ' : 'Analysing ');
    timings.name = current.name;
    timings.runStarted = performance.now();
    post(withLayers ? 'layers' : 'report');
  }

  function run(file) {
    file.arrayBuffer().then(function (bytes) {
      current = { name: file.name, bytes: bytes };
      layerRows.textContent = '';
      layerPicker.hidden = true;
      layersField.value = '';
      start(/\.dxf$/i.test(file.name));
    }, function (error) {
      showError(file.name + ': cannot read: ' + error);
    });
  }

  again.addEventListener('click', function () {
    if (current && !busy) start(false);
  });
  cancel.addEventListener('click', function () {
    if (!busy) return;
    worker.terminate();
    finish();
    status.textContent = 'Cancelled.';
    startWorker();
  });
  fileInput.addEventListener('change', function () {
    if (fileInput.files.length > 0 && !busy) run(fileInput.files[0]);
    fileInput.value = '';
  });
  ['dragenter', 'dragover'].forEach(function (type) {
    drop.addEventListener(type, function (event) {
      event.preventDefault();
      drop.classList.add('over');
    });
  });
  ['dragleave', 'drop'].forEach(function (type) {
    drop.addEventListener(type, function () { drop.classList.remove('over'); });
  });
  drop.addEventListener('drop', function (event) {
    event.preventDefault();
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0 && !busy) run(files[0]);
  });
  // A drop beside the zone must not make the browser open the file in place of the page.
  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  window.addEventListener('drop', function (event) { event.preventDefault(); });

  // For tests: whether the module is ready, the last run's time, status, messages and outputs
  // (as text).
  window.tamoAnalyser = {
    ready: function () { return ready; },
    busy: function () { return busy; },
    timings: function () { return Object.assign({}, timings); },
    lastOutputs: function () { return Object.assign({}, lastOutputs); },
    runs: function () { return runs; },
  };
  startWorker();
})();
