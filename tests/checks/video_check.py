#!/usr/bin/env python3
"""Clips from headless runs (mrvosk --video), decoded with Debian's ffmpeg and ffprobe and held
against what the same run writes with --shot and --wav.

    video_check.py MRVOSK OUT_DIR CASE      (CASE: one of the functions named in CASES)
"""
import json
import math
import os
import re
import signal
import struct
import subprocess
import sys
import time
from fractions import Fraction

MRVOSK, OUT, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEYS = os.path.join(SOURCE, "scripts", "readme-pictures.keys")
LONG_WALK = os.path.join(SOURCE, "bench", "data", "long_walk.keys")

# The display: 449 lines of 800 dots at 25.175 MHz; retrace R begins at dot 412 * 800 + (R - 1)
# frames. Frame k of a clip that starts at retrace R0 shows retrace R0 + k.
DOT_CLOCK = 25_175_000
FRAME_DOTS = 800 * 449
RATE = Fraction(DOT_CLOCK, FRAME_DOTS)
SAMPLE_RATE = 48_000
WIDTH, HEIGHT = 320, 200


def retrace_start(retrace):
    return 412 * 800 + (retrace - 1) * FRAME_DOTS


def samples_before(dots):
    """The number of 48 kHz samples that stand for times before `dots` (sample n is at time
    n * 25175000 / 48000 dots)."""
    return -(-dots * SAMPLE_RATE // DOT_CLOCK)


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(args, expect_code=0, env=None):
    result = subprocess.run([MRVOSK] + args, cwd=OUT, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, env=env)
    expect(result.returncode == expect_code,
           f"mrvosk {' '.join(args)} exited {result.returncode}, wanted {expect_code}: "
           f"{result.stderr.strip()}")
    return result.stderr


def path(name):
    return os.path.join(OUT, name)


def probe(name):
    text = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams",
                           "-show_format", "-of", "json", path(name)], check=True,
                          capture_output=True, text=True).stdout
    info = json.loads(text)
    streams = {s["codec_type"]: s for s in info["streams"]}
    return streams, info["format"]


def decode(name, *output_args):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path(name)] + list(output_args) +
                          ["-"], check=True, capture_output=True).stdout


def frames_rgb(name, scale=1):
    """Every frame of a clip as 8-bit RGB bytes, in order."""
    data = decode(name, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "rgb24")
    size = WIDTH * scale * HEIGHT * scale * 3
    expect(len(data) % size == 0, f"{name}: decoded {len(data)} bytes, not whole frames")
    return [data[i:i + size] for i in range(0, len(data), size)]


def png_rgb(name):
    return decode(name, "-f", "rawvideo", "-pix_fmt", "rgb24")


def sound_s16(name):
    data = decode(name, "-map", "0:a", "-f", "s16le", "-ac", "1")
    return struct.unpack(f"<{len(data) // 2}h", data)


def wav_samples(name):
    data = open(path(name), "rb").read()[44:]
    return struct.unpack(f"<{len(data) // 2}h", data)


def first_onset(samples, start=0, quiet=200):
    """The first sample that sounds after at least `quiet` silent ones."""
    silent = 0
    for i in range(start, len(samples)):
        if samples[i] == 0:
            silent += 1
        elif silent >= quiet:
            return i
        else:
            silent = 0
    raise Failure("no sound onset found")


# Retraces across the title, the LEVEL screen, play, the level clear, its fade (down to black)
# and the LEVEL 02 screen of the README's key script.
SAMPLED_RETRACES = [10, 40, 70, 200, 230, 246, 260, 275, 290, 294, 300, 330, 360, 400]


