// The page around the program: canvas, keys, sound, the text screen, and window.mrvosk for
// scripts and tests. The program (mrvosk.js / mrvosk.wasm) is started once per machine: "Play
// again" switches on a fresh one.
'use strict';

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;
  const SAMPLE_RATE = 48000;
  const TRACE_DEVICE = '/dev/mrvosk-trace';
  const RECORD_FILE = '/mrvosk-live.keys';

  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = context.createImageData(WIDTH, HEIGHT);
  let frameShown = false;

  // --- what scripts and tests see ---------------------------------------------------------
  let machine = null;  // the running program's module
  const automation = {
    retrace: 0,
    state: 'loading',
    error: '',
    exitCode: null,
    output: '',
    trace: [],
    shot() {
      return pngOfFrame().toDataURL('image/png');
    },
    // 'off' until the first key or click, then the audio context's state ('running').
    get sound() {
      return sound.context === null ? 'off' : sound.context.state;
    },
    // The live keys so far as a key script: with the same time= it replays headless.
    get recordedKeys() {
      try {
        return machine.FS.readFile(RECORD_FILE, { encoding: 'utf8' });
      } catch (error) {
        return '';
      }
    },
  };
  window.mrvosk = automation;

  function pngOfFrame() {
    const copy = document.createElement('canvas');
    copy.width = WIDTH;
    copy.height = HEIGHT;
    copy.getContext('2d').putImageData(frame, 0, 0);
    return copy;
  }

  // --- the URL: the headless program's options, and the page's own --------------------------
  function readParameters() {
    const params = new URLSearchParams(location.search);
    const page = { args: [], keysPath: null, trace: params.get('trace') === '1' };
    if (params.has('time')) page.args.push('--time', params.get('time'));
    if (params.has('keys')) {
      page.keysPath = params.get('keys');
      page.args.push('--keys', page.keysPath);
    }
    if (page.trace) page.args.push('--trace', TRACE_DEVICE);
    page.args.push('--record', RECORD_FILE);
    if (params.get('fast') === '1') page.args.push('--page-fast');
    if (params.has('stop')) {
      const stop = params.get('stop');
      if (!/^[1-9][0-9]*$/.test(stop)) {
        throw new Error(`stop=: expected a retrace number from 1, got '${stop}'`);
      }
      page.args.push('--page-stop', stop);
    }
    return page;
  }

  // A script the server does not have is left out of the program's files: the program then
  // reports it missing, in its own words.
  async function fetchKeys(path) {
    if (path === null) return null;
    try {
      const response = await fetch(path, { cache: 'no-store' });
      if (response.ok) return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      // as missing
    }
    return null;
  }

  // The key script goes where the program will look for it, under the name it was given, so
  // that its errors name the file as the program's do.
  // The program runs in '/', so a relative name resolves as below.
  function installKeys(FS, path, bytes) {
    const parts = [];
    for (const part of path.split('/')) {
      if (part === '..') parts.pop();
      else if (part !== '' && part !== '.') parts.push(part);
    }
    let dir = '';
    for (const part of parts.slice(0, -1)) {
      dir += '/' + part;
      try { FS.mkdir(dir); } catch (error) { /* already there */ }
    }
    FS.writeFile('/' + parts.join('/'), bytes);
  }

  // The trace, written by the program line by line, read as it comes.
  function installTraceDevice(FS) {
    let partial = '';
    const decoder = new TextDecoder();
    const device = FS.makedev(64, 0);
    FS.registerDevice(device, {
      open() {},
      close() {},
      write(stream, buffer, offset, length) {
        const text = partial + decoder.decode(buffer.subarray(offset, offset + length));
        const lines = text.split('\n');
        partial = lines.pop();
        for (const line of lines) automation.trace.push(line);
        return length;
      },
    });
    FS.mkdev(TRACE_DEVICE, device);
  }

  // --- the picture ------------------------------------------------------------------------
  // `rgba` is null when the picture is the one already shown. The canvas is drawn once per
  // frame of the browser's display, with the newest picture (the machine runs at 70 Hz, most
  // displays at 60).
  let drawPending = false;
  function draw() {
    drawPending = false;
    context.putImageData(frame, 0, 0);
  }
  function present(rgba, retrace) {
    if (rgba !== null) {
      frame.data.set(rgba);
      frameShown = true;
      if (!drawPending) {
        drawPending = true;
        requestAnimationFrame(draw);
      }
    }
    automation.retrace = retrace;
  }

  // The 4:3 box of a CRT, as large as the area allows, letterboxed on black.
  const area = $('screen-area');
  const crt = $('crt');
  function fitPicture() {
    const width = Math.min(area.clientWidth, (area.clientHeight * 4) / 3);
    crt.style.width = `${Math.floor(width)}px`;
    crt.style.height = `${Math.floor((width * 3) / 4)}px`;
    // The text screen is the PC's 80 x 25.
    $('text-screen').style.fontSize = `${((width / 80) * 1.6).toFixed(2)}px`;
    $('text-screen').style.lineHeight = `${((width * 3) / 4 / 25).toFixed(2)}px`;
  }
  new ResizeObserver(fitPicture).observe(area);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      area.requestFullscreen().catch(() => {});
    }
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);

  function savePng(name) {
    const link = document.createElement('a');
    link.download = name;
    link.href = pngOfFrame().toDataURL('image/png');
    link.click();
  }

  function screenshotName() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `mrvosk-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
           `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.png`;
  }
  $('shot').addEventListener('click', () => { if (frameShown) savePng(screenshotName()); });

  // --- sound: the speaker's samples, 48 kHz, into Web Audio --------------------------------
  // A queue that plays what the program rendered, with a short lead-in after it ran dry and
  // without letting the delay grow (the sound card's clock and the wall clock drift apart).
  const queueSource = `
    class SampleQueue {
      constructor(rate) {
        this.chunks = []; this.offset = 0; this.queued = 0; this.playing = false;
        this.leadIn = rate * 0.03; this.most = rate * 0.15;
      }
      push(chunk) {
        this.chunks.push(chunk); this.queued += chunk.length;
        while (this.queued - this.chunks[0].length + this.offset > this.most) {
          this.queued -= this.chunks[0].length - this.offset; this.chunks.shift(); this.offset = 0;
        }
      }
      fill(out) {
        if (!this.playing && this.queued < this.leadIn) { out.fill(0); return; }
        this.playing = true;
        let i = 0;
        while (i < out.length && this.chunks.length > 0) {
          const chunk = this.chunks[0];
          const n = Math.min(out.length - i, chunk.length - this.offset);
          out.set(chunk.subarray(this.offset, this.offset + n), i);
          i += n; this.offset += n; this.queued -= n;
          if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
        }
        if (i < out.length) { out.fill(0, i); this.playing = false; }
      }
    }`;
  const workletSource = queueSource + `
    registerProcessor('mrvosk-speaker', class extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = new SampleQueue(sampleRate);
        this.port.onmessage = (event) => this.queue.push(event.data);
      }
      process(inputs, outputs) { this.queue.fill(outputs[0][0]); return true; }
    });`;

  const sound = { context: null, send: null, gain: null, muted: false };

  async function startSound() {
    if (sound.context !== null) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    sound.context = new AudioContextClass({ sampleRate: SAMPLE_RATE });
    sound.gain = sound.context.createGain();
    sound.gain.gain.value = sound.muted ? 0 : 1;
    sound.gain.connect(sound.context.destination);
    try {
      const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
      await sound.context.audioWorklet.addModule(url);
      const node = new AudioWorkletNode(sound.context, 'mrvosk-speaker');
      node.connect(sound.gain);
      sound.send = (chunk) => node.port.postMessage(chunk, [chunk.buffer]);
    } catch (error) {
      // No AudioWorklet (a page served over plain http from another host): the older node.
      const queue = new (new Function(queueSource + 'return SampleQueue;')())(SAMPLE_RATE);
      const node = sound.context.createScriptProcessor(1024, 0, 1);
      node.onaudioprocess = (event) => queue.fill(event.outputBuffer.getChannelData(0));
      node.connect(sound.gain);
      sound.send = (chunk) => queue.push(chunk);
    }
    await sound.context.resume();
    $('sound-hint').hidden = true;
  }

  function playSamples(samples) {
    if (sound.send === null || sound.muted || sound.context.state !== 'running') return;
    const chunk = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) chunk[i] = samples[i] / 32768;
    sound.send(chunk);
  }

  function toggleMute() {
    sound.muted = !sound.muted;
    if (sound.gain !== null) sound.gain.gain.value = sound.muted ? 0 : 1;
    $('mute').textContent = sound.muted ? 'Sound on' : 'Mute';
    $('mute').setAttribute('aria-pressed', String(sound.muted));
  }
  $('mute').addEventListener('click', toggleMute);

  // --- keys ---------------------------------------------------------------------------------
  const hostKeysDown = new Set();

  // Keys the page keeps for itself; the game never sees them.
  function hostKey(event) {
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      toggleFullscreen();
      return true;
    }
    if (event.code === 'F9') {
      if (frameShown) savePng(screenshotName());
      return true;
    }
    return false;
  }

  function gameKey(code, down, repeat) {
    if (machine === null || automation.state !== 'running') return false;
    return machine.ccall('mrvosk_key', 'number', ['string', 'number', 'number'],
                         [code, down ? 1 : 0, repeat ? 1 : 0]) !== 0;
  }

  window.addEventListener('keydown', (event) => {
    startSound();
    if (event.code === 'F12') return;  // the browser's
    if (hostKeysDown.has(event.code) || (!event.repeat && hostKey(event))) {
      hostKeysDown.add(event.code);
      event.preventDefault();
      return;
    }
    // The browser's own shortcuts (Ctrl+W, Ctrl+R, ...) and function keys keep working; the
    // game still gets the bytes, as it would on a PC.
    const sent = gameKey(event.code, true, event.repeat);
    const browserShortcut = event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code);
    if (sent && !browserShortcut) event.preventDefault();
  });

  window.addEventListener('keyup', (event) => {
    if (hostKeysDown.delete(event.code)) {
      event.preventDefault();
      return;
    }
    if (gameKey(event.code, false, false)) event.preventDefault();
  });

  // Leaving the tab or the window: every held key is released, as the window host does.
  function releaseKeys() {
    hostKeysDown.clear();
    if (machine !== null && automation.state === 'running') machine._mrvosk_release_keys();
    lastPads = '';
  }
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseKeys(); });
  crt.addEventListener('pointerdown', () => startSound());

  // --- gamepads: read whenever the program wakes, mapped by the window's own table -----------
  // The standard mapping's buttons: 0 A, 5 right shoulder, 7 right trigger, 8 Back, 9 Start,
  // 12 to 15 the D-pad. Only a change is handed over.
  const PAD_BUTTON_BITS = [[12, 0], [13, 1], [14, 2], [15, 3], [0, 4], [8, 5], [9, 6], [5, 7]];
  let lastPads = '';
  function readGamepads() {
    if (machine === null || automation.state !== 'running' || !navigator.getGamepads) return;
    const readings = [];
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      const pressed = (i) => i < pad.buttons.length && pad.buttons[i].pressed;
      let buttons = 0;
      for (const [index, bit] of PAD_BUTTON_BITS) if (pressed(index)) buttons |= 1 << bit;
      const axis = (i) => Math.round(Math.max(-1, Math.min(1, pad.axes[i] || 0)) * 32767);
      const trigger = pad.buttons.length > 7 ? Math.round(pad.buttons[7].value * 32767) : 0;
      readings.push([buttons, axis(0), axis(1), axis(2), axis(3), trigger]);
    }
    const key = JSON.stringify(readings);
    if (key === lastPads) return;
    lastPads = key;
    for (const reading of readings) machine._mrvosk_gamepad(...reading);
    machine._mrvosk_gamepads_read();
  }
  addEventListener('gamepadconnected', () => startSound());

  // Set-1 bytes from elsewhere (a gamepad mapping, an on-screen key), queued at the next retrace.
  automation.queueScanCode = (byte) => {
    if (machine !== null && automation.state === 'running') machine._mrvosk_queue_scan_code(byte);
  };

  // --- the program's end: the DOS text screen -----------------------------------------------
  const textScreen = $('text-screen');
  function showTextScreen() {
    textScreen.textContent = automation.output;
    textScreen.hidden = false;
    canvas.hidden = true;
    $('again').hidden = false;
    $('again').focus();
  }

  function showError(line) {
    $('error').textContent = line;
    $('error').hidden = false;
  }

  function finished(how, exitCode, error) {
    automation.exitCode = exitCode;
    if (how === 'failed') {
      automation.error = error;
      automation.state = 'failed';
      showError(error);
      $('again').hidden = false;
      return;
    }
    automation.state = how;
    if (how === 'ended') showTextScreen();
  }

  // --- switching the machine on ---------------------------------------------------------------
  // One wait of the program: a timer for a real wait, a message for "just let the page run"
  // (the browser clamps nested zero-delay timers to 4 ms, which would cap an unpaced run).
  const wakeChannel = new MessageChannel();
  const wakeUps = [];
  wakeChannel.port1.onmessage = () => wakeUps.shift()();
  function wait(ms, wakeUp) {
    const wake = () => {
      readGamepads();
      wakeUp();
    };
    if (ms > 0) {
      setTimeout(wake, ms);
    } else {
      wakeUps.push(wake);
      wakeChannel.port2.postMessage(0);
    }
  }

  async function switchOn() {
    automation.state = 'loading';
    automation.retrace = 0;
    automation.error = '';
    automation.exitCode = null;
    automation.output = '';
    automation.trace = [];
    textScreen.hidden = true;
    canvas.hidden = false;
    $('again').hidden = true;
    $('error').hidden = true;
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    frameShown = false;

    let page;
    let keys;
    try {
      page = readParameters();
      keys = await fetchKeys(page.keysPath);
    } catch (error) {
      finished('failed', 2, `mrvosk: ${error.message}`);
      return;
    }
    const decoder = new TextDecoder();
    const output = [];
    machine = await createMrvosk({
      page: { wait, present, audio: playSamples, finished },
      preRun: [(module) => {
        module.FS.init(null, (c) => {
          if (c !== null) {
            output.push(c);
            automation.output = decoder.decode(new Uint8Array(output));
          }
        }, () => {});  // the program's one error line comes through finished()
      }],
    });
    if (keys !== null) installKeys(machine.FS, page.keysPath, keys);
    if (page.trace) installTraceDevice(machine.FS);
    automation.state = 'running';
    machine.callMain(page.args);
  }
  $('again').addEventListener('click', () => {
    $('again').blur();
    switchOn();
  });

  switchOn();
})();
