// Resume: as the page goes out of sight (closed, reloaded, hidden; a phone may end a hidden page
// without a word, so every hide keeps it) the program keeps where the player is, and the next
// visit offers to go on from there, with the window's End key and note, and a button. Never one of
// the four slots: it has a store of its own (slots.js). On unless the Resume control (kept in this
// browser) or resume=0 in the URL turns it off; off, nothing is kept, and what was kept goes.
//
// Only live play keeps and offers it: a page that plays a key script (keys=), starts from a state
// (state=) or runs unpaced (fast=1) has its own start.
import { $, machine, running } from './machine.js';
import { pressKey, RESUME_STORE, storeTransaction } from './slots.js';

const RESUME_SETTING = 'mrvosk-resume';
const KEPT = 'last';
let live = false;

function keptSetting() {
  try {
    return localStorage.getItem(RESUME_SETTING) !== 'off';
  } catch (error) {
    return true;  // storage switched off: as the page starts
  }
}

// resume=0 or resume=1 in the URL, for this page only; otherwise the control's choice.
function resumeOn() {
  const asked = new URLSearchParams(location.search).get('resume');
  if (asked === '0') return false;
  if (asked === '1') return true;
  return keptSetting();
}

function forget() {
  storeTransaction(RESUME_STORE, 'readwrite', (store) => store.delete(KEPT));
}

function offered(shown) {
  for (const element of document.querySelectorAll('[data-resume-offer]')) element.hidden = !shown;
}

// Before the program starts: the state the last visit kept goes to it, which offers it.
// `page` is what start.js read from the URL.
export async function handOverResume(module, page) {
  live = page.live;
  offered(false);
  if (!resumeOn()) {
    forget();
    return;
  }
  if (!live) return;
  const kept = await storeTransaction(RESUME_STORE, 'readonly', (store) => store.get(KEPT));
  if (kept === null || kept === undefined) return;
  const taken = module.ccall('mrvosk_put_resume', 'number', ['array', 'number'],
                             [kept, kept.length]);
  offered(taken === 1);
}

// The program kept the state (mrvosk_keep_for_resume): it goes to IndexedDB at once.
export function resumeKept(state) {
  storeTransaction(RESUME_STORE, 'readwrite', (store) => store.put(state, KEPT));
}

function keepForResume() {
  if (!live || !resumeOn() || !running()) return;
  machine().ccall('mrvosk_keep_for_resume', 'number', [], []);
}
document.addEventListener('visibilitychange', () => {
  if (document.hidden) keepForResume();
});
addEventListener('pagehide', keepForResume);

// The page's tap targets for End (the panel's button and the Time menu's), shown while a kept
// state is on offer.
export function goOn() {
  pressKey('End');
}
$('go-on').addEventListener('click', () => {
  goOn();
  $('go-on').blur();
});

const control = $('resume');
function showControl() {
  control.setAttribute('aria-pressed', String(resumeOn()));
}
showControl();
control.addEventListener('click', () => {
  const on = control.getAttribute('aria-pressed') !== 'true';
  try {
    localStorage.setItem(RESUME_SETTING, on ? 'on' : 'off');
  } catch (error) {
    // not kept beyond this page
  }
  if (!on) {
    forget();
    offered(false);
  }
  control.setAttribute('aria-pressed', String(on));
  control.blur();
});
