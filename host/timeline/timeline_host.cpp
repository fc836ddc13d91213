/*
 * Turns the player's host keys into work on the timeline, the speed control and the state slots,
 * and draws what comes of it over the game's picture. Each retrace goes through begin_retrace or
 * arrive, then the keys, then end_retrace. Loads from a slot, from last time or from a file meet
 * in load_stored, which goes on from the state or, when another version made it, offers a replay.
 * A save or load keeps what it replaced, so that an undo can itself be undone. Notes share one
 * text and one deadline, note_until_, which also ends an offer. picture and overlaid both compose
 * in scratch_ and publish into frames of their own.
 */
#include "host/timeline/timeline_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>

#include "host/base/errors.h"
#include "host/input/set1_keyboard.h"
#include "host/picture/pause_overlay.h"
#include "host/picture/play_overlay.h"
#include "host/picture/timeline_overlay.h"
#include "host/state/game_variables.h"
#include "host/state/older_replay.h"
#include "host/state/saved_state.h"
#include "host/state/state_error.h"
#include "host/timeline/slot_summary.h"

namespace host {
namespace {

constexpr auto kNoteTime = std::chrono::seconds(2);
// Long enough to read both lines of an offer and press its key.
constexpr auto kOfferTime = std::chrono::seconds(6);
constexpr auto kRewindFaster = std::chrono::seconds(2);
constexpr auto kRewindFastest = std::chrono::seconds(5);
// As fast as possible, the picture is still shown this often.
constexpr auto kFastFrameTime = std::chrono::milliseconds(16);

std::string slot_name(int slot) {
    return "STATE " + std::to_string(slot);
}

// The thumbnail under the note in the corner, at its own size in a dark frame.
void draw_slot_view(platform::Frame& frame, const SlotView& view) {
    // The view's top left corner. The edge lies one pixel outside it, so the first pixel written
    // is column 2 of row 15; with either value at 0 the edge would leave the frame or wrap into
    // the row above.
    constexpr int kLeft = 3;
    constexpr int kTop = 16;
    constexpr std::uint32_t kEdge = platform::Frame::pack(0, 0, 0);
    // Both loops run from -1 up to and including the size, which adds the one-pixel edge on every
    // side; `inside` keeps view.pixel from being asked for those outer positions.
    for (int y = -1; y <= SlotView::kHeight; ++y) {
        for (int x = -1; x <= SlotView::kWidth; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < SlotView::kWidth && y < SlotView::kHeight;
            frame.pixels[(kTop + y) * platform::Frame::kWidth + kLeft + x] =
                inside ? view.pixel(x, y) : kEdge;
        }
    }
}

// The host's pictures are frames that change version by version, each saying which rows it
// changed: a window draws only those (while rewinding a picture shows for two retraces, and only
// the bar's rows change in between).
void publish(const platform::Frame& next, platform::Frame& shown) {
    constexpr int kWidth = platform::Frame::kWidth;
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        const auto row = next.pixels.begin() + y * kWidth;
        const auto old = shown.pixels.begin() + y * kWidth;
        // `shown` still holds the picture published last, so the comparison must come before the
        // copy. A row that is equal is left alone and marked unchanged.
        shown.row_changed[y] = !std::equal(row, row + kWidth, old);
        if (shown.row_changed[y]) std::copy(row, row + kWidth, old);
    }
    // Counts up even when no row differs; row_changed then says that there is nothing to draw.
    ++shown.version;
}

// "End: go on from last time", with the key the table gives.
std::string resume_key_note() {
    for (const HostKey& key : host_keys()) {
        if (key.action == HostAction::resume) {
            return std::string(key.name) + ": GO ON FROM LAST TIME";
        }
    }
    // With no key in the table for it, the note names the action alone.
    return "GO ON FROM LAST TIME";
}

// Also the mark by which offer_replay knows that the state came from a file and not from a key, so
// load_state_file must pass this very text.
constexpr std::string_view kStateFile = "STATE FILE";

// The cast to unsigned char is needed: std::toupper is undefined for a negative value other than
// EOF, which a plain char above 0x7F can be.
std::string capitals(std::string text) {
    for (char& letter : text)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return text;
}

// A key's name as a note writes it: "F4", "END".
std::string key_note_name(HostAction action) {
    for (const HostKey& key : host_keys()) {
        if (key.action == action) return capitals(std::string(key.name));
    }
    return "?";
}

// What a replay of another version's state led to, for the line on standard error.
const char* replay_outcome(OlderReplay::Outcome outcome) {
    switch (outcome) {
        case OlderReplay::Outcome::same:
            return "the same state as the file's: going on from there";
        case OlderReplay::Outcome::not_compared:
            return "its sections are another version's, so it cannot be compared: going on "
                   "from the replay";
        case OlderReplay::Outcome::elsewhere:
            return "it leads elsewhere (the game's rules changed since): not loaded, the run "
                   "and the file are as they were";
        case OlderReplay::Outcome::ended_early:
            return "the game ended before it (the game's rules changed since): not loaded, the "
                   "run and the file are as they were";
    }
    return "";
}

}  // namespace

