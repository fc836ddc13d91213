/*
 * Encodes pixels to PNG and decodes PNG to RGB through libpng, turning its jump-based errors into
 * PngError. The writers share one encoder, which sends its output either to an open file or to a
 * string; the reader has a matching decoder. Both return false with the reason in an ErrorText
 * owned by the caller, and the exception is thrown from there, after libpng's structures are
 * destroyed.
 */
#include "host/output/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace host {

namespace {

// Ignores what fclose returns, which suits reading and error paths; a finished write closes its
// file by hand to see that result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const std::string& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode));
    if (!file) throw PngError(path + ": cannot open");
    return file;
}

// libpng reports errors by longjmp. The functions that set the jump point keep nothing alive
// across it that has a destructor; the buffers they fill belong to their callers.
struct ErrorText {
    // A longer message is cut to 199 characters and its terminator.
    char message[200] = "";
};

// libpng requires that an error handler does not return, hence the jump. The text is copied first,
// so it is still there when control lands in encode or decode.
void on_png_error(png_structp png, png_const_charp message) {
    auto* text = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(text->message, sizeof text->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but the function has to exist: given a null one, libpng falls
// back on its own flush, which treats the I/O pointer as a FILE.
void flush_nothing(png_structp) {}

constexpr int kCompressionLevel = 1;

// Into `file`, or with no file, onto the end of `bytes`.
bool encode(std::FILE* file, std::string* bytes, int width, int height, int channels,
            const std::uint8_t* pixels, ErrorText* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info stays null when png is null. No jump point is set
    // yet, so the message is written here.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    // setjmp returns 0 when first called and 1 when on_png_error jumps back, with the message
    // already filled in. It has to precede the libpng calls below, which may fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (file != nullptr) {
        png_init_io(png, file);
    } else {
        png_set_write_fn(png, bytes, append_to_string, flush_nothing);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pictures of flat tiles on a few colours squeeze well unfiltered at zlib's fastest level;
    // trying every row filter and compressing hard cost three times as much for half the size.
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Rows are packed without padding. The cast comes first so that the product is computed in
    // size_t: row 2 of an RGB picture 320 wide starts at byte 2 * 320 * 3 = 1920.
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Decoded {
    RgbImage image;
    std::vector<png_bytep> rows;
};

// Every colour type is turned into 8-bit RGB by libpng's own transformations.
void request_rgb8(png_structp png, png_infop info) {
    // The type as stored in the file, read once, decides which steps apply. A 16-bit grey picture
    // with alpha, for example, is spread to three channels, cut to 8 bits and stripped of its
    // alpha.
    const png_byte colour_type = png_get_color_type(png, info);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if ((colour_type & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
}

bool decode(std::FILE* file, Decoded* out, ErrorText* error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    request_rgb8(png, info);
    // Makes libpng apply the requested transformations to `info`, so the checks and sizes below
    // describe the rows it will deliver, not those in the file.
    png_read_update_info(png, info);
    // The buffer below has 3 bytes per pixel; any other row format would not match it, so it is
    // refused before a row is read.
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
        std::snprintf(error->message, sizeof error->message, "unsupported pixel format");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out->image.width = static_cast<int>(png_get_image_width(png, info));
    out->image.height = static_cast<int>(png_get_image_height(png, info));
    // Sized before the row pointers are taken, because a later resize could move the bytes and
    // leave the pointers dangling.
    out->image.rgb.resize(static_cast<std::size_t>(out->image.width) * out->image.height * 3);
    out->rows.resize(static_cast<std::size_t>(out->image.height));
    for (int y = 0; y < out->image.height; ++y) {
        out->rows[y] = &out->image.rgb[static_cast<std::size_t>(y) * out->image.width * 3];
    }
    // Takes the whole table of row pointers at once because an interlaced picture visits its rows
    // in several passes.
    png_read_image(png, out->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void write_png_pixels(const std::string& path, int width, int height, int channels,
                      std::span<const std::uint8_t> pixels) {
    // The encoder trusts its pointer, so the size is proved here, before the file is created or
    // truncated. A 4 by 2 RGB picture needs exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             static_cast<std::size_t>(channels)) {
        throw PngError(path + ": picture size does not match its pixels");
    }
    File file = open_file(path, "wb");
    ErrorText error;
    if (!encode(file.get(), nullptr, width, height, channels, pixels.data(), &error)) {
        throw PngError(path + ": " + error.message);
    }
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    // release() gives up ownership, or the file would be closed twice.
    if (std::fclose(file.release()) != 0) throw PngError(path + ": write failed");
}

}  // namespace

void write_png_rgb(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb) {
    write_png_pixels(path, width, height, 3, rgb);
}

void write_png_rgba(const std::string& path, int width, int height,
                    std::span<const std::uint8_t> rgba) {
    write_png_pixels(path, width, height, 4, rgba);
}

void write_frame_png(const std::string& path, const platform::Frame& frame) {
    write_png_rgb(path, platform::Frame::kWidth, platform::Frame::kHeight, frame.rgb_bytes());
}

std::string encode_frame_png(const platform::Frame& frame) {
    std::string bytes;
    ErrorText error;
    // Kept in a local so the bytes outlive the encoder's use of their pointer.
    const std::vector<std::uint8_t> rgb = frame.rgb_bytes();
    if (!encode(nullptr, &bytes, platform::Frame::kWidth, platform::Frame::kHeight, 3, rgb.data(),
                &error)) {
        throw PngError(std::string("PNG: ") + error.message);
    }
    return bytes;
}

RgbImage read_png_rgb(const std::string& path) {
    File file = open_file(path, "rb");
    ErrorText error;
    Decoded decoded;
    if (!decode(file.get(), &decoded, &error)) throw PngError(path + ": " + error.message);
    // A member is not moved implicitly on return; without the move the pixels would be copied.
    return std::move(decoded.image);
}

}  // namespace host
