#!/usr/bin/python3
"""The page on a phone: headless Chromium with a phone's screen (portrait and landscape) and real
touch events (DevTools Input.dispatchTouchEvent), against the built page served on a free port.
The touch play is checked against the native headless program, replaying the keys it recorded.

    web_phone_test.py MRVOSK WEB_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from page_harness import HarnessError, start_chromium, start_server  # noqa: E402

MRVOSK, WEB_DIR = sys.argv[1:3]
del sys.argv[1:3]

CALENDAR = 1000
# A bound for what a loaded machine takes, not a speed: nothing here is timed.
PAGE_TIMEOUT_S = 120
# A phone of today, held either way: CSS pixels, and three device pixels to each.
ORIENTATIONS = {
    "portrait": {"width": 390, "height": 844, "angle": 0, "type": "portraitPrimary"},
    "landscape": {"width": 844, "height": 390, "angle": 90, "type": "landscapePrimary"},
}
# Set by DevTools before any script of the page runs: every layout shift, from the first.
RECORD_LAYOUT_SHIFTS = """
    window.layoutShifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        layoutShifts.push({value: entry.value, time: entry.startTime, input: entry.hadRecentInput});
      }
    }).observe({type: 'layout-shift', buffered: true});"""


class PhoneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mrvosk-phone-")
        cls.site = os.path.join(cls.work, "site")
        shutil.copytree(WEB_DIR, cls.site, ignore=lambda d, names: [
            n for n in names if not os.path.isfile(os.path.join(d, n))])
        cls.server = start_server(cls.site)
        try:
            # Headless Chromium lets any page play sound unless it is told to want a gesture.
            cls.browser = start_chromium(os.path.join(cls.work, "profile"),
                                         ["--autoplay-policy=document-user-activation-required"],
                                         logging=True)
        except HarnessError as error:
            cls.server.stop()
            sys.exit(f"web_phone_test: {error}")
        cls.cdp("Page.addScriptToEvaluateOnNewDocument", source=RECORD_LAYOUT_SHIFTS)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def cdp(cls, command, **params):
        return cls.browser.execute_cdp_cmd(command, params)

    def tearDown(self):
        # Nothing the page does may fault in the console.
        faults = [entry for entry in self.browser.get_log("browser")
                  if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(faults, [], "the browser's console")

    # --- the phone ----------------------------------------------------------------------------

    def hold(self, orientation):
        screen = ORIENTATIONS[orientation]
        self.hold_screen(screen["width"], screen["height"])

    def hold_screen(self, width, height):
        upright = height > width
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=3, mobile=True,
                 screenOrientation={"type": "portraitPrimary" if upright else "landscapePrimary",
                                    "angle": 0 if upright else 90})
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def open(self, orientation, query=""):
        self.hold(orientation)
        self.browser.get(f"{self.server.url}index.html?time={CALENDAR}&trace=1{query}")
        self.wait_for(lambda: self.js("return window.mrvosk ? mrvosk.state : 'loading'")
                      == "running")

    def js(self, script):
        return self.browser.execute_script(script)

    def wait_for(self, condition, what="the page", timeout=PAGE_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"{what} did not get there in {timeout} s "
                          f"(retrace {self.js('return mrvosk.retrace')})")
            time.sleep(0.02)

    def retrace(self):
        return self.js("return mrvosk.retrace")

    def wait_retrace(self, retrace):
        self.wait_for(lambda: self.retrace() >= retrace, f"retrace {retrace}")

    def centre(self, selector, dx=0.0, dy=0.0):
        """A point of the element, as a share of its half size from its centre."""
        box = self.js(f"const b = document.querySelector({json.dumps(selector)})"
                      ".getBoundingClientRect();"
                      "return [b.left, b.top, b.width, b.height];")
        self.assertGreater(box[2] * box[3], 0, f"{selector} is on the screen")
        return (box[0] + box[2] / 2 * (1 + dx), box[1] + box[3] / 2 * (1 + dy))

    def touch(self, kind, fingers):
        """One touch event; `fingers` maps each finger to its point: for touchStart and
        touchMove every finger down, for touchEnd those that lift (none: all)."""
        points = [{"x": x, "y": y, "id": finger, "radiusX": 4, "radiusY": 4}
                  for finger, (x, y) in fingers.items()]
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, point, hold_s=0.1):
        self.touch("touchStart", {0: point})
        time.sleep(hold_s)
        self.touch("touchEnd", {})

    def passes(self):
        return self.js("return mrvosk.trace.filter(l => l.includes('\"type\":\"pass\"')).length")

    def start_play(self):
        """Taps through the title and the level screen."""
        self.wait_retrace(40)
        self.tap(self.centre("#picture"))
        self.wait_retrace(150)
        self.tap(self.centre("#picture"))
        self.wait_for(lambda: self.passes() > 0, "play")

    def player_x(self):
        return self.js("const t = mrvosk.trace.filter(l => l.includes('\"actors\"'));"
                       "return JSON.parse(t[t.length - 1]).actors[0][1];")

    def quit_by_touch(self):
        self.tap(self.centre("[aria-haspopup=dialog][aria-label='Quit the game']"))
        self.tap(self.centre("[role=dialog]:not([hidden]) [data-keys=Esc]"))
        self.wait_for(lambda: self.js("return mrvosk.state") == "ended", "the end")

    def assert_replays_natively(self, name):
        """The page's recorded keys, replayed headless, make the run the page made."""
        recorded = self.js("return mrvosk.recordedKeys;")
        replay = os.path.join(self.work, name)
        os.makedirs(replay)
        with open(os.path.join(replay, "live.keys"), "w") as f:
            f.write(recorded)
        native = subprocess.run([MRVOSK, "--headless", "--time", str(CALENDAR), "--keys",
                                 "live.keys", "--trace", "trace.jsonl"], cwd=replay,
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(native.returncode, 0, native.stderr)
        with open(os.path.join(replay, "trace.jsonl")) as f:
            self.assertEqual("".join(line + "\n" for line in self.js("return mrvosk.trace;")),
                             f.read(), recorded)
        return recorded

    # --- the tests ----------------------------------------------------------------------------

    def test_a_tap_starts_the_game_with_sound_and_nothing_moves(self):
        for orientation in ORIENTATIONS:
            with self.subTest(orientation=orientation):
                self.open(orientation)
                self.wait_retrace(40)  # the title is up
                self.assertTrue(self.js("return !document.getElementById('touch').hidden"),
                                "a touch screen gets its controls at once")
                shifts = self.js("return layoutShifts;")
                self.assertEqual(shifts, [], "no layout shift from the load to the title")
                picture = self.centre("#picture")
                hint = self.js("return document.getElementById('sound-hint').innerText")
                self.assertIn("Tap", hint)
                self.assertEqual(self.js("return mrvosk.sound"), "off")
                # A touch's start is no gesture for sound: the end of the tap is.
                self.touch("touchStart", {0: picture})
                time.sleep(0.2)
                self.assertNotEqual(self.js("return mrvosk.sound"), "running")
                self.touch("touchEnd", {})
                self.wait_for(lambda: self.js("return mrvosk.sound") == "running", "the sound")
                self.wait_for(lambda: self.js(
                    "return getComputedStyle(document.getElementById('sound-hint')).visibility")
                    == "hidden", "the hint going")
                self.assertEqual(self.centre("#picture"), picture, "the picture stays put")
                self.assertEqual(self.js("return layoutShifts.filter(s => !s.input)"), [])
                self.wait_for(lambda: "level" in "".join(self.js("return mrvosk.trace")),
                              "the level screen")
                self.assertIn(" down Enter\n", self.js("return mrvosk.recordedKeys"))
                # A real key puts the controls aside; the next touch brings them back.
                self.cdp("Input.dispatchKeyEvent", type="keyDown", code="KeyN", key="n")
                self.cdp("Input.dispatchKeyEvent", type="keyUp", code="KeyN", key="n")
                self.assertTrue(self.js("return document.getElementById('touch').hidden"))
                self.tap(self.centre("#picture"))
                self.assertFalse(self.js("return document.getElementById('touch').hidden"))

    def test_the_pad_walks_two_fingers_at_once_and_the_keys_replay_headless(self):
        for orientation in ORIENTATIONS:
            with self.subTest(orientation=orientation):
                self.open(orientation)
                self.start_play()
                self.wait_for(lambda: any('"actors_enabled":1' in line
                                          for line in self.js("return mrvosk.trace")), "actors")
                start_x = self.player_x()
                east, south_east = self.centre("#pad", 0.8), self.centre("#pad", 0.6, 0.6)
                fast = self.centre("[data-keys=LShift]")
                self.touch("touchStart", {0: east})
                time.sleep(0.4)
                # A second finger holds Fast while the first slides on to the south-east.
                self.touch("touchStart", {0: east, 1: fast})
                time.sleep(0.4)
                self.touch("touchMove", {0: south_east, 1: fast})
                time.sleep(0.4)
                self.touch("touchEnd", {1: fast})  # the second finger lifts
                time.sleep(0.2)
                self.touch("touchMove", {0: self.centre("#pad")})  # into the dead zone
                time.sleep(0.3)
                self.touch("touchEnd", {})
                time.sleep(0.2)
                self.assertGreater(self.player_x(), start_x, "the pad walks east")
                recorded = self.js("return mrvosk.recordedKeys")
                events = [line.split()[1:] for line in recorded.splitlines()
                          if line and not line.startswith("#")]
                walk = [e for e in events if e[1] in ("D", "S", "LShift")]
                self.assertEqual(walk, [["down", "D"], ["down", "LShift"], ["down", "S"],
                                        ["up", "LShift"], ["up", "S"], ["up", "D"]], recorded)
                self.assertEqual(self.js("return document.querySelectorAll('.held').length"), 0)
                # The number keys and ghost mode wait behind a small menu.
                self.tap(self.centre("[aria-label^='1–5']"))
                self.tap(self.centre("[role=dialog]:not([hidden]) [data-keys=N]"))
                self.wait_for(lambda: " up N\n" in self.js("return mrvosk.recordedKeys"),
                              "ghost mode from the menu")
                self.assertTrue(self.js("return [...document.querySelectorAll('[role=dialog]')]"
                                        ".every(d => d.hidden)"), "the menu closed")
                self.quit_by_touch()
                self.assert_replays_natively(f"pad-{orientation}")

    def key_count(self, what):
        """How often the live keys have `what` ("down D", "up LShift")."""
        return self.js("return mrvosk.recordedKeys").count(f" {what}\n")

    def held(self):
        return self.js("return [...document.querySelectorAll('.held')]"
                       ".map(e => e.dataset.keys || e.classList[0])")

    # Ways the page loses a held thumb, each with whether the fingers are still down after it.
    def blur(self):
        self.js("window.dispatchEvent(new FocusEvent('blur'))")
        return True

    def hide(self):
        page = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        time.sleep(0.3)
        self.browser.close()
        self.browser.switch_to.window(page)
        self.touch("touchEnd", {})  # the fingers the hidden page lost
        return False

    def cancel_pointers(self):
        self.touch("touchCancel", {})
        return False

    def cancel_touches(self):
        self.js("document.dispatchEvent(new TouchEvent('touchcancel', {bubbles: true}))")
        return True

    def take_capture(self):
        # Another element takes the fingers; the loss reaches the controls with their next move.
        self.js("for (const id of fingers.slice(-2)) document.body.setPointerCapture(id);")
        east, fast = self.centre("#pad", 0.8), self.centre("[data-keys=LShift]")
        self.touch("touchMove", {0: (east[0] + 1, east[1]), 1: (fast[0] + 1, fast[1])})
        return True

    def rotate(self):
        self.hold("landscape")
        return True

    def test_held_controls_let_go_whenever_the_page_loses_the_thumbs(self):
        self.open("portrait")
        self.js("window.fingers = []; addEventListener('pointerdown', (e) => "
                "{ if (e.target.closest('#touch')) fingers.push(e.pointerId); }, true);")
        self.start_play()
        for lose in (self.blur, self.hide, self.cancel_pointers, self.cancel_touches,
                     self.take_capture, self.rotate):
            with self.subTest(lost_by=lose.__name__):
                self.hold("portrait")
                east, fast = self.centre("#pad", 0.8), self.centre("[data-keys=LShift]")
                downs, ups = self.key_count("down D"), self.key_count("up D")
                fast_ups = self.key_count("up LShift")
                self.touch("touchStart", {0: east})
                self.touch("touchStart", {0: east, 1: fast})
                self.wait_for(lambda: self.key_count("down D") == downs + 1, "the walk east", 10)
                self.assertEqual(sorted(self.held()), ["LShift", "right"])
                still_down = lose()
                self.wait_for(lambda: self.held() == [], "the controls let go", 10)
                self.wait_for(lambda: self.key_count("up D") == ups + 1
                              and self.key_count("up LShift") == fast_ups + 1, "the releases", 10)
                # The next touch of the pad walks at once, whether or not the old thumbs lifted.
                east = self.centre("#pad", 0.8)
                fingers = {0: east, 1: fast} if still_down else {}
                self.touch("touchStart", {**fingers, 2: east})
                self.wait_for(lambda: self.key_count("down D") == downs + 2, "the next touch", 10)
                self.assertEqual(self.held(), ["right"])
                self.touch("touchEnd", {})
                self.wait_for(lambda: self.key_count("up D") == ups + 2, "its release", 10)
                self.assertEqual(self.held(), [])
        self.hold("portrait")
        self.quit_by_touch()
        self.assert_replays_natively("let-go")

    def assert_stands_still(self, still, what):
        """Whether the machine stands (`still`) or goes on over a second."""
        before = self.retrace()
        time.sleep(1.0)
        ran = self.retrace() - before
        if still:
            self.assertLessEqual(ran, 1, f"{what}: the game stands still")
        else:
            self.assertGreater(ran, 30, f"{what}: the game goes on")

    def pause_shown(self):
        """The Pause control's state and the words it shows (also while touch mode is off)."""
        return self.js("const b = document.querySelector('.touch-key[data-timeline-key=Pause]');"
                       "return [b.getAttribute('aria-pressed'), [...b.children]"
                       ".filter(s => getComputedStyle(s).visibility === 'visible')"
                       ".map(s => s.textContent).join(' ')];")

    def test_menus_and_pause_stand_still_and_the_small_stick_looks_around(self):
        self.open("portrait")
        self.js("window.buzzes = []; navigator.vibrate = (ms) => { buzzes.push(ms); return true; };")
        self.start_play()
        opened = "[role=dialog]:not([hidden])"
        for opener, closer in (("[aria-label^='1–5']", f"{opened} [aria-label=Back]"),
                               ("[aria-label^='Time']", f"{opened} [aria-label=Back]"),
                               ("[aria-label='Quit the game']", f"{opened} [aria-label='Keep playing']"),
                               ("#menu", "#menu")):
            with self.subTest(menu=opener):
                self.tap(self.centre(opener))
                shown = "#panel" if opener == "#menu" else opened
                self.assertEqual(self.js(f"return [...document.querySelectorAll('{shown}')]"
                                         ".filter(e => e.getBoundingClientRect().height).length"), 1)
                time.sleep(0.2)
                self.assert_stands_still(True, f"{opener} open")
                self.tap(self.centre(closer))
                self.assert_stands_still(False, f"{opener} closed")
        pause = "[data-timeline-key=Pause]"
        self.assertEqual(self.pause_shown(), ["false", "Pause"])
        self.tap(self.centre(pause))
        self.wait_for(lambda: self.pause_shown() == ["true", "Paused"], "Pause shown on")
        self.assert_stands_still(True, "paused")
        self.tap(self.centre(pause))
        self.wait_for(lambda: self.pause_shown() == ["false", "Pause"], "Pause shown off")
        self.assert_stands_still(False, "the pause's end")
        # The control shows the game's pause, not its own taps: the keyboard's Pause key, which
        # never touches it, turns it on and off too; and a menu standing the game still is no
        # pause of the player's.
        for shown in (["true", "Paused"], ["false", "Pause"]):
            self.cdp("Input.dispatchKeyEvent", type="keyDown", code="Pause", key="Pause")
            self.cdp("Input.dispatchKeyEvent", type="keyUp", code="Pause", key="Pause")
            self.wait_for(lambda: self.pause_shown() == shown, f"Pause shown {shown} by the key")
        self.tap(self.centre("#panel h1"))  # touch mode back, away from the controls
        self.tap(self.centre("#menu"))
        time.sleep(0.3)
        self.assertEqual(self.pause_shown(), ["false", "Pause"], "the panel open is no pause")
        self.tap(self.centre("#menu"))
        # The small stick is the arrows, as the keyboard's look-around keys.
        self.touch("touchStart", {0: self.centre("#look", 0.8)})
        self.wait_for(lambda: " down Right\n" in self.js("return mrvosk.recordedKeys"), "a look")
        self.touch("touchEnd", {})
        self.wait_for(lambda: " up Right\n" in self.js("return mrvosk.recordedKeys"), "its end")
        # Every press buzzed, until Vibration goes off (and stays off for the next visit).
        self.assertGreaterEqual(len(self.js("return buzzes")), 8)
        self.assertEqual(self.js("return document.getElementById('vibration').ariaPressed"), "true")
        self.tap(self.centre("#menu"))  # the settings are behind the menu button
        self.tap(self.centre("#vibration"))
        self.tap(self.centre("#menu"))
        self.assertEqual(self.js("return document.getElementById('vibration').ariaPressed"), "false")
        self.assertEqual(self.js("return localStorage.getItem('mrvosk-vibration')"), "off")
        buzzes = len(self.js("return buzzes"))
        self.tap(self.centre("[data-keys=Space]"))
        self.assertEqual(len(self.js("return buzzes")), buzzes, "no buzz with Vibration off")
        self.tap(self.centre("#menu"))
        self.tap(self.centre("#vibration"))
        self.tap(self.centre("#menu"))
        self.quit_by_touch()
        self.assert_replays_natively("menus")

    def box(self, selector):
        return self.js(f"const b = document.querySelector({json.dumps(selector)})"
                       ".getBoundingClientRect(); return {left: b.left, top: b.top, "
                       "right: b.right, bottom: b.bottom, width: b.width, height: b.height};")

    def test_touch_mode_gives_the_picture_the_screen_and_the_thumbs_the_controls(self):
        for orientation, screen in ORIENTATIONS.items():
            with self.subTest(orientation=orientation):
                self.open(orientation)
                picture = self.box("#picture")
                self.assertEqual(self.box("#panel")["height"], 0, "the panel is folded")
                self.assertGreater(self.box("#menu")["width"], 0, "behind the menu button")
                controls = [self.box(f"#touch {c}") for c in ("#pad", "#look", "[data-keys=LShift]",
                                                               "[aria-label='Quit the game']")]
                for control in controls:  # every control on the screen, none over the picture
                    self.assertGreaterEqual(control["top"], 0)
                    self.assertLessEqual(control["bottom"], screen["height"])
                    self.assertTrue(control["top"] >= picture["bottom"] - 1
                                    or control["right"] <= picture["left"] + 1
                                    or control["left"] >= picture["right"] - 1, control)
                if orientation == "portrait":
                    self.assertEqual((picture["top"], picture["width"]), (0, screen["width"]))
                    for control in controls:
                        self.assertGreaterEqual(control["top"], screen["height"] * 2 / 3 - 60,
                                                "the controls where the thumbs rest")
                else:
                    self.assertGreaterEqual(picture["height"], 0.9 * screen["height"])
                # The folded panel keeps the page's heading for those who do not see it.
                self.assertEqual(self.js("return document.querySelector('h1').textContent"),
                                 "Mr. Vosk")
                # Opened, the panel is a sheet with the settings over the standing game.
                self.tap(self.centre("#menu"))
                self.assertGreater(self.box("#panel")["height"], 0)
                self.assertGreater(self.box("#vibration")["width"], 0)
                self.assert_stands_still(True, "the panel open")
                self.tap(self.centre("#menu"))
                self.assertEqual(self.box("#panel")["height"], 0)
        # A key leaves touch mode: the desktop panel is back, the menu button gone.
        self.cdp("Input.dispatchKeyEvent", type="keyDown", code="KeyN", key="n")
        self.cdp("Input.dispatchKeyEvent", type="keyUp", code="KeyN", key="n")
        self.assertGreater(self.box("#panel")["height"], 0)
        self.assertEqual(self.box("#menu")["width"], 0)

    def test_the_menu_button_covers_neither_the_picture_nor_a_control(self):
        # Phones held sideways, a small one sideways, and one upright.
        for width, height in ((844, 390), (740, 360), (390, 844)):
            with self.subTest(screen=f"{width}x{height}"):
                self.hold_screen(width, height)
                self.browser.get(f"{self.server.url}index.html?time={CALENDAR}")
                self.wait_for(lambda: self.js("return window.mrvosk ? mrvosk.state : ''")
                              == "running")
                menu = self.box("#menu")
                self.assertGreater(menu["width"], 0)
                self.assertTrue(menu["left"] >= 0 and menu["top"] >= 0
                                and menu["right"] <= width and menu["bottom"] <= height, menu)
                others = self.js("return ['#picture', ...[...document.querySelectorAll("
                                 "'#touch .touch-key, #touch .stick')].map("
                                 "(e) => e.getAttribute('aria-label'))];")
                boxes = [self.box("#picture")] + self.js(
                    "return [...document.querySelectorAll('#touch .touch-key, #touch .stick')]"
                    ".map((e) => e.getBoundingClientRect().toJSON());")
                for name, other in zip(others, boxes):
                    overlaps = (menu["left"] < other["right"] and other["left"] < menu["right"]
                                and menu["top"] < other["bottom"] and other["top"] < menu["bottom"])
                    self.assertFalse(overlaps, f"the menu button over {name}: {menu} {other}")

    def test_controls_fade_or_hide_and_the_picture_stays(self):
        self.open("portrait")
        picture = self.box("#picture")
        for setting, kept, style, value in (
                ("fade-controls", "controls-faded", "opacity", "0.35"),
                ("hide-controls", "controls-hidden", "visibility", "hidden")):
            with self.subTest(setting=setting):
                side = f"return getComputedStyle(document.querySelector('.touch-side')).{style}"
                before = self.js(side)
                self.tap(self.centre("#menu"))
                self.tap(self.centre(f"#{setting}"))
                self.tap(self.centre("#menu"))
                self.assertEqual(self.js(side), value)
                self.assertEqual(self.box("#picture"), picture, "the picture stays")
                self.browser.refresh()  # kept for the next visit
                self.wait_for(lambda: self.js("return window.mrvosk ? mrvosk.state : ''")
                              == "running")
                self.assertEqual(self.js(side), value)
                self.js(f"localStorage.removeItem('mrvosk-{kept}')")
                self.browser.refresh()
                self.wait_for(lambda: self.js("return window.mrvosk ? mrvosk.state : ''")
                              == "running")
                self.assertEqual(self.js(side), before)

    def test_a_press_and_release_given_together_both_arrive(self):
        self.open("portrait")
        self.wait_retrace(40)
        # Twice in one go: the byte calls, and a tap whose two ends come at once.
        self.js("mrvosk.queueScanCode(0x1c); mrvosk.queueScanCode(0x9c);")
        self.wait_for(lambda: "level" in "".join(self.js("return mrvosk.trace")), "the level")
        self.wait_retrace(self.retrace() + 80)
        self.touch("touchStart", {0: self.centre("#picture")})
        self.touch("touchEnd", {})
        self.wait_for(lambda: self.passes() > 0, "play")
        recorded = self.js("return mrvosk.recordedKeys")
        events = [line.split() for line in recorded.splitlines()
                  if line and not line.startswith("#")]
        self.assertEqual([e[1:] for e in events], [["down", "Enter"], ["up", "Enter"]] * 2)
        for press, release in (events[0:2], events[2:4]):
            self.assertEqual(int(release[0]), int(press[0]) + 1, "the release a retrace on")
        self.js("mrvosk.queueScanCode(0x01); mrvosk.queueScanCode(0x81);")  # Esc: the end
        self.wait_for(lambda: self.js("return mrvosk.state") == "ended", "the end")
        self.assert_replays_natively("together")

    def test_a_hidden_page_stands_still_and_goes_on(self):
        self.open("portrait")
        self.tap(self.centre("#picture"))  # the sound on
        self.wait_for(lambda: self.js("return mrvosk.sound") == "running", "the sound")
        self.js("""window.seen = [];
                   document.addEventListener('visibilitychange', () => seen.push(
                     [document.visibilityState, mrvosk.retrace, performance.now()]));""")
        page = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        time.sleep(1.5)
        self.browser.close()
        self.browser.switch_to.window(page)
        self.wait_for(lambda: len(self.js("return seen")) >= 2, "the page shown again")
        seen = self.js("return seen")
        self.assertEqual([state for state, _, _ in seen], ["hidden", "visible"])
        (_, hidden_at, hidden_ms), (_, shown_at, shown_ms) = seen
        self.assertGreater(shown_ms - hidden_ms, 1000)
        self.assertLessEqual(shown_at - hidden_at, 2, "no retraces while hidden")
        # On from where it stood at the machine's own pace: no jump to catch up (a loaded
        # machine plays slower, never faster).
        self.wait_retrace(shown_at + 11)
        ran = self.retrace() - shown_at
        elapsed_s = self.js("return performance.now()") / 1000 - shown_ms / 1000
        self.assertLess(ran, elapsed_s * 70.086 + 10)
        self.assertEqual(self.js("return mrvosk.sound"), "running")

    def test_installable_and_plays_offline_after_the_first_visit(self):
        self.open("landscape")
        errors = self.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertEqual(errors, [])
        manifest = self.cdp("Page.getAppManifest")
        self.assertEqual(manifest.get("errors", []), [])
        parsed = json.loads(manifest["data"])
        self.assertIn("maskable", [icon["purpose"] for icon in parsed["icons"]])
        # One for an install dialogue on a phone, one for a wide screen.
        self.assertLessEqual({"narrow", "wide"},
                             {shot.get("form_factor") for shot in parsed["screenshots"]})
        for shot in parsed["screenshots"]:  # each there, of the size the manifest gives
            size = self.js(f"const i = new Image(); i.src = {json.dumps(shot['src'])}; "
                           "return i.decode().then(() => `${i.naturalWidth}x${i.naturalHeight}`)")
            self.assertEqual(size, shot["sizes"])
        self.wait_for(lambda: self.js("return !!navigator.serviceWorker.controller"),
                      "the service worker")
        # A server of its own for a copy of the page, stopped under it.
        site = os.path.join(self.work, "offline")
        shutil.copytree(self.site, site)
        offline = start_server(site)
        self.hold("landscape")
        self.browser.get(f"{offline.url}index.html?time={CALENDAR}")
        self.wait_for(lambda: self.js("return !!navigator.serviceWorker.controller"),
                      "the service worker")
        # The build's files, under the build's name, and nothing else.
        with open(os.path.join(site, "sw.js")) as f:
            worker = f.read()
        cache = re.search(r"'(mrvosk-[0-9a-f]{16})'", worker).group(1)
        for program in ("mrvosk.wasm.gz", "mrvosk.js.gz"):
            self.assertIn(f'"{program}?v={self.js("return mrvosk.version")}"', worker,
                          "the worker keeps the program the page asks for")
        caches = lambda: self.browser.execute_async_script(
            "caches.keys().then(arguments[0])")
        self.wait_for(lambda: caches() == [cache], f"the cache {cache}")
        # A new build: its worker takes over and the old build's copy goes. The page asks for an
        # update of its own when it loads, and an update asked for while another is under way is
        # that one: so first the page's is waited for (it found this build), then the file is
        # changed and an update asked for.
        update = lambda: self.browser.execute_async_script(
            "navigator.serviceWorker.getRegistration().then(r => r.update())"
            ".then(() => arguments[0]('updated'), e => arguments[0](String(e)))")
        self.assertEqual(update(), "updated")
        with open(os.path.join(site, "sw.js.new"), "w") as f:
            f.write(worker.replace(cache, "mrvosk-0123456789abcdef"))
        os.replace(os.path.join(site, "sw.js.new"), os.path.join(site, "sw.js"))
        self.assertEqual(update(), "updated")
        self.wait_for(lambda: caches() == ["mrvosk-0123456789abcdef"], "the new build's cache")
        self.wait_retrace(20)
        offline.stop()
        self.browser.refresh()
        self.wait_for(lambda: self.js("return window.mrvosk ? mrvosk.state : 'loading'")
                      == "running")
        self.wait_retrace(40)
        self.tap(self.centre("#picture"))
        self.wait_for(lambda: self.retrace() > 200, "play without the server")
        self.assertEqual(self.js("return mrvosk.state"), "running")


if __name__ == "__main__":
    unittest.main(verbosity=2)
