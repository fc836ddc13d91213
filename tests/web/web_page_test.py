#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven through chromedriver, against the built
page served on a free local port, compared with the native headless program.

    web_page_test.py MRVOSK WEB_DIR GOLDEN_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from base64 import b64decode

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from page_harness import (HarnessError, PageWatching, copy_page, start_chromium,  # noqa: E402
                          start_server)

try:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError as error:
    sys.exit(f"web_page_test: python3-selenium is missing ({error}); "
             "scripts/install-deps.sh installs it")

MRVOSK, WEB_DIR, GOLDEN_DIR = sys.argv[1:4]
del sys.argv[1:4]

# Key scripts and the calendar times their mazes were made for; the retraces whose frames are
# compared: walking, a ghost-mode level clear with its fade out and the next level, a wanderer.
SCRIPTS = [
    ("walk_and_pan", 1000, [66, 200, 300]),
    ("exit_clear", 1228, [200, 285, 297, 340]),
    ("caught", 1023, [60, 95, 120]),
]


# --- the native program ---------------------------------------------------------------------

def run_native(workdir, *args):
    result = subprocess.run([MRVOSK, "--headless", *args], cwd=workdir, capture_output=True,
                            text=True, timeout=300)
    return result


def read_png_rgb(data):
    """The pixels of an 8-bit RGB or RGBA PNG as RGB bytes (enough for both writers here)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


# --- the page -------------------------------------------------------------------------------

def start_browser(profile):
    try:
        return start_chromium(profile, ["--autoplay-policy=user-gesture-required",
                                        "--window-size=1000,800"], logging=True)
    except HarnessError as error:
        sys.exit(f"web_page_test: {error}")


class PageTest(PageWatching, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mrvosk-web-")
        site = os.path.join(cls.work, "site")
        copy_page(WEB_DIR, site)
        for name, _, _ in SCRIPTS:
            shutil.copy(os.path.join(GOLDEN_DIR, name + ".keys"), os.path.join(site, "scripts"))
        cls.site = site
        cls.server = start_server(site)
        cls.base = cls.server.url + "index.html"
        cls.browser = start_browser(os.path.join(cls.work, "profile"))
        cls.downloads = os.path.join(cls.work, "downloads")
        os.makedirs(cls.downloads)
        cls.browser.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.expected_missing = []  # files a test asks for on purpose, which the server lacks

    def tearDown(self):
        # Nothing the page does may fault in the console: no key, focus or audio error.
        faults = [entry for entry in self.browser.get_log("browser")
                  if entry["level"] in ("SEVERE", "WARNING")
                  and not (entry["source"] == "network"
                           and any(f"/{name} " in entry["message"]
                                   for name in self.expected_missing))]
        self.assertEqual(faults, [], "the browser's console")

    def open(self, query):
        self.browser.get(self.base + query)
        return self.wait_for(lambda s: s["state"] != "loading")

    def run_to_end(self, query):
        self.open(query)
        return self.wait_for(lambda s: s["state"] in ("ended", "stopped", "failed"))

    def page_shot(self):
        url = self.browser.execute_script("return window.mrvosk.shot();")
        return read_png_rgb(b64decode(url.split(",", 1)[1]))

    def trace_records(self):
        return [json.loads(line) for line in self.browser.execute_script(
            "return window.mrvosk.trace;")]

    def assert_replays_natively(self, recorded, name, calendar, wav=False):
        """The page's recorded live keys, replayed headless with the same time, make the run the
        page made; returns the native run (with `wav`, its sound in NAME/sound.wav)."""
        replay_dir = os.path.join(self.work, name)
        os.makedirs(replay_dir)
        with open(os.path.join(replay_dir, "live.keys"), "w") as f:
            f.write(recorded)
        native = run_native(replay_dir, "--time", str(calendar), "--keys", "live.keys",
                            "--trace", "trace.jsonl", *(["--wav", "sound.wav"] if wav else []))
        self.assertEqual(native.returncode, 0, native.stderr)
        with open(os.path.join(replay_dir, "trace.jsonl")) as f:
            self.assertEqual(self.page_trace(), f.read())
        return native

    # --- the same run as the native program -----------------------------------------------

    def test_key_scripts_give_the_native_trace_output_and_frames(self):
        for name, calendar, retraces in SCRIPTS:
            with self.subTest(script=name):
                native_dir = os.path.join(self.work, "native-" + name)
                os.makedirs(native_dir)
                keys = os.path.join(self.site, "scripts", name + ".keys")
                shots = [f"--shot={r}:{r}.png" for r in retraces]
                shot_args = [a for s in shots for a in s.split("=", 1)]
                native = run_native(native_dir, "--time", str(calendar), "--keys", keys,
                                    "--trace", "trace.jsonl", *shot_args)
                self.assertEqual(native.returncode, 0, native.stderr)
                with open(os.path.join(native_dir, "trace.jsonl")) as f:
                    native_trace = f.read()

                query = f"?time={calendar}&keys=scripts/{name}.keys&fast=1&trace=1"
                status = self.run_to_end(query)
                self.assertEqual((status["state"], status["exitCode"]), ("ended", 0), status)
                self.assertEqual(self.page_trace(), native_trace)
                self.assertEqual(self.browser.execute_script("return window.mrvosk.output;"),
                                 native.stdout)

                for retrace in retraces:
                    status = self.run_to_end(query + f"&stop={retrace}")
                    self.assertEqual((status["state"], status["retrace"]), ("stopped", retrace))
                    with open(os.path.join(native_dir, f"{retrace}.png"), "rb") as f:
                        native_shot = read_png_rgb(f.read())
                    self.assertEqual(self.page_shot(), native_shot, f"frame of retrace {retrace}")
                    self.assertTrue(native_trace.startswith(self.page_trace()))

    # --- real keys through the browser ------------------------------------------------------

    def press(self, key, hold_s=0.15):
        actions = ActionChains(self.browser)
        actions.key_down(key).pause(hold_s).key_up(key).perform()

    def test_real_keys_play_the_game_as_the_window_does(self):
        self.open("?time=1000&trace=1")
        self.browser.execute_script("""
            window.keyLog = [];
            addEventListener('keydown', e => keyLog.push([e.code, e.defaultPrevented]));
            // What the page hands to its AudioWorklet.
            window.soundSent = [];
            const post = MessagePort.prototype.postMessage;
            MessagePort.prototype.postMessage = function (message, transfer) {
              if (message instanceof Float32Array) soundSent.push(message.slice());
              return post.call(this, message, transfer);
            };""")
        self.wait_for(lambda s: s["retrace"] >= 40)  # the title screen
        hint = self.browser.find_element(By.ID, "sound-hint")
        self.assertEqual(self.browser.execute_script("return mrvosk.sound;"), "off")
        self.assertTrue(hint.is_displayed())
        self.press(Keys.SPACE)
        self.wait_for(lambda s: self.browser.execute_script("return mrvosk.sound;") == "running")
        self.assertFalse(hint.is_displayed(), "the sound is on: no hint")
        self.wait_for(lambda s: s["retrace"] >= 120)  # the level screen
        passes = lambda: [r for r in self.trace_records() if r["type"] == "pass"]
        self.assertEqual(passes(), [], "no play yet: the title and level screens")
        self.press(Keys.SPACE)
        self.wait_for(lambda s: len(passes()) > 0)
        self.wait_for(lambda s: any(r.get("actors_enabled") for r in self.trace_records()))

        self.press("1")  # a sound sequence
        time.sleep(0.5)
        start_x = self.trace_records()[-1]["actors"][0][1]
        ActionChains(self.browser).key_down("d").pause(0.5).perform()
        # Leaving the window releases every held key: D stops without its key-up.
        self.browser.execute_script("window.dispatchEvent(new Event('blur'));")
        time.sleep(0.3)
        ActionChains(self.browser).key_up("d").perform()
        records = self.trace_records()
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertGreater(records[-1]["actors"][0][1], start_x, f"D walks east: {recorded}")
        self.assertEqual(records[-1]["move_right"], 0, "the blur released D")

        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual((status["state"], status["exitCode"]), ("ended", 0))
        prevented = self.browser.execute_script("return keyLog;")
        self.assertEqual({code for code, _ in prevented}, {"Space", "Digit1", "KeyD", "Escape"})
        self.assertTrue(all(p for _, p in prevented), f"the page kept its keys: {prevented}")

        # The live keys were taken at retraces as a key script's are: replayed headless with the
        # same time, they make the same run.
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertIn(" up D\n", recorded)
        native = self.assert_replays_natively(recorded, "replay", 1000, wav=True)

        # The sound went to Web Audio through the same synthesis: what the page played, from the
        # first key on, is a stretch of the native run's WAV, sample for sample.
        played = b64decode(self.browser.execute_script("""
            const all = [].concat(...soundSent.map(chunk => Array.from(chunk)));
            const pcm = new Int16Array(all.map(v => Math.round(v * 32768)));
            let text = '';
            const bytes = new Uint8Array(pcm.buffer);
            for (let i = 0; i < bytes.length; i += 8192) {
              text += String.fromCharCode(...bytes.subarray(i, i + 8192));
            }
            return btoa(text);"""))
        self.assertGreater(len(played), 48000 * 2, "a second of sound at least")
        self.assertTrue(any(played[1::2]), "the sequence sounded")
        with open(os.path.join(self.work, "replay", "sound.wav"), "rb") as f:
            wav = f.read()
        self.assertNotEqual(wav[wav.index(b"data") + 8:].find(played), -1)
        mute = self.browser.find_element(By.ID, "mute")
        for pressed in ("true", "false"):
            mute.click()
            self.assertEqual(mute.get_attribute("aria-pressed"), pressed)

        # The DOS text screen with the game's output, and a fresh machine from "Play again".
        text = self.browser.find_element(By.ID, "text-screen")
        self.assertTrue(text.is_displayed())
        self.assertEqual(text.get_attribute("textContent"), native.stdout)
        self.assertIn("Thanks for playing!", text.text)
        self.assertFalse(self.browser.find_element(By.ID, "picture").is_displayed())
        again = self.browser.find_element(By.ID, "again")
        again.click()
        status = self.wait_for(lambda s: s["state"] == "running" and s["retrace"] >= 5)
        self.assertLess(status["retrace"], 200, "a fresh machine starts from power-on")
        self.assertFalse(text.is_displayed())
        self.assertFalse(again.is_displayed())
        self.assertEqual(passes(), [])
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 150)
        self.assertEqual(self.status()["state"], "running", "the new machine plays")

        # The page's own keys: F9 saves the frame shown as a PNG, Alt+Enter goes fullscreen;
        # neither F9 nor Enter reaches the game. The picture saved is the game's, without the
        # note a quick save puts over it.
        shot = self.page_shot()
        self.press(Keys.F2)
        deadline = time.monotonic() + self.PAGE_TIMEOUT_S
        while self.page_shot() == shot:
            self.assertLess(time.monotonic(), deadline, "no note came up on the picture")
            time.sleep(0.05)
        ActionChains(self.browser).key_down(Keys.F9).key_up(Keys.F9).perform()
        deadline = time.monotonic() + self.PAGE_TIMEOUT_S
        while not [f for f in os.listdir(self.downloads) if f.endswith(".png")]:
            self.assertLess(time.monotonic(), deadline, "F9 saved no picture")
            time.sleep(0.05)
        time.sleep(0.2)
        saved = [f for f in os.listdir(self.downloads) if f.endswith(".png")][0]
        self.assertRegex(saved, r"^mrvosk-\d{8}-\d{6}\.png$")
        with open(os.path.join(self.downloads, saved), "rb") as f:
            self.assertEqual(read_png_rgb(f.read()), shot)
        ActionChains(self.browser).key_down(Keys.ALT).key_down(Keys.ENTER).key_up(Keys.ENTER) \
            .key_up(Keys.ALT).perform()
        self.wait_for(lambda s: self.browser.execute_script(
            "return document.fullscreenElement && document.fullscreenElement.id;") == "play")
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertNotIn("Enter", recorded)
        self.assertNotIn("0x43", recorded)  # F9's make

    # --- Record ------------------------------------------------------------------------------

    def test_record_saves_a_webm_of_the_picture_and_the_sound(self):
        self.open("?time=1000")
        self.wait_for(lambda s: s["retrace"] >= 40)
        self.press(Keys.SPACE)  # the sound on, the title screen gone
        self.wait_for(lambda s: self.browser.execute_script("return mrvosk.sound;") == "running")
        button = self.browser.find_element(By.ID, "record")
        button.click()
        self.assertEqual(button.get_attribute("aria-pressed"), "true")
        time.sleep(0.5)
        self.press("1")  # a sound sequence, for the clip's sound
        time.sleep(2)
        # Shift+F9 ends it (F11, the window's key, is the browser's own).
        ActionChains(self.browser).key_down(Keys.SHIFT).key_down(Keys.F9).key_up(Keys.F9) \
            .key_up(Keys.SHIFT).perform()
        self.assertEqual(button.get_attribute("aria-pressed"), "false")
        deadline = time.monotonic() + self.PAGE_TIMEOUT_S
        clips = lambda: [f for f in os.listdir(self.downloads) if f.endswith(".webm")]
        while not clips():
            self.assertLess(time.monotonic(), deadline, "Record saved no clip")
            time.sleep(0.05)
        time.sleep(0.5)
        self.assertRegex(clips()[0], r"^mrvosk-\d{8}-\d{6}\.webm$")
        clip = os.path.join(self.downloads, clips()[0])
        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_streams", "-of", "json", clip],
            check=True, capture_output=True, text=True).stdout)
        streams = {s["codec_type"]: s for s in probe["streams"]}
        self.assertIn(streams["video"]["codec_name"], ("vp8", "vp9"))
        self.assertEqual((streams["video"]["width"], streams["video"]["height"]), (640, 480))
        self.assertEqual(streams["audio"]["codec_name"], "opus")
        # It plays: the picture through, about as long as it was recorded, and the tone heard.
        times = subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time",
             "-of", "csv=p=0", clip], check=True, capture_output=True, text=True).stdout.split()
        self.assertGreater(float(times[-1]) - float(times[0]), 1.5)
        self.assertGreater(len(times), 40)
        sound = subprocess.run(["ffmpeg", "-v", "error", "-i", clip, "-map", "0:a", "-f", "s16le",
                                "-ac", "1", "-"], check=True, capture_output=True).stdout
        self.assertTrue(any(sound[i] not in (0, 255) for i in range(1, len(sound), 2)),
                        "the clip is silent")
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertNotIn("0x43", recorded)  # F9's make never reached the game

    # --- run-ahead ----------------------------------------------------------------------------

    def test_run_ahead_records_the_real_game(self):
        # ahead=2 sets the control; live keys with the picture ahead record the real game, which
        # replays headless to the page's trace, with the control changed as play goes on.
        self.open("?time=1000&trace=1&ahead=2")
        control = Select(self.browser.find_element(By.ID, "run-ahead"))
        self.assertEqual(control.first_selected_option.get_attribute("value"), "2")
        passes = lambda: [r for r in self.trace_records() if r["type"] == "pass"]
        self.wait_for(lambda s: s["retrace"] >= 40)  # the title screen
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 120)  # the level screen
        self.press(Keys.SPACE)
        self.wait_for(lambda s: any(r.get("actors_enabled") for r in self.trace_records()))
        self.press("d", 0.6)
        control.select_by_value("4")
        self.press("s", 0.6)
        control.select_by_value("0")
        self.press("a", 0.3)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual((status["state"], status["exitCode"]), ("ended", 0))
        self.assertGreater(len(passes()), 100)
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertIn(" up S\n", recorded)
        self.assert_replays_natively(recorded, "run-ahead", 1000)

    # --- the overlay ----------------------------------------------------------------------------

    def overlay_drawn(self):
        """The pixels the overlay's canvas shows, and the lowest row they reach."""
        return self.browser.execute_script("""
            // Read through a copy: many reads of the page's own canvas make Chromium warn.
            const copy = document.createElement('canvas');
            copy.width = 320;
            copy.height = 200;
            const context = copy.getContext('2d', { willReadFrequently: true });
            context.drawImage(document.getElementById('overlay-layer'), 0, 0);
            const data = context.getImageData(0, 0, 320, 200).data;
            let count = 0, lowest = -1;
            for (let i = 3; i < data.length; i += 4) {
              if (data[i] !== 0) { ++count; lowest = Math.floor(i / 4 / 320); }
            }
            return [count, lowest];""")

    def test_the_overlay_shows_when_asked_and_is_never_in_the_picture_saved(self):
        overlay = lambda: self.browser.find_element(By.ID, "overlay")  # the page's of now
        drawn = lambda: self.wait_for(lambda s: self.overlay_drawn()[0] > 500)
        gone = lambda: self.wait_for(lambda s: self.overlay_drawn()[0] == 0)
        # Off by default; overlay=1 shows it over the same frame, which the picture saved keeps
        # without it. The counter sits in the status bar's bottom rows.
        query = "?time=1000&keys=scripts/walk_and_pan.keys&fast=1&stop=300"
        self.open(query)
        self.browser.execute_script("localStorage.removeItem('mrvosk-overlay');")
        self.run_to_end(query)
        time.sleep(0.3)  # a frame of the page's, to draw the last picture
        self.assertEqual(self.overlay_drawn()[0], 0, "off by default")
        self.assertEqual(overlay().get_attribute("aria-pressed"), "false")
        plain = self.page_shot()
        self.run_to_end(query + "&overlay=1")
        drawn()
        self.assertGreaterEqual(self.overlay_drawn()[1], 188, "the counter in the status bar")
        self.assertEqual(overlay().get_attribute("aria-pressed"), "true")
        self.assertEqual(self.page_shot(), plain, "the overlay is in the picture saved")

        # In live play Insert shows it and the button follows; the button hides it again. Neither
        # reaches the game.
        self.open("?time=1000")
        self.wait_for(lambda s: s["retrace"] >= 40)
        self.press(Keys.INSERT)
        drawn()
        self.wait_for(lambda s: overlay().get_attribute("aria-pressed") == "true")
        overlay().click()
        gone()
        self.assertEqual(overlay().get_attribute("aria-pressed"), "false")
        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        self.assertEqual([line for line in recorded.splitlines() if not line.startswith("#")],
                         [], "Insert reached the game")

    # --- bad input ----------------------------------------------------------------------------

    # --- a gamepad through the Gamepad API ---------------------------------------------------

    def test_a_gamepad_plays_through_the_windows_table(self):
        self.open("?time=1000&trace=1")
        # A standard-mapping pad the page reads as if one were plugged in.
        self.browser.execute_script("""
            window.fakePad = {connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                              buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
            navigator.getGamepads = () => [window.fakePad];
            window.padButton = (i, down) => {
                fakePad.buttons[i] = {pressed: down, value: down ? 1 : 0}; };""")

        def button(index, hold_s=0.2):
            self.browser.execute_script(f"padButton({index}, true);")
            time.sleep(hold_s)
            self.browser.execute_script(f"padButton({index}, false);")

        passes = lambda: [r for r in self.trace_records() if r["type"] == "pass"]
        self.wait_for(lambda s: s["retrace"] >= 40)
        button(9)  # Start leaves the title screen
        self.wait_for(lambda s: s["retrace"] >= 150)
        button(9)  # and the level screen
        self.wait_for(lambda s: len(passes()) > 0)
        self.wait_for(lambda s: any(r.get("actors_enabled") for r in self.trace_records()))
        start_x = self.trace_records()[-1]["actors"][0][1]
        self.browser.execute_script("fakePad.axes[0] = 0.9;")  # the left stick, east
        time.sleep(0.5)
        self.browser.execute_script("fakePad.axes[0] = 0.1;")  # back inside the dead zone
        time.sleep(0.2)
        records = self.trace_records()
        self.assertGreater(records[-1]["actors"][0][1], start_x, "the stick walks east")
        self.assertEqual(records[-1]["move_right"], 0, "and stops in the dead zone")
        button(0)  # A: a marker
        button(8)  # Back: Esc
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual((status["state"], status["exitCode"]), ("ended", 0))

        recorded = self.browser.execute_script("return window.mrvosk.recordedKeys;")
        for event in (" down Enter\n", " down D\n", " up D\n", " down Space\n", " up Esc\n"):
            self.assertIn(event, recorded)
        self.assert_replays_natively(recorded, "gamepad-replay", 1000)

    def test_a_bad_key_script_or_time_shows_the_programs_error(self):
        bad = os.path.join(self.site, "scripts", "bad.keys")
        with open(bad, "w") as f:
            f.write("# a typo on the second event\n10 down Space\n12 dwn Space\n")
        self.expected_missing.append("scripts/missing.keys")
        cases = [("keys=scripts/bad.keys", ["--keys", "scripts/bad.keys"]),
                 ("keys=scripts/missing.keys", ["--keys", "scripts/missing.keys"]),
                 ("time=noon", ["--time", "noon"])]
        for query, args in cases:
            with self.subTest(query=query):
                native = run_native(self.site, *args)
                self.assertEqual(native.returncode, 2)
                line = native.stderr.strip()
                self.assertEqual(len(line.splitlines()), 1, line)
                status = self.run_to_end(f"?{query}")
                self.assertEqual((status["state"], status["error"]), ("failed", line))
                shown = self.browser.find_element(By.ID, "error")
                self.assertTrue(shown.is_displayed())
                self.assertEqual(shown.text, line)


if __name__ == "__main__":
    unittest.main(verbosity=2)
