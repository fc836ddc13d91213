// The picture: the program's frames on the canvas, paced onto the display's frames; the 4:3 box
// they are shown in; fullscreen; a PNG of the newest frame; and the DOS text screen at the end.
import { $, HEIGHT, status, WIDTH } from './machine.js';

// Paced, the machine runs ahead of the picture on the screen, so that a picture is there before
// the display frame it is due on (see present()): at least this far, and as far as the pictures
// have lately come late (a slow machine), up to the most.
const PRESENT_LEAD_MS = 16;
const PRESENT_LEAD_MOST_MS = 60;

const canvas = $('picture');
export const pictureCanvas = canvas;
const context = canvas.getContext('2d', { alpha: false });
// Who wants to know when a new picture is on the screen (a recording).
const shownListeners = [];
export function onShown(listener) {
  shownListeners.push(listener);
}
const frame = context.createImageData(WIDTH, HEIGHT);
// The overlay (the frame counter and the keys held) on a canvas of its own over the picture's,
// shown with the picture it was drawn for: a saved picture and a clip copy the picture's only.
const layerCanvas = $('overlay-layer');
const layerContext = layerCanvas.getContext('2d');
const layerFrame = layerContext.createImageData(WIDTH, HEIGHT);
let layerShown = false;
function showLayer(layer) {
  if (layer !== null) {
    layerFrame.data.set(layer);
    layerContext.putImageData(layerFrame, 0, 0);
  } else if (layerShown) {
    layerContext.clearRect(0, 0, WIDTH, HEIGHT);
  }
  layerShown = layer !== null;
}
// The newest picture the program handed over (which may not be on the screen yet).
const latest = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
// The game's picture on the screen now, under the notes, the bar and the pause's dimming: what
// F9 saves. The pictures handed over run a few display frames ahead of the screen.
const onScreen = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
let pictureOnScreen = false;

function png(rgba) {
  const copy = document.createElement('canvas');
  copy.width = WIDTH;
  copy.height = HEIGHT;
  copy.getContext('2d').putImageData(new ImageData(rgba, WIDTH, HEIGHT), 0, 0);
  return copy;
}
export function pngOfFrame() {
  return png(latest);
}

// --- pacing ---------------------------------------------------------------------------------
// `rgba` is null when the picture is the one already shown. Paced, every picture comes with the
// time it is due on the page's clock, and is shown on the display frame nearest that time: the
// machine's 35 pictures a second then land on a 60 Hz display one or two frames apart, never
// three, whenever within the lead the timers wake the machine. Unpaced (due 0), the newest goes
// up at the next frame.
const pictures = [];  // {pixels, layer, due}, oldest first
const PICTURES_WAITING_MOST = 4;
const spare = [];
let drawPending = false;
let lastFrameTime = 0;
let frameInterval = 1000 / 60;  // the display's, measured as it goes
let drawTimer = null;
let presentLead = PRESENT_LEAD_MS;
// Whether a picture due at `due` belongs on the display frame that starts at `time`.
const dueBy = (due, time) => due + presentLead <= time + frameInterval / 2;
// A picture that comes this late after its due time needs the lead to be on time: what it is
// late by, and the half frame before the display frame nearest its time. The lead follows the
// latest of them and slowly forgets them.
function followLateness(due) {
  const needed = performance.now() - due + frameInterval / 2 + 2;
  presentLead = Math.min(PRESENT_LEAD_MOST_MS,
                         Math.max(PRESENT_LEAD_MS, presentLead - 0.05, needed));
}
function draw(time) {
  drawPending = false;
  // Frames are asked for only when a picture is due, so the time since the last one is a whole
  // number of display frames.
  const since = time - lastFrameTime;
  const frames = Math.max(1, Math.round(since / frameInterval));
  if (since > 4 && frames <= 4) frameInterval += (since / frames - frameInterval) * 0.1;
  lastFrameTime = time;
  let due = -1;
  for (let i = 0; i < pictures.length; ++i) if (dueBy(pictures[i].due, time)) due = i;
  if (due >= 0) {
    frame.data.set(pictures[due].pixels);
    context.putImageData(frame, 0, 0);
    onScreen.set(pictures[due].plain || pictures[due].pixels);
    pictureOnScreen = true;
    showLayer(pictures[due].layer);
    for (const listener of shownListeners) listener();
    for (const shown of pictures.splice(0, due + 1)) forget(shown);
  }
  if (pictures.length > 0) requestDraw();
}
// The display is asked for a frame only for the one a picture is due on (one frame earlier the
// browser would run the page's frame for nothing).
function requestDraw() {
  if (drawPending || drawTimer !== null || pictures.length === 0) return;
  const early = pictures[0].due + presentLead - frameInterval * 1.5 - performance.now();
  if (early > frameInterval / 2) {
    drawTimer = setTimeout(() => {
      drawTimer = null;
      requestDraw();
    }, early - frameInterval / 2);
    return;
  }
  drawPending = true;
  requestAnimationFrame(draw);
}
function copied(rgba) {
  const pixels = spare.pop() || new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  pixels.set(rgba);
  return pixels;
}
function forget(picture) {
  spare.push(picture.pixels);
  if (picture.layer !== null) spare.push(picture.layer);
  if (picture.plain !== null) spare.push(picture.plain);
}
// `layer`: the overlay's pixels for this picture, or null while it is off; `plain`: the game's
// picture under the host's notes, or null when the picture has none.
export function present(rgba, layer, plain, retrace, dueMs) {
  if (rgba !== null) {
    latest.set(rgba);
    pictures.push({
      pixels: copied(rgba),
      layer: layer && copied(layer),
      plain: plain && copied(plain),
      due: dueMs || -Infinity,
    });
    if (dueMs) followLateness(dueMs);
    // A display that shows no frames (a window behind others) lets none go: keep the newest.
    while (pictures.length > PICTURES_WAITING_MOST) forget(pictures.shift());
    requestDraw();
  }
  status.retrace = retrace;
}
// The run is over: whatever is still waiting goes up now.
export function showNewest() {
  for (const waiting of pictures) waiting.due = -Infinity;
  if (pictures.length > 0) requestDraw();
}

