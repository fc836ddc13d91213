// Runs the whole program headless on a virtual-time machine, the way the host does. A harmless
// key (B) is tapped every few retraces so the title and level screens go by; every frame-loop
// pass is recorded at its top and handed to `on_pass`, which may queue keys or raise an event the
// way the previous pass would have (writing a state byte).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "video/display.h"

namespace shell_test {

constexpr std::uint8_t KEY_BREAK = 0x80;
constexpr std::uint8_t SCAN_ESC = 0x01;
constexpr std::uint8_t SCAN_1 = 0x02;
constexpr std::uint8_t SCAN_4 = 0x05;
constexpr std::uint8_t SCAN_B = 0x30;

constexpr char EXIT_TEXT[] =
    "\nMr. Vosk\nMini-Corvala 52 entry, June 2014\nA game by the Mr. Vosk team\n\nThanks for "
    "playing!\n\n";

class GameRun : public vosk::TraceListener {
  public:
    GameRun() {
        pc.set_calendar_base(1'700'000'000);
        pc.set_output_sink([this](std::string_view text) { output += text; });
        pc.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame&) {
            if (!tapping) return;
            if (retrace % 8 == 0) pc.keyboard().enqueue(first_key);
            if (retrace % 8 == 4) pc.keyboard().enqueue(first_key | KEY_BREAK);
            if (retrace % 8 == 4) first_key = SCAN_B;
        });
    }

    // Plays until `passes_before_quit` passes have run, then releases Esc.
    int run(int passes_before_quit) {
        quit_at = passes_before_quit;
        vosk::set_trace_listener(this);
        const int exit_code = vosk::game_main(pc);
        vosk::set_trace_listener(nullptr);
        return exit_code;
    }

    void tap(std::initializer_list<std::uint8_t> scans) {
        for (std::uint8_t scan : scans)
            pc.keyboard().enqueue({scan, std::uint8_t(scan | KEY_BREAK)});
    }

    void on_level_populated() override { levels.push_back(vosk::snapshot_state()); }

    void on_frame_pass() override {
        const int pass = static_cast<int>(passes.size());
        passes.push_back(vosk::snapshot_state());
        show_pages.push_back(vosk::show_page);
        if (on_pass) on_pass(pass);
        if (pass == quit_at) tap({SCAN_ESC});
    }

    platform::Pc pc;
    std::uint8_t first_key = SCAN_B;  // the key that ends the title screen
    bool tapping = true;
    std::function<void(int pass)> on_pass;
    std::vector<vosk::StateSnapshot> passes;
    std::vector<std::uint16_t> show_pages;
    std::vector<vosk::StateSnapshot> levels;
    std::string output;

  private:
    int quit_at = -1;
};

}  // namespace shell_test
