// Reading and writing PNG pictures as plain 8-bit RGB, for screenshots, the headless shots and
// the tests that compare frames with reference pictures.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace host {

// What went wrong, with the file's name in the message.
struct PngError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row-major, red, green, blue per pixel

    const std::uint8_t* pixel(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// rgb holds width * height * 3 bytes. Throws PngError.
void write_png_rgb(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb);
// rgba holds width * height * 4 bytes, straight (not premultiplied) alpha. Throws PngError.
void write_png_rgba(const std::string& path, int width, int height,
                    std::span<const std::uint8_t> rgba);
void write_frame_png(const std::string& path, const platform::Frame& frame);
// The PNG file's bytes, for a caller that writes them itself.
std::string encode_frame_png(const platform::Frame& frame);

// Any colour type and bit depth (palette, grey, with or without alpha, 16-bit) becomes RGB8 as
// stored: alpha is dropped, no gamma is applied. Throws PngError.
RgbImage read_png_rgb(const std::string& path);

}  // namespace host
