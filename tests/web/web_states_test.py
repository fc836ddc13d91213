#!/usr/bin/python3
"""States in the page, in headless Chromium against the native program: a state the page saves
is the native program's state of the same run byte for byte, a native state goes on in the page
exactly as natively, and quick save, quick load and rewind by the page's keys (the slot kept in
IndexedDB for the next visit) end on a recording that replays natively to the page's trace, a
load ahead of a seek back or of the start included; a load during a pause shows its own frame.
A reloaded page goes on from the retrace it was left at (unless resume is off), and the list of
slots shows each slot's thumbnail, level and play time, or EMPTY.

    web_states_test.py MRVOSK WEB_DIR GOLDEN_DIR
"""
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
    from selenium.webdriver.common.keys import Keys
except ImportError as error:
    sys.exit(f"web_states_test: python3-selenium is missing ({error}); "
             "scripts/install-deps.sh installs it")

MRVOSK, WEB_DIR, GOLDEN_DIR = sys.argv[1:4]
del sys.argv[1:4]

SCRIPT, CALENDAR = "exit_clear", 1228
# Retraces inside a frame-loop pass and at the title screen.
SAVE_AT = [250, 301, 40]


def as_another_versions(state):
    """The state as a build of another version would have written it: the same sections (its
    keys from power-on among them) under that version's name."""
    name_length = state[10]
    older = state[:10] + bytes([5]) + b"0.9.0" + state[11 + name_length:-4]
    return older + zlib.crc32(older).to_bytes(4, "big")


def run_native(workdir, *args):
    result = subprocess.run([MRVOSK, "--headless", *args], cwd=workdir, capture_output=True,
                            timeout=300)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return result


