// States: the quick-save slots kept in IndexedDB, a state file down and up, and the URL's state=
// and save=. The program saves and loads (F2, F4, F5 to F8 choose the slot); the page keeps each
// slot it saves in IndexedDB and hands them back to the next program it starts. A state file is
// the same on every host: one downloaded here loads in the window, and the other way round.
import { $, machine, running } from './machine.js';

const SLOT_STORE = 'slots';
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

// The program saved a slot: it is kept for the next machine, and can be downloaded.
export function stateSaved(slot, state, keys) {
  lastSavedSlot = slot;
  $('download-state').disabled = false;
  slotTransaction('readwrite', (store) => store.put({ state, keys }, slot));
}

// An undone save left the slot empty again.
export function stateRemoved(slot) {
  if (lastSavedSlot === slot) lastSavedSlot = null;
  $('download-state').disabled = lastSavedSlot === null;
  slotTransaction('readwrite', (store) => store.delete(slot));
}

export async function handOverSlots(module) {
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

// The undo buttons are the keys (F3, F1): the program's one rule for them.
function pressKey(code) {
  if (!running()) return;
  machine().ccall('mrvosk_key', 'number', ['string', 'number', 'number'], [code, 1, 0]);
  machine().ccall('mrvosk_key', 'number', ['string', 'number', 'number'], [code, 0, 0]);
}
$('undo-load').addEventListener('click', () => pressKey('F3'));
$('undo-save').addEventListener('click', () => pressKey('F1'));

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
