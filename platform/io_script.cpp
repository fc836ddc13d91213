/*
 * Turns a text script of port, video memory and mode-set operations, one to a line, into a list
 * and replays that list on a Pc. Parsing checks the name, the argument count and the range of each
 * value against one table, so the replay indexes and narrows arguments without checking again. A
 * script is parsed whole before it can run, so a bad line stops it before the machine is touched.
 * Each operation keeps its line number, which lets a failure during the replay name its place in
 * the script too.
 */
#include "platform/io_script.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/pc.h"

namespace platform {

namespace {

using Kind = IoOperation::Kind;

constexpr std::uint32_t kByte = 0xFF;
constexpr std::uint32_t kWord = 0xFFFF;
// One more than kWord, because limits are inclusive: a count of 10000 (hex) reaches each offset of
// the segment once.
constexpr std::uint32_t kCount = 0x10000;  // a whole 64 KiB segment

// The size of `limits` is also the number of arguments the operation must have.
struct Syntax {
    std::string_view name;
    Kind kind;
    std::vector<std::uint32_t> limits;  // the largest value of each argument
};

const std::array<Syntax, 9>& syntax_table() {
    static const std::array<Syntax, 9> table = {{
        {"mode", Kind::Mode, {kByte}},
        {"out", Kind::Out, {kWord, kByte}},
        {"outw", Kind::Outw, {kWord, kWord}},
        {"in", Kind::In, {kWord}},
        {"write", Kind::Write, {kWord, kByte}},
        {"read", Kind::Read, {kWord}},
        {"fill", Kind::Fill, {kWord, kCount, kByte, kByte}},
        {"copy", Kind::Copy, {kWord, kWord, kCount}},
        {"copydown", Kind::CopyDown, {kWord, kWord, kCount}},
    }};
    return table;
}

// Takes bare hex digits in either case. "0x10" is refused because the parse stops at the x, and a
// number too big for 32 bits gets the "not a hexadecimal number" message, not the range one.
std::uint32_t parse_hex(const std::string& token, std::uint32_t limit, const std::string& where) {
    std::uint32_t value = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value, 16);
    if (error != std::errc{} || stop != end) {
        throw IoScriptError(where + "'" + token + "' is not a hexadecimal number");
    }
    if (value > limit) throw IoScriptError(where + "'" + token + "' is out of range");
    return value;
}

IoOperation parse_line(const std::string& text, int line, const std::string& name) {
    const std::string where = name + ":" + std::to_string(line) + ": ";
    std::istringstream words(text);
    std::string op;
    words >> op;
    for (const Syntax& syntax : syntax_table()) {
        if (syntax.name != op) continue;
        IoOperation operation{syntax.kind, {}, line};
        std::string token;
        while (words >> token) {
            // Must come before the parse below, which uses the count so far as its index into
            // `limits`.
            if (operation.args.size() == syntax.limits.size()) {
                throw IoScriptError(where + "too many arguments for '" + op + "'");
            }
            operation.args.push_back(parse_hex(token, syntax.limits[operation.args.size()], where));
        }
        if (operation.args.size() != syntax.limits.size()) {
            throw IoScriptError(where + "'" + op + "' takes " +
                                std::to_string(syntax.limits.size()) + " arguments");
        }
        return operation;
    }
    throw IoScriptError(where + "unknown operation '" + op + "'");
}

std::uint16_t at(std::uint32_t base, std::uint32_t i) {
    return static_cast<std::uint16_t>(base + i);  // offsets wrap inside the segment
}

void run_operation(Pc& pc, const IoOperation& op) {
    const std::vector<std::uint32_t>& a = op.args;
    switch (op.kind) {
        case Kind::Mode:
            pc.bios_set_video_mode(static_cast<std::uint8_t>(a[0]));
            break;
        case Kind::Out:
            pc.out(static_cast<std::uint16_t>(a[0]), static_cast<std::uint8_t>(a[1]));
            break;
        case Kind::Outw:
            pc.outw(static_cast<std::uint16_t>(a[0]), static_cast<std::uint16_t>(a[1]));
            break;
        case Kind::In:
            // The value read is dropped, here and in Read: the access itself is what the script
            // asks for.
            pc.in(static_cast<std::uint16_t>(a[0]));
            break;
        case Kind::Write:
            pc.vram_write(static_cast<std::uint16_t>(a[0]), static_cast<std::uint8_t>(a[1]));
            break;
        case Kind::Read:
            pc.vram_read(static_cast<std::uint16_t>(a[0]));
            break;
        case Kind::Fill:
            for (std::uint32_t i = 0; i < a[1]; ++i) {
                // The value steps by a[3] and keeps its low 8 bits: "fill 0 4 fe 1" writes fe, ff,
                // 00, 01.
                pc.vram_write(at(a[0], i), static_cast<std::uint8_t>(a[2] + i * a[3]));
            }
            break;
        case Kind::Copy:
            // Ascending, one byte at a time, so with overlapping ranges order matters: "copy 1 0
            // 3" reads offset 1 just after writing it.
            for (std::uint32_t i = 0; i < a[2]; ++i) {
                pc.vram_write(at(a[0], i), pc.vram_read(at(a[1], i)));
            }
            break;
        case Kind::CopyDown:
            // Descending, so "copydown 1 0 3" writes offsets 3, 2, 1 and reads each source offset
            // before writing to it. The test precedes the decrement, so a count of 0 does nothing
            // and the unsigned index ends after 0.
            for (std::uint32_t i = a[2]; i-- > 0;) {
                pc.vram_write(at(a[0], i), pc.vram_read(at(a[1], i)));
            }
            break;
    }
}

}  // namespace

IoScript parse_io_script(std::istream& in, const std::string& name) {
    IoScript script{name, {}};
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Without a '#', find gives npos and substr keeps the whole line. Skipped lines still
        // count, so line numbers match the file.
        text = text.substr(0, text.find('#'));
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        script.operations.push_back(parse_line(text, line, name));
    }
    return script;
}

IoScript load_io_script(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw IoScriptError(path + ": cannot open");
    IoScript script = parse_io_script(in, path);
    // A directory opens like a file and fails at its first read; so does a failing disk.
    if (in.bad()) throw IoScriptError(path + ": cannot read");
    return script;
}

void run_io_script(Pc& pc, const IoScript& script) {
    for (const IoOperation& op : script.operations) {
        // Only logic errors gain the script's name and line; other exceptions pass unchanged.
        // Operations already run are not undone.
        try {
            run_operation(pc, op);
        } catch (const std::logic_error& error) {
            throw std::logic_error(script.name + ":" + std::to_string(op.line) + ": " +
                                   error.what());
        }
    }
}

}  // namespace platform
