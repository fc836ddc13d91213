// What a user's files and the messages about them go through when a command line or a file is
// wrong: every case is one line on standard error, its exit code, and files left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>

#include "host/base/errors.h"
#include "host/base/output_file.h"
#include "host/input/key_recording.h"
#include "program_runner.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;

// Dismisses the title and the level screen, walks a little, quits.
const char kQuittingScript[] =
    "150 down Space\n153 up Space\n300 down Space\n303 up Space\n"
    "400 down D\n480 up D\n900 down Esc\n903 up Esc\n";

// A word of 100,000 letters, used below both as a key name in a script and as an argument. The
// message has to quote it shortened, so that a single bad word cannot flood standard error.
const std::string kLongWord(100'000, 'K');
// What the message shows of kLongWord: its first kQuotedLength letters, then three dots. Taking
// the length from the program's own constant keeps the expectation in step when the limit changes.
const std::string kLongWordShown = std::string(host::kQuotedLength, 'K') + "...";

// A file checked after the run is whole and valid as what it is, whatever it holds.
const std::string kValidWav = "<a WAV whose header sizes are the file's>";
// Like kValidWav, a marker that expect_file() recognises by its whole text and answers with a
// check of the format. The marker itself is not compared with the file.
const std::string kValidTrace = "<JSON Lines, every line a whole record>";

// Standard output gone: a pipe whose reader has already left (the shell reports the exit code
// of mrvosk, not of the reader).
const std::string kReaderGone = "(";
// Closes the subshell that kReaderGone opens. In a pipeline the shell's own exit code would be
// that of `true`, so the subshell puts the program's code in the file `status` and the last
// command exits with it. With no {out} here, the captured standard output reads as empty.
const std::string kReaderGoneStreams =
    "2>{err} </dev/null; echo $? >status) | true; exit $(cat status)";

// One row of the tables below. The rows are filled by position, so a new field belongs at the end
// with a default value, or each row has to be changed.
struct FaultCase {
    const char* protects;
    // Pasted into the shell command as it stands, so a row has to put its own quotes round spaces,
    // newlines or odd bytes, as the '--fr...' row does.
    std::string args;  // run in the case's own directory
    // Files made before the run: a name and its contents, "->target" for a symbolic link,
    // "/" for a directory, "|" for a FIFO.
    std::map<std::string, std::string> before;
    // In these rows 2 means the command line or the key script was refused, 1 that the program
    // failed on something outside them, such as an output or the display, and 0 that the run
    // succeeded.
    int exit_code;
    // The whole of standard error, without "mrvosk: " and the newline; empty: nothing.
    std::string message;
    // Files checked after the run: their contents (or kValidWav, kValidTrace), or nullopt for
    // "must not exist".
    std::map<std::string, std::optional<std::string>> after;
    // Goes between the `cd` into the row's folder and the program's path, so besides `env` it can
    // hold shell syntax such as the "(" of kReaderGone.
    std::string environment = "";  // a prefix such as "env -u DISPLAY"
    // A row that gives its own streams has to keep {err} if it expects a message, because the test
    // reads standard error from that capture file.
    std::string streams = host_test::kCapturedStreams;
};

// Each row gives, in order, what it protects, the arguments, the files beforehand, the exit code,
// the message and the files afterwards. Messages show control and stray bytes escaped: a newline
// comes back as \x0A and one backslash as two. In the row with a byte-order mark on its second
// line, the literal is split before "153 up" because a hex escape takes in all the hex digits that
// follow it, and would swallow the 153.
const std::vector<FaultCase>& fault_cases() {
    static const std::vector<FaultCase> cases = {
        {"a trace never overwrites its own key script",
         "--headless --keys k.keys --trace k.keys",
         {{"k.keys", kQuittingScript}},
         2,
         "--keys and --trace name the same file 'k.keys'",
         {{"k.keys", kQuittingScript}}},
        {"./x and x are one file",
         "--headless --trace x --wav ./x",
         {},
         2,
         "--trace and --wav name the same file './x'",
         {{"x", std::nullopt}}},
        {"d/../x and x are one file",
         "--headless --trace x --shot 5:d/../x",
         {{"d", "/"}},
         2,
         "--trace and --shot at 5 name the same file 'd/../x'",
         {{"x", std::nullopt}}},
        {"two shots never share a file",
         "--headless --shot 5:a.png --shot 9:a.png",
         {},
         2,
         "--shot at 5 and --shot at 9 name the same file 'a.png'",
         {{"a.png", std::nullopt}}},
        {"a symbolic link to the key script is the key script",
         "--headless --keys k.keys --wav link",
         {{"k.keys", kQuittingScript}, {"link", "->k.keys"}},
         2,
         "--keys and --wav name the same file 'link'",
         {{"k.keys", kQuittingScript}}},
        {"a link to a file still to be made is that file",
         "--headless --trace new --wav link",
         {{"link", "->new"}},
         2,
         "--trace and --wav name the same file 'link'",
         {{"new", std::nullopt}}},
        {"a recording never overwrites its key script",
         "--keys k.keys --record k.keys",
         {{"k.keys", kQuittingScript}},
         2,
         "--keys and --record name the same file 'k.keys'",
         {{"k.keys", kQuittingScript}}},
        {"a full disk under the trace fails the run",
         "--headless --keys k.keys --trace /dev/full",
         {{"k.keys", kQuittingScript}},
         1,
         "cannot write '/dev/full': No space left on device",
         {}},
        {"a full disk under the WAV fails the run",
         "--headless --keys k.keys --wav /dev/full",
         {{"k.keys", kQuittingScript}},
         1,
         "cannot write '/dev/full': No space left on device",
         {}},
        {"a full disk under a shot fails the run",
         "--headless --keys k.keys --shot 200:/dev/full",
         {{"k.keys", kQuittingScript}},
         1,
         "cannot write '/dev/full': No space left on device",
         {}},
        {"a directory is no key script",
         "--headless --keys dir",
         {{"dir", "/"}},
         2,
         "cannot read key script 'dir': Is a directory",
         {}},
        {"a missing key script says so",
         "--headless --keys missing.keys",
         {},
         2,
         "cannot read key script 'missing.keys': No such file or directory",
         {}},
        {"an argument's newline and odd bytes stay on the one line",
         "--headless '--fr\nob\x01\xff\\'",
         {},
         2,
         "unknown option '--fr\\x0Aob\\x01\\xFF\\\\' (see --help)",
         {}},
        {"a name in UTF-8 stays as it is, a C1 control byte pair does not",
         "--headless --keys 'm\xc3\xa4rz\xc2\x9b.keys'",
         {},
         2,
         "cannot read key script 'm\xc3\xa4rz\\xC2\\x9B.keys': No such file or directory",
         {}},
        {"a huge key name is cut short",
         "--headless --keys k.keys",
         {{"k.keys", "1 down " + kLongWord + "\n"}},
         2,
         "k.keys:1: unknown key '" + kLongWordShown + "'",
         {}},
        {"a huge argument is cut short",
         "--headless --time " + kLongWord,
         {},
         2,
         "--time: expected a whole number from 0 up, got '" + kLongWordShown + "'",
         {}},
        {"a failed output leaves no empty file behind",
         "--headless --trace t.jsonl --wav /nonexistent/x.wav",
         {},
         1,
         "cannot write '/nonexistent/x.wav': No such file or directory",
         {{"t.jsonl", std::nullopt}}},
        {"a failed output leaves an existing file as it was",
         "--headless --trace t.jsonl --wav /nonexistent/x.wav",
         {{"t.jsonl", "precious"}},
         1,
         "cannot write '/nonexistent/x.wav': No such file or directory",
         {{"t.jsonl", "precious"}}},
        {"a bad key script leaves the outputs as they were",
         "--headless --keys k.keys --trace t.jsonl --shot 5:s.png",
         {{"k.keys", "10 hold W\n"}, {"t.jsonl", "precious"}},
         2,
         "k.keys:1: expected 'down' or 'up', got 'hold'",
         {{"t.jsonl", "precious"}, {"s.png", std::nullopt}}},
        {"a window that cannot open leaves no recording or trace behind",
         "--mute --record r.keys --trace t.jsonl",
         {},
         kProgramHasWindow ? 1 : 2,
         kProgramHasWindow
             ? "cannot open a window (no display: neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "without a display, use --headless"
             : kNoWindowSupport,
         {{"r.keys", std::nullopt}, {"t.jsonl", std::nullopt}},
         "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=."},
        {"a Wayland display out of reach is our one line, not the library's too",
         "--mute --trace t.jsonl",
         {},
         kProgramHasWindow ? 1 : 2,
         kProgramHasWindow
             ? "cannot open a window (wayland not available: XDG_RUNTIME_DIR is invalid or not "
               "set in the environment); without a display, use --headless"
             : kNoWindowSupport,
         {{"t.jsonl", std::nullopt}},
         "env -u DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-0 HOME=."},
        {"a shot never reached leaves no file and an existing one as it was",
         "--headless --keys k.keys --shot 99999:new.png --shot 99998:old.png",
         {{"k.keys", kQuittingScript}, {"old.png", "precious"}},
         1,
         "no shot at retrace 99998: the game ended at retrace 904",
         {{"new.png", std::nullopt}, {"old.png", "precious"}}},
        {"a key script may start with a byte-order mark",
         "--headless --keys k.keys --trace t.jsonl",
         {{"k.keys", "\xEF\xBB\xBF" + std::string(kQuittingScript)}},
         0,
         "",
         {{"t.jsonl", kValidTrace}}},
        {"a byte-order mark anywhere else is shown",
         "--headless --keys k.keys",
         {{"k.keys",
           "150 down Space\n\xEF\xBB\xBF"
           "153 up Space\n"}},
         2,
         "k.keys:2: bad retrace number '\\xEF\\xBB\\xBF153' (a whole number from 1 to "
         "281474976710655)",
         {}},
        {"the trace never mixes with the game's text",
         "--headless --trace /dev/stdout",
         {},
         2,
         "--trace names the same file as standard output '/dev/stdout'",
         {}},
        {"the WAV never mixes with the messages",
         "--headless --wav /dev/stderr",
         {},
         2,
         "--wav names the same file as standard error '/dev/stderr'",
         {}},
        {"a shot never goes where standard output goes",
         "--headless --shot 5:out.txt",
         {},
         2,
         "--shot at 5 names the same file as standard output 'out.txt'",
         {{"out.txt", ""}},
         "",
         "2>{err} </dev/null >out.txt"},
        {"/dev/null takes anything",
         "--headless --keys k.keys --wav /dev/null",
         {{"k.keys", kQuittingScript}},
         0,
         "",
         {},
         "",
         "2>{err} </dev/null >/dev/null"},
        {"a WAV on a pipe is refused before the run, not after it",
         "--headless --keys k.keys --wav p",
         {{"k.keys", kQuittingScript}, {"p", "|"}},
         2,
         "--wav needs a file it can go back in to write the header, not a pipe or a terminal: 'p'",
         {}},
        {"a closed standard output is not taken by the trace",
         "--headless --keys k.keys --trace t.jsonl",
         {{"k.keys", kQuittingScript}},
         0,
         "",
         {{"t.jsonl", kValidTrace}},
         "",
         "2>{err} </dev/null >&-"},
        {"a closed standard error is not taken by the trace",
         "--headless --keys k.keys --trace t.jsonl --wav w.wav --max-retraces 500",
         {{"k.keys", kQuittingScript}},
         1,
         "",
         {{"t.jsonl", kValidTrace}, {"w.wav", kValidWav}},
         "",
         ">{out} </dev/null 2>&-"},
        {"a closed standard input is not taken by an output",
         "--headless --keys k.keys --trace t.jsonl",
         {{"k.keys", kQuittingScript}},
         0,
         "",
         {{"t.jsonl", kValidTrace}},
         "",
         ">{out} 2>{err} <&-"},
        {"--help to a full disk fails",
         "--help",
         {},
         1,
         "cannot write the help: No space left on device",
         {},
         "",
         ">/dev/full 2>{err}"},
        {"--version to a full disk fails",
         "--version",
         {},
         1,
         "cannot write the version: No space left on device",
         {},
         "",
         ">/dev/full 2>{err}"},
        {"a clip is renamed into place, so it never replaces a pipe",
         "--headless --keys k.keys --video fifo",
         {{"k.keys", kQuittingScript}, {"fifo", "|"}},
         2,
         "--video is written beside its file and renamed into place, so it needs a file, not a "
         "pipe, a device or a folder: 'fifo'",
         {}},
        {"a clip never replaces a folder",
         "--headless --keys k.keys --video d",
         {{"k.keys", kQuittingScript}, {"d", "/"}},
         2,
         "--video is written beside its file and renamed into place, so it needs a file, not a "
         "pipe, a device or a folder: 'd'",
         {}},
        {"a clip never goes into standard output's file",
         "--headless --keys k.keys --video /dev/stdout",
         {{"k.keys", kQuittingScript}},
         2,
         "--video names the same file as standard output '/dev/stdout'",
         {}},
        {"a clip never overwrites the trace",
         "--headless --keys k.keys --trace c.mkv --video ./c.mkv",
         {{"k.keys", kQuittingScript}, {"c.mkv", "older"}},
         2,
         "--trace and --video name the same file './c.mkv'",
         {{"c.mkv", "older"}}},
        {"a clip is made by a headless run",
         "--video c.mkv",
         {},
         2,
         "--video needs --headless (in the window, F11 records a clip)",
         {{"c.mkv", std::nullopt}}},
        {"--video-scale is of a clip",
         "--headless --video-scale 2",
         {},
         2,
         "--video-scale needs --video",
         {}},
        {"a malformed key script leaves an older clip as it was",
         "--headless --keys k.keys --video c.mkv",
         {{"k.keys", "1 sideways W\n"}, {"c.mkv", "older"}},
         2,
         "k.keys:1: expected 'down' or 'up', got 'sideways'",
         {{"c.mkv", "older"}}},
        {"a reader that went away is a write error, and the other outputs are whole",
         "--headless --keys k.keys --trace t.jsonl --wav w.wav",
         {{"k.keys", kQuittingScript}},
         1,
         "cannot write the game's output: Broken pipe",
         {{"t.jsonl", kValidTrace}, {"w.wav", kValidWav}},
         kReaderGone,
         kReaderGoneStreams},
    };
    // The table is static, so the reference stays good after the return. It is const as well,
    // which is why the test copies it before it adds the clip rows.
    return cases;
}

// What a clip's name is refused for once the build can make clips, and what a build without them
// says instead.
std::vector<FaultCase> clip_fault_cases() {
    // The --video rows in fault_cases() run in both kinds of build and expect the same text in
    // each, so those refusals have to come before this one. Here nothing else is wrong with the
    // command line, which leaves the lack of video support as the one thing to report.
    if (!kProgramHasVideo) {
        return {{"a build without FFmpeg says it has no clips",
                 "--headless --keys k.keys --video c.mkv",
                 {{"k.keys", kQuittingScript}},
                 2,
                 kNoVideoSupport,
                 {{"c.mkv", std::nullopt}}}};
    }
    // An unknown extension is a bad command line and gives 2, while a folder that is not there is
    // a failed output and gives 1. The second row also names a WAV that could be written, to show
    // that it is not left behind when the clip fails.
    return {
        {"a clip's container comes from a known extension",
         "--headless --keys k.keys --video c.avi",
         {{"k.keys", kQuittingScript}},
         2,
         "--video: the file must end in .mkv, .mp4 or .webm, got 'c.avi'",
         {{"c.avi", std::nullopt}}},
        {"a clip in a folder that is not there fails before the run",
         "--headless --keys k.keys --video nowhere/c.mkv --wav w.wav",
         {{"k.keys", kQuittingScript}},
         1,
         "cannot write 'nowhere/c.mkv': No such file or directory",
         {{"w.wav", std::nullopt}}},
    };
}

// Reads four bytes from `at`, lowest first, and needs them all to be there, since the index is not
// checked. The bytes 24 08 00 00 (hex) give 0x0824, which is 2084.
std::uint32_t little_endian_u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, moving the value up by eight bits each time. The cast
    // matters where char is signed: a byte such as 0xE4 would otherwise widen to 0xFFFFFFE4 and
    // set all the bits above it.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Compares the two sizes in the header with the real length of the file, which fails if the header
// was not brought up to date after the samples were written. A file of 1044 bytes has to say 1036
// at offset 4 and 1000 at offset 40. The samples are not looked at, so a bare header of 44 bytes
// passes.
void expect_valid_wav(const std::string& wav) {
    // An ASSERT, because the reads below go up to byte 43. It leaves only this function, and the
    // caller goes on with its next check.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // This size leaves out the four letters of the tag and its own four bytes.
    EXPECT_EQ(little_endian_u32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(little_endian_u32(wav, 40), wav.size() - 44);
}

// Checks the shape of each line, not its JSON: it has to open with a "type" field and close with a
// brace. That is enough to notice a record that was cut off partway or two writes that ran into
// each other at a line's start.
void expect_valid_trace(const std::string& trace) {
    ASSERT_FALSE(trace.empty());
    // The loop below sees only lines that end in a newline, so this check is what catches an
    // unfinished last record.
    EXPECT_EQ(trace.back(), '\n');
    std::size_t start = 0;
    // For "a\nb\n" the lines start at 0 and 2. The search from 4, the end of the text, finds
    // nothing and stops the loop.
    for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = trace.substr(start, end - start);
        // Stops at the first bad line and prints no more than 80 characters of it, as a record can
        // be long.
        ASSERT_TRUE(line.starts_with("{\"type\":\"") && line.ends_with("}")) << line.substr(0, 80);
    }
}

// Picks the check by the expected contents: a marker asks for a format check, other text for the
// same bytes. A missing file reads as empty text, so an expectation that is not empty also shows
// that the file is there.
void expect_file(const fs::path& path, const std::string& contents) {
    const std::string on_disk = read_file(path.string());
    if (contents == kValidWav) {
        expect_valid_wav(on_disk);
    } else if (contents == kValidTrace) {
        expect_valid_trace(on_disk);
    } else {
        EXPECT_EQ(on_disk, contents);
    }
}

// Turns the `before` notation of a row into real files. "/" and "|" count only as the whole
// contents, while "->" counts as a prefix. The map hands out names in sorted order, not in the
// order the row lists them.
void make_files(const fs::path& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, contents] : files) {
        if (contents == "/") {
            fs::create_directories(dir / name);
        } else if (contents == "|") {
            // An ASSERT in a helper ends the helper, not the test, so the row would still run,
            // with its later files not made.
            ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
        } else if (contents.starts_with("->")) {
            // The text after "->" is stored in the link as it is and is read relative to the
            // link's own folder. The target need not exist, which the row with "->new" depends on.
            fs::create_symlink(contents.substr(2), dir / name);
        } else {
            // write_output_file() puts the case's folder in front of the name it gets, so the path
            // is first made relative to that folder, as in "faults/0/k.keys".
            write_output_file(fs::relative(dir / name, output_path("")).string(), contents);
        }
    }
}

