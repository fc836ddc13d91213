#include "host/input/key_recording.h"

#include <utility>

#include "host/input/key_script.h"

namespace host {
namespace {

// The path as the replay hint's command line shows it: as it is when the shell leaves it alone,
// else in single quotes. The hint is a comment, so a control byte (a newline would end it and
// make the rest of the name a script line) becomes '?'.
std::string shell_word(const std::string& path) {
    const bool plain = !path.empty() && path.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./+-=:,@%") == std::string::npos;
    if (plain) return path;
    std::string word = "'";
    for (const char c : path) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        }
    }
    return word + "'";
}

// A session started from a state replays from that state; its calendar is the state's.
std::string replay_hint(const std::string& path, std::int64_t calendar_seconds,
                        const std::optional<std::string>& start_state) {
    if (start_state) {
        return "# Keys of a mrvosk window session that starts from the state " +
               shell_word(*start_state) + ". Replay it with\n#   mrvosk --headless --load-state " +
               shell_word(*start_state) + " --keys " + shell_word(path) + "\n";
    }
    return "# Keys of a mrvosk window session. Replay it with\n#   mrvosk --headless --time " +
           std::to_string(calendar_seconds) + " --keys " + shell_word(path) + "\n";
}

}  // namespace

KeyRecording::KeyRecording(const std::string& path, std::int64_t calendar_seconds,
                           const std::optional<std::string>& start_state)
    : file_(path), path_(path), header_(replay_hint(path, calendar_seconds, start_state)) {}

// The header waits for the first key (or the end), so a session that fails before it leaves
// no file behind.
void KeyRecording::write(const std::string& text) {
    if (!header_.empty()) {
        written_ += header_.size();
        header_length_ = header_.size();
        file_.write(std::exchange(header_, {}));
    }
    written_ += text.size();
    file_.write(text);
    file_.flush();
}

void KeyRecording::record(std::uint64_t retrace, const ScanBytes& bytes, bool down) {
    write(recorded_key_lines(retrace, bytes, down));
    key_ends_.push_back(written_);
}

void KeyRecording::keep_first(std::size_t keys) {
    if (keys >= key_ends_.size()) return;
    key_ends_.resize(keys);
    written_ = keys == 0 ? header_length_ : key_ends_.back();
    file_.cut_to(written_);
}

void KeyRecording::start_over(std::int64_t calendar_seconds) {
    header_ = replay_hint(path_, calendar_seconds, std::nullopt);
    key_ends_.clear();
    written_ = 0;
    header_length_ = 0;
    file_.cut_to(0);
}

void KeyRecording::start_over_unknown() {
    start_over(0);
    header_ =
        "# Keys of a mrvosk window session that went on from a state file without the keys that\n"
        "# led to it: they do not replay the session, as what came before that state is not "
        "known.\n";
}

void KeyRecording::note_stop(const std::string& signal, std::uint64_t retrace) {
    const std::string at = std::to_string(retrace);
    write("# The session was stopped by " + signal + " at retrace " + at +
          "; replay it with --max-retraces " + at + "\n");
}

void KeyRecording::close() {
    write("");
    file_.close();
}

}  // namespace host
