// A machine in the game's planar video mode with the keyboard handler installed, a picture model
// of a page to compare video memory with, and a key script played at vertical retraces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/tile_sheet.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "video/display.h"
#include "video/hardware.h"

namespace screens_test {

constexpr int PAGE_WIDTH = 336;

// What a region of video memory should hold, drawn with the tile sheet's own pixels.
class PictureModel {
  public:
    PictureModel(int rows, std::uint8_t fill)
        : rows_(rows), pixels_(static_cast<std::size_t>(rows) * PAGE_WIDTH, fill) {}

    void draw_tile(int x, int y, std::uint8_t tile) {
        for (int r = 0; r < vosk::TILE_SIZE; ++r) {
            for (int c = 0; c < vosk::TILE_SIZE; ++c) {
                const std::uint8_t p = vosk::tile_sheet[tile * vosk::TILE_BYTES + r * 16 + c];
                if (p != vosk::TRANSPARENT) at(x + c, y + r) = p;
            }
        }
    }
    std::uint8_t& at(int x, int y) {
        return pixels_.at(static_cast<std::size_t>(y) * PAGE_WIDTH + x);
    }
    int rows() const { return rows_; }

  private:
    int rows_;
    std::vector<std::uint8_t> pixels_;
};

inline bool tile_has_pixels(std::uint8_t tile) {
    for (int i = 0; i < vosk::TILE_BYTES; ++i) {
        if (vosk::tile_sheet[tile * vosk::TILE_BYTES + i] != vosk::TRANSPARENT) return true;
    }
    return false;
}

class ScreensMachine : public ::testing::Test {
  protected:
    ScreensMachine() {
        using namespace vosk;
        for (std::size_t i = 0; i < INPUT_FLAG_COUNT; ++i) *input_flags[i] = input_flag_loads[i];
        prev_scan = 0;
        sound_seq = nullptr;
        hw::bind_machine(pc);
        hw::dos_set_vector(9, keyboard_interrupt);
        set_video_mode(0x13);
        unchain_vga();
        init_video_layout();
        script_start_ = pc.retraces();
        pc.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame&) {
            const auto due = script_.find(retrace);
            if (due != script_.end()) {
                for (std::uint8_t byte : due->second) pc.keyboard().enqueue(byte);
            }
            // A screen that never ends fails the test instead of hanging it.
            if (retrace > script_start_ + 2000) throw platform::PowerOff{1};
        });
    }

    // Key bytes queued at the start of the retrace `after` retraces from the test's start.
    void keys_at(std::uint64_t after, std::vector<std::uint8_t> bytes) {
        auto& queued = script_[script_start_ + after];
        queued.insert(queued.end(), bytes.begin(), bytes.end());
    }
    std::uint64_t since_start() const { return pc.retraces() - script_start_; }

    // Delivers bytes at once, before a screen starts (a key already held).
    void press_now(std::vector<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            pc.keyboard().enqueue(byte);
            vosk::hw::idle();
        }
    }

    // Lets the bytes still queued after a screen reach the handler.
    void deliver_queued_keys() {
        while (pc.keyboard().queued() != 0) vosk::hw::idle();
    }

    void fill_vram(std::uint16_t offset, std::uint16_t count, std::uint8_t colour) {
        pc.out(0x3C4, 0x02);
        pc.out(0x3C5, 0xFF);
        for (std::uint16_t i = 0; i < count; ++i) {
            pc.vram_write(static_cast<std::uint16_t>(offset + i), colour);
        }
    }

    std::uint8_t page_pixel(std::uint16_t page, int x, int y) {
        const auto offset = static_cast<std::uint16_t>(page + y * vosk::SCREEN_STRIDE + (x >> 2));
        return pc.vga().plane_byte(x & 3, offset);
    }

    // The pixels of the region at `page` that differ from the model, "x,y" each, at most a few.
    std::string differences(std::uint16_t page, PictureModel& model) {
        std::string found;
        int count = 0;
        for (int y = 0; y < model.rows(); ++y) {
            for (int x = 0; x < PAGE_WIDTH; ++x) {
                if (page_pixel(page, x, y) == model.at(x, y)) continue;
                if (count++ < 8) found += std::to_string(x) + "," + std::to_string(y) + " ";
            }
        }
        if (count > 8) found += "and " + std::to_string(count - 8) + " more";
        return found;
    }

    platform::Pc pc;

  private:
    std::map<std::uint64_t, std::vector<std::uint8_t>> script_;
    std::uint64_t script_start_ = 0;
};

}  // namespace screens_test
