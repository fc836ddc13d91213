/*
 * Packs a state into the bytes of a file and takes it back. Writing gathers tagged,
 * length-prefixed sections into one payload, packs that as a zlib stream and puts a header before
 * it and a CRC-32 after it. Reading goes from the outside in: header, checksum and sizes first,
 * then the unpacked payload is cut into its sections, and last their values are checked against
 * each other. A state of another version may take a shorter road, which needs just its retrace and
 * the keys of its run.
 */
#include "host/state/saved_state.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "host/state/byte_order.h"
#include "host/state/field_bytes.h"
#include "host/state/game_variables.h"
#include "host/state/interrupt_handlers.h"
#include "host/state/older_replay.h"
#include "host/state/zlib_stream.h"
#include "platform/pc.h"

namespace host {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'M', 'R', 'V', 'O', 'S', 'K', 'S', 'T'};
constexpr std::string_view kProgramVersion = VOSK_VERSION;
// The header gives the version's length in one byte, so a file can claim up to 255; this limit
// bounds the header in kLargestStateFile and the text quoted in a refusal.
constexpr std::size_t kLongestProgramVersion = 32;
// Far above any state (the video memory is 256 KiB), far below trouble.
constexpr std::uint32_t kLargestPayload = 16u << 20;
// Retraces a state may name: those of a key script.
constexpr std::uint64_t kLastRetrace = (std::uint64_t{1} << 48) - 1;

// The sections, in the order they must come.
constexpr std::array<const char*, 8> kSections = {"RTRC", "MACH", "VGA ", "PIT ",
                                                  "KBD ", "GAME", "KEYS", "SND "};
// After them, in a slot's state only: how its run began.
constexpr const char* kOriginSection = "RUN ";
// Last, in a slot's state only: what a player choosing the slot is shown of it.
constexpr const char* kViewSection = "VIEW";
// A key's bytes: a make or break with its prefixes (the longest, Pause, has six).
constexpr std::size_t kLongestKey = 16;

// A zlib stream in stored blocks: two bytes of header, five before every block of up to 65535
// bytes (and an empty last block), four of Adler-32.
constexpr std::size_t kLargestPacked = kLargestPayload + 5 * (kLargestPayload / 65535 + 2) + 6;

// --- the host's own fields, in the order a state holds them (the devices' are in their lists) ---

// The list of pending changes goes after these, as a count and the changes.
template <typename Bytes, typename Sound>
void sound_fields(Bytes& io, Sound& sound) {
    // One list for both directions: a ByteWriter puts these fields out and a ByteReader fills them
    // in, so the order cannot differ between put_sound and get_sound.
    io.fields(sound.sounding, sound.phase_increment, sound.phase, sound.level, sound.next_sample,
              sound.stretched_end);
}

// get_sound reckons with 13 bytes for one change; a field added here must raise that number too.
template <typename Bytes, typename Change>
void speaker_change_fields(Bytes& io, Change& change) {
    io.fields(change.time_dots, change.sounding, change.divisor);
}

// --- writing ----------------------------------------------------------------------------------

void put_keys(ByteWriter& out, std::span<const QueuedByte> keys) {
    // Nine bytes follow for each key, eight of retrace and one of key byte; get_keys divides by
    // nine to judge this count.
    out.put(static_cast<std::uint32_t>(keys.size()));
    for (const QueuedByte& key : keys) {
        out.put(key.retrace);
        out.put(key.byte);
    }
}

void put_sound(ByteWriter& out, const SpeakerSynth::State& sound) {
    sound_fields(out, sound);
    out.put(static_cast<std::uint32_t>(sound.pending.size()));
    for (const platform::SpeakerChange& change : sound.pending) speaker_change_fields(out, change);
}

