// Enlarges the 320 x 200 frame to the picture area on the CPU, keeping pixels sharp.
//
// Each axis is scaled with a box filter: an output pixel that lies within one source pixel copies
// it; one that straddles two (at most two when enlarging) mixes them by the share it covers. With
// whole-number factors every output pixel copies; otherwise only the single row or column where
// two pixels meet is mixed, so all pixels look the same size (a CRT shows each one 1.2 times as
// tall as wide, which is rarely a whole number of screen rows).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame.h"

namespace host {

class PictureScaler {
  public:
    // The output rows a call wrote, first to end (first >= end: none).
    struct Rows {
        int first;
        int end;
    };
    using RowMask = std::array<bool, platform::Frame::kHeight>;
    // Output pixels are 0xAARRGGBB (alpha 0xFF), the frame's own words, `pitch` pixels apart from
    // row to row. When `out` already shows what the last call drew at this size, `changed` may
    // name the source rows that differ from it: only their output rows are drawn again.
    Rows scale(const platform::Frame& frame, int width, int height, std::uint32_t* out, int pitch,
               const RowMask* changed = nullptr);

  private:
    struct Tap {
        int first;   // source pixel
        int weight;  // share of `first` in 1/256; the rest comes from first + 1
    };
    // What one source column becomes in an output row: `copies` pixels of its own colour, then,
    // with a `blend` weight, the one pixel it shares with the next column.
    struct ColumnRun {
        int copies;
        int blend;  // share of this column in 1/256, or 0 for no shared pixel
    };
    static std::vector<Tap> taps(int source_size, int target_size);
    static std::vector<ColumnRun> column_runs(const std::vector<Tap>& taps);
    void prepare(int width, int height);
    const std::uint32_t* widened(const platform::Frame& frame, int y);

    int width_ = 0;
    int height_ = 0;
    int whole_factor_ = 0;  // width / 320 when that is a whole number, else 0
    std::vector<ColumnRun> columns_;
    std::vector<Tap> rows_;
    // The last two source rows scaled horizontally (output rows go down the picture, so a row
    // and the next are all any output row needs), small enough to stay in the nearest cache.
    std::array<std::vector<std::uint32_t>, 2> wide_;
    std::array<int, 2> wide_row_{-1, -1};
    bool has_scaled_ = false;  // the last call drew the whole picture at this size
};

}  // namespace host
