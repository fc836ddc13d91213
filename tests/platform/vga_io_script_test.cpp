// The I/O script reader: what a malformed line reports, and what the bulk operations do.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/io_script.h"
#include "platform/pc.h"

namespace {

using platform::IoScriptError;

platform::IoScript parse(const std::string& text) {
    std::istringstream in(text);
    return platform::parse_io_script(in, "case.io");
}

// The message leaves out the "case.io:4: " prefix, which the test adds for every case.
struct BadLine {
    const char* text;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and names a case by its script text instead
// of dumping the struct's bytes.
void PrintTo(const BadLine& c, std::ostream* os) {
    *os << "'" << c.text << "'";
}

class MalformedScript : public testing::TestWithParam<BadLine> {};

TEST_P(MalformedScript, NamesTheFileTheLineAndTheFault) {
    try {
        // The bad text is the fourth line, so the expected 4 also proves that comment and blank
        // lines are counted. The valid line after it must not hide the fault.
        parse(std::string("mode 13\n# comment\n\n") + GetParam().text + "\nout 3C4 02\n");
        FAIL() << "accepted: " << GetParam().text;
    } catch (const IoScriptError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("case.io:4: ") + GetParam().message);
    }
}

// Numbers are bare hexadecimal: a 0x prefix or a sign, which strtoul would take, is refused. 100
// is one more than a byte holds, and 10001 is one more than the 10000 bytes of a 64K window.
INSTANTIATE_TEST_SUITE_P(Vga, MalformedScript,
                         testing::Values(BadLine{"poke 3C4 02", "unknown operation 'poke'"},
                                         BadLine{"out 3C4", "'out' takes 2 arguments"},
                                         BadLine{"out 3C4 02 03", "too many arguments for 'out'"},
                                         BadLine{"out 3C4 0x02",
                                                 "'0x02' is not a hexadecimal number"},
                                         BadLine{"write 0000 100", "'100' is out of range"},
                                         BadLine{"fill 0 10001 0 0", "'10001' is out of range"},
                                         BadLine{"in -3DA", "'-3DA' is not a hexadecimal number"}));

TEST(IoScript, CommentsAndBlankLinesAreSkipped) {
    const platform::IoScript script = parse("  # heading\nmode 13   # set\n\n\tin 3DA\r\n");
    ASSERT_EQ(script.operations.size(), 2u);
    EXPECT_EQ(script.operations[0].kind, platform::IoOperation::Kind::Mode);
    EXPECT_EQ(script.operations[1].line, 4);
}

// Fill steps its value; copy and copydown move bytes in opposite orders, which decides the
// result when source and destination overlap.
TEST(IoScript, FillAndOverlappingCopiesRunInTheirOrder) {
    platform::Pc pc;
    // The first fill wraps past FFFF and leaves F0 01 at FFFE and 12 23 at 0000. Both copies name
    // the destination first and move three bytes up by one.
    platform::run_io_script(pc, parse("mode 13\nfill FFFE 4 F0 11\ncopy 0001 0000 3\n"
                                      "fill 0100 4 01 01\ncopydown 0101 0100 3\n"));
    auto byte = [&](std::uint16_t offset) { return pc.vga().read_memory(offset); };
    EXPECT_EQ(byte(0xFFFE), 0xF0);
    EXPECT_EQ(byte(0xFFFF), 0x01);  // F0 + 11h, wrapped to 8 bits
    // Ascending copy one byte up smears the first byte; descending shifts the run.
    EXPECT_EQ(byte(0x0000), 0x12);
    EXPECT_EQ(byte(0x0003), 0x12);
    EXPECT_EQ(byte(0x0100), 0x01);
    EXPECT_EQ(byte(0x0101), 0x01);
    // Moving from the top down reads 03 at 0102 before it is overwritten; an ascending copy would
    // leave 01 here.
    EXPECT_EQ(byte(0x0103), 0x03);
}

TEST(IoScript, AnUnmodelledFeatureFailsNamingTheScriptLine) {
    platform::Pc pc;
    try {
        platform::run_io_script(pc, parse("mode 13\noutw 3CE 0105\nwrite 0 1\n"));
        FAIL() << "write mode 1 was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("case.io:3: ", 0), 0u) << error.what();
    }
}

}  // namespace
