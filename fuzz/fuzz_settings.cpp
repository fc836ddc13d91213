// Settings files of any bytes, through the reader and the writer: either settings every window
// can take, which the writer puts back into text that reads as the same settings, or the
// defaults with one short warning line, and then the file is not to be replaced.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_failure.h"
#include "host/base/settings.h"

namespace {

void require_in_range(const std::optional<int>& value, int lowest, int highest, const char* what) {
    if (value && (*value < lowest || *value > highest)) {
        vosk_fuzz::finding(std::string(what) + " out of range: " + std::to_string(*value));
    }
}

void check_written_back(const host::WindowSettings& settings) {
    const std::string text = host::format_settings(settings);
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') vosk_fuzz::finding("a control byte");
    }
    const host::LoadedSettings again = host::settings_from_text(text, "written.conf");
    if (!again.warning.empty()) vosk_fuzz::finding("the written text is refused: " + again.warning);
    if (!(again.settings == settings)) vosk_fuzz::finding("written and read back, it changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const host::LoadedSettings loaded = host::settings_from_text(text, "fuzz.conf");
    if (!loaded.warning.empty()) {
        vosk_fuzz::require_one_short_line(loaded.warning);
        if (!loaded.warning.starts_with("fuzz.conf: line ")) vosk_fuzz::finding("unnamed warning");
        if (loaded.may_replace_file()) vosk_fuzz::finding("a malformed file may be replaced");
        if (!(loaded.settings == host::WindowSettings{})) vosk_fuzz::finding("not the defaults");
        return 0;
    }
    const host::WindowSettings& settings = loaded.settings;
    require_in_range(settings.width, 320, 16384, "width");
    require_in_range(settings.height, 240, 16384, "height");
    require_in_range(settings.x, -32768, 32767, "x");
    require_in_range(settings.y, -32768, 32767, "y");
    check_written_back(settings);
    // What a window run writes back: the window as left, the command line's choices kept out.
    host::Options options;
    options.scale = 2;
    options.fullscreen = true;
    const host::WindowSettings left{640, 480, -5, 7, !settings.fullscreen, !settings.mute};
    const host::WindowSettings saved = host::settings_to_save(settings, options, left);
    if (saved.width != settings.width || saved.fullscreen != settings.fullscreen ||
        saved.mute != settings.mute) {
        vosk_fuzz::finding("the command line's choice was written back");
    }
    check_written_back(saved);
    return 0;
}
