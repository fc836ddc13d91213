// Controls held by a finger: a button that holds its keys while a finger is on it, and a stick
// (a round pad) that holds one or two of its four keys as the thumb points. Each lets go when
// its finger lifts or the page loses it, and buzzes briefly on a press where the browser can
// (the Vibration setting switches it off).
import { $ } from './machine.js';
import { namedKey, whenKeysLetGo } from './keys.js';

const STICK_DEAD_ZONE = 0.25;  // of the stick's radius
// The eight ways a thumb can point, from east clockwise (the screen's y grows downwards), as
// indices into the stick's keys: up, left, down, right.
const STICK_SECTORS = [[3], [2, 3], [2], [1, 2], [1], [0, 1], [0], [0, 3]];
const BUZZ_MS = 12;

// --- a short buzz on a press ----------------------------------------------------------------
const VIBRATION_SETTING = 'mrvosk-vibration';
const canBuzz = typeof navigator.vibrate === 'function';
let buzzing = true;
try {
  buzzing = localStorage.getItem(VIBRATION_SETTING) !== 'off';
} catch (error) {
  // storage switched off: on, for as long as the page
}
const vibration = $('vibration');
vibration.hidden = !canBuzz;
vibration.setAttribute('aria-pressed', String(buzzing));
vibration.addEventListener('click', () => {
  buzzing = !buzzing;
  vibration.setAttribute('aria-pressed', String(buzzing));
  try {
    localStorage.setItem(VIBRATION_SETTING, buzzing ? 'on' : 'off');
  } catch (error) {
    // not kept beyond this page
  }
});
// Not before the page's first tap ends: a browser refuses a buzz until then, and says so.
export function buzz() {
  const tapped = navigator.userActivation === undefined || navigator.userActivation.hasBeenActive;
  if (canBuzz && buzzing && tapped) navigator.vibrate(BUZZ_MS);
}

// --- fingers --------------------------------------------------------------------------------
// A finger that a control let go of without its lifting (the page lost the player): the control
// no longer follows it, and takes the next finger at once.
function dropFinger(element, finger) {
  if (element.hasPointerCapture(finger)) element.releasePointerCapture(finger);
}

// A control's finger ends when it lifts, when the browser cancels it, or when another element
// takes it: Chrome tells that last only to the element that takes it when the control's capture
// was the touch's own, so the document listens for it too.
export function whenFingerEnds(element, fingerOf, end) {
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    element.addEventListener(type, (event) => { if (event.pointerId === fingerOf()) end(); });
  }
  document.addEventListener('gotpointercapture', (event) => {
    if (event.pointerId === fingerOf() && !element.contains(event.target)) end();
  }, { capture: true });
}

// An element that follows one finger from its press: `press(event)` when it comes down,
// `move(event)` as it moves, `letGo()` when it ends or the page loses it.
function followFinger(element, press, move, letGo) {
  let finger = null;
  const end = () => {
    if (finger === null) return;
    const lifted = finger;
    finger = null;
    dropFinger(element, lifted);
    letGo();
  };
  element.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (finger !== null) return;
    finger = event.pointerId;
    element.setPointerCapture(event.pointerId);
    press(event);
  });
  element.addEventListener('pointermove', (event) => { if (event.pointerId === finger) move(event); });
  whenFingerEnds(element, () => finger, end);
  whenKeysLetGo(end);
}

// A control that holds its key(s) down while one finger is on it.
// `keys` are key-script names, or a function that presses (true) and releases (false);
// `onPress` and `onRelease` run before the press and after the release.
export function holdControl(element, keys, { onPress = () => {}, onRelease = () => {} } = {}) {
  const press = typeof keys === 'function'
    ? keys : (down) => { for (const key of keys) namedKey(key, down); };
  followFinger(element, () => {
    element.classList.add('held');
    buzz();
    onPress();
    press(true);
  }, () => {}, () => {
    element.classList.remove('held');
    press(false);
    onRelease();
  });
}

// A round pad for a thumb: `control.stick` names its up, left, down and right keys.
export function makeStick(control) {
  const stick = document.createElement('div');
  stick.id = control.id;
  stick.className = 'stick';
  stick.setAttribute('role', 'group');
  stick.setAttribute('aria-label', control.label);
  stick.dataset.keys = control.stick;
  const keys = control.stick.split(' ');
  const arrows = ['up', 'left', 'down', 'right'].map((name, i) => {
    const arrow = document.createElement('span');
    arrow.className = name;  // drawn by page.css
    arrow.setAttribute('aria-hidden', 'true');
    stick.append(arrow);
    return arrow;
  });
  let held = [];
  const steer = (directions) => {
    if (directions.some((i) => !held.includes(i))) buzz();
    for (const i of held) if (!directions.includes(i)) namedKey(keys[i], false);
    for (const i of directions) if (!held.includes(i)) namedKey(keys[i], true);
    held = directions;
    arrows.forEach((arrow, i) => arrow.classList.toggle('held', held.includes(i)));
  };
  const follow = (event) => {
    const box = stick.getBoundingClientRect();
    const radius = box.width / 2;
    const x = (event.clientX - box.left - radius) / radius;
    const y = (event.clientY - box.top - radius) / radius;
    if (Math.hypot(x, y) < STICK_DEAD_ZONE) {
      steer([]);
      return;
    }
    const sector = Math.round(Math.atan2(y, x) / (Math.PI / 4));
    steer(STICK_SECTORS[(sector + 8) % 8]);
  };
  followFinger(stick, follow, follow, () => steer([]));
  return stick;
}