class StatesTest(PageWatching, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mrvosk-web-states-")
        cls.site = os.path.join(cls.work, "site")
        copy_page(WEB_DIR, cls.site)
        shutil.copy(os.path.join(GOLDEN_DIR, SCRIPT + ".keys"), os.path.join(cls.site, "scripts"))
        cls.keys = os.path.join(cls.site, "scripts", SCRIPT + ".keys")
        cls.server = start_server(cls.site)
        cls.base = cls.server.url + "index.html"
        try:
            cls.browser = start_chromium(os.path.join(cls.work, "profile"),
                                         ["--window-size=1000,800"], logging=True)
        except HarnessError as error:
            sys.exit(f"web_states_test: {error}")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def run_to_end(self, query):
        self.browser.get(self.base + query)
        status = self.wait_for(lambda s: s["state"] in ("ended", "stopped", "failed"))
        self.assertEqual(status["state"], "ended", status["error"])

    def test_a_page_state_is_the_native_state_byte_for_byte(self):
        for retrace in SAVE_AT:
            with self.subTest(retrace=retrace):
                run_native(self.work, "--time", str(CALENDAR), "--keys", self.keys,
                           "--save-state", f"{retrace}:native-{retrace}.state")
                with open(os.path.join(self.work, f"native-{retrace}.state"), "rb") as f:
                    native = f.read()
                self.run_to_end(f"?time={CALENDAR}&keys=scripts/{SCRIPT}.keys&fast=1"
                                f"&save={retrace}")
                page = b64decode(self.browser.execute_script("return mrvosk.savedState;"))
                self.assertEqual(page, native)

    def test_a_native_state_goes_on_in_the_page_as_natively_and_back(self):
        retrace = 250
        run_native(self.work, "--time", str(CALENDAR), "--keys", self.keys,
                   "--save-state", f"{retrace}:start.state")
        shutil.copy(os.path.join(self.work, "start.state"), os.path.join(self.site, "scripts"))
        run_native(self.work, "--keys", self.keys, "--load-state", "start.state",
                   "--trace", "from-state.jsonl", "--save-state", "350:native-350.state")
        with open(os.path.join(self.work, "from-state.jsonl")) as f:
            native_trace = f.read()
        self.run_to_end(f"?keys=scripts/{SCRIPT}.keys&fast=1&trace=1&state=scripts/start.state"
                        "&save=350")
        self.assertEqual(self.page_trace(), native_trace)
        # The page's state of retrace 350, from the native one of 250, is the native one.
        with open(os.path.join(self.work, "native-350.state"), "rb") as f:
            self.assertEqual(b64decode(self.browser.execute_script("return mrvosk.savedState;")),
                             f.read())

    # --- the player's keys -------------------------------------------------------------------

    def press(self, key, hold_s=0.15):
        ActionChains(self.browser).key_down(key).pause(hold_s).key_up(key).perform()

    def at_once(self, *events):
        """Key events in one go, as a busy page gets them: all before the next retrace."""
        self.browser.execute_script(
            "for (const [type, code] of arguments[0])"
            "  window.dispatchEvent(new KeyboardEvent(type, {code, bubbles: true}));",
            [list(event) for event in events])

    def test_quick_save_load_and_rewind_end_on_a_recording_that_replays_the_page(self):
        self.browser.get(self.base + "?time=1000&trace=1")
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.press(Keys.SPACE)  # the title screen
        self.wait_for(lambda s: s["retrace"] >= 200)
        self.press(Keys.SPACE)  # the level screen
        self.wait_for(lambda s: s["retrace"] >= 320)
        self.press("d", 0.6)
        self.press(Keys.F2)  # quick save, slot 1
        self.wait_for(lambda s: self.browser.execute_script(
            "return !document.getElementById('download-state').disabled;"))
        self.press("s", 0.6)
        self.press(Keys.F4)  # back to the save
        time.sleep(0.3)
        # A key and the rewind's start in one retrace: the rewind goes back over the key.
        self.at_once(("keydown", "KeyA"), ("keydown", "Backspace"))
        time.sleep(0.8)
        # The rewind's end and the keys after it in one retrace: they act where the game goes on.
        self.at_once(("keyup", "Backspace"), ("keyup", "KeyA"), ("keydown", "KeyW"))
        time.sleep(0.5)
        self.at_once(("keyup", "KeyW"))
        time.sleep(0.3)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        recorded = self.browser.execute_script("return mrvosk.recordedKeys;")
        self.assertNotIn(" S\n", recorded, "the load dropped the keys after the save")
        self.assertNotIn("down A\n", recorded, "the rewind dropped the keys it went back over")
        self.assertIn("down W\n", recorded)
        # The rewind went back to where D was still down: the game lets go of it there too.
        down = set()
        for line in recorded.splitlines():
            if line.startswith("#"):
                continue
            _, kind, name = line.split()
            (down.add if kind == "down" else down.discard)(name)
        self.assertEqual(down - {"Esc"}, set(), "keys the player let go of stay down in the game")
        with open(os.path.join(self.work, "live.keys"), "w") as f:
            f.write(recorded)
        run_native(self.work, "--time", "1000", "--keys", "live.keys", "--trace", "live.jsonl")
        with open(os.path.join(self.work, "live.jsonl")) as f:
            self.assertEqual(self.page_trace(), f.read())

        # The slot outlives the page: a new visit finds it and can download it.
        self.browser.get(self.base + "?time=1000")
        self.wait_for(lambda s: self.browser.execute_script(
            "return !document.getElementById('download-state').disabled;"))

    def replays_natively(self, name, calendar="1000"):
        """The page's recording, replayed natively, writes exactly the page's trace."""
        recorded = self.browser.execute_script("return mrvosk.recordedKeys;")
        self.assertNotIn(" /mrvosk", recorded, "the replay line names a file inside the page")
        with open(os.path.join(self.work, name + ".keys"), "w") as f:
            f.write(recorded)
        run_native(self.work, "--time", calendar, "--keys", name + ".keys", "--trace",
                   name + ".jsonl")
        with open(os.path.join(self.work, name + ".jsonl")) as f:
            self.assertEqual(self.page_trace(), f.read(), "the page's trace has a hole")

    def tap(self, code):
        self.at_once(("keydown", code), ("keyup", code))

    def into_the_maze(self, query="?time=1000&trace=1"):
        self.browser.get(self.base + query)
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.press(Keys.SPACE)  # the title screen
        self.wait_for(lambda s: s["retrace"] >= 200)
        self.press(Keys.SPACE)  # the level screen
        return self.wait_for(lambda s: s["retrace"] >= 480)["retrace"]

    def test_a_load_ahead_of_a_seek_back_or_the_start_leaves_no_hole_in_the_trace(self):
        self.into_the_maze()
        self.press("d", 0.4)
        self.press(Keys.F2)
        self.wait_for(lambda s: self.browser.execute_script(
            "return !document.getElementById('download-state').disabled;"))
        # Back to the level screen, before the save, and the save loaded: the level's record and
        # the passes up to the save are in the trace, as in the replay of the recording.
        self.tap("BracketLeft")
        time.sleep(0.3)
        self.tap("F4")
        time.sleep(0.3)
        self.press("s", 0.4)
        # The start, and the save again.
        self.tap("Home")
        time.sleep(0.3)
        self.tap("F4")
        time.sleep(0.3)
        self.press("a", 0.4)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        self.replays_natively("ahead")

    def test_the_undo_load_button_goes_back_to_where_the_load_left(self):
        self.into_the_maze()
        self.press(Keys.F2)
        self.wait_for(lambda s: self.browser.execute_script(
            "return !document.getElementById('download-state').disabled;"))
        self.press("s", 0.6)
        left = self.status()["retrace"]
        self.tap("F4")
        time.sleep(0.3)
        self.assertNotIn(" S\n", self.browser.execute_script("return mrvosk.recordedKeys;"))
        self.browser.find_element("id", "undo-load").click()
        self.wait_for(lambda s: s["retrace"] > left)
        self.assertIn("down S\n", self.browser.execute_script("return mrvosk.recordedKeys;"),
                      "the keys before the load are not back")
        self.press("a", 0.4)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        self.replays_natively("undone")

    def test_a_state_file_without_its_keys_gives_a_recording_that_says_it_does_not_replay(self):
        run_native(self.work, "--time", "1000", "--keys", self.keys, "--save-state",
                   "250:bare.state")
        self.into_the_maze()
        self.press("d", 0.3)
        self.browser.execute_script(
            "document.getElementById('state-file').hidden = false;")
        self.browser.find_element("id", "state-file").send_keys(
            os.path.join(self.work, "bare.state"))
        self.wait_for(lambda s: "do not replay" in self.browser.execute_script(
            "return mrvosk.recordedKeys;"))

    def slot_state(self, slot):
        """The state the page keeps for the slot in IndexedDB."""
        return b64decode(self.browser.execute_async_script("""
            const [slot, done] = arguments;
            const opened = indexedDB.open('mrvosk-states');
            opened.onsuccess = () => {
              const got = opened.result.transaction('slots').objectStore('slots').get(slot);
              got.onsuccess = () => {
                let text = '';
                for (const byte of got.result.state) text += String.fromCharCode(byte);
                done(btoa(text));
              };
            };""", slot))

    def test_another_versions_state_file_is_offered_and_a_tap_replays_it(self):
        self.into_the_maze()
        self.press("d", 0.4)
        self.press(Keys.F2)
        self.wait_for(lambda s: self.browser.execute_script(
            "return !document.getElementById('download-state').disabled;"))
        older = as_another_versions(self.slot_state(1))
        path = os.path.join(self.work, "older.state")
        with open(path, "wb") as f:
            f.write(older)
        self.press("s", 0.6)
        self.browser.execute_script("document.getElementById('state-file').hidden = false;")
        self.browser.find_element("id", "state-file").send_keys(path)
        prompt = self.browser.find_element("id", "replay-offer")
        self.wait_for(lambda s: prompt.is_displayed())
        self.assertIn("ANOTHER VERSION'S", prompt.text)
        self.assertIn("OF PLAY", prompt.text)
        left = self.status()["retrace"]
        self.browser.find_element("id", "replay-offer-yes").click()
        self.wait_for(lambda s: not prompt.is_displayed())
        time.sleep(0.3)
        self.assertNotIn(" S\n", self.browser.execute_script("return mrvosk.recordedKeys;"),
                         "the replay did not take the game back to the slot's retrace")
        self.press("a", 0.4)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        # The game went on from the replay at the slot's retrace, as from the slot itself.
        self.replays_natively("older")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), older)

    def slot_views(self, slot):
        """What each card of the slot shows (the panel's, the Time menu's)."""
        return self.browser.execute_script(
            "return [...document.querySelectorAll('.slot-card')]"
            "  .filter((card) => card.querySelector('.slot-name').textContent === arguments[0])"
            "  .map((card) => card.dataset.slotView);", f"Slot {slot}")

    def thumbnail(self, slot):
        """The RGB pixels of the slot's thumbnail in the panel."""
        return bytes(self.browser.execute_script(
            "const card = document.querySelector(`#slot-list [data-slot='${arguments[0]}']`);"
            "const rgba = card.querySelector('canvas').getContext('2d')"
            "  .getImageData(0, 0, 80, 50).data;"
            "return [...rgba].filter((_, i) => i % 4 !== 3);", slot))

    def shot_rgb(self):
        """The picture shown, as RGB bytes row by row."""
        return bytes(self.browser.execute_script(
            "const canvas = document.getElementById('picture');"
            "const rgba = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;"
            "return [...rgba].filter((_, i) => i % 4 !== 3);"))

    def test_the_slot_list_shows_a_save_and_empty_again_after_its_undo(self):
        self.browser.get(self.base + "?time=1000&resume=0")
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.press(Keys.SPACE)  # the title screen; the level screen stands until a key
        self.wait_for(lambda s: s["retrace"] >= 400)
        self.tap("F7")  # slot 3, which no other case saves to
        self.assertEqual(self.slot_views(3), ["EMPTY", "EMPTY"])
        self.tap("F2")
        self.wait_for(lambda s: self.slot_views(3)[0] != "EMPTY")
        saved_at = self.status()["retrace"]
        views = self.slot_views(3)
        self.assertEqual(views[0], views[1], "the panel and the Time menu differ")
        played = views[0].rsplit(" ", 1)[1]
        self.assertEqual(views[0], f"LEVEL 01 {played}")
        minutes, seconds = played.split(":")
        self.assertLessEqual(abs(int(minutes) * 60 + int(seconds) - saved_at / 70.086), 1.5)
        # The level screen stands still: once the note is gone the picture is the one saved, and
        # the thumbnail is every fourth pixel of every fourth row of it.
        time.sleep(2.3)
        picture = self.shot_rgb()
        sampled = b"".join(picture[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3]
                           for y in range(0, 200, 4) for x in range(0, 320, 4))
        self.assertEqual(self.thumbnail(3), sampled)
        # Kept for the next visit, which shows it as soon as it starts.
        self.browser.refresh()
        self.wait_for(lambda s: s["state"] == "running")
        self.assertEqual(self.slot_views(3), views)
        self.assertEqual(self.thumbnail(3), sampled)
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 700)  # seconds after the first save
        self.tap("F7")
        self.tap("F2")  # over the save kept from the last visit ...
        self.wait_for(lambda s: self.slot_views(3)[0] != views[0])
        self.tap("F1")  # ... and undone: the slot holds the last visit's again
        self.wait_for(lambda s: self.slot_views(3) == views)
        self.assertEqual(self.thumbnail(3), sampled)
        # A save into an empty slot undone leaves it EMPTY, here and at the next visit.
        self.tap("F8")
        self.tap("F2")
        self.wait_for(lambda s: self.slot_views(4)[0] != "EMPTY")
        self.tap("F1")
        self.wait_for(lambda s: self.slot_views(4) == ["EMPTY", "EMPTY"])
        self.browser.refresh()
        self.wait_for(lambda s: s["state"] == "running")
        self.assertEqual(self.slot_views(4), ["EMPTY", "EMPTY"])
        self.assertEqual(self.slot_views(3), views)
        # After an upgrade the slot is another version's: the card says so, with its time.
        older = as_another_versions(self.slot_state(3))
        self.browser.execute_async_script("""
            const [slot, bytes, done] = arguments;
            const opened = indexedDB.open('mrvosk-states');
            opened.onsuccess = () => {
              const put = opened.result.transaction('slots', 'readwrite').objectStore('slots')
                .put({state: new Uint8Array(bytes), keys: ''}, slot);
              put.onsuccess = () => { opened.result.close(); done(); };
            };""", 3, list(older))
        self.browser.refresh()
        self.wait_for(lambda s: s["state"] == "running")
        self.assertEqual(self.slot_views(3), [f"ANOTHER VERSION'S {played}"] * 2)

    def test_a_slot_loads_as_saved_in_a_visit_with_another_clock(self):
        # The clock makes the mazes: loaded in a visit whose clock is another, the slot is the
        # state it was, and its recording replays with the clock of the visit that saved it.
        self.into_the_maze("?time=1000&trace=1&resume=0")
        self.tap("F6")
        self.at_once(("keydown", "KeyD"))
        time.sleep(0.5)
        self.tap("Pause")
        time.sleep(0.3)
        saved, shot = self.paused_where_the_next_frame_differs()
        self.tap("F2")
        self.wait_for(lambda s: self.slot_views(2)[0] != "EMPTY")
        self.browser.get(self.base + "?time=2000&trace=1&resume=0")
        self.wait_for(lambda s: s["retrace"] >= 100)
        self.tap("Pause")
        time.sleep(0.3)
        self.tap("F6")
        self.tap("F4")
        loaded = shot()
        self.tap("Pause")
        self.at_once(("keyup", "KeyD"))
        self.press("w", 0.5)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        self.assertEqual(loaded, saved, "the slot loaded as another game")
        recorded = self.browser.execute_script("return mrvosk.recordedKeys;")
        self.assertIn("--time 1000 ", recorded)
        # The recording replays from the first visit's power-on to the end, and the page's trace
        # is that replay's, line for line: the load wrote the first visit's retraces again.
        with open(os.path.join(self.work, "other_clock.keys"), "w") as f:
            f.write(recorded)
        run_native(self.work, "--time", "1000", "--keys", "other_clock.keys", "--trace",
                   "other_clock.jsonl")
        with open(os.path.join(self.work, "other_clock.jsonl")) as f:
            native = f.read()
        played = self.page_trace()
        self.assertEqual(played, native, "the page's trace is not its recording's replay")
        self.assertGreater(played.count("\n"), 20, "the check is void")

    def paused_where_the_next_frame_differs(self):
        """Walking, the picture moves every other retrace: frame advances until one retrace shows
        what the one before did, so that the next one differs. The picture then shown."""
        def shot():
            # The host's notes are gone after two seconds.
            time.sleep(2.3)
            return self.browser.execute_script("return mrvosk.shot();")

        saved = shot()
        for _ in range(4):
            self.tap("F10")
            following = shot()
            if following == saved:
                break
            saved = following
        return saved, shot

    def test_a_reloaded_page_goes_on_at_the_retrace_it_was_left_at(self):
        self.browser.get(self.base + "?time=1000&trace=1&resume=1")
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 200)
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 480)
        self.at_once(("keydown", "KeyD"))
        time.sleep(0.5)
        self.tap("Pause")
        time.sleep(0.3)
        left, shot = self.paused_where_the_next_frame_differs()
        left_at = self.status()["retrace"]
        self.browser.refresh()  # hidden, then gone: where the player was is kept
        self.wait_for(lambda s: s["state"] == "running" and s["retrace"] >= 5)
        go_on = self.browser.find_element("id", "go-on")
        self.assertTrue(go_on.is_displayed(), "the next visit offers nothing")
        self.tap("Pause")
        time.sleep(0.3)
        go_on.click()  # the panel's button is End
        resumed = shot()
        self.assertEqual(self.status()["retrace"], left_at)
        self.tap("F10")
        after = shot()
        self.tap("Pause")
        self.press("w", 0.7)
        self.press(Keys.ESCAPE)
        status = self.wait_for(lambda s: s["state"] != "running")
        self.assertEqual(status["state"], "ended", status["error"])
        self.assertEqual(resumed, left, "the page did not go on at the retrace it was left at")
        self.assertNotEqual(after, resumed, "the retrace after shows the same: the check is void")
        recorded = self.browser.execute_script("return mrvosk.recordedKeys;")
        self.assertIn(" down D\n", recorded, "the recording lacks the keys of the last visit")
        self.replays_natively("resumed")

    def kept_for_resume(self):
        return self.browser.execute_async_script(
            "const done = arguments[0];"
            "const open = indexedDB.open('mrvosk-states');"
            "open.onsuccess = () => {"
            "  const get = open.result.transaction('resume').objectStore('resume').get('last');"
            "  get.onsuccess = () => { done(get.result !== undefined); open.result.close(); };"
            "};")

    def test_resume_turned_off_keeps_and_offers_nothing(self):
        self.browser.get(self.base + "?time=1000&resume=1")
        self.wait_for(lambda s: s["retrace"] >= 60)
        self.browser.get(self.base + "?time=1000&resume=1")  # the last page kept its state
        self.wait_for(lambda s: s["retrace"] >= 30)
        self.assertTrue(self.kept_for_resume())
        # The control turns it off for this browser: what was kept goes at once.
        resume = self.browser.find_element("id", "resume")
        self.assertEqual(resume.get_attribute("aria-pressed"), "true")
        self.browser.get(self.base + "?time=1000")
        self.wait_for(lambda s: s["state"] == "running")
        self.browser.find_element("id", "resume").click()
        self.wait_for(lambda s: not self.kept_for_resume())
        self.assertFalse(self.browser.find_element("id", "go-on").is_displayed())
        self.press(Keys.SPACE)
        self.wait_for(lambda s: s["retrace"] >= 200)
        self.browser.refresh()
        self.wait_for(lambda s: s["state"] == "running" and s["retrace"] >= 30)
        self.assertFalse(self.kept_for_resume(), "a page with resume off kept its state")
        self.assertFalse(self.browser.find_element("id", "go-on").is_displayed())
        self.assertEqual(self.browser.find_element("id", "resume").get_attribute("aria-pressed"),
                         "false")
        # End finds nothing: the machine goes on from power-on, nothing loaded.
        self.tap("End")
        time.sleep(0.5)
        self.assertNotIn("down Space", self.browser.execute_script("return mrvosk.recordedKeys;"))
        # On again for the other cases; resume=0 in the URL turns it off for one page only, and
        # that page too removes what was kept.
        self.browser.find_element("id", "resume").click()
        self.browser.get(self.base + "?time=1000")
        self.wait_for(lambda s: s["retrace"] >= 30)
        self.browser.get(self.base + "?time=1000&resume=0")
        self.wait_for(lambda s: s["state"] == "running")
        self.wait_for(lambda s: not self.kept_for_resume())
        self.assertFalse(self.browser.find_element("id", "go-on").is_displayed())

    def test_a_load_during_a_pause_shows_the_frame_of_its_retrace(self):
        self.into_the_maze()
        self.at_once(("keydown", "KeyD"))
        time.sleep(0.5)
        self.tap("Pause")
        time.sleep(0.3)

        saved, shot = self.paused_where_the_next_frame_differs()
        self.tap("F2")
        time.sleep(0.3)
        self.tap("Pause")
        time.sleep(0.7)
        self.tap("Pause")
        time.sleep(0.3)
        self.tap("F4")
        loaded = shot()
        self.tap("F10")
        after = shot()
        self.at_once(("keyup", "KeyD"))
        self.tap("Pause")
        time.sleep(0.3)
        self.press(Keys.ESCAPE)
        self.assertEqual(self.wait_for(lambda s: s["state"] != "running")["state"],
                         "ended")
        self.assertEqual(loaded, saved, "the frame shown after the load is not its retrace's")
        self.assertNotEqual(after, loaded, "the retrace after shows the same: the check is void")


if __name__ == "__main__":
    unittest.main(verbosity=2)