// `slots` may be null, for a host without a place for states; the commands that need it then say
// so in a note or do nothing.
TimelineHost::TimelineHost(TimelineMachine& machine, KeyLog watched, TimelineConfig config,
                           SlotStore* slots)
    : machine_(machine),
      timeline_(machine, std::move(watched), config),
      slots_(slots),
      scratch_(std::make_unique<platform::Frame>()) {}

// --- the retrace steps -------------------------------------------------------------------------

void TimelineHost::begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                                 const platform::Frame& frame) {
    // Comes first because role() and rewinding(), read below, must speak of this retrace and not
    // of the one before.
    timeline_.begin_retrace(retrace, keyboard, frame);
    arrived_ = false;
    served_ = timeline_.role();
    // Once set, this stays set until breaks_of_keys_let_go takes it. After silent retraces or a
    // rewind, the keys the game holds down may no longer be those under the player's fingers.
    if (served_ != Timeline::Role::play || timeline_.rewinding()) went_elsewhere_ = true;
}

// A state just taken back brings its own keys held down, so this counts as having gone elsewhere
// whatever role the timeline gives the retrace.
void TimelineHost::arrive(std::uint64_t retrace, const platform::Frame& frame) {
    timeline_.arrive(retrace, frame);
    arrived_ = true;
    served_ = timeline_.role();
    went_elsewhere_ = true;
}

// A recording being watched has its seek keyframes computed ahead once the first is taken.
void TimelineHost::end_retrace() {
    if (played()) player_.retrace_served();
    timeline_.end_retrace();
    // Tried at the first end_retrace and at no other: the flag is set below even when nothing is
    // being watched. Keys that come to lie ahead later, as after an undone load, do not start the
    // long silent replay.
    if (!keyframes_ahead_ && timeline_.watching()) timeline_.compute_keyframes_ahead();
    keyframes_ahead_ = true;
}

// Meant to be asked once per retrace: at full speed a yes moves last_fast_frame_ to `now`, so a
// second call with the same `now` would say no.
bool TimelineHost::wants_frame(Clock::time_point now) {
    if (!timeline_.wants_frame()) return false;
    // A speed of 0.0 means as fast as possible, where frames are thinned out to one in 16 ms. A
    // captured retrace is exempt, since rewinding needs the frame of every one of them.
    if (timeline_.role() != Timeline::Role::play || player_.speed() != 0.0) return true;
    if (now - last_fast_frame_ < kFastFrameTime) return false;
    last_fast_frame_ = now;
    return true;
}

// --- keys ----------------------------------------------------------------------------------------

