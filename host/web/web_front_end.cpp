#include "host/web/web_front_end.h"

#include <algorithm>

#include "platform/display_timeline.h"

extern "C" {
// page_library.js
void page_present(const std::uint8_t* rgba, double retrace, double due_ms);
void page_audio(const std::int16_t* samples, int count);
}

namespace host::web {

void to_rgba(const platform::Frame& frame, RgbaFrame& out) {
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint32_t p = frame.pixels[i];
        out[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        out[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<std::uint8_t>(p);
        out[i * 4 + 3] = 0xFF;
    }
}

WebFrontEnd::WebFrontEnd(platform::Pc& pc, const PageTime& time, bool paced,
                         std::optional<std::uint64_t> stop_after, KeyRecording* recording)
    : pc_(pc), time_(time), paced_(paced), stop_after_(stop_after), recording_(recording) {}

bool WebFrontEnd::key_event(std::string_view dom_code, bool down, bool repeat) {
    const PhysicalKey* key = find_physical_key(dom_code);
    return key != nullptr && press_or_release(*key, down, repeat);
}

// The physical key whose make the name stands for.
bool WebFrontEnd::named_key(std::string_view name, bool down) {
    const std::optional<ScanBytes> make = make_bytes_for_key(name);
    if (!make) return false;
    for (const PhysicalKey& key : physical_keys()) {
        const ScanBytes own =
            key.prefix != 0 ? ScanBytes{key.prefix, key.code} : ScanBytes{key.code};
        if (own == *make) return press_or_release(key, down, false);
    }
    return false;
}

bool WebFrontEnd::press_or_release(const PhysicalKey& key, bool down, bool repeat) {
    send(key.usage, down ? keyboard_.press(key.usage, repeat) : keyboard_.release(key.usage), down);
    return true;
}

void WebFrontEnd::queue_scan_code(std::uint8_t byte) {
    const bool down = (byte & 0x80) == 0;
    send(kRawByteKeys + (byte & 0x7F), {byte}, down);
}

void WebFrontEnd::gamepads(std::span<const PadState> pads) {
    for (const KeyChange& change : pads_.update(pads)) {
        send(change.key,
             change.down ? keyboard_.press(change.key, false) : keyboard_.release(change.key),
             change.down);
    }
}

void WebFrontEnd::release_keys() {
    for (const ScanBytes& bytes : keyboard_.release_all()) send(0, bytes, false);
    pads_.forget();
}

void WebFrontEnd::send(KeyIdentity key, const ScanBytes& bytes, bool down) {
    if (!bytes.empty()) pending_.push_back({key, bytes, down});
}

// Keys pressed since the last retrace reach the machine now, as a key script's events do.
void WebFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    std::size_t taken = 0;
    for (; taken < pending_.size(); ++taken) {
        const PendingKey& key = pending_[taken];
        const auto pressed_now = [&](const PendingKey& earlier) {
            return earlier.down && earlier.key == key.key;
        };
        if (!key.down && std::any_of(pending_.begin(), pending_.begin() + taken, pressed_now)) {
            break;
        }
        for (std::uint8_t byte : key.bytes) keyboard.enqueue(byte);
        if (recording_ != nullptr) recording_->record(retrace, key.bytes, key.down);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void WebFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                       std::uint64_t until_dots) {
    if (!paced_) return;  // sound at many times its speed is no use to anyone
    synth_.add_changes(changes);
    samples_.clear();
    synth_.render_until(until_dots, samples_);
    if (!samples_.empty()) page_audio(samples_.data(), static_cast<int>(samples_.size()));
}

// The frame is drawn when the thread goes back to the browser (show_latest); stop=R ends the
// run here, with that retrace's frame the last one.
void WebFrontEnd::present(const platform::Frame&) {
    if (stop_after_ && pc_.retraces() >= *stop_after_) {
        stopped_ = true;
        throw platform::PowerOff{0};
    }
}

bool WebFrontEnd::wants_frame(std::uint64_t retrace) {
    const bool wanted = paced_ || frame_requested_ || (stop_after_ && retrace >= *stop_after_);
    if (wanted) composed_retrace_ = retrace;
    return wanted;
}

const RgbaFrame& WebFrontEnd::latest_rgba() {
    to_rgba(pc_.last_frame(), rgba_);
    return rgba_;
}

bool WebFrontEnd::show_latest() {
    if (composed_retrace_ != pc_.retraces()) {
        frame_requested_ = true;
        return false;
    }
    frame_requested_ = false;
    const platform::Frame& frame = pc_.last_frame();
    const bool changed = frame.version != shown_version_;
    shown_version_ = frame.version;
    const double due_ms =
        paced_ ? time_.wall_ms_at(platform::timeline::retrace_start(pc_.retraces())) : 0.0;
    page_present(changed ? latest_rgba().data() : nullptr, static_cast<double>(pc_.retraces()),
                 due_ms);
    return true;
}

void WebFrontEnd::show_final() {
    if (show_latest()) return;
    page_present(latest_rgba().data(), static_cast<double>(pc_.retraces()), 0.0);
}

}  // namespace host::web
