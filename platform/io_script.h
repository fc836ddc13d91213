// I/O scripts: a list of port, video-memory and BIOS operations, one a line, that a test or a
// tool plays through a machine's own bus. Numbers are hexadecimal without prefix; '#' starts a
// comment.
//
//   mode M            BIOS set video mode M
//   out P V           byte V to port P
//   outw P V          16-bit V to port P (low byte to P, high byte to P + 1)
//   in P              read port P, drop the value
//   write O V         byte V to A000:O
//   read O            read A000:O (loads the latches), drop the value
//   fill O N S D      N bytes at A000:O, O+1, ...; the i-th is (S + i * D) mod 256
//   copy D S N        N times ascending: read A000:S+i, write it to A000:D+i
//   copydown D S N    the same with i from N - 1 down to 0
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class Pc;

// A malformed line; the message names the script and the line: "NAME:LINE: what is wrong".
struct IoScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IoOperation {
    enum class Kind { Mode, Out, Outw, In, Write, Read, Fill, Copy, CopyDown };
    Kind kind;
    std::vector<std::uint32_t> args;
    int line;
};

struct IoScript {
    std::string name;
    std::vector<IoOperation> operations;
};

// The whole script is checked before anything runs. Throws IoScriptError.
IoScript parse_io_script(std::istream& in, const std::string& name);
IoScript load_io_script(const std::string& path);

// A failure of the machine (an unmodelled VGA feature) comes out as std::logic_error whose
// message starts with the script's name and line.
void run_io_script(Pc& pc, const IoScript& script);

}  // namespace platform