bool TimelineHost::host_key(KeyUsage usage, bool down, bool repeat, Clock::time_point now) {
    // The result says whether the key belongs to the host. Repeats and releases of a host key
    // return true as well, though they do nothing, so that the caller does not take them for game
    // keys.
    const std::optional<HostAction> action = host_action_for(usage);
    if (!action) return false;
    if (*action == HostAction::rewind) {
        // Rewinding lasts as long as its key is held, so it is the one action that also acts on
        // the release. An auto-repeat must not get in here: it would reset rewind_began_, and the
        // rewind would never grow faster.
        if (down && !repeat) {
            timeline_.start_rewind();
            rewind_began_ = now;
        }
        if (!down) timeline_.stop_rewind();
    } else if (down && !repeat) {
        act(*action, now);
    }
    return true;
}

void TimelineHost::act(HostAction action, Clock::time_point now) {
    // Within the note's time the key named in an offer accepts it instead of doing its usual work.
    // Other keys keep their meaning, and the offer falls as soon as one of them shows a note.
    if (offer_ && offer_->again == action && now < note_until_) return replay_offered(now);
    switch (action) {
        case HostAction::quick_save:
            return quick_save(now);
        case HostAction::quick_load:
            return quick_load(now);
        case HostAction::undo_load:
            return undo_load(now);
        case HostAction::undo_save:
            return undo_save(now);
        case HostAction::slot_1:
        case HostAction::slot_2:
        case HostAction::slot_3:
        case HostAction::slot_4:
            // Relies on the four slot actions standing in a row in HostAction: slot_3 is two past
            // slot_1, which gives 1 + 2 = 3.
            slot_ = 1 + static_cast<int>(action) - static_cast<int>(HostAction::slot_1);
            return show_slot(now);
        // Never does anything here, because host_key handles the press and the release itself.
        case HostAction::rewind:
            return;
        case HostAction::pause:
            return player_.toggle_pause();
        case HostAction::frame_advance:
            return player_.advance_one();
        case HostAction::seek_back_seconds:
            return seek_by(-static_cast<std::int64_t>(kSeekSecondsRetraces));
        case HostAction::seek_forward_seconds:
            return seek_by(static_cast<std::int64_t>(kSeekSecondsRetraces));
        case HostAction::seek_back_minute:
            return seek_by(-static_cast<std::int64_t>(kSeekMinuteRetraces));
        case HostAction::seek_forward_minute:
            return seek_by(static_cast<std::int64_t>(kSeekMinuteRetraces));
        case HostAction::seek_start:
            return timeline_.seek_to(0);
        case HostAction::slower:
            player_.slower();
            return show_note("SPEED " + std::string(player_.speed_name()), now);
        case HostAction::faster:
            player_.faster();
            return show_note("SPEED " + std::string(player_.speed_name()), now);
        case HostAction::resume:
            return resume(now);
        case HostAction::overlay:
            overlay_on_ = !overlay_on_;
            return;
    }
}

// Reckons in signed numbers, so that a step back past the start stops at 0: from retrace 100, a
// step of -300 gives -200, which becomes 0 and not a huge unsigned retrace.
void TimelineHost::seek_by(std::int64_t retraces) {
    const auto at = static_cast<std::int64_t>(timeline_.retrace());
    timeline_.seek_to(static_cast<std::uint64_t>(std::max<std::int64_t>(at + retraces, 0)));
}

void TimelineHost::game_key(const ScanBytes& bytes, bool down,
                            platform::KeyboardController& keyboard) {
    timeline_.player_key(bytes, down, keyboard);
}

