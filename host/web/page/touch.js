// The touch controls: a stick to walk, a small one to look around, and buttons for the rest, made
// from one table; a tap on the picture is Enter. They come with the first touch and step aside
// for a real key or a gamepad.
import { standStill } from './clock.js';
import { buzz, holdControl, makeStick, whenFingerEnds } from './fingers.js';
import { namedKey, releaseKeys, sendKey, whenGamepadPlays, whenKeysLetGo } from './keys.js';
import { $ } from './machine.js';
import { slotCard } from './slots.js';

// One entry a control. `keys` are key-script names, held down while a finger is on the control;
// a `stick` names its up, left, down and right; a `timelineKey` is one of the timeline's keys
// by its browser key code; `menu` keeps more controls behind a button; `confirm` asks before it
// shows its one control; `pressedText` makes it a toggle, which says so while it is on. An entry
// with an `action` instead runs that page function when tapped,
// for commands of the page's own.
const TOUCH_CONTROLS = [
  { side: 'pad', stick: 'W A S D', id: 'pad', label: 'Walk: hold and slide the thumb to steer' },
  { side: 'buttons', keys: 'LShift', text: 'Fast', label: 'Fast: walk faster while held' },
  { side: 'buttons', keys: 'Space', text: 'Mark', label: 'Mark: set or remove a marker' },
  {
    side: 'buttons', timelineKey: 'Pause', text: 'Pause', pressedText: 'Paused',
    label: 'Pause: the game stands still until the next press',
  },
  {
    side: 'buttons', text: '1–5', label: '1–5: the sounds, and ghost mode',
    menu: [
      ...['1', '2', '3', '4', '5'].map((n) => ({ keys: n, text: n, label: `Sound ${n}` })),
      { keys: 'N', text: 'Ghost', label: 'Ghost: ghost mode on or off' },
    ],
  },
  // The timeline's keys behind one button: rewind while held, quick save and load, going on
  // from the last visit (while one is offered), and the four slots to choose from, each shown.
  {
    side: 'buttons', text: 'Time', label: 'Time: rewind, quick save and load', wide: true,
    menu: [
      { timelineKey: 'Backspace', text: 'Rewind', label: 'Rewind: back in time while held' },
      { timelineKey: 'F2', text: 'Save', label: 'Save: quick save' },
      { timelineKey: 'F4', text: 'Load', label: 'Load: quick load' },
      {
        timelineKey: 'End', text: 'Go on', resumeOffer: true,
        label: 'Go on: from where the page was last closed',
      },
      ...[1, 2, 3, 4].map((n) => ({
        timelineKey: `F${4 + n}`, slot: n, text: `Slot ${n}`,
        label: `Slot ${n}: the one Save and Load use`,
      })),
    ],
  },
  {
    side: 'buttons', text: 'Quit', label: 'Quit the game',
    confirm: { question: 'Quit the game?', keys: 'Esc', text: 'Quit', label: 'Quit now' },
  },
  {
    side: 'buttons', stick: 'Up Left Down Right', id: 'look',
    label: 'Look around: hold and point the thumb',
  },
];

// Touch mode: the controls shown, the panel folded behind the menu button, and the hints for a
// finger. A touch screen is in it before the first paint (index.html), so that nothing moves
// when the controls come.
const touchArea = $('touch');
let touchShown = document.documentElement.classList.contains('touch');
function showTouch(shown) {
  if (shown === touchShown) return;
  touchShown = shown;
  touchArea.hidden = !shown;
  document.documentElement.classList.toggle('touch', shown);
  if (!shown && document.documentElement.classList.contains('panel-open')) openPanel(false);
}

function makeButton(control, hooks) {
  const button = document.createElement('button');
  button.className = 'touch-key';
  button.textContent = control.text;
  button.setAttribute('aria-label', control.label);
  if (control.keys !== undefined) {
    button.dataset.keys = control.keys;
    holdControl(button, control.keys.split(' '), hooks);
  } else if (control.timelineKey !== undefined) {
    button.dataset.timelineKey = control.timelineKey;
    holdControl(button, (down) => sendKey(control.timelineKey, down, false), hooks);
  } else {
    button.addEventListener('pointerdown', buzz);
    button.addEventListener('click', control.action);
  }
  if (control.pressedText !== undefined) {
    // Both words in one place, the one not meant hidden: the button is as wide on as off, and
    // nothing moves under the thumbs.
    button.setAttribute('aria-pressed', 'false');
    button.dataset.pressedText = control.pressedText;
    button.replaceChildren(...[control.text, control.pressedText].map((words, on) => {
      const span = document.createElement('span');
      span.className = on ? 'on' : 'off';
      span.textContent = words;
      return span;
    }));
  }
  if (control.slot !== undefined) slotCard(button, control.slot);
  if (control.resumeOffer) {
    button.dataset.resumeOffer = '';
    button.hidden = true;
  }
  return button;
}

