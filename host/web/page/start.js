// The page's start: the URL's options, switching a machine on (and on again with "Play again"),
// the run's end, and the page's copy in the browser. The program (mrvosk.js / mrvosk.wasm) is started once per machine.
import { installTraceDevice, RECORD_FILE, TRACE_DEVICE, traceCut } from './automation.js';
import { nextTask, wait } from './clock.js';
import { $, machine, running, setMachine, status } from './machine.js';
import { clearPicture, fitPicture, present, showNewest, showTextScreen } from './picture.js';
import { handOverSlots, offer, readStateParameters, stateRemoved, stateSaved } from './slots.js';
import { programLoaded, wasmInstantiator } from './program.js';
import { handOverResume, resumeKept } from './resume.js';
import { playSamples } from './sound.js';
import { pauseShown } from './touch.js';

// The picture is hidden until it has its size, and it has it before the first frame: the touch
// controls, if any, are in place by now.
fitPicture();

// --- run-ahead ------------------------------------------------------------------------------
// The picture N retraces ahead of the game (0 to 4): ahead=N in the URL, or the control, whose
// choice this browser keeps. The control changes it at once, from the next picture on.
const RUN_AHEAD_SETTING = 'mrvosk-run-ahead';
function keptRunAhead() {
  try {
    const kept = localStorage.getItem(RUN_AHEAD_SETTING);
    if (kept !== null && /^[0-4]$/.test(kept)) return kept;
  } catch (error) {
    // storage switched off
  }
  return '0';
}
function readRunAhead(params) {
  if (!params.has('ahead')) return keptRunAhead();
  const ahead = params.get('ahead');
  if (!/^[0-4]$/.test(ahead)) {
    throw new Error(`ahead=: expected a number of retraces from 0 to 4, got '${ahead}'`);
  }
  return ahead;
}
$('run-ahead').addEventListener('change', () => {
  const ahead = $('run-ahead').value;
  try {
    localStorage.setItem(RUN_AHEAD_SETTING, ahead);
  } catch (error) {
    // not kept beyond this page
  }
  if (running()) machine()._mrvosk_set_run_ahead(Number(ahead));
  $('run-ahead').blur();  // the keys are the game's again
});

// --- the overlay ----------------------------------------------------------------------------
// The frame counter and the keys held over the picture: overlay=1 (or 0) in the URL, or the
// Overlay button, whose choice this browser keeps; Insert shows and hides it too, and the button
// follows. Off until asked for.
const OVERLAY_SETTING = 'mrvosk-overlay';
function keptOverlay() {
  try {
    return localStorage.getItem(OVERLAY_SETTING) === 'on';
  } catch (error) {
    return false;  // storage switched off
  }
}
function readOverlay(params) {
  if (!params.has('overlay')) return keptOverlay();
  const overlay = params.get('overlay');
  if (overlay !== '0' && overlay !== '1') {
    throw new Error(`overlay=: expected 0 or 1, got '${overlay}'`);
  }
  return overlay === '1';
}
function overlayShown(on) {
  $('overlay').setAttribute('aria-pressed', String(on));
}
$('overlay').addEventListener('click', () => {
  const on = $('overlay').getAttribute('aria-pressed') !== 'true';
  try {
    localStorage.setItem(OVERLAY_SETTING, on ? 'on' : 'off');
  } catch (error) {
    // not kept beyond this page
  }
  overlayShown(on);
  if (running()) machine()._mrvosk_set_overlay(on ? 1 : 0);
  $('overlay').blur();  // the keys are the game's again
});

// --- the URL: the headless program's options, and the page's own ----------------------------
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
  const fast = params.get('fast') === '1';
  if (fast) page.args.push('--page-fast');
  page.live = page.keysPath === null && page.statePath === null && !fast;
  const ahead = readRunAhead(params);
  $('run-ahead').value = ahead;
  page.args.push('--run-ahead', ahead);
  const overlay = readOverlay(params);
  overlayShown(overlay);
  if (overlay) page.args.push('--overlay');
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

// The key script goes where the program will look for it, under the name it was given, so that
// its errors name the file as the program's do.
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

// --- the run's end --------------------------------------------------------------------------
function showError(line) {
  $('error').textContent = line;
  $('error').hidden = false;
}

function finished(how, exitCode, error) {
  showNewest();
  status.exitCode = exitCode;
  if (how === 'failed') {
    status.error = error;
    status.state = 'failed';
    showError(error);
    $('again').hidden = false;
    return;
  }
  status.state = how;
  if (how === 'ended') {
    showTextScreen(status.output);
    $('again').hidden = false;
    $('again').focus();
  }
}

// --- switching the machine on ---------------------------------------------------------------
async function switchOn() {
  Object.assign(status, { state: 'loading', retrace: 0, error: '', exitCode: null, output: '' });
  status.trace = [];
  $('again').hidden = true;
  $('error').hidden = true;
  pauseShown(false);  // a new machine starts playing
  clearPicture();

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
  const module = await createMrvosk({
    page: {
      wait, present, audio: playSamples, finished, stateSaved, stateRemoved, traceCut, offer,
      resumeKept,
      overlayShown,
      paused: pauseShown,
    },
    instantiateWasm: wasmInstantiator((error) => finished('failed', 1, `mrvosk: ${error.message}`)),
    preRun: [(started) => {
      started.FS.init(null, (c) => {
        if (c !== null) {
          output.push(c);
          status.output = decoder.decode(new Uint8Array(output));
        }
      }, () => {});  // the program's one error line comes through finished()
    }],
  });
  setMachine(module);
  if (keys !== null) installKeys(module.FS, page.keysPath, keys);
  if (page.startState !== null) installKeys(module.FS, page.statePath, page.startState);
  await handOverSlots(module);
  await handOverResume(module, page);
  if (page.trace) installTraceDevice(module.FS);
  // Making the machine and starting it are tasks of their own: together they would be one long
  // one on a phone.
  await nextTask();
  status.state = 'running';
  module.callMain(page.args);
}
$('again').addEventListener('click', () => {
  $('again').blur();
  switchOn();
});

switchOn();

// The page and the program keep a copy in the browser, so that they open without the server
// (sw.js). Not over file:, where there is none to be had. The worker is asked for past the HTTP
// cache, and asked again at each start, so that a new build's worker comes as soon as the build.
// Once the page has loaded (which it may have before this module ran: index.html asks for it
// after the first paint), so that the worker's own downloads never hold up the page's.
async function keepCopy() {
  try {
    const registration = await navigator.serviceWorker.register('sw.js',
                                                                { updateViaCache: 'none' });
    await registration.update();
  } catch (error) {
    // no copy: the page plays online only
  }
}
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  if (document.readyState === 'complete') keepCopy();
  else addEventListener('load', keepCopy);
}
