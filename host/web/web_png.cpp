// The page's build has no libpng: a frame (for --shot) becomes a PNG with its picture in
// uncompressed deflate blocks, which every PNG reader takes. The page's own pictures (F9,
// mrvosk.shot()) are encoded by the browser.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/output/png_io.h"

namespace host {
namespace {

std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& out, std::string_view type, std::string_view body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(type) + std::string(body);
    out += typed;
    put32(out, crc32(typed));
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::string stored_zlib(std::string_view data) {
    std::string out = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    constexpr std::size_t kBlock = 65535;
    for (std::size_t at = 0; at == 0 || at < data.size(); at += kBlock) {
        const std::size_t size = std::min(kBlock, data.size() - at);
        out += static_cast<char>(at + size >= data.size() ? 1 : 0);
        out += static_cast<char>(size & 0xFF);
        out += static_cast<char>(size >> 8);
        out += static_cast<char>(~size & 0xFF);
        out += static_cast<char>((~size >> 8) & 0xFF);
        out.append(data.substr(at, size));
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string encode_frame_png(const platform::Frame& frame) {
    const std::vector<std::uint8_t> rgb = frame.rgb_bytes();
    constexpr std::size_t kRowBytes = platform::Frame::kWidth * 3;
    std::string rows;
    for (std::size_t y = 0; y < platform::Frame::kHeight; ++y) {
        rows += '\0';  // filter: none
        rows.append(reinterpret_cast<const char*>(&rgb[y * kRowBytes]), kRowBytes);
    }
    std::string header;
    put32(header, platform::Frame::kWidth);
    put32(header, platform::Frame::kHeight);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", stored_zlib(rows));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace host