def lossless_clip_is_the_shots_and_the_wav():
    shots = []
    for r in SAMPLED_RETRACES:
        shots += ["--shot", f"{r}:shot-{r}.png"]
    run(["--headless", "--time", "1228", "--keys", KEYS, "--video", "lossless.mkv",
         "--wav", "lossless.wav", "--trace", "lossless.jsonl"] + shots)
    frames = frames_rgb("lossless.mkv")
    passes = [json.loads(line) for line in open(path("lossless.jsonl"))]
    last = max(p["retrace"] for p in passes if p["type"] == "pass")
    expect(len(frames) >= last, f"{len(frames)} frames, but the game ran to retrace {last}")
    for r in SAMPLED_RETRACES:
        expect(frames[r - 1] == png_rgb(f"shot-{r}.png"),
               f"frame {r - 1} of the clip is not the --shot of retrace {r}")
    # The sound starts with the first frame, the first retrace's.
    wav = wav_samples("lossless.wav")
    clip = sound_s16("lossless.mkv")
    first = samples_before(retrace_start(1))
    expect(clip == wav[first:],
           f"the FLAC track ({len(clip)} samples) is not the WAV from sample {first} on "
           f"({len(wav) - first} samples)")
    streams, _ = probe("lossless.mkv")
    expect(streams["video"]["sample_aspect_ratio"] == "5:6", "the lossless clip is not 4:3")
    expect(streams["audio"]["codec_name"] == "flac" and
           streams["audio"]["sample_rate"] == "48000", "the lossless clip's sound is not FLAC at 48 kHz")

    # The level-clear tune starts in the pass of the retrace before the trace first shows it
    # playing; in the clip its first sample is that retrace's frame time, rounded up to a sample.
    started = next(p["retrace"] for p in passes if p["type"] == "pass" and p["sound"]) - 1
    onset = first_onset(clip)
    at = (started - 1) / RATE * SAMPLE_RATE
    expect(abs(onset - at) <= 1,
           f"the tune of retrace {started} starts at sample {onset}, its frame at {float(at):.2f}")


def h264_pictures(name):
    """The NAL unit headers of a clip's video, one for each picture's first slice."""
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-map", "0:v", "-c:v", "copy",
                           "-bsf:v", "h264_mp4toannexb", "-f", "h264", "-"], check=True,
                          capture_output=True).stdout
    headers = [data[m.end()] for m in re.finditer(b"\x00\x00\x01", data) if m.end() < len(data)]
    return [h for h in headers if h & 0x1F in (1, 5)]