// The length is not known until the body has written itself, so four zero bytes hold its place and
// are overwritten afterwards.
template <typename Body>
void put_section(ByteWriter& out, const char* tag, Body body) {
    out.put_bytes(std::span(reinterpret_cast<const std::uint8_t*>(tag), 4));
    const std::size_t length_at = out.size();
    out.put(std::uint32_t{0});
    body(out);
    // Neither the tag nor the length field counts. For RTRC as the first section, length_at is 4
    // and the body adds 9 bytes, so the size is 17 and the length 17 - 4 - 4 = 9.
    const auto length = static_cast<std::uint32_t>(out.size() - length_at - 4);
    // Highest byte first: a length of 9 becomes 0, 0, 0, 9.
    for (int i = 0; i < 4; ++i) {
        out.bytes()[length_at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
}

// Each key takes ten bytes (retrace, down flag, length) and then its own. Nothing is checked here:
// the keys must come in order of retrace with 1 to kLongestKey bytes each, or get_origin refuses
// the file.
void put_origin(ByteWriter& out, const RunOrigin& origin) {
    out.put(origin.calendar_seconds);
    out.put(static_cast<std::uint32_t>(origin.keys.size()));
    for (const RunKey& key : origin.keys) {
        out.put(key.retrace);
        out.put(static_cast<std::uint8_t>(key.down));
        out.put(static_cast<std::uint8_t>(key.bytes.size()));
        out.put_bytes(key.bytes);
    }
}

void put_view(ByteWriter& out, const SlotView& view) {
    out.put(view.level_number);
    // The count needs sixteen bits, since a full palette of 256 would not fit in one byte.
    out.put(static_cast<std::uint16_t>(view.colours.size()));
    for (const std::uint32_t colour : view.colours) {
        out.put(static_cast<std::uint8_t>(colour >> 16));
        out.put(static_cast<std::uint8_t>(colour >> 8));
        out.put(static_cast<std::uint8_t>(colour));
    }
    // No count goes before the pixels: get_view takes exactly kWidth * kHeight of them.
    out.put_bytes(view.pixels);
}

// --- reading ----------------------------------------------------------------------------------

void require(ByteReader& in, bool holds, const std::string& what) {
    // The callers carry on as though the condition held, so they rely on fail leaving by an
    // exception.
    if (!holds) in.fail(what);
}

// Reads a device's section and has the device check it.
template <typename State, typename Fields, typename Check>
void get_device(ByteReader& in, State& state, const Fields& fields, Check check) {
    // The check runs once the whole section is in, so it can weigh one field against another; it
    // answers with the reason for a refusal, or nothing.
    get_fields(in, state, fields);
    if (const std::optional<std::string> refused = check(state)) in.fail(*refused);
}

void get_game(ByteReader& in, std::vector<std::uint8_t>& game) {
    // The layout number comes before the variables are looked at, because the bytes after it mean
    // something only to a game with the same layout.
    require(in, in.get<std::uint32_t>() == game_variables_layout(),
            "made by a game with other variables");
    const std::span<const std::uint8_t> bytes = in.take(in.left());
    check_game_variables(bytes);
    game.assign(bytes.begin(), bytes.end());
}

void get_keys(ByteReader& in, std::vector<QueuedByte>& keys, std::uint64_t after,
              std::uint64_t until) {
    const auto count = in.get<std::uint32_t>();
    // Compared with the bytes really there before resize, so that a wrong count cannot ask for a
    // huge allocation: with 27 bytes left, at most 3 keys pass.
    require(in, count <= in.left() / 9, std::to_string(count) + " keys");
    keys.resize(count);
    // The start point already holds what was queued up to its own retrace, so the first key comes
    // at least one later. Equal retraces are fine after that, as one key may be several bytes:
    // after a start at 100, keys at 101, 101, 103 pass, and 103, 102 do not.
    std::uint64_t previous = after + 1;
    for (QueuedByte& key : keys) {
        key.retrace = in.get<std::uint64_t>();
        key.byte = in.get<std::uint8_t>();
        require(in, key.retrace >= previous && key.retrace <= until,
                "a key at retrace " + std::to_string(key.retrace) + " out of order");
        previous = key.retrace;
    }
}

void get_sound(ByteReader& in, SpeakerSynth::State& sound) {
    sound_fields(in, sound);
    const auto count = in.get<std::uint32_t>();
    // The same guard as for the keys, at 13 bytes a change.
    require(in, count <= in.left() / 13, std::to_string(count) + " speaker changes");
    sound.pending.resize(count);
    for (platform::SpeakerChange& change : sound.pending) {
        speaker_change_fields(in, change);
        // The upper end is 65536, not 65535, because the PIT counts a divisor of 0 as 65536.
        require(in, change.divisor >= 1 && change.divisor <= 65536, "speaker divisor");
    }
    // isfinite turns away NaN and the infinities, which a file's bytes can spell as well as any
    // number.
    const auto between = [](double value, double low, double high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    require(in,
            between(sound.phase_increment, 0.0, 0.5) && between(sound.phase, 0.0, 1.0) &&
                between(sound.level, 0.0, 1.0),
            "synthesizer out of range");
}

// `calendar`: the machine's clock at power-on, which the run's must be (none: a state whose
// machine this program cannot read).
void get_origin(ByteReader& in, RunOrigin& origin, std::uint64_t retrace,
                std::optional<std::int64_t> calendar) {
    origin.calendar_seconds = in.get<std::int64_t>();
    require(in, !calendar || origin.calendar_seconds == *calendar,
            "a run that began at another time");
    const auto count = in.get<std::uint32_t>();
    // Each key takes at least eleven bytes.
    require(in, count <= in.left() / 11, std::to_string(count) + " keys");
    origin.keys.resize(count);
    // Retrace 0 is power-on itself, so a run's first key comes at 1 or later.
    std::uint64_t previous = 1;
    for (RunKey& key : origin.keys) {
        key.retrace = in.get<std::uint64_t>();
        const auto down = in.get<std::uint8_t>();
        const auto length = in.get<std::uint8_t>();
        require(in, key.retrace >= previous && key.retrace <= retrace,
                "a key at retrace " + std::to_string(key.retrace) + " out of order");
        // Checked before the bytes are taken. The flag must be exactly 0 or 1, so a key that was
        // read is written again with the same bytes.
        require(in, down <= 1 && length >= 1 && length <= kLongestKey, "a key's bytes");
        const std::span<const std::uint8_t> bytes = in.take(length);
        key.bytes.assign(bytes.begin(), bytes.end());
        key.down = down == 1;
        previous = key.retrace;
    }
}

void get_view(ByteReader& in, SlotView& view) {
    view.level_number = in.get<std::uint8_t>();
    const auto count = in.get<std::uint16_t>();
    // At least one colour, since every pixel has to point at one.
    require(in, count >= 1 && count <= SlotView::kMostColours,
            "a thumbnail of " + std::to_string(count) + " colours");
    for (int i = 0; i < count; ++i) {
        // Three separate reads, because C++ does not fix the order in which the arguments of one
        // call are evaluated, and the colours could come out swapped.
        const auto red = in.get<std::uint8_t>();
        const auto green = in.get<std::uint8_t>();
        const auto blue = in.get<std::uint8_t>();
        view.colours.push_back(platform::Frame::pack(red, green, blue));
    }
    const std::span<const std::uint8_t> pixels = in.take(SlotView::kWidth * SlotView::kHeight);
    // SlotView::pixel looks up colours without a bounds check, so every index must be below the
    // count: with 3 colours, 0 to 2 pass.
    for (const std::uint8_t pixel : pixels) {
        require(in, pixel < count, "a thumbnail pixel of colour " + std::to_string(pixel));
    }
    view.pixels.assign(pixels.begin(), pixels.end());
}

// Makes bytes from a file fit for a one-line message: anything outside printable ASCII turns into
// a question mark, so a line break cannot split the reason.
std::string version_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
    }
    return text;
}

}  // namespace

