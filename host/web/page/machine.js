// The machine the page is running now, and what the page knows of its run. Every other part of
// the page asks here whether there is a machine to talk to; the run's status is also what scripts
// and tests read (automation.js makes it window.mrvosk).

// The build's version: the page's modules and the program's files are asked for under it, so a
// cache never mixes two builds (the service worker keeps them under it too).
export const VERSION = '@VERSION@';

export const WIDTH = 320;
export const HEIGHT = 200;

export const $ = (id) => document.getElementById(id);

export const status = {
  retrace: 0,
  state: 'loading',  // then 'running', and at the end 'ended', 'stopped' or 'failed'
  error: '',
  exitCode: null,
  output: '',
  trace: [],
};

let current = null;  // the running program's module

export function machine() {
  return current;
}

export function setMachine(module) {
  current = module;
}

// Whether the program is there and still playing, so that it can take keys and files.
export function running() {
  return current !== null && status.state === 'running';
}