// Gives the break codes for keys that the game believes are down but the player is not holding, as
// after a load or a rewind. Without them such a key would stay pressed in the game until the
// player hit and released it.
std::vector<ScanBytes> TimelineHost::breaks_of_keys_let_go(std::span<const KeyUsage> held) {
    // The exchange stands last on purpose. While game keys are not taken or a recording is
    // watched, the earlier tests return first and went_elsewhere_ stays set, so the breaks are
    // still given once the player has the keys again.
    if (!takes_game_keys() || timeline_.watching() || !std::exchange(went_elsewhere_, false)) {
        return {};
    }
    // The keys down are found by feeding the whole log, byte by byte, to a model of the keyboard.
    // That takes time in proportion to the log, but happens once per time the run went elsewhere.
    Set1KeysDown game;
    for (const LoggedKey& key : timeline_.keys().keys()) {
        for (const std::uint8_t byte : key.bytes) game.feed(byte);
    }
    // Compares make codes, since the log knows keys by their bytes and the player's keys come as
    // usages. A usage without a physical key matches nothing.
    const auto held_by_player = [&](const ScanBytes& make) {
        return std::any_of(held.begin(), held.end(), [&](KeyUsage usage) {
            const PhysicalKey* key = find_physical_key(usage);
            return key != nullptr && make_of(*key) == make;
        });
    };
    std::vector<ScanBytes> breaks;
    for (ScanBytes make : game.down()) {
        if (held_by_player(make)) continue;
        // In scan code set 1 the break is the make with the top bit of its last byte set: 1C
        // becomes 9C, and E0 48 becomes E0 C8.
        make.back() |= 0x80;
        breaks.push_back(std::move(make));
    }
    return breaks;
}

// --- quick save and load -----------------------------------------------------------------------

namespace {

// The keys from power-on a kept state carries, if the timeline knows them.
const KeyLog* keys_of(const TimelineSnapshot& snapshot) {
    // Points into the snapshot, so the snapshot must outlive the use of the result. Null tells the
    // store that the keys do not lead from power-on.
    return snapshot.keys_from_power_on ? &snapshot.keys : nullptr;
}

}  // namespace

void TimelineHost::quick_save(Clock::time_point now) {
    if (slots_ == nullptr) return show_note("NO PLACE FOR STATES", now);
    const std::optional<TimelineSnapshot> snapshot = timeline_.snapshot();
    if (!snapshot) return show_note("NOT NOW", now);
    try {
        // Read before the save overwrites it, but put in before_save_ only after the save
        // succeeded: a failed save leaves the earlier undo as it was.
        std::optional<SlotBefore> before = slot_now(slot_);
        slots_->save(slot_, with_view(snapshot->state), keys_of(*snapshot));
        before_save_ = std::move(before);
        show_note(slot_name(slot_) + " SAVED", now);
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
        show_note(slot_name(slot_) + " NOT SAVED", now);
    }
}

// What a player choosing the slot is told of it: EMPTY, or the play time its state stands at and,
// when the save kept them, its level and thumbnail.
std::string TimelineHost::slot_summary(int slot, std::optional<SlotView>& view) {
    // `view` is filled only for a state of this version that decodes and has a thumbnail;
    // otherwise the caller's empty view stays empty.
    if (slots_ == nullptr) return "";
    try {
        const std::optional<StoredSlot> stored = slots_->load(slot);
        if (!stored) return "EMPTY";
        if (made_by_another_version(stored->state)) {
            try {
                // An older state that cannot be decoded this far is still named as another
                // version's, without a time. Were the error to reach the outer catch, the slot
                // would be called unreadable.
                return "ANOTHER VERSION'S, AT " +
                       play_time(decode_older_state(stored->state).retrace);
            } catch (const StateError&) {
                return "ANOTHER VERSION'S";
            }
        }
        std::string summary = "AT " + play_time(machine_.state_retrace(stored->state));
        try {
            view = decode_state(stored->state).view;
        } catch (const StateError&) {
            // A state of another machine: its time is all there is to tell.
        }
        if (view) summary += " " + level_name(view->level_number);
        return summary;
    } catch (const std::exception&) {
        return "UNREADABLE";
    }
}

void TimelineHost::show_slot(Clock::time_point now) {
    std::optional<SlotView> view;
    const std::string summary = slot_summary(slot_, view);
    show_note("SLOT " + std::to_string(slot_) + " " + summary, now);
    // Set after show_note, which clears the view of the note before; the other way round the
    // thumbnail would never show.
    note_view_ = std::move(view);
}