def repeated_pictures_decode_as_the_encoders():
    # The same run twice: a picture shown again is written by hand (as a picture of skipped
    # blocks the decoder keeps as no reference), or handed to the encoder as any other.
    common = ["--headless", "--time", "1228", "--keys", KEYS, "--max-retraces", "420"]
    run(common + ["--video", "by_hand.mkv"], expect_code=1)
    run(common + ["--video", "encoded.mkv"], expect_code=1,
        env=dict(os.environ, MRVOSK_CLIP_REPEATS="encode"))
    by_hand, encoded = frames_rgb("by_hand.mkv"), frames_rgb("encoded.mkv")
    expect(len(by_hand) == len(encoded) == 420,
           f"{len(by_hand)} and {len(encoded)} frames for 420 retraces")
    for k, (a, b) in enumerate(zip(by_hand, encoded)):
        expect(a == b, f"frame {k} differs between the clip with repeats by hand and the encoder's")
    expect(sound_s16("by_hand.mkv") == sound_s16("encoded.mkv"), "the two clips' sound differs")
    # The title and the LEVEL screen stand still, and in play each picture shows twice.
    repeats = sum(1 for h in h264_pictures("by_hand.mkv") if h >> 5 == 0)
    expect(repeats > 420 // 3, f"only {repeats} of 420 pictures were repeats written by hand")
    expect(all(h >> 5 != 0 for h in h264_pictures("encoded.mkv")),
           "MRVOSK_CLIP_REPEATS=encode still wrote repeats by hand")
    # VP9 says it in a frame header of one byte, which shows the picture before exactly.
    run(common + ["--video", "by_hand.webm"], expect_code=1)
    sizes = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "packet=size", "-of", "csv=p=0", path("by_hand.webm")], check=True,
                           capture_output=True, text=True).stdout.split()
    pictures = decode("by_hand.webm", "-map", "0:v", "-vsync", "passthrough", "-f", "rawvideo",
                      "-pix_fmt", "rgb24")
    size = WIDTH * HEIGHT * 3
    webm = [pictures[i:i + size] for i in range(0, len(pictures), size)]
    expect(len(sizes) == len(webm) == 420, f"{len(sizes)} packets, {len(webm)} pictures")
    shown_again = [k for k, bytes_ in enumerate(sizes) if bytes_ == "1"]
    expect(len(shown_again) > 420 // 3, f"only {len(shown_again)} repeats in the WebM")
    for k in shown_again:
        expect(k > 0 and webm[k] == webm[k - 1], f"the WebM's repeat {k} is not the picture before")
    bad = run(common + ["--video", "bad.mkv"], expect_code=2,
              env=dict(os.environ, MRVOSK_CLIP_REPEATS="sometimes"))
    expect("MRVOSK_CLIP_REPEATS" in bad and not os.path.exists(path("bad.mkv")),
           f"an unknown MRVOSK_CLIP_REPEATS gave {bad.strip()!r}")


def lossy_clips_keep_rate_aspect_and_picture():
    # The run stops at the retrace limit, a failed run: the clip is whole all the same.
    retraces = 400
    run(["--headless", "--time", "1228", "--keys", KEYS, "--max-retraces", str(retraces),
         "--video", "reference.mkv", "--video-scale", "2"], expect_code=1)
    reference = frames_rgb("reference.mkv", 2)
    expect(len(reference) == retraces, f"the lossless clip has {len(reference)} frames")
    # VP9's real-time mode smears the level clear's fade (under 30 dB at its darkest frames), so
    # WebM is held to less; MP4 is the clip for sharing.
    for extension, exact_rate, least_psnr in [("mp4", True, 40), ("webm", False, 35)]:
        name = f"lossy.{extension}"
        run(["--headless", "--time", "1228", "--keys", KEYS, "--max-retraces", str(retraces),
             "--video", name, "--video-scale", "2"], expect_code=1)
        streams, container = probe(name)
        video = streams["video"]
        expect(int(video["nb_read_frames"]) == retraces,
               f"{name}: {video['nb_read_frames']} frames for {retraces} retraces")
        expect((video["width"], video["height"]) == (640, 400), f"{name}: not 640 x 400")
        expect(video["display_aspect_ratio"] in ("4:3", "533:400"),
               f"{name}: shown at {video['display_aspect_ratio']}, not 4:3")
        rate = Fraction(video["r_frame_rate"])
        if exact_rate:
            expect(rate == RATE, f"{name}: {rate} frames a second, not {RATE}")
        else:
            # Matroska keeps times in whole milliseconds.
            expect(abs(rate - RATE) < Fraction(1, 1000), f"{name}: {rate} frames a second")
        duration = float(container["duration"])
        expect(abs(duration - retraces / RATE) < 0.02,
               f"{name}: lasts {duration} s, not {float(retraces / RATE):.3f} s")
        # Every 10th frame, from the first (a key frame) on, as one picture.
        clip = b"".join(frames_rgb(name, 2)[::10])
        quality = psnr(clip, b"".join(reference[::10]))
        expect(quality > least_psnr, f"{name}: a PSNR of {quality:.1f} dB, not above {least_psnr}")
        # A lossy encoder rings before an onset; the tone's rise still crosses an eighth of its
        # height where the lossless track's does.
        sound, lossless = sound_s16(name), sound_s16("reference.mkv")
        onset, wanted = loud_from(sound), loud_from(lossless)
        expect(abs(onset - wanted) <= 2,
               f"{name}: the first tone rises at sample {onset}, in the lossless clip at {wanted}")


def loud_from(samples, level=1000):
    return next(i for i, sample in enumerate(samples) if abs(sample) > level)


def psnr(a, b):
    error = sum((x - y) * (x - y) for x, y in zip(a, b))
    if error == 0:
        return math.inf
    return 10 * math.log10(255 * 255 * len(a) / error)


def clip_starts_at_a_loaded_state():
    run(["--headless", "--time", "1228", "--keys", KEYS, "--save-state", "230:at230.state",
         "--max-retraces", "300", "--shot", "230:at230.png", "--shot", "290:at290.png",
         "--wav", "straight.wav"], expect_code=1)
    run(["--headless", "--keys", KEYS, "--load-state", "at230.state", "--max-retraces", "300",
         "--video", "from230.mkv"], expect_code=1)
    frames = frames_rgb("from230.mkv")
    expect(len(frames) == 300 - 230 + 1, f"{len(frames)} frames from retrace 230 to 300")
    expect(frames[0] == png_rgb("at230.png"), "the clip does not start with the state's frame")
    expect(frames[60] == png_rgb("at290.png"), "frame 60 is not retrace 290")
    straight = wav_samples("straight.wav")
    first = samples_before(retrace_start(230))
    clip = sound_s16("from230.mkv")
    expect(clip == straight[first:first + len(clip)] and len(clip) > 0,
           "the clip's sound is not the straight run's from the state on")


def a_signal_leaves_a_playable_clip():
    process = subprocess.Popen([MRVOSK, "--headless", "--time", "1000", "--keys", LONG_WALK,
                                "--video", "stopped.mp4"], cwd=OUT, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    # Once the clip is being written (its temporary is there) and a moment more, however long a
    # loaded machine takes to get there.
    deadline = time.monotonic() + 120
    while not [f for f in os.listdir(OUT) if f.startswith("stopped.mp4.recording-")]:
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise Failure(f"the run did not start its clip: {process.communicate()[1]}")
        time.sleep(0.05)
    time.sleep(0.5)
    process.send_signal(signal.SIGTERM)
    _, err = process.communicate(timeout=60)
    expect(process.returncode == 128 + signal.SIGTERM, f"exit {process.returncode}: {err}")
    stopped_at = int(re.search(r"stopped by SIGTERM at retrace (\d+)", err).group(1))
    streams, _ = probe("stopped.mp4")
    # The retrace the signal is seen at is not served: the clip holds the ones before it.
    expect(int(streams["video"]["nb_read_frames"]) == stopped_at - 1,
           f"{streams['video']['nb_read_frames']} frames, stopped at retrace {stopped_at}")
    expect(not [f for f in os.listdir(OUT) if ".recording-" in f], "a temporary was left behind")


def a_full_disk_fails_cleanly():
    # A 256 KiB file system of our own (a mount namespace needs no privileges), with an older
    # clip on it that a failed run must leave as it was.
    disk = path("small")
    os.makedirs(disk, exist_ok=True)
    script = (f'mount -t tmpfs -o size=256k none "{disk}" && '
              f'printf old > "{disk}/clip.mkv" && '
              f'cd "{disk}" && "{MRVOSK}" --headless --time 1000 --keys "{LONG_WALK}" '
              f'--max-retraces 3000 --video clip.mkv >/dev/null 2>err; echo $? > code; '
              f'cat "{disk}/err" "{disk}/code" "{disk}/clip.mkv"; echo; ls -a "{disk}"')
    result = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                             script], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    expect(result.returncode == 0, f"could not make a small file system: {result.stderr}")
    expect(lines[0] == "mrvosk: cannot write 'clip.mkv': No space left on device",
           f"the message was {lines[0]!r}")
    expect(lines[1] == "1", f"exit {lines[1]}")
    expect(lines[2] == "old", "the older clip was changed")
    left = sorted(set(lines[3:]) - {".", "..", "err", "code"})
    expect(left == ["clip.mkv"], f"the disk holds {left}")


CASES = {f.__name__: f for f in [lossless_clip_is_the_shots_and_the_wav,
                                 repeated_pictures_decode_as_the_encoders,
                                 lossy_clips_keep_rate_aspect_and_picture,
                                 clip_starts_at_a_loaded_state,
                                 a_signal_leaves_a_playable_clip,
                                 a_full_disk_fails_cleanly]}

if __name__ == "__main__":
    OUT = os.path.join(OUT, CASE)
    os.makedirs(OUT, exist_ok=True)
    try:
        CASES[CASE]()
    except Failure as failure:
        print(f"{CASE}: {failure}", file=sys.stderr)
        sys.exit(1)