// Around the packed stream stand 55 bytes: 8 of magic, 2 of format, 1 of version length, 32 of
// version, 4 and 4 of sizes, 4 of checksum. With the largest stream, 16,778,512 bytes, that makes
// 16,778,567.
const std::size_t kLargestStateFile =
    kMagic.size() + 2 + 1 + kLongestProgramVersion + 4 + 4 + kLargestPacked + 4;

// The sections must go out in the order of kSections, which decode_sections demands, with RUN
// before VIEW after them. Values are written as given; the checks are made on reading.
std::vector<std::uint8_t> encode_state(const ReplayStart& start, std::span<const QueuedByte> keys,
                                       std::uint64_t retrace, const SpeakerSynth::State& sound,
                                       StateCompression compression, const RunOrigin* origin,
                                       const SlotView* view) {
    ByteWriter payload;
    put_section(payload, kSections[0], [&](ByteWriter& out) {
        // The retrace must stay first in RTRC: older_sections reads it from there and ignores what
        // follows.
        out.put(retrace);
        out.put(static_cast<std::uint8_t>(start.point));
    });
    const platform::PcState& machine = start.machine;
    put_section(payload, kSections[1],
                [&](ByteWriter& out) { put_fields(out, machine, platform::kMachineFields); });
    put_section(payload, kSections[2],
                [&](ByteWriter& out) { put_fields(out, machine.vga, platform::kVgaFields); });
    put_section(payload, kSections[3], [&](ByteWriter& out) {
        put_fields(out, machine.speaker, platform::kPitSpeakerFields);
    });
    put_section(payload, kSections[4], [&](ByteWriter& out) {
        put_fields(out, machine.keyboard, platform::kKeyboardFields);
    });
    put_section(payload, kSections[5], [&](ByteWriter& out) {
        out.put(game_variables_layout());
        out.put_bytes(start.game);
    });
    put_section(payload, kSections[6], [&](ByteWriter& out) { put_keys(out, keys); });
    put_section(payload, kSections[7], [&](ByteWriter& out) { put_sound(out, sound); });
    if (origin != nullptr) {
        put_section(payload, kOriginSection, [&](ByteWriter& out) { put_origin(out, *origin); });
    }
    if (view != nullptr) {
        put_section(payload, kViewSection, [&](ByteWriter& out) { put_view(out, *view); });
    }

    const std::vector<std::uint8_t>& plain = payload.bytes();
    // Both ways give a zlib stream, so the file needs no mark of which was used.
    const std::vector<std::uint8_t> packed =
        compression == StateCompression::stored ? zlib_store(plain) : zlib_compress(plain);

    ByteWriter file;
    file.put_bytes(kMagic);
    file.put(kStateFormatVersion);
    file.put(static_cast<std::uint8_t>(kProgramVersion.size()));
    file.put_bytes(std::span(reinterpret_cast<const std::uint8_t*>(kProgramVersion.data()),
                             kProgramVersion.size()));
    // The plain size tells the reader what unpacking must yield, the packed size where the
    // checksum stands.
    file.put(static_cast<std::uint32_t>(plain.size()));
    file.put(static_cast<std::uint32_t>(packed.size()));
    file.put_bytes(packed);
    // Has to come last: the sum covers every byte before it, the magic included.
    file.put(crc32(file.bytes()));
    // bytes() gives a reference to the writer's own buffer, so without the move the whole file
    // would be copied.
    return std::move(file.bytes());
}