// The thumbnail is an extra: with no picture shown yet, no level number or a state that does not
// decode, the state is returned unchanged and the save goes on without it.
std::vector<std::uint8_t> TimelineHost::with_view(const std::vector<std::uint8_t>& state) const {
    if (!shown_) return state;
    try {
        SavedState saved = decode_state(state);
        const std::optional<std::uint8_t> level = level_number_of(saved.start.game);
        if (!level) return state;
        saved.view = make_slot_view(*shown_, *level);
        return encode_state(saved);
    } catch (const StateError&) {
        return state;
    }
}

// What the slot holds now; nullopt when it cannot be read (a save over it cannot be undone).
std::optional<TimelineHost::SlotBefore> TimelineHost::slot_now(int slot) {
    try {
        // Two kinds of nothing are told apart here: a SlotBefore whose `stored` is empty means
        // that the slot was empty and can be emptied again, while nullopt means that there is
        // nothing to go back to.
        return SlotBefore{slot, slots_->load(slot)};
    } catch (const RunError&) {
        return std::nullopt;
    }
}

void TimelineHost::undo_save(Clock::time_point now) {
    if (slots_ == nullptr || !before_save_) return show_note("NO SAVE TO UNDO", now);
    // The slot of the last save, which need not be the one chosen now.
    const int slot = before_save_->slot;
    try {
        std::optional<SlotBefore> redo = slot_now(slot);
        slots_->restore(slot, before_save_->stored);
        show_note(slot_name(slot) + (before_save_->stored ? " AS BEFORE" : " EMPTY AGAIN"), now);
        // What the slot held until now takes the place of what was put back, so the same key
        // pressed again redoes the save. It moves last, because the restore and the note above
        // still read the old value.
        before_save_ = std::move(redo);
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
        show_note(slot_name(slot) + " NOT PUT BACK", now);
    }
}

void TimelineHost::undo_load(Clock::time_point now) {
    if (timeline_.rewinding()) return;
    if (!before_load_) return show_note("NO LOAD TO UNDO", now);
    // Taken with the keys ahead and before the load, which replaces the log. A second undo can
    // then return to this very place, even in the middle of a recording being watched.
    std::optional<TimelineSnapshot> here = timeline_.snapshot(true);
    if (!here) return show_note("NOT NOW", now);
    try {
        // Both flags are set: the kept keys become the past, and those after its retrace stay
        // ahead to be watched.
        timeline_.load(*before_load_, true, true);
        before_load_ = std::move(here);
        show_note("LOAD UNDONE", now);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mrvosk: the load cannot be undone: %s\n", error.what());
        show_note("LOAD NOT UNDONE", now);
    }
}

void TimelineHost::quick_load(Clock::time_point now) {
    if (slots_ == nullptr) return show_note("NO PLACE FOR STATES", now);
    try {
        const std::optional<StoredSlot> stored = slots_->load(slot_);
        if (!stored) return show_note(slot_name(slot_) + " IS EMPTY", now);
        load_stored(*stored, slot_name(slot_), HostAction::quick_load, now);
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
        show_note(slot_name(slot_) + " NOT LOADED", now);
    }
}

bool TimelineHost::keep_for_resume() {
    if (slots_ == nullptr || timeline_.rewinding()) return false;
    // Nothing is kept while the machine is on its way to another retrace; false tells the caller
    // so, as it does for a store that fails.
    const std::optional<TimelineSnapshot> snapshot = timeline_.snapshot();
    if (!snapshot) return false;
    try {
        slots_->keep_for_resume(snapshot->state, keys_of(*snapshot));
        return true;
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
        return false;
    }
}

void TimelineHost::offer_resume(Clock::time_point now) {
    // Just a note, without setting offer_: the resume key works the same after the note has gone.
    if (slots_ != nullptr && slots_->resume_kept()) show_note(resume_key_note(), now);
}

void TimelineHost::resume(Clock::time_point now) {
    if (slots_ == nullptr) return show_note("NO PLACE FOR STATES", now);
    try {
        const std::optional<StoredSlot> stored = slots_->load_resume();
        if (!stored) return show_note("NOTHING KEPT FROM LAST TIME", now);
        load_stored(*stored, "LAST TIME", HostAction::resume, now);
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
        show_note("LAST TIME NOT LOADED", now);
    }
}

