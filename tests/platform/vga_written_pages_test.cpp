// A snapshot kept page by page is only as good as the pages the card says were written: every
// page whose bytes changed is among them, whatever wrote it, and the registers saved beside the
// memory are the whole state with it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/pc.h"
#include "platform/vga.h"
#include "vga_test_util.h"

namespace {

using platform::Vga;

// Unchained with every plane enabled, the pages filled with a pattern, none counted as written.
void patterned_card(Vga& vga) {
    vga_test::enter_unchained_mode(vga);
    vga_test::write_indexed(vga, vga_test::kSequencer, 0x02, 0x0F);
    vga.fill_memory(0, 0x11, 0x8000, 1);
    vga.fill_memory(0x8000, 0x77, 0x8000, 1);
    vga.forget_written_pages();
}

TEST(WrittenPages, EveryPageAWriteChangedIsCounted) {
    struct Case {
        const char* what;
        std::function<void(Vga&)> write;
        std::size_t most_pages;  // a write of a few pages counts no more
    };
    const Case cases[] = {
        {"one byte", [](Vga& v) { v.write_memory(0x1234, 5); }, 1},
        {"one byte in two planes",
         [](Vga& v) {
             vga_test::write_indexed(v, vga_test::kSequencer, 0x02, 0x06);
             v.write_memory(0x40FF, 9);
         },
         1},
        {"a fill over four pages", [](Vga& v) { v.fill_memory(0x20F0, 3, 0x220, 1); }, 4},
        {"a fill going down over a page's edge", [](Vga& v) { v.fill_memory(0x3005, 4, 0x10, -1); },
         2},
        {"a latched copy over four pages",
         [](Vga& v) {
             vga_test::write_indexed(v, vga_test::kGraphics, 0x08, 0x00);  // Bit Mask 0
             v.move_memory(0x90F0, 0x10, 0x220, 1);
         },
         4},
        {"a latched copy going down",
         [](Vga& v) {
             vga_test::write_indexed(v, vga_test::kGraphics, 0x08, 0x00);
             v.move_memory(0xA105, 0x0105, 0x180, -1);
         },
         3},
        {"a mode set's clear", [](Vga& v) { v.set_mode(0x13); }, Vga::kPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vga vga;
        patterned_card(vga);
        const std::vector<platform::MemoryWord> before = vga.save_state().memory;
        c.write(vga);
        std::size_t changed = 0;
        for (std::size_t page = 0; page < Vga::kPages; ++page) {
            const auto words = vga.page(page);
            const bool differs = !std::equal(words.begin(), words.end(),
                                             before.begin() + page * Vga::kPageAddresses);
            changed += differs;
            if (differs) {
                EXPECT_TRUE(vga.written_pages().test(page)) << "page " << page;
            }
        }
        EXPECT_GT(changed, 0u);
        EXPECT_LE(vga.written_pages().count(), c.most_pages);
    }
}

// The registers saved without the memory, with the memory's pages put back beside them, are the
// whole state: a second card taken there is the first, and shows what it shows.
TEST(WrittenPages, TheStateButTheMemoryAndThePagesAreTheWholeState) {
    Vga shown;
    patterned_card(shown);
    vga_test::load_index_ramp(shown);
    vga_test::write_indexed(shown, vga_test::kCrtc, 0x0C, 0x12);
    shown.write_memory(0x1299, 42);
    shown.latch_display_start();

    platform::VgaState registers;
    registers.memory.clear();
    shown.save_state_but_memory(registers);
    EXPECT_TRUE(registers.memory.empty());
    Vga taken;
    taken.set_mode(0x13);
    taken.restore_state_but_memory(registers);
    for (std::size_t page = 0; page < Vga::kPages; ++page) {
        Vga::Page words;
        std::copy(shown.page(page).begin(), shown.page(page).end(), words.begin());
        taken.restore_page(page, words);
    }
    EXPECT_EQ(taken.save_state(), shown.save_state());
    EXPECT_EQ(taken.written_pages().count(), Vga::kPages);
    platform::Frame shown_frame, taken_frame;
    shown.compose(shown_frame);
    ASSERT_TRUE(taken.compose_if_changed(taken_frame));
    EXPECT_EQ(taken_frame.pixels, shown_frame.pixels);
}

// The same at the machine: its own part and every device's, but the video memory.
TEST(WrittenPages, TheMachineButItsVideoMemoryIsTheWholeMachine) {
    platform::Pc pc;
    pc.vga().set_mode(0x13);
    pc.out(0x61, 0x03);
    pc.keyboard().enqueue(0x1E);
    platform::PcState kept;
    pc.save_state_but_video_memory(kept);
    kept.vga.memory = pc.save_state().vga.memory;
    EXPECT_EQ(kept, pc.save_state());

    platform::Pc other;
    other.restore_state_but_video_memory(kept);
    other.vga().set_mode(0x13);  // the memory as it was: cleared by the mode set
    other.restore_state_but_video_memory(kept);
    EXPECT_EQ(other.save_state(), pc.save_state());
}

// A card put back to a state it composed from shows the frame composed then, and the next
// compose looks only at what changes after.
TEST(WrittenPages, ACountedComposeRecomposesOnlyForWhatChangesAfter) {
    Vga vga;
    patterned_card(vga);
    vga.latch_display_start();
    platform::Frame frame;
    ASSERT_TRUE(vga.compose_if_changed(frame));
    const platform::VgaState composed_from = vga.save_state();
    vga.write_memory(0x0010, 3);
    vga.restore_state(composed_from);
    vga.count_as_composed();
    EXPECT_FALSE(vga.compose_if_changed(frame));
    vga.write_memory(0x0010, 3);  // on the shown page
    EXPECT_TRUE(vga.compose_if_changed(frame));
}

}  // namespace