void refuse_long_replay(const SavedState& state) {
    // The subtraction is unsigned and relies on the retrace lying after the start, which
    // decode_sections has made sure of. From a start at 1,000, a state at 66,536 is still taken
    // (65,536 retraces) and one at 66,537 refused.
    const std::uint64_t length = replay_length(state);
    if (length <= kLongestOutsideReplay) return;
    throw StateError("its replay of " + std::to_string(length) + " retraces (to retrace " +
                     std::to_string(state.retrace) + ") is longer than a load may take (" +
                     std::to_string(kLongestOutsideReplay) + ")");
}

namespace {

// The checked outside of a state file: the program that wrote it and its sections, unpacked.
struct StateFile {
    std::string program;
    // Unpacked and of the announced size, but its sections have not been looked at yet.
    std::vector<std::uint8_t> payload;
};

// `this_program`: a state of another version is refused here, before anything else is read.
StateFile read_state_file(std::span<const std::uint8_t> bytes, bool this_program) {
    // The size is tested first, since std::equal would read eight bytes whatever the length.
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        throw StateError("not a mrvosk state");
    }
    ByteReader file(bytes.subspan(kMagic.size()), "state file");
    const auto format = file.get<std::uint16_t>();
    // Before the other header fields, because the format version settles how they are laid out.
    if (format != kStateFormatVersion) {
        throw StateError("state format version " + std::to_string(format) +
                         "; this mrvosk reads version " + std::to_string(kStateFormatVersion));
    }
    const std::span<const std::uint8_t> program = file.take(file.get<std::uint8_t>());
    StateFile state{version_text(program.first(std::min(program.size(), kLongestProgramVersion))),
                    {}};
    // The length counts as well as the text, which was cut: a longer name could otherwise match by
    // its first 32 bytes.
    const bool ours = program.size() <= kLongestProgramVersion && state.program == kProgramVersion;
    // Ahead of the checksum, so that a player with another version's state is told so, and not
    // that something later in the file is wrong.
    if (this_program && !ours) {
        throw StateError("state made by mrvosk " + state.program + "; this is mrvosk " +
                         std::string(kProgramVersion));
    }
    if (program.size() > kLongestProgramVersion) throw StateError("state is corrupt (version)");
    const auto plain_size = file.get<std::uint32_t>();
    const auto packed_size = file.get<std::uint32_t>();
    const std::span<const std::uint8_t> packed = file.take(packed_size);
    // All that has been read so far, which is what the sum covers. With a version of 5 bytes and
    // 100 packed bytes that is 24 + 100 = 124, and the sum takes bytes 124 to 127.
    const std::size_t checked = bytes.size() - file.left();
    const auto stored_sum = file.get<std::uint32_t>();
    if (file.left() != 0)
        throw StateError("state has " + std::to_string(file.left()) + " bytes after its end");
    if (stored_sum != crc32(bytes.first(checked))) {
        throw StateError("state is corrupt (checksum mismatch)");
    }
    // Before unpacking, so that no more than kLargestPayload bytes are ever asked of
    // zlib_decompress.
    if (plain_size > kLargestPayload || packed_size > kLargestPacked) {
        throw StateError("state is corrupt (size)");
    }
    state.payload = zlib_decompress(packed, plain_size);
    return state;
}

