// The nine playfield scroll blits: the shown page copied into the hidden one, shifted by one tile
// opposite to the camera's step, four pixels per byte through the latches.
#pragma once

#include <cstdint>

namespace vosk {

void scroll_blit_e(std::uint16_t src, std::uint16_t dst);
void scroll_blit_w(std::uint16_t src, std::uint16_t dst);
void scroll_blit_s(std::uint16_t src, std::uint16_t dst);
void scroll_blit_n(std::uint16_t src, std::uint16_t dst);
void scroll_blit_se(std::uint16_t src, std::uint16_t dst);
void scroll_blit_sw(std::uint16_t src, std::uint16_t dst);
void scroll_blit_ne(std::uint16_t src, std::uint16_t dst);
void scroll_blit_nw(std::uint16_t src, std::uint16_t dst);
void scroll_blit_none(std::uint16_t src, std::uint16_t dst);

}  // namespace vosk
