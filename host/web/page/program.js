// The program's two files, mrvosk.js and mrvosk.wasm. The build ships each gzipped beside the
// plain one, so that a server that compresses nothing (python3 -m http.server) still sends a
// quarter of the bytes: the browser unpacks them as they come in (DecompressionStream), and the
// wasm compiles while it downloads (compileStreaming), as it would from a compressing server.
// A browser without DecompressionStream takes the plain files. A server that sends a .gz with
// Content-Encoding: gzip has the browser unpack it before the page sees it: bytes that do not
// start as gzip does are taken as they are.
//
// Both are asked for once the page has painted its first text (index.html's pagePainted, which
// starts their download). On a phone's slow line the program's quarter of a megabyte would
// otherwise share it with the page's own first bytes, and its unpacking and compiling the
// phone's busy core with the first layout: the player sees the page first, then the game, as
// soon as ever. The wasm is compiled once; every machine the page switches on ("Play again") is
// a new instance of it.
import { nextTask } from './clock.js';
import { VERSION } from './machine.js';

// Whether this browser takes the gzipped files (index.html preloads the same ones).
const PACKED = typeof DecompressionStream === 'function';
const GZIP_MAGIC = [0x1f, 0x8b];

const plainUrl = (name) => `${name}?v=${VERSION}`;
const packedUrl = (name) => `${name}.gz?v=${VERSION}`;

// The body is handed on in pieces of this size at most, each in a task of its own: from a near
// server the whole file comes in one read, and unpacking it in one go would hold the page's thread
// for as long.
const PIECE_BYTES = 16 * 1024;

// The body of `response`, unpacked if it is gzip.
async function unpacked(response) {
  if (!response.ok) throw new Error(`${response.url}: ${response.status}`);
  const reader = response.body.getReader();
  const pieces = [];
  let length = 0;
  let done = false;
  const readPieces = async () => {
    const read = await reader.read();
    if (read.done) {
      done = true;
      return;
    }
    for (let at = 0; at < read.value.length; at += PIECE_BYTES) {
      pieces.push(read.value.subarray(at, at + PIECE_BYTES));
    }
    length += read.value.length;
  };
  while (length < GZIP_MAGIC.length && !done) await readPieces();
  const first = [];
  for (const piece of pieces) {
    for (let i = 0; i < piece.length && first.length < GZIP_MAGIC.length; ++i) first.push(piece[i]);
  }
  const gzip = GZIP_MAGIC.every((byte, i) => first[i] === byte);
  const body = new ReadableStream({
    async pull(controller) {
      while (pieces.length === 0 && !done) await readPieces();
      if (pieces.length === 0) {
        controller.close();
        return;
      }
      await nextTask();
      controller.enqueue(pieces.shift());
    },
    cancel(reason) {
      return reader.cancel(reason);
    },
  });
  return gzip ? body.pipeThrough(new DecompressionStream('gzip')) : body;
}

function runScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('mrvosk.js did not load'));
    document.head.append(script);
  });
}

const pageShown = window.pagePainted;

// mrvosk.js, run as a script of the page: it defines createMrvosk.
async function loadScript() {
  if (PACKED) {
    try {
      const text = await new Response(await unpacked(await fetch(packedUrl('mrvosk.js')))).text();
      const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
      try {
        await runScript(url);
      } finally {
        URL.revokeObjectURL(url);
      }
      return;
    } catch (error) {
      // the plain file, below
    }
  }
  await runScript(plainUrl('mrvosk.js'));
}
export const programLoaded = pageShown.then(loadScript);

async function compile() {
  if (PACKED) {
    try {
      const response = await fetch(packedUrl('mrvosk.wasm'), { credentials: 'same-origin' });
      const wasm = new Response(await unpacked(response),
                                { headers: { 'Content-Type': 'application/wasm' } });
      return await WebAssembly.compileStreaming(wasm);
    } catch (error) {
      // the plain file, below
    }
  }
  try {
    return await WebAssembly.compileStreaming(
      fetch(plainUrl('mrvosk.wasm'), { credentials: 'same-origin' }));
  } catch (error) {
    // A server that sends .wasm under another type: compiled once it is all there.
    const response = await fetch(plainUrl('mrvosk.wasm'), { credentials: 'same-origin' });
    if (!response.ok) throw new Error('mrvosk.wasm did not load');
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

// The compiled wasm, compiling beside the script's download from the page's first paint on. A
// compile that failed (the line dropped) is tried again by the next machine.
let compiling = null;
function compiledProgram() {
  if (compiling === null) {
    compiling = pageShown.then(compile);
    compiling.catch(() => {
      compiling = null;
    });
  }
  return compiling;
}
compiledProgram();

// The program's Module.instantiateWasm: an instance of the compiled wasm; `failed` hears why
// there is none.
export function wasmInstantiator(failed) {
  return (imports, receiveInstance) => {
    compiledProgram()
      .then(async (module) => ({ module, instance: await WebAssembly.instantiate(module, imports) }))
      .then(({ instance, module }) => receiveInstance(instance, module), failed);
    return {};
  };
}