// First cuts the payload into one reader for each section, then reads the values, so a section
// with wrong contents cannot run on into the next one.
SavedState decode_sections(std::span<const std::uint8_t> payload) {
    ByteReader sections(payload, "state");
    std::vector<ByteReader> parts;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        const std::span<const std::uint8_t> tag = sections.take(4);
        const std::string name(tag.begin(), tag.end());
        if (name != kSections[i]) {
            sections.fail("section " + version_text(tag) + " where " + kSections[i] + " belongs");
        }
        // Tags are padded to four characters; the padding is dropped for messages, so "VGA " gives
        // "state section VGA".
        std::string label = "state section " + name;
        while (label.back() == ' ') label.pop_back();
        const auto length = sections.get<std::uint32_t>();
        parts.emplace_back(sections.take(length), label);
    }
    std::optional<ByteReader> origin_part;
    std::optional<ByteReader> view_part;
    while (sections.left() != 0) {
        const std::span<const std::uint8_t> tag = sections.take(4);
        const std::string name(tag.begin(), tag.end());
        std::optional<ByteReader>* part = nullptr;
        // RUN alone, VIEW alone, or RUN and then VIEW are taken; a repeated section, or RUN after
        // VIEW, leaves part null and is refused.
        if (name == kOriginSection && !origin_part && !view_part) part = &origin_part;
        if (name == kViewSection && !view_part) part = &view_part;
        if (part == nullptr) {
            sections.fail("section " + version_text(tag) + " where " + kOriginSection + ", " +
                          kViewSection + " or nothing belongs");
        }
        std::string label = "state section " + name;
        while (label.back() == ' ') label.pop_back();
        const auto length = sections.get<std::uint32_t>();
        part->emplace(sections.take(length), label);
    }
    sections.finish();

    SavedState state;
    state.retrace = parts[0].get<std::uint64_t>();
    const auto point = parts[0].get<std::uint8_t>();
    // Must come before the cast, so that StartPoint holds one of its two values.
    require(parts[0], point <= 1, "start point " + std::to_string(point));
    state.start.point = static_cast<StartPoint>(point);
    platform::PcState& machine = state.start.machine;
    get_device(parts[1], machine, platform::kMachineFields, &platform::Pc::check_own_state);
    // Waits until the machine section is read, as the start's retrace is in there. The state must
    // lie strictly after it, which keeps replay_length at 1 or more and gives get_keys a range
    // that is not empty.
    require(parts[0], state.retrace > machine.retraces && state.retrace <= kLastRetrace,
            "retrace " + std::to_string(state.retrace) + " is not after its start");
    require(parts[1], state.start.point == StartPoint::frame_loop_top || machine.retraces == 0,
            "power-on after retrace 0");
    get_device(parts[2], machine.vga, platform::kVgaFields, &platform::Vga::check_state);
    get_device(parts[3], machine.speaker, platform::kPitSpeakerFields,
               &platform::PitSpeaker::check_state);
    get_device(parts[4], machine.keyboard, platform::kKeyboardFields,
               &platform::KeyboardController::check_state);
    get_game(parts[5], state.start.game);
    // These keys are the ones since the start point: for a start at 500 and a state at 530,
    // retraces 501 to 530 are allowed. The origin's keys below reach back to power-on instead.
    get_keys(parts[6], state.keys, state.start.machine.retraces, state.retrace);
    get_sound(parts[7], state.sound);
    for (ByteReader& part : parts) part.finish();
    if (origin_part) {
        get_origin(*origin_part, state.origin.emplace(), state.retrace,
                   state.start.machine.calendar_base);
        origin_part->finish();
    }
    if (view_part) {
        get_view(*view_part, state.view.emplace());
        view_part->finish();
    }
    return state;
}

