// The page's build has no libpng: a frame (for --shot) becomes a PNG with its picture in
// uncompressed deflate blocks, which every PNG reader takes. The page's own pictures (F9,
// mrvosk.shot()) are encoded by the browser.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/output/png_io.h"
#include "host/state/zlib_stream.h"

namespace host {
namespace {

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void put_chunk(std::string& out, std::string_view type, std::string_view body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(type) + std::string(body);
    out += typed;
    put32(out, crc32(as_bytes(typed)));
}

}  // namespace

std::string encode_frame_png(const platform::Frame& frame) {
    const std::vector<std::uint8_t> rgb = frame.rgb_bytes();
    constexpr std::size_t kRowBytes = platform::Frame::kWidth * 3;
    std::vector<std::uint8_t> rows;
    rows.reserve((kRowBytes + 1) * platform::Frame::kHeight);
    for (std::size_t y = 0; y < platform::Frame::kHeight; ++y) {
        rows.push_back(0);  // filter: none
        rows.insert(rows.end(), rgb.begin() + y * kRowBytes, rgb.begin() + (y + 1) * kRowBytes);
    }
    const std::vector<std::uint8_t> stream = zlib_store(rows);
    std::string header;
    put32(header, platform::Frame::kWidth);
    put32(header, platform::Frame::kHeight);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", std::string(stream.begin(), stream.end()));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace host
