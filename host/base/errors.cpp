#include "host/base/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Characters a terminal shows as nothing, or that turn the text around it (bidirectional
// overrides, line separators): written as bytes so that what the message quotes can be seen.
// U+FEFF is the byte-order mark an editor may put at the start of a file.
bool is_invisible_format(std::uint32_t code) {
    return (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 if it does not start with
// one. Overlong forms, surrogates and code points past U+10FFFF are not valid; C1 controls
// (U+0080..U+009F) are valid UTF-8 but terminals act on them, so they count as not printable,
// and so do the invisible ones above.
std::size_t printable_utf8_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return lead == '\\' ? 0 : 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if ((code >= 0x80 && code <= 0x9F) || is_invisible_format(code)) return 0;
    return length;
}

}  // namespace

std::string escaped_input(std::string_view text, std::size_t longest) {
    std::string out;
    std::size_t shown = 0;
    std::size_t pos = 0;
    while (pos < text.size() && shown < longest) {
        if (const std::size_t length = printable_utf8_length(text.substr(pos)); length != 0) {
            out.append(text.substr(pos, length));
            pos += length;
        } else if (text[pos] == '\\') {
            out += "\\\\";
            ++pos;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[pos]));
            out += hex;
            ++pos;
        }
        ++shown;
    }
    if (pos < text.size()) out += "...";
    return out;
}

std::string quoted_input(std::string_view text) {
    return "'" + escaped_input(text) + "'";
}

std::string quoted_path(std::string_view path) {
    return "'" + escaped_input(path, kQuotedPathLength) + "'";
}

std::string system_reason(int error_number) {
    return std::strerror(error_number);
}

}  // namespace host