void TimelineHost::load_state_file(const std::vector<std::uint8_t>& state, Clock::time_point now) {
    // Begins as a bare state without keys or clock. If stored_state_file throws, the assignment
    // does not take place and these bytes go on to load_stored.
    StoredSlot stored{state, std::nullopt, std::nullopt};
    try {
        stored = stored_state_file(state);
    } catch (const StateError&) {
        // Refused by the load, which says why.
    }
    load_stored(stored, std::string(kStateFile), HostAction::quick_load, now);
}

void TimelineHost::load_stored(const StoredSlot& stored, const std::string& what, HostAction again,
                               Clock::time_point now) {
    if (timeline_.rewinding()) return;
    // Sorted out before the machine sees the state: another version's state is not loaded but may
    // be replayed from its keys.
    if (made_by_another_version(stored.state)) return offer_replay(stored.state, what, again, now);
    go_on_from(stored, what, what + " LOADED", now);
}

// A state the machine refuses (another format version, a damaged file) says why on standard
// error and leaves the run as it was.
void TimelineHost::go_on_from(const StoredSlot& stored, const std::string& what,
                              const std::string& loaded, Clock::time_point now) {
    try {
        // state_retrace throws on a state the machine cannot load, before anything has changed.
        // The empty KeyLog merely fills the place of missing keys; has_value(), passed to load
        // below, tells that case from a log without keys.
        TimelineSnapshot snapshot{machine_.state_retrace(stored.state), stored.state,
                                  stored.keys.value_or(KeyLog{}), stored.calendar_seconds};
        std::optional<TimelineSnapshot> here = timeline_.snapshot(true);
        timeline_.load(snapshot, stored.keys.has_value());
        // Assigned only once load has not thrown, so a refused state leaves the earlier undo in
        // place. If the machine was on its way elsewhere, `here` is empty and this load cannot be
        // undone.
        before_load_ = std::move(here);
        show_note(loaded, now);
        // Said once per host, not at each such load. Its note replaces the LOADED note shown just
        // above.
        if (!stored.keys && timeline_.has_recording() && !said_recording_stops_) {
            said_recording_stops_ = true;
            std::fprintf(stderr,
                         "mrvosk: %s brought no keys from power-on: the recording does not replay "
                         "from here on\n",
                         what.c_str());
            show_note("THE RECORDING WILL NOT REPLAY", now);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mrvosk: %s: %s\n", what.c_str(), error.what());
        show_note(what + " NOT LOADED", now);
    }
}

// --- another version's states ----------------------------------------------------------------

void TimelineHost::offer_replay(const std::vector<std::uint8_t>& state, const std::string& what,
                                HostAction again, Clock::time_point now) {
    const std::string theirs = what + " IS ANOTHER VERSION'S";
    OlderState older;
    try {
        older = decode_older_state(state);
    } catch (const StateError& error) {
        std::fprintf(stderr, "mrvosk: %s: %s\n", what.c_str(), error.what());
        return show_note(theirs + "\nWITHOUT ITS KEYS IT CANNOT BE REPLAYED", now);
    }
    const std::string play = play_time(older.retrace) + " OF PLAY";
    // The player has to wait while a replay runs, so beyond this length none is offered, and
    // standard error names the way to do it at the start.
    if (older.retrace > kLongestOfferedReplay) {
        std::fprintf(stderr,
                     "mrvosk: %s was saved by mrvosk %s %s from power-on, more than is replayed "
                     "here; mrvosk --load-state FILE --replay-old-state replays it at the start\n",
                     what.c_str(), older.program_version.c_str(), play.c_str());
        return show_note(theirs + "\n" + play + ": TOO LONG TO REPLAY HERE", now);
    }
    // A file brought in was no key: the quick-load key takes its offer.
    const bool same_key = what != kStateFile;
    // An estimate that begins with UNDER is a bound already and goes without ABOUT in front.
    const std::string estimate = capitals(replay_estimate(older.retrace));
    show_note_for(theirs + ":\n" + key_note_name(again) + (same_key ? " AGAIN" : "") + " REPLAYS " +
                      play + ", " + (estimate.starts_with("UNDER") ? "" : "ABOUT ") + estimate,
                  now, kOfferTime);
    // Must follow show_note_for, which clears offer_. The play time and the estimate are worked
    // out before `older` is moved from here.
    offer_ = ReplayOffer{std::move(older), what, again};
}

std::string TimelineHost::offer(Clock::time_point now) const {
    // An offer whose time is over is not cleared, so whoever reads offer_ has to check note_until_
    // too.
    return offer_ && now < note_until_ ? note_ : std::string();
}

void TimelineHost::accept_offer(Clock::time_point now) {
    if (offer_ && now < note_until_) replay_offered(now);
}

// The player waits for the replay: it runs on a machine of its own, the run being played stands
// where it is meanwhile.
void TimelineHost::replay_offered(Clock::time_point now) {
    // Taken out of offer_ first: the notes shown below clear offer_, while this copy stays valid
    // to the end. An offer is thereby used up by one try, even one refused because of a rewind.
    const ReplayOffer offer = *std::exchange(offer_, std::nullopt);
    if (timeline_.rewinding()) return;
    const std::optional<OlderReplay> replay = machine_.replay_older(offer.older);
    if (!replay) return show_note(offer.what + " CANNOT BE REPLAYED HERE", now);
    // The player waited for the replay: its note is shown for its whole time from the replay's
    // end, not from the key, or a long replay would leave it unseen.
    now +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(replay->seconds));
    std::fprintf(stderr, "mrvosk: %s, saved by mrvosk %s: replayed to retrace %llu in %.1f s: %s\n",
                 offer.what.c_str(), offer.older.program_version.c_str(),
                 static_cast<unsigned long long>(replay->ended_at), replay->seconds,
                 replay_outcome(replay->outcome));
    // A replay that leads elsewhere is refused even if it brought a state; one without a state has
    // nothing to go on from.
    if (!replay->state || replay->outcome == OlderReplay::Outcome::elsewhere) {
        return show_note(offer.what + "'S REPLAY LEADS ELSEWHERE:\nNOT LOADED, THE FILE IS KEPT",
                         now);
    }
    const bool compared = replay->outcome == OlderReplay::Outcome::same;
    // The replayed state is written in this version's form and goes the way of any stored state,
    // so undo_load can take this load back too.
    go_on_from(stored_state_file(encode_state(*replay->state)), offer.what,
               offer.what + " LOADED BY REPLAY" +
                   (compared ? "" : "\nNOT COMPARED: ITS OWN STATE IS ANOTHER LAYOUT"),
               now);
}

