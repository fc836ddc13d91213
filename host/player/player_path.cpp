#include "host/player/player_path.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/timeline/host_keys.h"

namespace host {
namespace {

constexpr KeyUsage kEnter = 0x28;
constexpr KeyUsage kKeypadEnter = 0x58;
constexpr KeyUsage kF11 = 0x44;
constexpr KeyUsage kF12 = 0x45;

constexpr std::array kWindowKeys = {
    FrontEndKey{kEnter, true, FrontEndAction::toggle_fullscreen, "Alt+Enter", "fullscreen on, off"},
    FrontEndKey{kKeypadEnter, true, FrontEndAction::toggle_fullscreen},
    FrontEndKey{kF12, false, FrontEndAction::save_screenshot, "F12", "save a screenshot (PNG)"},
    FrontEndKey{kF11, false, FrontEndAction::record_clip, "F11",
                "start recording a clip (MP4), and end it"},
};

// Pause and frame advance act while the machine stands still, and so do a quick save and the
// choice of its slot: a front end that stands still after the input step (the page) would
// otherwise save the next retrace, not the one shown. So does any host key's release (a
// rewind's is taken only while not rewinding, where it does nothing): the release of the F4 that
// loaded a state during a pause must not end the pause at the state's retrace.
bool acts_while_standing_still(KeyUsage usage, bool down) {
    const std::optional<HostAction> action = host_action_for(usage);
    return !down || (action && acts_in_place(*action));
}

}  // namespace

std::span<const FrontEndKey> window_keys() {
    return kWindowKeys;
}

PlayerPath::PlayerPath(Setup setup)
    : timeline_(setup.machine, std::move(setup.watched), setup.timeline, setup.slots),
      own_keys_(setup.own_keys),
      on_own_key_(std::move(setup.on_own_key)) {
    read_only_ = setup.read_only;
    if (setup.recording != nullptr) {
        recording_.emplace(*setup.recording);
        timeline_.timeline().set_recording(&*recording_);
    }
}

// --- the front end's events ----------------------------------------------------------------------

KeyRole PlayerPath::key(KeyUsage usage, bool down, bool repeat) {
    const auto held_by_host = std::find(host_keys_down_.begin(), host_keys_down_.end(), usage);
    if (held_by_host != host_keys_down_.end()) {
        // A repeat of a host key, or its release: the release of a timeline key goes to it.
        if (down) return KeyRole::host;
        host_keys_down_.erase(held_by_host);
        if (host_action_for(usage)) events_.push_back({true, usage, {}, false, false});
        return KeyRole::host;
    }
    if (host_action_for(usage)) {
        events_.push_back({true, usage, {}, down, repeat});
        // Pause acts on the press and is never held (some keyboards send no release).
        if (down && usage != usage::kPause) host_keys_down_.push_back(usage);
        return KeyRole::host;
    }
    if (down && is_own_key(usage)) {
        host_keys_down_.push_back(usage);
        return KeyRole::host;
    }
    if (find_physical_key(usage) == nullptr) return KeyRole::none;
    const bool held_by_pad = pads_.holds(usage);
    std::erase(keys_down_, usage);
    if (down) keys_down_.push_back(usage);
    // A key a pad holds is down in the game already, and stays down until the pad lets go too.
    if (held_by_pad && !repeat) return KeyRole::game;
    game(usage, down ? keyboard_.press(usage, repeat) : keyboard_.release(usage), down);
    return KeyRole::game;
}

// A front end's own key acts as it is pressed: it has nothing to do with the machine's retraces.
bool PlayerPath::is_own_key(KeyUsage usage) {
    const bool alt = keyboard_.held(usage::kLeftAlt) || keyboard_.held(usage::kRightAlt);
    for (const FrontEndKey& own : own_keys_) {
        if (own.usage != usage || own.with_alt != alt) continue;
        if (on_own_key_) on_own_key_(own.action);
        return true;
    }
    return false;
}

void PlayerPath::raw_byte(std::uint8_t byte) {
    game(kRawByteKeys + (byte & 0x7F), {byte}, (byte & 0x80) == 0);
}

void PlayerPath::pads(std::span<const PadState> pads) {
    for (const KeyChange& change : pads_.update(pads)) {
        const bool held_by_keyboard =
            std::find(keys_down_.begin(), keys_down_.end(), change.key) != keys_down_.end();
        if (held_by_keyboard) continue;
        game(change.key,
             change.down ? keyboard_.press(change.key, false) : keyboard_.release(change.key),
             change.down);
    }
}

void PlayerPath::focus_lost() {
    for (const KeyUsage usage : std::vector<KeyUsage>(keyboard_.held_keys())) {
        game(usage, keyboard_.release(usage), false);
    }
    for (const KeyUsage usage : std::exchange(host_keys_down_, {})) {
        if (host_action_for(usage)) events_.push_back({true, usage, {}, false, false});
    }
    keys_down_.clear();
    pads_.forget();
}

void PlayerPath::game(KeyIdentity key, const ScanBytes& bytes, bool down) {
    if (read_only_ && timeline().watching()) return;
    if (!bytes.empty()) events_.push_back({false, key, bytes, down, false});
}

// --- the retrace steps ---------------------------------------------------------------------------

void PlayerPath::begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                               const platform::Frame& frame) {
    // A stand at a loaded state's retrace given up (a stop request): it is served now.
    if (std::exchange(held_at_arrival_, false)) timeline_.end_retrace();
    timeline_.begin_retrace(retrace, keyboard, frame);
    pressed_this_retrace_.clear();
}

