// Runs the native tool and the WebAssembly one (under this node) on the same inputs with the
// same options and fails on any difference: exit status, standard output, standard error, and
// every output file, byte for byte and in its mode (the umask is the process's in both).
//
//   node compare.mjs --native TOOL --wasm TOOL.js --work DIR [--jobs N] [--terminal] INPUT...
//
// Inputs are named relative to the folder this runs in, as the reports show them. For each one
// the tool runs twice: the summary table on standard output with the picture, the page and the
// CSV beside it, and the JSON report; a DXF drawing once more nested (--nest) with the wide
// table, once listing its layers and once as regions (--regions) in the JSON report. The two
// tools are started in the same way, with pipes for their standard streams (so neither is at a
// terminal); with --terminal each input is also run at a terminal (util-linux's script gives it
// one), where the progress line must be the same.
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';

function parseArguments(argv) {
    const options = { jobs: 2, inputs: [], terminal: false };
    for (let i = 0; i < argv.length; ++i) {
        const name = argv[i];
        if (name === '--terminal') {
            options.terminal = true;
        } else if (name === '--native' || name === '--wasm' || name === '--work' || name === '--jobs') {
            options[name.slice(2)] = argv[++i];
        } else {
            options.inputs.push(name);
        }
    }
    for (const required of ['native', 'wasm', 'work']) {
        if (!options[required]) {
            throw new Error(`compare.mjs: --${required} is missing`);
        }
    }
    if (options.inputs.length === 0) {
        throw new Error('compare.mjs: no inputs');
    }
    return options;
}

// The runs of one input: each a name and the options, with OUT/ standing for the run's folder.
function runsOf(input, terminal) {
    const runs = [
        ['summary', ['--svg', 'OUT/picture.svg', '--html', 'OUT/page.html', '--csv',
                     'OUT/loops.csv', '-o', 'OUT/table.txt', input]],
        ['json', ['--json', '--jobs', '4', input]],
    ];
    if (input.toLowerCase().endsWith('.dxf')) {
        runs.push(['nested', ['--nest', '--wide', '--all', input]]);
        runs.push(['layers', ['--list-layers', input]]);
        runs.push(['regions', ['--regions', '--json', input]]);
    }
    if (terminal) {
        runs.push(['terminal', ['-o', 'OUT/table.txt', input]]);
    }
    return runs;
}

// The command line for a shell, each word in single quotes.
function shellWords(words) {
    return words.map((word) => `'${word.replace(/'/g, "'\\''")}'`).join(' ');
}

function run(command, args, atTerminal) {
    const words = [...command, ...args];
    const argv = atTerminal ? ['script', '-qec', shellWords(words), '/dev/null'] : words;
    return new Promise((resolve, reject) => {
        const child = spawn(argv[0], argv.slice(1),
                            { stdio: ['ignore', 'pipe', 'pipe'] });
        const stdout = [];
        const stderr = [];
        child.stdout.on('data', (chunk) => stdout.push(chunk));
        child.stderr.on('data', (chunk) => stderr.push(chunk));
        child.on('error', reject);
        child.on('close', (status, signal) => resolve({
            status: signal ? `signal ${signal}` : status,
            stdout: Buffer.concat(stdout),
            stderr: Buffer.concat(stderr),
        }));
    });
}

// The files a run wrote, by name: their bytes and their mode.
function filesIn(folder) {
    const files = new Map();
    for (const name of readdirSync(folder).sort()) {
        const path = join(folder, name);
        files.set(name, { bytes: readFileSync(path), mode: statSync(path).mode & 0o7777 });
    }
    return files;
}

// Where two outputs first differ, as a line a person can read.
function firstDifference(what, native, wasm) {
    if (native.equals(wasm)) {
        return null;
    }
    let at = 0;
    while (at < native.length && at < wasm.length && native[at] === wasm[at]) {
        ++at;
    }
    const show = (bytes) => JSON.stringify(bytes.subarray(Math.max(0, at - 40), at + 40).toString());
    return `${what} differs at byte ${at} (native ${native.length} bytes, wasm ${wasm.length}):\n` +
           `    native: ${show(native)}\n    wasm:   ${show(wasm)}`;
}

async function compareRun(options, input, index, [name, args]) {
    const folder = join(options.work, `${String(index).padStart(3, '0')}-${basename(input)}`, name);
    const outputs = { native: join(folder, 'native'), wasm: join(folder, 'wasm') };
    const results = {};
    for (const [tool, command] of [['native', [options.native]],
                                   ['wasm', [process.execPath, options.wasm]]]) {
        rmSync(outputs[tool], { recursive: true, force: true });
        mkdirSync(outputs[tool], { recursive: true });
        const toolArgs = args.map((arg) => arg.replace(/^OUT\//, `${outputs[tool]}/`));
        results[tool] = await run(command, toolArgs, name === 'terminal');
    }
    const problems = [];
    const { native, wasm } = results;
    if (native.status !== wasm.status) {
        problems.push(`exit status: native ${native.status}, wasm ${wasm.status}`);
    }
    for (const stream of ['stdout', 'stderr']) {
        const difference = firstDifference(stream, native[stream], wasm[stream]);
        if (difference) {
            problems.push(difference);
        }
    }
    const nativeFiles = filesIn(outputs.native);
    const wasmFiles = filesIn(outputs.wasm);
    const names = [...new Set([...nativeFiles.keys(), ...wasmFiles.keys()])].sort();
    for (const file of names) {
        const a = nativeFiles.get(file);
        const b = wasmFiles.get(file);
        if (!a || !b) {
            problems.push(`${file}: written by ${a ? 'native' : 'wasm'} only`);
            continue;
        }
        const difference = firstDifference(file, a.bytes, b.bytes);
        if (difference) {
            problems.push(difference);
        }
        if (a.mode !== b.mode) {
            problems.push(`${file}: mode native ${a.mode.toString(8)}, wasm ${b.mode.toString(8)}`);
        }
    }
    // At a terminal the progress line must be there to compare (every example has polygons).
    if (name === 'terminal' && !native.stdout.toString().includes(' done')) {
        problems.push('no progress line at the terminal');
    }
    if (native.status !== 0 && native.status !== 3) {
        problems.push(`native exit status ${native.status}: ${native.stderr.toString().trim()}`);
    }
    return { label: `${input} (${name}: ${args.join(' ')})`, problems,
             files: nativeFiles.size, bytes: native.stdout.length };
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const tasks = [];
    options.inputs.forEach((input, index) => {
        for (const runOptions of runsOf(input, options.terminal)) {
            tasks.push(() => compareRun(options, input, index, runOptions));
        }
    });
    const results = [];
    let next = 0;
    const worker = async () => {
        while (next < tasks.length) {
            results.push(await tasks[next++]());
        }
    };
    await Promise.all(Array.from({ length: Number(options.jobs) }, worker));
    const failed = results.filter((result) => result.problems.length > 0);
    for (const result of failed) {
        console.log(`DIFFERENT ${result.label}`);
        for (const problem of result.problems) {
            console.log(`  ${problem}`);
        }
    }
    const files = results.reduce((sum, result) => sum + result.files, 0);
    console.log(`${results.length - failed.length} of ${results.length} runs the same ` +
                `(${options.inputs.length} inputs, ${files} output files besides standard output)`);
    process.exitCode = failed.length === 0 ? 0 : 1;
}

main().catch((error) => {
    console.error(error);
    process.exitCode = 2;
});
