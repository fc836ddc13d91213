// Command lines of any bytes (arguments split at NUL, so they may hold newlines and bytes that are
// not UTF-8): either options, or a documented error in one short line. The file check runs too;
// it only looks at the file system.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_failure.h"
#include "host/base/errors.h"
#include "host/base/file_paths.h"
#include "host/base/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    try {
        const host::Options options = host::parse_options(args);
        if (options.headless &&
            (options.scale || options.fullscreen || options.mute || options.record_path)) {
            vosk_fuzz::finding("a window option accepted with --headless");
        }
        for (const host::ShotRequest& shot : options.shots) {
            if (shot.retrace == 0 || shot.path.empty()) vosk_fuzz::finding("a shot without both");
        }
        host::check_files_are_distinct(options);
    } catch (const host::UsageError& error) {
        vosk_fuzz::require_one_short_line(error.what());
    }
    return 0;
}
