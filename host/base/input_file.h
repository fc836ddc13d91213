// An input file the user named, read as a stream. Opening it and every read are checked: a
// missing file, a directory or an I/O error part way through ends the run with UsageError
// "cannot read <what> 'FILE': reason" instead of looking like a short file.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The text without the UTF-8 byte-order mark an editor may start a file with (one mark: a
// second is text).
inline std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

class InputFile {
  public:
    // `shown`: the path as the messages quote it (quoted_input(path) when empty).
    InputFile(const std::string& path, std::string what, std::string shown = "");
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Read errors come out of the stream's reads as the UsageError above.
    std::istream& stream() { return stream_; }

  private:
    class Buffer final : public std::streambuf {
      public:
        explicit Buffer(InputFile& file) : file_(file) {}

      protected:
        int_type underflow() override;

      private:
        InputFile& file_;
        std::array<char, 1 << 16> data_;
    };
    [[noreturn]] void fail(int error_number) const;

    std::string path_;
    std::string what_;
    std::string shown_;
    int fd_ = -1;
    Buffer buffer_{*this};
    std::istream stream_{&buffer_};
};

// The whole file when it holds at most `largest` bytes, nullopt when it holds more (no more than
// one byte past `largest` is read). Throws UsageError as InputFile does, and StoppedBySignal
// when a signal ends a wait for the file.
std::optional<std::vector<std::uint8_t>> read_at_most(const std::string& path, std::string what,
                                                      std::size_t largest, std::string shown = "");

}  // namespace host
