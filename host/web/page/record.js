// Record (Shift+F9, or the button): a WebM of what the picture shows and the page plays, made by
// the browser's MediaRecorder from a copy of the picture at 640 x 480 (the 4:3 screen, whole
// pixels; a recorder keeps no pixel aspect) and the speaker's sound, and saved as a download. The
// button says it is recording; nothing is drawn on the picture, so nothing of it is in the clip.
import { $ } from './machine.js';
import { onShown, pictureCanvas } from './picture.js';
import { speakerStream, unlockSound } from './sound.js';

const button = $('record');
const copy = document.createElement('canvas');
copy.width = 640;
copy.height = 480;
const copyContext = copy.getContext('2d', { alpha: false });
const canRecord = typeof MediaRecorder !== 'undefined' && typeof copy.captureStream === 'function';
button.hidden = !canRecord;

let recorder = null;
// The last clip made, for the automation object.
export const clips = { last: null };

// Every picture the page puts on the screen goes into the clip, as the player saw it.
function copyPicture() {
  copyContext.imageSmoothingEnabled = false;
  copyContext.drawImage(pictureCanvas, 0, 0, copy.width, copy.height);
}
onShown(() => {
  if (recorder !== null) copyPicture();
});

function clipName() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `mrvosk-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
         `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.webm`;
}

function recordingType() {
  for (const type of ['video/webm;codecs=vp9,opus', 'video/webm;codecs=vp8,opus', 'video/webm']) {
    if (MediaRecorder.isTypeSupported(type)) return type;
  }
  return '';
}

function showRecording(on) {
  button.textContent = on ? 'Stop recording' : 'Record';
  button.classList.toggle('recording', on);
  button.setAttribute('aria-pressed', String(on));
}

function save(parts) {
  const clip = new Blob(parts, { type: 'video/webm' });
  clips.last = clip;
  const link = document.createElement('a');
  link.download = clipName();
  link.href = URL.createObjectURL(clip);
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

export function toggleRecording() {
  if (!canRecord) return;
  if (recorder !== null) {
    recorder.stop();
    recorder = null;
    showRecording(false);
    return;
  }
  // The sound is part of the clip: a click or a key is the gesture that may switch it on.
  unlockSound();
  copyPicture();
  const tracks = copy.captureStream().getVideoTracks();
  const sound = speakerStream();
  if (sound !== null) tracks.push(...sound.getAudioTracks());
  const parts = [];
  const made = new MediaRecorder(new MediaStream(tracks), { mimeType: recordingType() });
  made.addEventListener('dataavailable', (event) => {
    if (event.data.size > 0) parts.push(event.data);
  });
  made.addEventListener('stop', () => {
    for (const track of tracks) if (track.kind === 'video') track.stop();
    save(parts);
  });
  made.start(1000);
  recorder = made;
  showRecording(true);
}
button.addEventListener('click', toggleRecording);
