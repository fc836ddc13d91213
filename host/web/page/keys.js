// The keyboard and the gamepads: the page's own keys, the game's and the timeline's keys to the
// program, every held key let go when the page loses the player, and the pads read whenever the
// program wakes.
import { machine, running } from './machine.js';
import { savePicture, toggleFullscreen } from './picture.js';
import { toggleRecording } from './record.js';
import { unlockSound } from './sound.js';

const hostKeysDown = new Set();

// Keys the page keeps for itself; the game never sees them.
function hostKey(event) {
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    toggleFullscreen();
    return true;
  }
  // Shift+F9 records: F11, the window's key, is the browser's fullscreen.
  if ((event.shiftKey ? 'Shift+' : '') + event.code === 'Shift+F9') {
    toggleRecording();
    return true;
  }
  if (event.code === 'F9') {
    savePicture();
    return true;
  }
  return false;
}

// 0: not a PC key, 1: a game key, 2: one of the timeline's (host/timeline/host_keys.cpp).
const TIMELINE_KEY = 2;
// A key by its browser key code (KeyboardEvent.code), as the keyboard gives it.
export function sendKey(code, down, repeat) {
  if (!running()) return 0;
  return machine().ccall('mrvosk_key', 'number', ['string', 'number', 'number'],
                         [code, down ? 1 : 0, repeat ? 1 : 0]);
}
// A key by its key-script name, as the touch controls give it.
export function namedKey(name, down) {
  if (!running()) return;
  machine().ccall('mrvosk_named_key', 'number', ['string', 'number'], [name, down ? 1 : 0]);
}

window.addEventListener('keydown', (event) => {
  if (event.code === 'F12') return;  // the browser's
  if (hostKeysDown.has(event.code) || (!event.repeat && hostKey(event))) {
    hostKeysDown.add(event.code);
    event.preventDefault();
    return;
  }
  // The browser's own shortcuts (Ctrl+W, Ctrl+R, ...) and function keys keep working; the game
  // still gets the bytes, as it would on a PC.
  const kind = sendKey(event.code, true, event.repeat);
  const browserShortcut = event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code);
  if (kind === TIMELINE_KEY || (kind !== 0 && !browserShortcut)) event.preventDefault();
});

window.addEventListener('keyup', (event) => {
  if (hostKeysDown.delete(event.code)) {
    event.preventDefault();
    return;
  }
  if (sendKey(event.code, false, false) !== 0) event.preventDefault();
});

// Leaving the tab or the window: every held key is released, as the window host does, and every
// control that holds one lets go of it first (whenKeysLetGo), so that none shows a key the game
// no longer has, and its next press is a press.
const letGoes = [];
export function whenKeysLetGo(callback) {
  letGoes.push(callback);
}
export function releaseKeys() {
  for (const letGo of letGoes) letGo();
  hostKeysDown.clear();
  if (running()) machine()._mrvosk_release_keys();
  lastPads = '';
}
window.addEventListener('blur', releaseKeys);

// --- gamepads: read whenever the program wakes, mapped by the window's own table -------------
// The standard mapping's buttons: 0 A, 5 right shoulder, 7 right trigger, 8 Back, 9 Start,
// 12 to 15 the D-pad. Only a change is handed over.
const PAD_BUTTON_BITS = [[12, 0], [13, 1], [14, 2], [15, 3], [0, 4], [8, 5], [9, 6], [5, 7]];
let lastPads = '';
let gamepadPlays = () => {};
// `callback` runs when a gamepad changes after its first reading: the player took it up.
export function whenGamepadPlays(callback) {
  gamepadPlays = callback;
}
export function readGamepads() {
  if (!running() || !navigator.getGamepads) return;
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
  if (lastPads !== '') gamepadPlays();
  lastPads = key;
  const module = machine();
  for (const reading of readings) module._mrvosk_gamepad(...reading);
  module._mrvosk_gamepads_read();
}
addEventListener('gamepadconnected', unlockSound);