// A host key acts at once; the game's keys are logged until one has to wait (the machine
// rewinds, a host key sent it elsewhere, or the key's press came in this same retrace), and then
// every game key after it waits as well.
void PlayerPath::take_input(platform::KeyboardController& keyboard, Clock::time_point now) {
    if (live()) {
        const std::vector<Event> events = std::exchange(events_, {});
        bool games_wait = false;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& event = events[i];
            if (event.host) {
                timeline_.host_key(static_cast<KeyUsage>(event.key), event.down, event.repeat, now);
                continue;
            }
            games_wait = games_wait || !takes_game_key(event, std::span(events).first(i));
            if (games_wait) {
                events_.push_back(event);
                continue;
            }
            timeline_.game_key(event.bytes, event.down, keyboard);
            if (event.down) pressed_this_retrace_.push_back(event.key);
        }
        if (events_.empty()) release_keys_let_go(keyboard);
        if (state_file_) timeline_.load_state_file(*std::exchange(state_file_, std::nullopt), now);
        if (std::exchange(offer_accepted_, false)) timeline_.accept_offer(now);
    }
    if (timeline_.rewinding()) {
        // The stretch's frames are shown while the machine stands still, or it replays the
        // stretch before first (its keyframe is loaded at the end of this retrace).
        const platform::Frame* unused = nullptr;
        if (!timeline().rewind_frame_ready()) timeline_.rewind_step(unused);
        standing_still_ = timeline().rewind_frame_ready();
    } else {
        standing_still_ = paused();
    }
}

void PlayerPath::end_retrace() {
    if (held_at_arrival()) return;
    held_at_arrival_ = false;
    timeline_.end_retrace();
    if (!timeline_.rewinding()) standing_still_ = paused();
}

void PlayerPath::input_step(platform::KeyboardController& keyboard,
                            const std::function<bool()>& stand_still) {
    take_input(keyboard, Clock::now());
    while (standing_still_ && stand_still()) take_input(keyboard, Clock::now());
}

// A release whose press reached the game in this same retrace waits for the next one, or the
// game would never see the key down.
bool PlayerPath::takes_game_key(const Event& key, std::span<const Event> before) const {
    if (!timeline_.takes_game_keys()) return false;
    if (key.down) return true;
    const auto pressed_now = [&](const Event& earlier) {
        return !earlier.host && earlier.down && earlier.key == key.key;
    };
    return std::none_of(before.begin(), before.end(), pressed_now) &&
           std::find(pressed_this_retrace_.begin(), pressed_this_retrace_.end(), key.key) ==
               pressed_this_retrace_.end();
}

void PlayerPath::release_keys_let_go(platform::KeyboardController& keyboard) {
    for (const ScanBytes& bytes : timeline_.breaks_of_keys_let_go(keyboard_.held_keys())) {
        timeline_.game_key(bytes, false, keyboard);
    }
}

// --- standing still ------------------------------------------------------------------------------

PlayerPath::StandStep PlayerPath::stand_step(Clock::time_point now) {
    if (!standing_still_) return {StandStep::Kind::go_on};
    for (auto it = events_.begin(); it != events_.end() && !timeline_.rewinding();) {
        if (!it->host) {
            ++it;
            continue;
        }
        if (!acts_while_standing_still(static_cast<KeyUsage>(it->key), it->down)) break;
        timeline_.host_key(static_cast<KeyUsage>(it->key), it->down, it->repeat, now);
        it = events_.erase(it);
    }
    const bool host_key_waits =
        std::any_of(events_.begin(), events_.end(), [](const Event& event) { return event.host; });
    const bool rewinding = timeline_.rewinding();
    const bool still =
        rewinding ? timeline().rewind_frame_ready() : (timeline_.paused() || hidden_);
    if (host_key_waits || state_file_ || offer_accepted_ || !still) {
        standing_still_ = false;
        if (std::exchange(held_at_arrival_, false)) timeline_.end_retrace();
        return {StandStep::Kind::go_on};
    }
    if (!rewinding) return {StandStep::Kind::paused};
    const platform::Frame* frame = nullptr;
    timeline_.rewind_step(frame);
    return {StandStep::Kind::rewind_frame, frame};
}

void PlayerPath::pace(platform::TimeSource& time) const {
    const double pace = standing_still_ ? 1.0 : timeline_.pace();
    const bool fast = pace == 0.0;
    if (time.fast_forward() != fast) time.set_fast_forward(fast);
    if (!fast) time.set_speed(pace);
}

}  // namespace host
