// The frontend's state buffer: the state file from the first byte, the core's trailer at the end.
#include "host/libretro/state_buffer.h"

#include <gtest/gtest.h>

namespace host::libretro {
namespace {

TEST(StateBuffer, HoldsTheStateFileAndTheHeldKeys) {
    const std::vector<std::uint8_t> file = {'M', 'R', 'V', 1, 2, 3};
    // The 0xAA fill makes the zero check below mean something: a zero after the file can only be
    // there because the write put it there.
    std::vector<std::uint8_t> buffer(kStateBufferSize, 0xAA);
    ASSERT_TRUE(write_state_buffer(file, std::vector<KeyUsage>{0x1A, 0xE1}, buffer));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), buffer.begin()));
    EXPECT_EQ(buffer[file.size()], 0) << "zeros after the state file";
    const auto read = read_state_buffer(buffer);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::ranges::equal(read->state_file, file));
    EXPECT_EQ(read->held_keys, (std::vector<KeyUsage>{0x1A, 0xE1}));
}

TEST(StateBuffer, RefusesWhatIsNotTheCores) {
    const std::vector<std::uint8_t> file(100, 7);
    // Smaller or larger buffers work too, since the trailer is found from the end of whatever span
    // is passed.
    std::vector<std::uint8_t> buffer(1000);
    ASSERT_TRUE(write_state_buffer(file, std::vector<KeyUsage>{0x1A}, buffer));
    // Within the trailer, byte 3 belongs to the state file's length, byte 4 is the key count and
    // byte 5 starts the held keys.
    const std::size_t trailer = buffer.size() - kStateTrailerSize;
    // Each case spoils one byte of a fresh copy, so a refusal has a single cause and the good
    // buffer survives for the last check.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = buffer;
        copy[at] = value;
        return copy;
    };
    EXPECT_FALSE(read_state_buffer(std::span(buffer).first(kStateTrailerSize - 1)));
    EXPECT_FALSE(read_state_buffer(changed(trailer + 3, 0x7F))) << "a length past the end";
    EXPECT_FALSE(read_state_buffer(changed(trailer + 4, kMostHeldKeys + 1))) << "too many keys";
    EXPECT_FALSE(read_state_buffer(std::vector<std::uint8_t>(1000, 0))) << "zeros: no state file";
    EXPECT_FALSE(read_state_buffer(changed(trailer + 5, 0x01))) << "a key the PC lacks";
    // 1000 bytes would fill the buffer and leave no room for the trailer.
    EXPECT_FALSE(write_state_buffer(std::vector<std::uint8_t>(1000), {}, buffer))
        << "a state file that does not fit";
    EXPECT_TRUE(read_state_buffer(buffer).has_value()) << "and the buffer is as it was";
}

}  // namespace
}  // namespace host::libretro