// A small menu over the picture. The game stands still while it is open, and goes on for the
// press of one of its controls, whose release closes it; its own last button closes it and sends
// nothing.
function makeMenu(question, controls, closeText, wide = false) {
  const menu = document.createElement('div');
  menu.className = wide ? 'touch-menu wide' : 'touch-menu';
  menu.setAttribute('role', 'dialog');
  menu.setAttribute('aria-label', question);
  menu.hidden = true;
  const open = (shown) => {
    menu.hidden = !shown;
    standStill(question, shown);
  };
  if (question) {
    const text = document.createElement('p');
    text.textContent = question;
    menu.append(text);
  }
  const hooks = { onPress: () => standStill(question, false), onRelease: () => open(false) };
  // The slots' cards go on a row of their own, under the keys.
  let slots = null;
  for (const control of controls) {
    if (control.slot !== undefined && slots === null) {
      slots = document.createElement('div');
      slots.className = 'menu-slots';
      menu.append(slots);
    }
    (control.slot !== undefined ? slots : menu).append(makeButton(control, hooks));
  }
  menu.append(makeButton({ text: closeText, label: closeText, action: () => open(false) }));
  return { menu, toggle: () => open(menu.hidden) };
}

function makeTouchControls() {
  const sides = {};
  for (const name of ['pad', 'buttons']) sides[name] = touchArea.querySelector(`.touch-side.${name}`);
  for (const control of TOUCH_CONTROLS) {
    if (control.stick !== undefined) {
      sides[control.side].append(makeStick(control));
    } else if (control.menu !== undefined || control.confirm !== undefined) {
      const { menu, toggle } = control.menu !== undefined
        ? makeMenu(control.label, control.menu, 'Back', control.wide)
        : makeMenu(control.confirm.question, [control.confirm], 'Keep playing');
      const opener = makeButton({ ...control, action: toggle });
      opener.setAttribute('aria-haspopup', 'dialog');
      sides[control.side].append(opener);
      document.body.append(menu);
    } else {
      sides[control.side].append(makeButton(control));
    }
  }
}
makeTouchControls();

// The Pause control shows the game's own pause, as the program tells it (page_paused): however
// it came, a key, this control or a state loaded while paused. In words and by its look, not by
// its colour alone.
export function pauseShown(paused) {
  for (const button of document.querySelectorAll('.touch-key[data-timeline-key=Pause]')) {
    button.setAttribute('aria-pressed', String(paused));
  }
}

// The panel folds behind the menu button in touch mode; opened, it is a menu like the others,
// and the game stands still.
const menuButton = $('menu');
function openPanel(open) {
  document.documentElement.classList.toggle('panel-open', open);
  menuButton.setAttribute('aria-expanded', String(open));
  standStill('panel', open);
}
menuButton.addEventListener('pointerdown', buzz);
menuButton.addEventListener('click', () => openPanel(!document.documentElement.classList.contains('panel-open')));

// The controls may fade or go (kept in this browser): the picture stays where it is.
for (const [id, setting] of [['fade-controls', 'controls-faded'], ['hide-controls', 'controls-hidden']]) {
  const button = $(id);
  const choose = (on) => {
    document.documentElement.classList.toggle(setting, on);
    button.setAttribute('aria-pressed', String(on));
  };
  try {
    choose(localStorage.getItem(`mrvosk-${setting}`) === 'on');
  } catch (error) {
    // storage switched off: as the page starts
  }
  button.addEventListener('click', () => {
    const on = button.getAttribute('aria-pressed') !== 'true';
    choose(on);
    try {
      localStorage.setItem(`mrvosk-${setting}`, on ? 'on' : 'off');
    } catch (error) {
      // not kept beyond this page
    }
  });
}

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
  if (area.hasPointerCapture(lifted)) area.releasePointerCapture(lifted);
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
