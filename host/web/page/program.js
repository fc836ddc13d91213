// The program's two files, mrvosk.js and mrvosk.wasm. The build ships each gzipped beside the
// plain one, so that a server that compresses nothing (python3 -m http.server) still sends a
// quarter of the bytes: the browser unpacks them as they come in (DecompressionStream), and the
// wasm compiles while it downloads (instantiateStreaming), as it would from a compressing server.
// A browser without DecompressionStream takes the plain files. A server that sends a .gz with
// Content-Encoding: gzip has the browser unpack it before the page sees it: bytes that do not
// start as gzip does are taken as they are.
import { VERSION } from './machine.js';

// Whether this browser takes the gzipped files (index.html preloads the same ones).
const PACKED = typeof DecompressionStream === 'function';
const GZIP_MAGIC = [0x1f, 0x8b];

const plainUrl = (name) => `${name}?v=${VERSION}`;
const packedUrl = (name) => `${name}.gz?v=${VERSION}`;

// The body of `response`, unpacked if it is gzip.
async function unpacked(response) {
  if (!response.ok) throw new Error(`${response.url}: ${response.status}`);
  const reader = response.body.getReader();
  const head = [];
  let length = 0;
  let done = false;
  while (length < GZIP_MAGIC.length && !done) {
    const read = await reader.read();
    done = read.done;
    if (!done) {
      head.push(read.value);
      length += read.value.length;
    }
  }
  const body = new ReadableStream({
    start(controller) {
      for (const chunk of head) controller.enqueue(chunk);
      if (done) controller.close();
    },
    async pull(controller) {
      const read = await reader.read();
      if (read.done) controller.close();
      else controller.enqueue(read.value);
    },
    cancel(reason) {
      return reader.cancel(reason);
    },
  });
  const first = new Uint8Array(GZIP_MAGIC.length);
  let at = 0;
  for (const chunk of head) for (const byte of chunk) if (at < first.length) first[at++] = byte;
  const gzip = GZIP_MAGIC.every((byte, i) => first[i] === byte);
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
export const programLoaded = loadScript();

async function instantiate(imports) {
  if (PACKED) {
    try {
      const response = await fetch(packedUrl('mrvosk.wasm'), { credentials: 'same-origin' });
      const wasm = new Response(await unpacked(response),
                                { headers: { 'Content-Type': 'application/wasm' } });
      return await WebAssembly.instantiateStreaming(wasm, imports);
    } catch (error) {
      // the plain file, below
    }
  }
  try {
    const response = fetch(plainUrl('mrvosk.wasm'), { credentials: 'same-origin' });
    return await WebAssembly.instantiateStreaming(response, imports);
  } catch (error) {
    // A server that sends .wasm under another type: compiled once it is all there.
    const response = await fetch(plainUrl('mrvosk.wasm'), { credentials: 'same-origin' });
    if (!response.ok) throw new Error('mrvosk.wasm did not load');
    return WebAssembly.instantiate(await response.arrayBuffer(), imports);
  }
}

// The program's Module.instantiateWasm: the wasm as above; `failed` hears why it could not.
export function wasmInstantiator(failed) {
  return (imports, receiveInstance) => {
    instantiate(imports).then(({ instance, module }) => receiveInstance(instance, module),
                              failed);
    return {};
  };
}