// --- standing still and the picture --------------------------------------------------------------

// Held longer, the rewind goes faster: each frame shown is two, then four retraces back. What it
// passes is never heard (a rewind is silent at any speed).
int TimelineHost::rewind_speed(Clock::time_point now) const {
    const auto held = now - rewind_began_;
    // The longer time is tested first: held for 3 seconds gives 2, held for 5 or more gives 4.
    if (held >= kRewindFastest) return 4;
    return held >= kRewindFaster ? 2 : 1;
}

bool TimelineHost::rewind_step(const platform::Frame*& picture, Clock::time_point now) {
    if (!timeline_.rewind_frame_ready()) {
        // Called for its effect alone: it makes the timeline replay the stretch before. `picture`
        // is left untouched, and false tells the caller to let the machine run.
        timeline_.rewind_step();
        return false;
    }
    picture = timeline_.rewind_step();
    // The retraces skipped over, as far as the stretch replayed reaches; the rest is made up at
    // the next frame, after the stretch before is replayed.
    for (int skip = rewind_speed(now) - 1; skip > 0 && timeline_.rewind_frame_ready(); --skip) {
        // At speed 4 up to three more steps follow the first, so the picture ends four retraces
        // back. There is nothing to step to before the earliest retrace.
        if (timeline_.rewind_retrace() <= timeline_.earliest()) break;
        picture = timeline_.rewind_step();
    }
    return true;
}

