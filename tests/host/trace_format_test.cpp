/*
 * Checks the exact text of two trace records, pass and level, built from one hand-filled state
 * snapshot. Both tests share that snapshot and the expected actor text, so changing a value in one
 * means changing the other, along with the literals in the tests.
 */
#include <gtest/gtest.h>

#include "host/output/trace_format.h"

namespace host {
namespace {

vosk::StateSnapshot hand_made_state() {
    // Value-initialized, so the actors and map bytes not set below are zero, as the expected text
    // needs.
    vosk::StateSnapshot s{};
    s.level_number = 3;
    s.level_clear_state = 1;
    s.caught_state = 2;
    s.fade_state = 4;
    s.actors_enabled = 1;
    s.frame_counter = 201;
    s.camera_idle_frames = -1;
    s.camera_tile_x = 31;
    s.camera_tile_y = 40;
    s.fine_scroll_x = 16;
    s.fine_scroll_y = 0;
    s.items_collected = 7;
    // All bits set: it has to print as 4294967295, where a signed 32-bit conversion would give -1.
    s.rng = 0xFFFFFFFFu;
    s.player_start_x = 528;
    s.player_start_y = 80;
    s.exit_tile_x = 58;
    s.exit_tile_y = 2;
    // In the order the pass record names them, from running to ghost_mode; the fifth entry, 1,
    // comes out as pan_right.
    s.input_flags = {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0};
    s.sound_name = nullptr;
    s.sound_index = -1;
    // Only the first and last actors are filled, so a skipped or shifted row shows up in the text.
    s.actors[0] = {1, 528, 80, 526, 82, 2, -2, 1, 39, 5};
    s.actors[15] = {2, -16, 1023, 0, 0, 0, 0, 3, 0, 0};
    s.map[0] = 0x01;
    s.map[1] = 0xAB;
    s.map[4095] = 0xFF;
    return s;
}

const std::string kActors =
    "[[1,528,80,526,82,2,-2,1,39,5],"
    "[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],"
    "[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],"
    "[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],"
    "[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],"
    "[0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0],"
    "[2,-16,1023,0,0,0,0,3,0,0]]";

TEST(TraceFormat, PassRecordHasTheFieldsInOrder) {
    vosk::StateSnapshot s = hand_made_state();
    EXPECT_EQ(format_pass_record(s, 1234),
              "{\"type\":\"pass\",\"retrace\":1234,\"frame_counter\":201,\"level_number\":3,"
              "\"level_clear_state\":1,\"caught_state\":2,\"fade_state\":4,\"actors_enabled\":1,"
              "\"camera_idle_frames\":-1,\"camera_tile_x\":31,\"camera_tile_y\":40,"
              "\"fine_scroll_x\":16,\"fine_scroll_y\":0,\"items_collected\":7,\"rng\":4294967295,"
              "\"running\":1,\"pan_up\":0,\"pan_down\":0,\"pan_left\":0,\"pan_right\":1,"
              "\"move_up\":1,\"move_down\":0,\"move_left\":0,\"move_right\":0,\"speed_key\":1,"
              "\"action_latch\":0,\"any_key\":1,\"ghost_mode\":0,\"sound\":null,\"actors\":" +
                  kActors + "}");

    // With a name set, sound turns from null into an object and must still sit directly before
    // actors.
    static const char kName[] = "seq_pickup";
    s.sound_name = kName;
    s.sound_index = 2;
    const std::string with_sound = format_pass_record(s, 1234);
    EXPECT_NE(with_sound.find(",\"sound\":{\"name\":\"seq_pickup\",\"index\":2},\"actors\":["),
              std::string::npos)
        << with_sound;
}

TEST(TraceFormat, LevelRecordCarriesTheWholeMapAsHex) {
    const std::string record = format_level_record(hand_made_state());
    const std::string head =
        "{\"type\":\"level\",\"level_number\":3,\"player_start_x\":528,\"player_start_y\":80,"
        "\"exit_tile_x\":58,\"exit_tile_y\":2,\"rng\":4294967295,\"map\":\"";
    ASSERT_TRUE(record.starts_with(head)) << record.substr(0, 200);
    // Two digits for each of the 4096 map bytes make 8192 characters; byte 4095 starts at 8190.
    const std::string map = record.substr(head.size(), 8192);
    // Covers the leading zero of 0x01 and the lowercase digits of 0xAB.
    EXPECT_EQ(map.substr(0, 6), "01ab00");
    EXPECT_EQ(map.substr(8190), "ff");
    EXPECT_EQ(map.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(record.substr(head.size() + 8192), "\",\"actors\":" + kActors + "}");
}

}  // namespace
}  // namespace host
