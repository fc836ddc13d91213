// An output file of a run (trace, WAV, key recording, shot), with every write checked.
//
// The file is opened when the run starts, so a path that cannot be written fails before the game
// runs, but what it holds is left alone until the first bytes go out: only then is an existing
// file cut to nothing. A file abandoned before anything was written to it (the run failed, the
// shot was never reached) is thus either as the user had it or, if this run created it, gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class OutputFile {
  public:
    // Throws RunError "cannot write 'PATH': reason".
    explicit OutputFile(std::string path);
    // Without close(): removes the file if this run created it and nothing was written to it.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; the first failure throws RunError, and after one every later call is a no-op.
    void write(std::string_view bytes);
    void flush();
    // Overwrites bytes already written (the WAV header's sizes); flushes first.
    void write_at(std::uint64_t offset, std::string_view bytes);
    // Keeps the first `size` bytes written and goes on writing after them; flushes first. (A
    // pipe or a device cannot be cut: a failure.)
    void cut_to(std::uint64_t size);
    // Flushes and closes; throws RunError if any of it failed.
    void close();

    const std::string& path() const { return path_; }

    // For a process about to end abruptly (the display went away): writes out what every open
    // output holds, ignoring failures.
    static void flush_all_open();

  private:
    void start_writing();
    void write_fully(std::string_view bytes, std::optional<std::uint64_t> at);
    [[noreturn]] void fail(int error_number);

    static constexpr std::size_t kBufferBytes = 1 << 16;

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool started_ = false;
    bool failed_ = false;
    std::string buffer_;
};

}  // namespace host