void TimelineHost::show_note(std::string text, Clock::time_point now) {
    show_note_for(std::move(text), now, kNoteTime);
}

// A new note takes the place of the last, and of any offer it made.
void TimelineHost::show_note_for(std::string text, Clock::time_point now, Clock::duration shown) {
    // Clearing both here means that a caller with a thumbnail or an offer has to set it after
    // showing its note.
    note_view_.reset();
    offer_.reset();
    note_ = std::move(text);
    note_until_ = now + shown;
}

std::string TimelineHost::note(Clock::time_point now) const {
    return now < note_until_ ? note_ : std::string();
}

bool TimelineHost::shows_bar() const {
    return timeline_.watching() || timeline_.rewinding() || !player_.real_time();
}

const platform::Frame& TimelineHost::picture(const platform::Frame& frame, Clock::time_point now) {
    // Sampled from the bare frame before anything is drawn over it, so a slot's thumbnail shows
    // the game without notes or bar.
    shown_ = sample_thumbnail(frame);
    if (!shown_frame_) shown_frame_ = std::make_unique<platform::Frame>();
    *shown_frame_ = frame;
    const std::string text = note(now);
    const bool bar = shows_bar() || (player_.paused() && timeline_.watching());
    const bool pause_overlay = player_.paused() && !bar;
    // With nothing to add, the caller's own frame is returned and overlay_ keeps the picture it
    // published last.
    if (text.empty() && !bar && !pause_overlay) return frame;
    platform::Frame& next = *scratch_;
    // The pause overlay is for live play; where the bar shows, it says PAUSED itself.
    next = pause_overlay ? paused_picture(frame) : frame;
    if (bar) {
        const bool back = timeline_.rewinding();
        const std::string mode =
            back ? "REWIND" + std::string(rewind_speed(now) > 1 ? " FAST" : "")
                 : (player_.paused() ? "PAUSED" : "PLAY " + std::string(player_.speed_name()));
        draw_timeline(next, {.retrace = back ? timeline_.rewind_retrace() : timeline_.retrace(),
                             .first = timeline_.earliest(),
                             .last = timeline_.end(),
                             .mode = mode});
    }
    if (!text.empty()) draw_note(next, text);
    if (!text.empty() && note_view_) draw_slot_view(next, *note_view_);
    // The drawing is done in scratch_ because overlay_ must still hold the previous picture for
    // publish to find the rows that changed.
    publish(next, overlay_);
    return overlay_;
}

const platform::Frame& TimelineHost::overlaid(const platform::Frame& picture,
                                              std::uint64_t shown_ahead) {
    if (!overlay_on_) return picture;
    const bool back = timeline_.rewinding();
    // While rewinding, the keys and the time have to match the picture on show, which lies behind
    // the present.
    const std::uint64_t retrace = back ? timeline_.rewind_retrace() : timeline_.retrace();
    // keys_changed() goes along because what was read from the log before holds only while that
    // count stays the same.
    const std::vector<ScanBytes>& down =
        keys_down_.at(timeline_.keys(), timeline_.keys_changed(), retrace);
    // scratch_ is free again by now, as picture() has published its result into overlay_.
    // `picture` must not be scratch_ itself.
    platform::Frame& next = *scratch_;
    next = picture;
    draw_play_overlay(next, {.retrace = retrace,
                             .shown = retrace + shown_ahead,
                             .keys_down = down,
                             .bottom = shows_bar() ? kTimelineBarTop : platform::Frame::kHeight});
    // Published into a frame apart from overlay_, so that each of the two compares its rows with
    // its own last picture and counts its own versions.
    publish(next, overlaid_);
    return overlaid_;
}

}  // namespace host
