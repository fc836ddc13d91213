// The --record file following the timeline: cut back to what two timelines share, and written
// on from there, it reads as the key script of the timeline ended on.
#include "host/timeline/timeline_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/input/key_script.h"
#include "program_runner.h"

namespace host {
namespace {

std::vector<KeyEvent> events_in(const std::string& path) {
    return load_key_script(path).events();
}

TEST(TimelineRecordingFile, IsCutBackToTheSharedKeysAndGoesOnFromThere) {
    const std::string path = host_test::output_path("timeline-recording.keys");
    {
        KeyRecording file(path, 1000);
        TimelineRecordingFile recording(file);
        const std::vector<LoggedKey> first = {
            {10, {0x11}, true}, {20, {0x91}, false}, {30, {0xE0, 0x48}, true}};
        for (const LoggedKey& key : first) recording.append(key);
        // Back to retrace 20, another key after it; then a past that shares nothing.
        recording.rewrite(std::span(first).first(2));
        recording.append({25, {0x1E}, true});
        EXPECT_EQ(events_in(path),
                  (std::vector<KeyEvent>{{10, {0x11}}, {20, {0x91}}, {25, {0x1E}}}));
        const std::vector<LoggedKey> other = {{5, {0x20}, true}};
        recording.rewrite(other);
        EXPECT_EQ(events_in(path), (std::vector<KeyEvent>{{5, {0x20}}}));
        recording.rewrite({});
        recording.append({7, {0x1F}, true});
        file.close();
    }
    EXPECT_EQ(events_in(path), (std::vector<KeyEvent>{{7, {0x1F}}}));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("--time 1000"), std::string::npos) << "the header stays";
}

}  // namespace
}  // namespace host