// A new machine starts on a black screen, with nothing of the last one waiting.
const textScreen = $('text-screen');
export function clearPicture() {
  textScreen.hidden = true;
  canvas.hidden = false;
  layerCanvas.hidden = false;
  showLayer(null);
  context.fillStyle = '#000';
  context.fillRect(0, 0, WIDTH, HEIGHT);
  latest.fill(0);
  onScreen.fill(0);
  pictureOnScreen = false;
  pictures.length = 0;
}

// The program's end: the DOS text screen it left.
export function showTextScreen(text) {
  textScreen.textContent = text;
  textScreen.hidden = false;
  canvas.hidden = true;
  layerCanvas.hidden = true;
}

// --- the box --------------------------------------------------------------------------------
// The 4:3 box of a CRT, as large as the area allows, letterboxed on black. Where the space
// allows, each game pixel is a whole number of device pixels across and down (the nearest to the
// CRT's 1 : 1.2, so within 5 % of its shape), and the browser copies pixels; where that would
// waste much of the screen, the box fills the area and the browser scales smoothly. The Smooth
// button chooses for good (kept in this browser).
const area = $('screen-area');
const crt = $('crt');
const SMOOTH_SETTING = 'mrvosk-smooth';
const WHOLE_PIXELS_SHARE = 0.85;  // of the largest 4:3 box's width, as the window's
const WHOLE_PIXELS_LEAST = 4;     // device pixels across a game pixel: 4 x 5 is 4 % off 4:3
let smoothChoice = null;  // null: as the space suggests; else 'on' or 'off'
try {
  smoothChoice = localStorage.getItem(SMOOTH_SETTING);
} catch (error) {
  // storage switched off: the choice lasts as long as the page
}
function wholePixelFit(deviceWidth, deviceHeight) {
  for (let across = Math.floor(deviceWidth / WIDTH); across >= 1; --across) {
    const down = Math.round(across * 1.2);
    if (down * HEIGHT <= deviceHeight) return { across, down };
  }
  return { across: 1, down: 1 };
}
export function fitPicture() {
  const ratio = window.devicePixelRatio || 1;
  const areaWidth = area.clientWidth;
  const areaHeight = area.clientHeight;
  if (areaWidth === 0 || areaHeight === 0) return;
  const smoothWidth = Math.min(areaWidth, (areaHeight * 4) / 3);
  const whole = wholePixelFit(Math.floor(areaWidth * ratio), Math.floor(areaHeight * ratio));
  const wholeWidth = (whole.across * WIDTH) / ratio;
  const smooth = smoothChoice !== null ? smoothChoice === 'on'
                                       : whole.across < WHOLE_PIXELS_LEAST ||
                                         wholeWidth < WHOLE_PIXELS_SHARE * smoothWidth;
  const width = smooth ? Math.floor(smoothWidth) : wholeWidth;
  const height = smooth ? Math.floor((smoothWidth * 3) / 4) : (whole.down * HEIGHT) / ratio;
  crt.classList.toggle('smooth', smooth);
  crt.classList.add('fitted');
  crt.style.width = `${width}px`;
  crt.style.height = `${height}px`;
  $('smooth').setAttribute('aria-pressed', String(smooth));
  // The text screen is the PC's 80 x 25.
  textScreen.style.fontSize = `${((width / 80) * 1.6).toFixed(2)}px`;
  textScreen.style.lineHeight = `${(height / 25).toFixed(2)}px`;
}
new ResizeObserver(fitPicture).observe(area);
matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
  .addEventListener('change', fitPicture);
$('smooth').addEventListener('click', () => {
  smoothChoice = $('smooth').getAttribute('aria-pressed') === 'true' ? 'off' : 'on';
  try {
    localStorage.setItem(SMOOTH_SETTING, smoothChoice);
  } catch (error) {
    // not kept beyond this page
  }
  fitPicture();
});

// The picture and the touch controls go fullscreen together; where the browser cannot (an
// iPhone), there is no button.
const play = $('play');
const fullscreenCan = document.fullscreenEnabled === true;
$('fullscreen').hidden = !fullscreenCan;
export function toggleFullscreen() {
  if (!fullscreenCan) return;
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    play.requestFullscreen().catch(() => {});
  }
}
$('fullscreen').addEventListener('click', toggleFullscreen);

// --- Save picture (F9) ----------------------------------------------------------------------
function screenshotName() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `mrvosk-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
         `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.png`;
}
export function savePicture() {
  if (!pictureOnScreen) return;
  const link = document.createElement('a');
  link.download = screenshotName();
  link.href = png(onScreen).toDataURL('image/png');
  link.click();
}
$('shot').addEventListener('click', savePicture);
