// States: the quick-save slots kept in IndexedDB and shown in the panel and the Time menu, a
// state file down and up, and the URL's state= and save=. The program saves and loads (F2, F4, F5
// to F8 choose the slot); the page keeps each slot it saves in IndexedDB and hands them back to
// the next program it starts. A state file is the same on every host: one downloaded here loads
// in the window, and the other way round. The state kept for the next visit (resume.js) has a
// store of its own beside the slots', so that nothing a slot does can reach it.
import { $, machine, running } from './machine.js';

const SLOT_STORE = 'slots';
export const RESUME_STORE = 'resume';
const SAVED_STATE_FILE = '/mrvosk-saved.state';
let lastSavedSlot = null;

// state=FILE starts from a state file beside the page; save=R saves one after retrace R (the
// automation's savedState), as --load-state and --save-state do.
export function readStateParameters(params, page) {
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

// The state save=R saved, or null before it was saved.
export function savedStateFile() {
  try {
    return machine().FS.readFile(SAVED_STATE_FILE);
  } catch (error) {
    return null;
  }
}

function openSlots() {
  return new Promise((resolve) => {
    if (typeof indexedDB === 'undefined') return resolve(null);
    const request = indexedDB.open('mrvosk-states', 2);
    request.onupgradeneeded = () => {
      for (const name of [SLOT_STORE, RESUME_STORE]) {
        if (!request.result.objectStoreNames.contains(name)) request.result.createObjectStore(name);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);  // no storage: the slots last as long as the page
  });
}
const slotsOpened = openSlots();

// One request on one store. A write is committed at once: the page may be gone a moment later.
export async function storeTransaction(name, mode, work) {
  const db = await slotsOpened;
  if (db === null) return null;
  return new Promise((resolve) => {
    const transaction = db.transaction(name, mode);
    const request = work(transaction.objectStore(name));
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    if (mode === 'readwrite' && typeof transaction.commit === 'function') transaction.commit();
  });
}
const slotTransaction = (mode, work) => storeTransaction(SLOT_STORE, mode, work);

// --- the slots as the page shows them ----------------------------------------------------------
// Each slot's card (one in the panel, one in the touch controls' Time menu) shows its thumbnail,
// its level and play time, or EMPTY. The facts come from the program, which reads them out of the
// state as the window's note does.
const THUMB_WIDTH = 80;
const THUMB_HEIGHT = 50;
const slotShown = new Map();  // slot: { caption (its lines), pixels (RGBA, or null) }; none: EMPTY
const slotCards = [];

function drawCard(card) {
  const shown = slotShown.get(card.slot);
  const lines = shown === undefined ? ['EMPTY'] : shown.caption;
  card.caption.textContent = lines.join('\n');
  card.button.classList.toggle('empty', shown === undefined);
  card.button.dataset.slotView = lines.join(' ');
  const context = card.canvas.getContext('2d');
  if (shown === undefined || shown.pixels === null) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, THUMB_WIDTH, THUMB_HEIGHT);
    return;
  }
  context.putImageData(new ImageData(shown.pixels, THUMB_WIDTH, THUMB_HEIGHT), 0, 0);
}

// `button` becomes the card of `slot`: a small canvas, the slot's number and what it holds.
export function slotCard(button, slot) {
  button.classList.add('slot-card');
  const canvas = document.createElement('canvas');
  canvas.width = THUMB_WIDTH;
  canvas.height = THUMB_HEIGHT;
  const name = document.createElement('span');
  name.className = 'slot-name';
  name.textContent = `Slot ${slot}`;
  const caption = document.createElement('span');
  caption.className = 'slot-caption';
  button.replaceChildren(canvas, name, caption);
  const card = { slot, button, canvas, caption };
  slotCards.push(card);
  drawCard(card);
}

// What the slot shows from now on: the state's facts, or EMPTY for null.
function showSlot(module, slot, state) {
  if (state === null) {
    slotShown.delete(slot);
  } else {
    const facts = JSON.parse(module.ccall('mrvosk_slot_view', 'string', ['array', 'number'],
                                          [state, state.length]));
    const caption = facts.unreadable
      ? ['UNREADABLE']
      : [facts.anotherVersion ? "ANOTHER VERSION'S" : facts.level, facts.time].filter(Boolean);
    let pixels = null;
    if (facts.thumbnail) {
      const at = module._mrvosk_slot_view_pixels();
      pixels = new Uint8ClampedArray(module.HEAPU8.slice(at, at + THUMB_WIDTH * THUMB_HEIGHT * 4));
    }
    slotShown.set(slot, { caption, pixels });
  }
  for (const card of slotCards) if (card.slot === slot) drawCard(card);
}

// The program saved a slot: it is kept for the next machine, and can be downloaded.
export function stateSaved(slot, state, keys) {
  lastSavedSlot = slot;
  $('download-state').disabled = false;
  slotTransaction('readwrite', (store) => store.put({ state, keys }, slot));
  showSlot(machine(), slot, state);
}

// An undone save left the slot empty again.
export function stateRemoved(slot) {
  if (lastSavedSlot === slot) lastSavedSlot = null;
  $('download-state').disabled = lastSavedSlot === null;
  slotTransaction('readwrite', (store) => store.delete(slot));
  showSlot(machine(), slot, null);
}

export async function handOverSlots(module) {
  for (let slot = 1; slot <= 4; ++slot) {
    const kept = await slotTransaction('readonly', (store) => store.get(slot));
    const there = kept !== null && kept !== undefined;
    showSlot(module, slot, there ? kept.state : null);
    if (!there) continue;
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

// The undo buttons are the keys (F3, F1): the program's one rule for them.
export function pressKey(code) {
  if (!running()) return;
  machine().ccall('mrvosk_key', 'number', ['string', 'number', 'number'], [code, 1, 0]);
  machine().ccall('mrvosk_key', 'number', ['string', 'number', 'number'], [code, 0, 0]);
}
$('undo-load').addEventListener('click', () => pressKey('F3'));
$('undo-save').addEventListener('click', () => pressKey('F1'));
// The panel's cards choose their slot, as F5 to F8 do.
for (const button of document.querySelectorAll('#slot-list button')) {
  const slot = Number(button.dataset.slot);
  slotCard(button, slot);
  button.addEventListener('click', () => {
    pressKey(`F${4 + slot}`);
    button.blur();  // the keys are the game's again
  });
}

$('upload-state').addEventListener('click', () => $('state-file').click());
$('state-file').addEventListener('change', async () => {
  const file = $('state-file').files[0];
  $('state-file').value = '';
  if (file === undefined || !running()) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  machine().ccall('mrvosk_load_state_file', null, ['array', 'number'], [bytes, bytes.length]);
});

// Another version's state (a slot, a file brought in) is offered for a replay from power-on: the
// program's note, and a button that answers it as its key would. The machine never waits for
// the answer; the offer goes when the note does.
export function offer(text) {
  $('replay-offer-text').textContent = text.replace(/\n/g, ' ');
  $('replay-offer').hidden = text === '';
}
$('replay-offer-yes').addEventListener('click', () => {
  $('replay-offer-yes').blur();  // the keys are the game's again
  if (running()) machine().ccall('mrvosk_accept_offer', null, [], []);
});
