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
  const SAVED_STATE_FILE = '/mrvosk-saved.state';
  // The build's version: the program's files are asked for under it, so a cache never mixes
  // two builds (the service worker keeps them under it too).
  const VERSION = '@VERSION@';
  // Paced, the machine runs ahead of the picture on the screen, so that a picture is there
  // before the display frame it is due on (see present()): at least this far, and as far as the
  // pictures have lately come late (a slow machine), up to the most.
  const PRESENT_LEAD_MS = 16;
  const PRESENT_LEAD_MOST_MS = 60;

  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = context.createImageData(WIDTH, HEIGHT);
  // The newest picture the program handed over (which may not be on the screen yet).
  const latest = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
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
    // 'off' until the first key, click or tap, then the audio context's state ('running').
    get sound() {
      return sound.context === null ? 'off' : sound.context.state;
    },
    // The state save=R saved, base64 ('' before it was saved): the same bytes as mrvosk
    // --save-state R:FILE writes for the same run.
    get savedState() {
      try {
        return toBase64(machine.FS.readFile(SAVED_STATE_FILE));
      } catch (error) {
        return '';
      }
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
    copy.getContext('2d').putImageData(new ImageData(latest, WIDTH, HEIGHT), 0, 0);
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
    readStateParameters(params, page);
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
  // Where each line of the trace ends, in bytes, for a cut (traceCut).
  let traceEnds = [];
  function installTraceDevice(FS) {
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
          automation.trace.push(line);
          traceEnds.push((traceEnds.length > 0 ? traceEnds[traceEnds.length - 1] : 0) +
                         line.length + 1);
        }
        return length;
      },
    });
    FS.mkdev(TRACE_DEVICE, device);
  }

  // --- the picture ------------------------------------------------------------------------
  // `rgba` is null when the picture is the one already shown. Paced, every picture comes with
  // the time it is due on the page's clock, and is shown on the display frame nearest that time:
  // the machine's 35 pictures a second then land on a 60 Hz display one or two frames apart,
  // never three, whenever within the lead the timers wake the machine. Unpaced (due 0), the
  // newest goes up at the next frame.
  const pictures = [];  // {pixels, due}, oldest first
  const PICTURES_WAITING_MOST = 4;
  const spare = [];
  let drawPending = false;
  let lastFrameTime = 0;
  let frameInterval = 1000 / 60;  // the display's, measured as it goes
  let drawTimer = null;
  let presentLead = PRESENT_LEAD_MS;
  // Whether a picture due at `due` belongs on the display frame that starts at `time`.
  const dueBy = (due, time) => due + presentLead <= time + frameInterval / 2;
  // A picture that comes this late after its due time needs the lead to be on time: what it
  // is late by, and the half frame before the display frame nearest its time. The lead follows
  // the latest of them and slowly forgets them.
  function followLateness(due) {
    const needed = performance.now() - due + frameInterval / 2 + 2;
    presentLead = Math.min(PRESENT_LEAD_MOST_MS,
                           Math.max(PRESENT_LEAD_MS, presentLead - 0.05, needed));
  }
  function draw(time) {
    drawPending = false;
    // Frames are asked for only when a picture is due, so the time since the last one is a
    // whole number of display frames.
    const since = time - lastFrameTime;
    const frames = Math.max(1, Math.round(since / frameInterval));
    if (since > 4 && frames <= 4) frameInterval += (since / frames - frameInterval) * 0.1;
    lastFrameTime = time;
    let due = -1;
    for (let i = 0; i < pictures.length; ++i) if (dueBy(pictures[i].due, time)) due = i;
    if (due >= 0) {
      frame.data.set(pictures[due].pixels);
      context.putImageData(frame, 0, 0);
      for (const shown of pictures.splice(0, due + 1)) spare.push(shown.pixels);
    }
    if (pictures.length > 0) requestDraw();
  }
  // The display is asked for a frame only for the one a picture is due on (one frame earlier
  // the browser would run the page's frame for nothing).
  function requestDraw() {
    if (drawPending || drawTimer !== null || pictures.length === 0) return;
    const early = pictures[0].due + presentLead - frameInterval * 1.5 - performance.now();
    if (early > frameInterval / 2) {
      drawTimer = setTimeout(() => {
        drawTimer = null;
        requestDraw();
      }, early - frameInterval / 2);
      return;
    }
    drawPending = true;
    requestAnimationFrame(draw);
  }
  function present(rgba, retrace, dueMs) {
    if (rgba !== null) {
      latest.set(rgba);
      const pixels = spare.pop() || new Uint8ClampedArray(WIDTH * HEIGHT * 4);
      pixels.set(rgba);
      pictures.push({ pixels, due: dueMs || -Infinity });
      if (dueMs) followLateness(dueMs);
      // A display that shows no frames (a window behind others) lets none go: keep the newest.
      while (pictures.length > PICTURES_WAITING_MOST) spare.push(pictures.shift().pixels);
      frameShown = true;
      requestDraw();
    }
    automation.retrace = retrace;
  }
  // The run is over: whatever is still waiting goes up now.
  function showNewest() {
    for (const waiting of pictures) waiting.due = -Infinity;
    if (pictures.length > 0) requestDraw();
  }

  // The 4:3 box of a CRT, as large as the area allows, letterboxed on black. Where the space
  // allows, each game pixel is a whole number of device pixels across and down (the nearest to
  // the CRT's 1 : 1.2, so within 5 % of its shape), and the browser copies pixels; where that
  // would waste much of the screen, the box fills the area and the browser scales smoothly. The
  // Smooth button chooses for good (kept in this browser).
  const area = $('screen-area');
  const crt = $('crt');
  const SMOOTH_SETTING = 'mrvosk-smooth';
  const WHOLE_PIXELS_SHARE = 0.85;  // of the largest 4:3 box's width, as the window's
  const WHOLE_PIXELS_LEAST = 4;     // device pixels across a game pixel: 4 x 5 is 4 % off 4:3
  let smoothChoice = null;  // null: as the space suggests; else 'on' or 'off'
  try {
    smoothChoice = localStorage.getItem(SMOOTH_SETTING);
  } catch (error) {
    // storage switched off: the choice lasts as long as the page
  }
  function wholePixelFit(deviceWidth, deviceHeight) {
    for (let across = Math.floor(deviceWidth / WIDTH); across >= 1; --across) {
      const down = Math.round(across * 1.2);
      if (down * HEIGHT <= deviceHeight) return { across, down };
    }
    return { across: 1, down: 1 };
  }
  function fitPicture() {
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = area.clientWidth;
    const areaHeight = area.clientHeight;
    if (areaWidth === 0 || areaHeight === 0) return;
    const smoothWidth = Math.min(areaWidth, (areaHeight * 4) / 3);
    const whole = wholePixelFit(Math.floor(areaWidth * ratio), Math.floor(areaHeight * ratio));
    const wholeWidth = (whole.across * WIDTH) / ratio;
    const smooth = smoothChoice !== null ? smoothChoice === 'on'
                                   : whole.across < WHOLE_PIXELS_LEAST ||
                                     wholeWidth < WHOLE_PIXELS_SHARE * smoothWidth;
    const width = smooth ? Math.floor(smoothWidth) : wholeWidth;
    const height = smooth ? Math.floor((smoothWidth * 3) / 4) : (whole.down * HEIGHT) / ratio;
    crt.classList.toggle('smooth', smooth);
    crt.classList.add('fitted');
    crt.style.width = `${width}px`;
    crt.style.height = `${height}px`;
    $('smooth').setAttribute('aria-pressed', String(smooth));
    // The text screen is the PC's 80 x 25.
    $('text-screen').style.fontSize = `${((width / 80) * 1.6).toFixed(2)}px`;
    $('text-screen').style.lineHeight = `${(height / 25).toFixed(2)}px`;
  }
  new ResizeObserver(fitPicture).observe(area);
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
    .addEventListener('change', fitPicture);
  $('smooth').addEventListener('click', () => {
    smoothChoice = $('smooth').getAttribute('aria-pressed') === 'true' ? 'off' : 'on';
    try {
      localStorage.setItem(SMOOTH_SETTING, smoothChoice);
    } catch (error) {
      // not kept beyond this page
    }
    fitPicture();
  });

  // The picture and the touch controls go fullscreen together; where the browser cannot (an
  // iPhone), there is no button.
  const play = $('play');
  const fullscreenCan = document.fullscreenEnabled === true;
  $('fullscreen').hidden = !fullscreenCan;
  function toggleFullscreen() {
    if (!fullscreenCan) return;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      play.requestFullscreen().catch(() => {});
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

  // A browser lets a page make sound only after a gesture that counts as one: a key, a click,
  // the end of a tap (a touch's pointerdown does not count). Every gesture tries until the sound
  // runs: the context is made and resumed in the gesture's own handler, as Safari wants.
  function unlockSound() {
    if (sound.context === null) makeSound();
    if (sound.context !== null && sound.context.state !== 'running' && !document.hidden) {
      sound.context.resume().catch(() => {});
    }
  }
  for (const gesture of ['pointerup', 'click', 'keydown', 'touchend']) {
    addEventListener(gesture, unlockSound, { capture: true, passive: true });
  }

  function makeSound() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    sound.context = new AudioContextClass({ sampleRate: SAMPLE_RATE });
    sound.gain = sound.context.createGain();
    sound.gain.gain.value = sound.muted ? 0 : 1;
    sound.gain.connect(sound.context.destination);
    sound.context.addEventListener('statechange', showSoundHint);
    connectSpeaker();
  }

  async function connectSpeaker() {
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
  }

  // The hint goes once the sound has run, and keeps its place so that nothing moves.
  function showSoundHint() {
    if (sound.context !== null && sound.context.state === 'running') {
      $('sound-hint').classList.add('done');
    }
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

  // 0: not a PC key, 1: a game key, 2: one of the timeline's (host/timeline/host_keys.cpp).
  const TIMELINE_KEY = 2;
  function sendKey(code, down, repeat) {
    if (machine === null || automation.state !== 'running') return 0;
    return machine.ccall('mrvosk_key', 'number', ['string', 'number', 'number'],
                         [code, down ? 1 : 0, repeat ? 1 : 0]);
  }
  function gameKey(code, down, repeat) {
    return sendKey(code, down, repeat) !== 0;
  }

  window.addEventListener('keydown', (event) => {
    if (event.code === 'F12') return;  // the browser's
    if (hostKeysDown.has(event.code) || (!event.repeat && hostKey(event))) {
      hostKeysDown.add(event.code);
      event.preventDefault();
      return;
    }
    // The browser's own shortcuts (Ctrl+W, Ctrl+R, ...) and function keys keep working; the
    // game still gets the bytes, as it would on a PC.
    const kind = sendKey(event.code, true, event.repeat);
    const browserShortcut = event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code);
    if (kind === TIMELINE_KEY || (kind !== 0 && !browserShortcut)) event.preventDefault();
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

  // --- a hidden page stands still, as the minimized window does ------------------------------
  // The program's next wake-up is held while the page is hidden, so virtual time stops where it
  // is; the sound stops with it. Shown again, the machine's clock starts from where it stood:
  // no jump, no rush, and a recording sees nothing of it.
  let heldWakeUp = null;
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      releaseKeys();
      if (sound.context !== null) sound.context.suspend().catch(() => {});
      return;
    }
    if (sound.context !== null) sound.context.resume().catch(() => {});
    if (heldWakeUp !== null) {
      const wakeUp = heldWakeUp;
      heldWakeUp = null;
      if (machine !== null) machine._mrvosk_page_shown();
      wakeUp();
    }
  });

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
    if (lastPads !== '') showTouch(false);
    lastPads = key;
    for (const reading of readings) machine._mrvosk_gamepad(...reading);
    machine._mrvosk_gamepads_read();
  }
  addEventListener('gamepadconnected', unlockSound);

  // Set-1 bytes from elsewhere (a gamepad mapping, an on-screen key), queued at the next retrace.
  automation.queueScanCode = (byte) => {
    if (machine !== null && automation.state === 'running') machine._mrvosk_queue_scan_code(byte);
  };

  // --- touch controls -------------------------------------------------------------------------
  // Made from this table, one entry a control. `keys` are key-script names, held down while a
  // finger is on the control; a `pad` names its up, left, down and right; `menu` keeps more
  // controls behind a button; `confirm` asks before it shows its one control. An entry with an
  // `action` instead runs that page function when tapped, for commands of the page's own.
  const TOUCH_CONTROLS = [
    { side: 'pad', pad: 'W A S D', label: 'Walk: hold and slide the thumb to steer' },
    { side: 'buttons', keys: 'LShift', text: 'Fast', label: 'Fast: walk faster while held' },
    { side: 'buttons', keys: 'Space', text: 'Mark', label: 'Mark: set or remove a marker' },
    {
      side: 'buttons', text: '1–5', label: '1–5: the sounds, and ghost mode',
      menu: [
        ...['1', '2', '3', '4', '5'].map((n) => ({ keys: n, text: n, label: `Sound ${n}` })),
        { keys: 'N', text: 'Ghost', label: 'Ghost: ghost mode on or off' },
      ],
    },
    // The timeline's keys behind one button: rewind while held, quick save and load.
    {
      side: 'buttons', text: 'Time', label: 'Time: rewind, quick save and load',
      menu: [
        { timelineKey: 'Backspace', text: 'Rewind', label: 'Rewind: back in time while held' },
        { timelineKey: 'F2', text: 'Save', label: 'Save: quick save' },
        { timelineKey: 'F4', text: 'Load', label: 'Load: quick load' },
      ],
    },
    {
      side: 'buttons', text: 'Quit', label: 'Quit the game',
      confirm: { question: 'Quit the game?', keys: 'Esc', text: 'Quit', label: 'Quit now' },
    },
  ];
  const PAD_DEAD_ZONE = 0.25;  // of the pad's radius
  // The eight ways a thumb can point, from east clockwise (the screen's y grows downwards), as
  // indices into the pad's keys: up, left, down, right.
  const PAD_SECTORS = [[3], [2, 3], [2], [1, 2], [1], [0, 1], [0], [0, 3]];

  function namedKey(name, down) {
    if (machine === null || automation.state !== 'running') return;
    machine.ccall('mrvosk_named_key', 'number', ['string', 'number'], [name, down ? 1 : 0]);
  }

  const touchArea = $('touch');
  let touchShown = false;
  function showTouch(shown) {
    if (shown === touchShown) return;
    touchShown = shown;
    touchArea.hidden = !shown;
    document.body.classList.toggle('touch', shown);
    $('sound-hint').textContent = shown ? 'Tap the picture to switch the sound on.'
                                        : 'Press a key or click the picture to switch the sound on.';
  }

  // A control that holds its key(s) down while one finger is on it.
  // `keys` are key-script names, or a function that presses (true) and releases (false).
  function holdControl(element, keys, onRelease) {
    const press = typeof keys === 'function' ? keys
                                             : (down) => { for (const key of keys) namedKey(key, down); };
    let finger = null;
    const release = () => {
      if (finger === null) return;
      finger = null;
      element.classList.remove('held');
      press(false);
      if (onRelease) onRelease();
    };
    element.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (finger !== null) return;
      finger = event.pointerId;
      element.setPointerCapture(event.pointerId);
      element.classList.add('held');
      press(true);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      element.addEventListener(end, (event) => { if (event.pointerId === finger) release(); });
    }
  }

  function makeButton(control, onRelease) {
    const button = document.createElement('button');
    button.className = 'touch-key';
    button.textContent = control.text;
    button.setAttribute('aria-label', control.label);
    if (control.keys !== undefined) {
      button.dataset.keys = control.keys;
      holdControl(button, control.keys.split(' '), onRelease);
    } else if (control.timelineKey !== undefined) {
      // One of the timeline's keys (rewind, quick save and load), by its browser key code.
      button.dataset.timelineKey = control.timelineKey;
      holdControl(button, (down) => sendKey(control.timelineKey, down, false), onRelease);
    } else {
      button.addEventListener('click', control.action);
    }
    return button;
  }

  // A small menu over the picture; it closes when one of its controls is let go, or with its
  // own button that sends nothing.
  function makeMenu(question, controls, closeText) {
    const menu = document.createElement('div');
    menu.className = 'touch-menu';
    menu.setAttribute('role', 'dialog');
    menu.setAttribute('aria-label', question);
    menu.hidden = true;
    const close = () => { menu.hidden = true; };
    if (question) {
      const text = document.createElement('p');
      text.textContent = question;
      menu.append(text);
    }
    for (const control of controls) menu.append(makeButton(control, close));
    menu.append(makeButton({ text: closeText, label: closeText, action: close }));
    return menu;
  }

  function makePad(control) {
    const pad = document.createElement('div');
    pad.id = 'pad';
    pad.setAttribute('role', 'group');
    pad.setAttribute('aria-label', control.label);
    pad.dataset.keys = control.pad;
    const keys = control.pad.split(' ');
    const arrows = ['up', 'left', 'down', 'right'].map((name, i) => {
      const arrow = document.createElement('span');
      arrow.className = name;
      arrow.textContent = '▲◀▼▶'[i];
      arrow.setAttribute('aria-hidden', 'true');
      pad.append(arrow);
      return arrow;
    });
    let finger = null;
    let held = [];
    const steer = (directions) => {
      for (const i of held) if (!directions.includes(i)) namedKey(keys[i], false);
      for (const i of directions) if (!held.includes(i)) namedKey(keys[i], true);
      held = directions;
      arrows.forEach((arrow, i) => arrow.classList.toggle('held', held.includes(i)));
    };
    const follow = (event) => {
      const box = pad.getBoundingClientRect();
      const radius = box.width / 2;
      const x = (event.clientX - box.left - radius) / radius;
      const y = (event.clientY - box.top - radius) / radius;
      if (Math.hypot(x, y) < PAD_DEAD_ZONE) {
        steer([]);
        return;
      }
      const sector = Math.round(Math.atan2(y, x) / (Math.PI / 4));
      steer(PAD_SECTORS[(sector + 8) % 8]);
    };
    pad.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (finger !== null) return;
      finger = event.pointerId;
      pad.setPointerCapture(event.pointerId);
      follow(event);
    });
    pad.addEventListener('pointermove', (event) => { if (event.pointerId === finger) follow(event); });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      pad.addEventListener(end, (event) => {
        if (event.pointerId !== finger) return;
        finger = null;
        steer([]);
      });
    }
    return pad;
  }

  function makeTouchControls() {
    const sides = {};
    for (const name of ['pad', 'buttons']) {
      sides[name] = document.createElement('div');
      sides[name].className = `touch-side ${name}`;
      touchArea.append(sides[name]);
    }
    for (const control of TOUCH_CONTROLS) {
      if (control.pad !== undefined) {
        sides[control.side].append(makePad(control));
      } else if (control.menu !== undefined || control.confirm !== undefined) {
        const menu = control.menu !== undefined
          ? makeMenu(control.label, control.menu, 'Back')
          : makeMenu(control.confirm.question, [control.confirm], 'Keep playing');
        const opener = makeButton({ ...control, action: () => { menu.hidden = !menu.hidden; } });
        opener.setAttribute('aria-haspopup', 'dialog');
        sides[control.side].append(opener);
        document.body.append(menu);
      } else {
        sides[control.side].append(makeButton(control));
      }
    }
  }
  makeTouchControls();

  // A tap on the picture is Enter: it leaves the title and level screens.
  let pictureFinger = null;
  area.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || pictureFinger !== null) return;
    pictureFinger = event.pointerId;
    area.setPointerCapture(event.pointerId);  // its release wherever the finger lifts
    namedKey('Enter', true);
  });
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    area.addEventListener(end, (event) => {
      if (event.pointerId !== pictureFinger) return;
      pictureFinger = null;
      namedKey('Enter', false);
    });
  }

  // The controls come with the first touch (or at once on a touch screen) and step aside for
  // a real key or a gamepad.
  addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') showTouch(true);
  }, { capture: true });
  addEventListener('keydown', () => showTouch(false), { capture: true });
  if (matchMedia('(pointer: coarse)').matches) showTouch(true);
  // The picture is hidden until it has its size, and it has it before the first frame: the
  // touch controls, if any, are in place by now.
  fitPicture();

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

  // --- states: the quick-save slots in IndexedDB, a state file down and up ---------------
  // The program saves and loads (F2, F4, F5 to F8 choose the slot); the page keeps each slot it
  // saves in IndexedDB and hands them back to the next program it starts. A state file is the
  // same on every host: one downloaded here loads in the window, and the other way round.
  const SLOT_STORE = 'slots';
  let lastSavedSlot = null;

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // state=FILE starts from a state file beside the page; save=R saves one after retrace R
  // (automation.savedState), as --load-state and --save-state do.
  function readStateParameters(params, page) {
    page.statePath = params.has('state') ? params.get('state') : null;
    if (page.statePath !== null) page.args.push('--load-state', page.statePath);
    if (params.has('save')) {
      const save = params.get('save');
      if (!/^[1-9][0-9]*$/.test(save)) {
        throw new Error(`save=: expected a retrace number from 1, got '${save}'`);
      }
      page.args.push('--save-state', `${save}:${SAVED_STATE_FILE}`);
    }
  }

  function openSlots() {
    return new Promise((resolve) => {
      if (typeof indexedDB === 'undefined') return resolve(null);
      const request = indexedDB.open('mrvosk-states', 1);
      request.onupgradeneeded = () => request.result.createObjectStore(SLOT_STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);  // no storage: the slots last as long as the page
    });
  }
  const slotsOpened = openSlots();

  async function slotTransaction(mode, work) {
    const db = await slotsOpened;
    if (db === null) return null;
    return new Promise((resolve) => {
      const store = db.transaction(SLOT_STORE, mode).objectStore(SLOT_STORE);
      const request = work(store);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }

  // A rewind, a load or a seek back: the trace keeps its first `bytes`, as the window's file.
  function traceCut(bytes) {
    while (traceEnds.length > 0 && traceEnds[traceEnds.length - 1] > bytes) {
      traceEnds.pop();
      automation.trace.pop();
    }
  }

  function stateSaved(slot, state, keys) {
    lastSavedSlot = slot;
    $('download-state').disabled = false;
    slotTransaction('readwrite', (store) => store.put({ state, keys }, slot));
  }

  async function handOverSlots(module) {
    for (let slot = 1; slot <= 4; ++slot) {
      const kept = await slotTransaction('readonly', (store) => store.get(slot));
      if (kept === null || kept === undefined) continue;
      module.ccall('mrvosk_put_slot', null, ['number', 'array', 'number', 'string'],
                   [slot, kept.state, kept.state.length, kept.keys]);
      lastSavedSlot = lastSavedSlot ?? slot;
      $('download-state').disabled = false;
    }
  }

  async function downloadState() {
    if (lastSavedSlot === null) return;
    const kept = await slotTransaction('readonly', (store) => store.get(lastSavedSlot));
    if (kept === null || kept === undefined) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([kept.state], { type: 'application/octet-stream' }));
    link.download = `mrvosk-slot-${lastSavedSlot}.state`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  $('download-state').addEventListener('click', downloadState);

  $('upload-state').addEventListener('click', () => $('state-file').click());
  $('state-file').addEventListener('change', async () => {
    const file = $('state-file').files[0];
    $('state-file').value = '';
    if (file === undefined || machine === null || automation.state !== 'running') return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    machine.ccall('mrvosk_load_state_file', null, ['array', 'number'], [bytes, bytes.length]);
  });

  function finished(how, exitCode, error) {
    showNewest();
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
      if (document.hidden) {
        heldWakeUp = wake;
        return;
      }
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

  // mrvosk.js comes in beside mrvosk.wasm (both start loading at once) and this script does not
  // wait for it.
  const programLoaded = new Promise((resolve, reject) => {
    if (typeof createMrvosk === 'function') {
      resolve();
      return;
    }
    $('program').addEventListener('load', resolve);
    $('program').addEventListener('error', () => reject(new Error('mrvosk.js did not load')));
  });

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
    latest.fill(0);
    pictures.length = 0;
    frameShown = false;

    let page;
    let keys;
    try {
      page = readParameters();
      keys = await fetchKeys(page.keysPath);
      page.startState = await fetchKeys(page.statePath);
    } catch (error) {
      finished('failed', 2, `mrvosk: ${error.message}`);
      return;
    }
    const decoder = new TextDecoder();
    const output = [];
    try {
      await programLoaded;
    } catch (error) {
      finished('failed', 1, `mrvosk: ${error.message}`);
      return;
    }
    machine = await createMrvosk({
      page: { wait, present, audio: playSamples, finished, stateSaved, traceCut },
      locateFile: (path, directory) => `${directory}${path}?v=${VERSION}`,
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
    if (page.startState !== null) installKeys(machine.FS, page.statePath, page.startState);
    await handOverSlots(machine);
    if (page.trace) installTraceDevice(machine.FS);
    automation.state = 'running';
    machine.callMain(page.args);
  }
  $('again').addEventListener('click', () => {
    $('again').blur();
    switchOn();
  });

  switchOn();

  // The page and the program keep a copy in the browser, so that they open without the server
  // (sw.js). Not over file:, where there is none to be had.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }
})();