// The retrace and the run's origin of sections laid out by another program: only the RTRC and
// RUN sections keep their layout from version to version, and every section is a tag and a
// length, so the rest is stepped over.
OlderState older_sections(std::span<const std::uint8_t> payload) {
    ByteReader sections(payload, "state");
    std::optional<std::uint64_t> retrace;
    std::optional<RunOrigin> origin;
    while (sections.left() != 0) {
        const std::span<const std::uint8_t> tag = sections.take(4);
        const std::string name(tag.begin(), tag.end());
        // Any tag is accepted here, and its length alone carries the loop to the next one.
        ByteReader part(sections.take(sections.get<std::uint32_t>()), "state section " + name);
        // The rest of the section is left unread and finish is not called, so it does not matter
        // what another version put after the retrace.
        if (name == kSections[0]) {
            retrace = part.get<std::uint64_t>();
        } else if (name == kOriginSection && retrace) {
            get_origin(part, origin.emplace(), *retrace, std::nullopt);
        }
    }
    if (!retrace) throw StateError("state has no retrace");
    if (!origin) throw StateError("it carries no keys from power-on to replay");
    // The program version stays empty; decode_older_state fills it in.
    return {{}, *retrace, std::move(*origin), std::nullopt};
}

}  // namespace

SavedState decode_state(std::span<const std::uint8_t> bytes) {
    // The unpacked payload is a temporary that lives until decode_sections returns, and the result
    // keeps copies of its bytes.
    return decode_sections(read_state_file(bytes, true).payload);
}

std::string_view program_version() {
    return kProgramVersion;
}

// Checks the outside of the file, checksum and unpacking included, but parses no section, so a
// state with another layout still gives its version.
std::optional<std::string> state_program_version(std::span<const std::uint8_t> bytes) {
    try {
        return read_state_file(bytes, false).program;
    } catch (const StateError&) {
        return std::nullopt;
    }
}

OlderState decode_older_state(std::span<const std::uint8_t> bytes) {
    // Outside the try: a file whose outside is bad has nothing to fall back on, and its error goes
    // to the caller.
    StateFile file = read_state_file(bytes, false);
    OlderState older;
    try {
        SavedState state = decode_sections(file.payload);
        // Caught just below; older_sections then finds no RUN section either and throws the same
        // reason, this time to the caller.
        if (!state.origin) throw StateError("it carries no keys from power-on to replay");
        // Braces evaluate from left to right, so the retrace and origin are copied before the
        // state is moved from.
        older = {{}, state.retrace, *state.origin, std::move(state)};
    } catch (const StateError&) {
        // Reads the same payload again from its beginning, and leaves older.state empty.
        older = older_sections(file.payload);
    }
    older.program_version = std::move(file.program);
    return older;
}

}  // namespace host
