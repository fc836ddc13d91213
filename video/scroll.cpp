#include "video/scroll.h"

#include "video/display.h"
#include "video/vga_ports.h"

namespace vosk {

namespace {

// Which rows a blit copies and in what order: row r of the run goes from source row
// r + src_row_shift to destination row r + dst_row_shift.
struct RowRun {
    int count;
    int first;
    int step;
    int dst_row_shift;
    int src_row_shift;
};

// Which bytes of a row are copied and in what order, from the first destination and source byte.
struct ByteRun {
    int count;
    int dst_first;
    int src_first;
    int step;
};

struct BlitShape {
    RowRun rows;
    ByteRun bytes;
};

// A copy that moves the picture up or left goes forward, one that moves it down or right goes
// backward: every byte is then read before the copy overwrites it, even with the source and the
// destination in the same memory.
constexpr RowRun ROWS_SAME{208, 0, +1, 0, 0};
constexpr RowRun ROWS_UP{192, 0, +1, 0, 16};
constexpr RowRun ROWS_DOWN{192, 191, -1, 16, 0};
constexpr ByteRun BYTES_SAME{84, 0, 0, +1};
constexpr ByteRun BYTES_LEFT{80, 0, 4, +1};
constexpr ByteRun BYTES_RIGHT{80, 83, 79, -1};

// Named by the camera's step; the picture moves the other way.
constexpr BlitShape BLIT_E{ROWS_SAME, BYTES_LEFT};
constexpr BlitShape BLIT_W{ROWS_SAME, BYTES_RIGHT};
constexpr BlitShape BLIT_S{ROWS_UP, BYTES_SAME};
constexpr BlitShape BLIT_N{ROWS_DOWN, BYTES_SAME};
constexpr BlitShape BLIT_SE{ROWS_UP, BYTES_LEFT};
constexpr BlitShape BLIT_SW{ROWS_UP, BYTES_RIGHT};
constexpr BlitShape BLIT_NE{ROWS_DOWN, BYTES_LEFT};
constexpr BlitShape BLIT_NW{ROWS_DOWN, BYTES_RIGHT};
constexpr BlitShape BLIT_NONE{ROWS_SAME, BYTES_SAME};

std::uint16_t row_start(std::uint16_t page, int row) {
    return static_cast<std::uint16_t>(page + row * screen_stride);
}

// Whole rows taken in the direction the bytes go follow each other in memory: one move does
// them all, in the same order.
bool rows_contiguous(const BlitShape& shape) {
    return shape.bytes.count == screen_stride && shape.rows.step == shape.bytes.step;
}

// The registers are set once for the whole page; in between, every byte moved is four pixels.
void run_blit(const BlitShape& shape, std::uint16_t src, std::uint16_t dst) {
    vga::write_register(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK, vga::ALL_PLANES);
    vga::write_register(vga::GRAPHICS_INDEX, vga::GC_BIT_MASK, vga::BITS_FROM_LATCHES);
    const RowRun& rows = shape.rows;
    const ByteRun& bytes = shape.bytes;
    const bool one_block = rows_contiguous(shape);
    const int moves = one_block ? 1 : rows.count;
    const int count = one_block ? rows.count * bytes.count : bytes.count;
    for (int n = 0, r = rows.first; n < moves; ++n, r += rows.step) {
        const std::uint16_t dst_row = row_start(dst, r + rows.dst_row_shift);
        const std::uint16_t src_row = row_start(src, r + rows.src_row_shift);
        vga::copy_latched(static_cast<std::uint16_t>(dst_row + bytes.dst_first),
                          static_cast<std::uint16_t>(src_row + bytes.src_first), count, bytes.step);
    }
    vga::write_register(vga::GRAPHICS_INDEX, vga::GC_BIT_MASK, vga::BITS_FROM_CPU);
}

}  // namespace

void scroll_blit_e(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_E, src, dst);
}
void scroll_blit_w(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_W, src, dst);
}
void scroll_blit_s(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_S, src, dst);
}
void scroll_blit_n(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_N, src, dst);
}
void scroll_blit_se(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_SE, src, dst);
}
void scroll_blit_sw(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_SW, src, dst);
}
void scroll_blit_ne(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_NE, src, dst);
}
void scroll_blit_nw(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_NW, src, dst);
}
void scroll_blit_none(std::uint16_t src, std::uint16_t dst) {
    run_blit(BLIT_NONE, src, dst);
}

}  // namespace vosk