// Gives each row a fresh folder, makes its files, runs the program there, then compares the exit
// code, standard error and the files. Apart from make_files(), the checks are EXPECTs or sit in
// helpers, so one failing row does not keep the rest from running.
TEST(HostFileFaults, EveryBadInputIsOneLineItsExitCodeAndTheUsersFilesUntouched) {
    int n = 0;
    std::vector<FaultCase> cases = fault_cases();
    // clip_fault_cases() returns a vector by value, which lives until the loop ends, so its rows
    // can be moved out instead of copied.
    for (FaultCase& c : clip_fault_cases()) cases.push_back(std::move(c));
    for (const FaultCase& c : cases) {
        // Adds the row's description to each failure reported below, which is how to tell which
        // row went wrong.
        SCOPED_TRACE(c.protects);
        const fs::path dir = output_path("faults/" + std::to_string(n++));
        // Clears what an earlier run left. An old FIFO or link would make make_files() fail, and
        // an old output would look like one that this run failed to remove.
        fs::remove_all(dir);
        fs::create_directories(dir);
        make_files(dir, c.before);
        // The tag is the same for all rows: the capture files lie in the case's folder, outside
        // the row's, and run_mrvosk() removes them before each run. The && keeps the program from
        // starting in the wrong folder if the `cd` fails.
        const ProgramResult r =
            run_mrvosk(c.args, "fault", "cd '" + dir.string() + "' && " + c.environment, c.streams);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // Compares the whole of standard error, so a second line, from the program or from a
        // library, fails the row as surely as a wrong message.
        EXPECT_EQ(r.err, c.message.empty() ? "" : "mrvosk: " + c.message + "\n");
        // A refused run has to stop before the game prints anything.
        if (c.exit_code == 2) {
            EXPECT_EQ(r.out, "");
        }
        for (const auto& [name, contents] : c.after) {
            if (contents) {
                SCOPED_TRACE(name);
                expect_file(dir / name, *contents);
            } else {
                // symlink_status() looks at the name itself and does not follow a link, so a
                // dangling link left under that name is noticed too. A plain exists(path) would
                // report it as absent.
                EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
            }
        }
    }
}

