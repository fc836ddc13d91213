// What scripts and tests see: window.mrvosk, the run's status (machine.js) with the picture, the
// sound's state, the saved state, the live keys as a key script, the trace as it comes, and a
// way to hand the game set-1 bytes.
import { machine, running, status, VERSION } from './machine.js';
import { pngOfFrame } from './picture.js';
import { clips } from './record.js';
import { savedStateFile } from './slots.js';
import { soundState } from './sound.js';

export const TRACE_DEVICE = '/dev/mrvosk-trace';
// In the program's working folder, so that its replay line names the file as a player keeps it.
export const RECORD_FILE = 'mrvosk-recording.keys';

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

const automation = Object.defineProperties(status, {
  // The build's version, as the page asks for its files.
  version: { value: VERSION },
  shot: { value: () => pngOfFrame().toDataURL('image/png') },
  // The last clip Record made (a Blob), or null.
  clip: { get: () => clips.last },
  // 'off' until the first key, click or tap, then the audio context's state ('running').
  sound: { get: soundState },
  // The state save=R saved, base64 ('' before it was saved): the same bytes as mrvosk
  // --save-state R:FILE writes for the same run.
  savedState: {
    get() {
      const bytes = savedStateFile();
      return bytes === null ? '' : toBase64(bytes);
    },
  },
  // The live keys so far as a key script: with the same time= it replays headless.
  recordedKeys: {
    get() {
      try {
        return machine().FS.readFile(RECORD_FILE, { encoding: 'utf8' });
      } catch (error) {
        return '';
      }
    },
  },
  // Set-1 bytes from elsewhere (a gamepad mapping, an on-screen key), queued at the next retrace.
  queueScanCode: {
    value: (byte) => {
      if (running()) machine()._mrvosk_queue_scan_code(byte);
    },
  },
});
window.mrvosk = automation;

// The trace, written by the program line by line, read as it comes.
// Where each line of the trace ends, in bytes, for a cut (traceCut).
let traceEnds = [];
export function installTraceDevice(FS) {
  let partial = '';
  traceEnds = [];
  const decoder = new TextDecoder();
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open() {},
    close() {},
    write(stream, buffer, offset, length) {
      const text = partial + decoder.decode(buffer.subarray(offset, offset + length));
      const lines = text.split('\n');
      partial = lines.pop();
      for (const line of lines) {
        status.trace.push(line);
        traceEnds.push((traceEnds.length > 0 ? traceEnds[traceEnds.length - 1] : 0) +
                       line.length + 1);
      }
      return length;
    },
  });
  FS.mkdev(TRACE_DEVICE, device);
}

// A rewind, a load or a seek back: the trace keeps its first `bytes`, as the window's file.
export function traceCut(bytes) {
  while (traceEnds.length > 0 && traceEnds[traceEnds.length - 1] > bytes) {
    traceEnds.pop();
    status.trace.pop();
  }
}
