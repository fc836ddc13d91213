#include "host/session/runs.h"

#include <cstdlib>
#include <string_view>

#include "host/core/errors.h"
#include "host/session/session.h"

namespace host {
namespace {

void set_calendar(const Options& options, platform::Pc& pc) {
    if (options.calendar_time) pc.set_calendar_base(*options.calendar_time);
}

// MRVOSK_STRING_MOVES=bytes makes the machine run every string move as the plain loop of
// single reads and writes; a test runs the game both ways and compares every output.
void choose_string_moves(platform::Pc& pc) {
    const char* how = std::getenv("MRVOSK_STRING_MOVES");
    if (how == nullptr || std::string_view(how) == "wide") return;
    if (std::string_view(how) != "bytes") {
        throw UsageError("MRVOSK_STRING_MOVES: expected 'wide' or 'bytes', got " +
                         quoted_input(how));
    }
    pc.set_string_moves(platform::Pc::StringMoves::ByteLoop);
}

}  // namespace

KeyScript read_key_script(const Options& options) {
    if (!options.keys_path) return {};
    return load_key_script(*options.keys_path);
}

void prepare_machine(const Options& options, platform::Pc& pc) {
    set_calendar(options, pc);
    choose_string_moves(pc);
}

int run_headless(const Options& options) {
    KeyScript script = read_key_script(options);
    platform::Pc pc(platform::make_virtual_time());
    prepare_machine(options, pc);
    Session session(options, std::move(script), pc);
    return session.run();
}

}  // namespace host