// /dev/full can be opened but refuses each write for lack of space. The recording is made outside
// the try block, so the test passes only if opening succeeds and record() itself throws.
TEST(HostFileFaults, ARecordingOnAFullDiskFailsAtTheFirstKey) {
    host::KeyRecording recording("/dev/full", 1000);
    try {
        recording.record(7, {0x11}, true);
        // Reached only when record() returns, which would mean the error was held back or lost.
        ADD_FAILURE() << "the lost key went unnoticed";
    } catch (const host::RunError& error) {
        EXPECT_STREQ(error.what(), "cannot write '/dev/full': No space left on device");
    }
}

// Reads the file while the recording is still open, so the keys must have been written out by
// record() and not by a later close.
TEST(HostFileFaults, ARecordingHasEveryKeyOnDiskAsSoonAsItIsPressed) {
    const std::string path = output_path("recorded_now.keys");
    // Without this, the keys of an earlier run could be taken for something written too early.
    fs::remove(path);
    host::KeyRecording recording(path, 1000);
    // The file may already exist as long as it is empty. The order of the && matters, because
    // file_size() throws for a file that is not there.
    EXPECT_FALSE(fs::exists(path) && fs::file_size(path) > 0) << "written before any key";
    // 0x11 with true becomes "7 down W". The release below carries the same code with the top bit
    // set, 0x91, and becomes "9 up W".
    recording.record(7, {0x11}, true);
    recording.record(9, {0x91}, false);
    const std::string on_disk = read_file(path);
    EXPECT_TRUE(on_disk.starts_with("# Keys of a mrvosk window session.")) << on_disk;
    // Only the first words of the heading and the two key lines at the end are fixed, so the rest
    // of the heading can change without breaking this test.
    EXPECT_TRUE(on_disk.ends_with("7 down W\n9 up W\n")) << on_disk;
}

// Covers the two ways an OutputFile can end: destroyed with nothing written, where a new file goes
// and an old one keeps its contents, and written then closed, where the new contents replace the
// old.
TEST(HostFileFaults, AnOutputAbandonedUnwrittenIsRemovedOnlyIfTheRunMadeIt) {
    const std::string made = output_path("abandoned_new.out");
    const std::string kept = write_output_file("abandoned_old.out", "precious");
    // The file has to be absent here, or the constructor would find one that was there before it
    // and the removal would not be tested.
    fs::remove(made);
    {
        host::OutputFile a(made);
        host::OutputFile b(kept);
        // The constructor creates the file at once, and the check below shows that opening an
        // existing one does not empty it.
        EXPECT_TRUE(fs::exists(made));
        EXPECT_EQ(read_file(kept), "precious");
    }
    // Both objects were destroyed at the end of the block above, without a write or a close.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(read_file(kept), "precious");
    {
        host::OutputFile b(kept);
        b.write("new");
        b.close();
    }
    // "new" is shorter than "precious", so this also shows that the old tail is gone: written over
    // the start alone, the file would read "newcious".
    EXPECT_EQ(read_file(kept), "new");
}

}  // namespace
}  // namespace host_test
