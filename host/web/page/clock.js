// The program's waits, and the page standing the machine still: while the page is hidden (as the
// minimized window does) and while a menu of the touch controls is open. The program's next
// wake-up is held, so virtual time stops where it is; the sound stops with it. Going on, the
// machine's clock starts from where it stood: no jump, no rush, and a recording sees nothing of
// it.
import { readGamepads, releaseKeys } from './keys.js';
import { machine } from './machine.js';
import { resumeSound, suspendSound } from './sound.js';

// One turn of the browser's event loop, for work that should not be one long task (a message:
// nested timers are clamped to 4 ms).
export function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

const stillFor = new Set();  // why the machine stands still: 'hidden', a menu's name
let heldWakeUp = null;

// One wait of the program: a timer for a real wait, a message for "just let the page run" (the
// browser clamps nested zero-delay timers to 4 ms, which would cap an unpaced run).
const wakeChannel = new MessageChannel();
const wakeUps = [];
wakeChannel.port1.onmessage = () => wakeUps.shift()();
export function wait(ms, wakeUp) {
  const wake = () => {
    if (stillFor.size > 0) {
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

// The machine stands still for `reason` (`still`), or no longer does.
export function standStill(reason, still) {
  const wasStill = stillFor.size > 0;
  if (still) stillFor.add(reason);
  else stillFor.delete(reason);
  if (wasStill === stillFor.size > 0) return;
  if (still) {
    suspendSound();
    return;
  }
  resumeSound();
  if (heldWakeUp !== null) {
    const wakeUp = heldWakeUp;
    heldWakeUp = null;
    if (machine() !== null) machine()._mrvosk_page_shown();
    wakeUp();
  }
}

document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseKeys();
  standStill('hidden', document.hidden);
});
