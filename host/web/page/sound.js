// The sound: the speaker's samples, 48 kHz, into Web Audio, switched on by the player's first
// gesture; Mute.
import { $ } from './machine.js';

const SAMPLE_RATE = 48000;

// A queue that plays what the program rendered, with a short lead-in after it ran dry and
// without letting the delay grow (the sound card's clock and the wall clock drift apart).
const queueSource = `
  class SampleQueue {
    constructor(rate) {
      this.chunks = []; this.offset = 0; this.queued = 0; this.playing = false;
      this.leadIn = rate * 0.03; this.most = rate * 0.15;
    }
    push(chunk) {
      this.chunks.push(chunk); this.queued += chunk.length;
      while (this.queued - this.chunks[0].length + this.offset > this.most) {
        this.queued -= this.chunks[0].length - this.offset; this.chunks.shift(); this.offset = 0;
      }
    }
    fill(out) {
      if (!this.playing && this.queued < this.leadIn) { out.fill(0); return; }
      this.playing = true;
      let i = 0;
      while (i < out.length && this.chunks.length > 0) {
        const chunk = this.chunks[0];
        const n = Math.min(out.length - i, chunk.length - this.offset);
        out.set(chunk.subarray(this.offset, this.offset + n), i);
        i += n; this.offset += n; this.queued -= n;
        if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
      }
      if (i < out.length) { out.fill(0, i); this.playing = false; }
    }
  }`;
const workletSource = queueSource + `
  registerProcessor('mrvosk-speaker', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new SampleQueue(sampleRate);
      this.port.onmessage = (event) => this.queue.push(event.data);
    }
    process(inputs, outputs) { this.queue.fill(outputs[0][0]); return true; }
  });`;

const sound = { context: null, send: null, gain: null, muted: false, recorded: null };

// 'off' until the first key, click or tap, then the audio context's state ('running').
export function soundState() {
  return sound.context === null ? 'off' : sound.context.state;
}

// A browser lets a page make sound only after a gesture that counts as one: a key, a click, the
// end of a tap (a touch's pointerdown does not count). Every gesture tries until the sound runs:
// the context is made and resumed in the gesture's own handler, as Safari wants.
export function unlockSound() {
  if (sound.context === null) makeSound();
  if (sound.context !== null && sound.context.state !== 'running' && !document.hidden) {
    sound.context.resume().catch(() => {});
  }
}
for (const gesture of ['pointerup', 'click', 'keydown', 'touchend']) {
  addEventListener(gesture, unlockSound, { capture: true, passive: true });
}

function makeSound() {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) return;
  sound.context = new AudioContextClass({ sampleRate: SAMPLE_RATE });
  sound.gain = sound.context.createGain();
  sound.gain.gain.value = sound.muted ? 0 : 1;
  sound.gain.connect(sound.context.destination);
  sound.context.addEventListener('statechange', showSoundHint);
  connectSpeaker();
}

async function connectSpeaker() {
  try {
    const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
    await sound.context.audioWorklet.addModule(url);
    const node = new AudioWorkletNode(sound.context, 'mrvosk-speaker');
    node.connect(sound.gain);
    sound.send = (chunk) => node.port.postMessage(chunk, [chunk.buffer]);
  } catch (error) {
    // No AudioWorklet (a page served over plain http from another host): the older node.
    const queue = new (new Function(queueSource + 'return SampleQueue;')())(SAMPLE_RATE);
    const node = sound.context.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (event) => queue.fill(event.outputBuffer.getChannelData(0));
    node.connect(sound.gain);
    sound.send = (chunk) => queue.push(chunk);
  }
}

// What the page plays, as a stream for a recording (null before the sound is made).
export function speakerStream() {
  if (sound.context === null) return null;
  if (sound.recorded === null) {
    sound.recorded = sound.context.createMediaStreamDestination();
    sound.gain.connect(sound.recorded);
  }
  return sound.recorded.stream;
}

// The hint goes once the sound has run, and keeps its place so that nothing moves.
function showSoundHint() {
  if (sound.context !== null && sound.context.state === 'running') {
    $('sound-hint').classList.add('done');
  }
}

export function playSamples(samples) {
  if (sound.send === null || sound.muted || sound.context.state !== 'running') return;
  const chunk = new Float32Array(samples.length);
  for (let i = 0; i < samples.length; ++i) chunk[i] = samples[i] / 32768;
  sound.send(chunk);
}

// A hidden page is silent, as it stands still; shown again, the sound goes on.
export function suspendSound() {
  if (sound.context !== null) sound.context.suspend().catch(() => {});
}
export function resumeSound() {
  if (sound.context !== null) sound.context.resume().catch(() => {});
}

function toggleMute() {
  sound.muted = !sound.muted;
  if (sound.gain !== null) sound.gain.gain.value = sound.muted ? 0 : 1;
  $('mute').textContent = sound.muted ? 'Sound on' : 'Mute';
  $('mute').setAttribute('aria-pressed', String(sound.muted));
}
$('mute').addEventListener('click', toggleMute);
