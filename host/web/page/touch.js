// The touch controls: a pad to walk and buttons for the rest, made from one table; a tap on the
// picture is Enter. They come with the first touch and step aside for a real key or a gamepad.
import { $ } from './machine.js';
import { namedKey, releaseKeys, sendKey, whenGamepadPlays, whenKeysLetGo } from './keys.js';

// One entry a control. `keys` are key-script names, held down while a finger is on the control;
// a `pad` names its up, left, down and right; `menu` keeps more controls behind a button;
// `confirm` asks before it shows its one control. An entry with an `action` instead runs that
// page function when tapped, for commands of the page's own.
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

// Touch mode: the controls shown, and the hints for a finger. A touch screen is in it before the
// first paint (index.html), so that nothing moves when the controls come.
const touchArea = $('touch');
let touchShown = document.body.classList.contains('touch');
function showTouch(shown) {
  if (shown === touchShown) return;
  touchShown = shown;
  touchArea.hidden = !shown;
  document.body.classList.toggle('touch', shown);
  const hint = $('sound-hint');
  hint.textContent = shown ? hint.dataset.touch : hint.dataset.keys;
}

// A finger that a control let go of without its lifting (the page lost the player): the control
// no longer follows it, and takes the next finger at once.
function dropFinger(element, finger) {
  if (element.hasPointerCapture(finger)) element.releasePointerCapture(finger);
}

// A control's finger ends when it lifts, when the browser cancels it, or when another element
// takes it: Chrome tells that last only to the element that takes it when the control's capture
// was the touch's own, so the document listens for it too.
function whenFingerEnds(element, fingerOf, end) {
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    element.addEventListener(type, (event) => { if (event.pointerId === fingerOf()) end(); });
  }
  document.addEventListener('gotpointercapture', (event) => {
    if (event.pointerId === fingerOf() && !element.contains(event.target)) end();
  }, { capture: true });
}

// A control that holds its key(s) down while one finger is on it.
// `keys` are key-script names, or a function that presses (true) and releases (false).
function holdControl(element, keys, onRelease) {
  const press = typeof keys === 'function'
    ? keys : (down) => { for (const key of keys) namedKey(key, down); };
  let finger = null;
  const release = () => {
    if (finger === null) return;
    const lifted = finger;
    finger = null;
    dropFinger(element, lifted);
    element.classList.remove('held');
    press(false);
    if (onRelease) onRelease();
  };
  whenKeysLetGo(release);
  element.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (finger !== null) return;
    finger = event.pointerId;
    element.setPointerCapture(event.pointerId);
    element.classList.add('held');
    press(true);
  });
  whenFingerEnds(element, () => finger, release);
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

// A small menu over the picture; it closes when one of its controls is let go, or with its own
// button that sends nothing.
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
  const letGo = () => {
    if (finger === null) return;
    const lifted = finger;
    finger = null;
    dropFinger(pad, lifted);
    steer([]);
  };
  whenFingerEnds(pad, () => finger, letGo);
  whenKeysLetGo(letGo);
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
const area = $('screen-area');
let pictureFinger = null;
area.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'mouse' || pictureFinger !== null) return;
  pictureFinger = event.pointerId;
  area.setPointerCapture(event.pointerId);  // its release wherever the finger lifts
  namedKey('Enter', true);
});
function letGoOfPicture() {
  if (pictureFinger === null) return;
  const lifted = pictureFinger;
  pictureFinger = null;
  dropFinger(area, lifted);
  namedKey('Enter', false);
}
whenFingerEnds(area, () => pictureFinger, letGoOfPicture);
whenKeysLetGo(letGoOfPicture);

// A touch the browser took back, or a turn of the screen (the controls move from under the
// thumbs): every control lets go, as when the page loses the player.
addEventListener('touchcancel', releaseKeys, { capture: true });
if (screen.orientation) {
  screen.orientation.addEventListener('change', releaseKeys);
} else {
  addEventListener('orientationchange', releaseKeys);
}

addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch') showTouch(true);
}, { capture: true });
addEventListener('keydown', () => showTouch(false), { capture: true });
whenGamepadPlays(() => showTouch(false));
