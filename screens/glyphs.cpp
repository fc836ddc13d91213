#include "screens/glyphs.h"

#include "video/display.h"
#include "video/sprite.h"
#include "world/state.h"

namespace vosk {

namespace {

// Glyph-map entries hold the sheet tile plus 1, so that 0 can mean "no glyph".
constexpr std::uint8_t DIGIT_ZERO_ENTRY = 209;
constexpr std::uint8_t LETTER_A_ENTRY = 225;

struct GlyphEntry {
    char character;
    std::uint8_t entry;
};

constexpr GlyphEntry punctuation_glyphs[] = {
    {' ', 193},  // sheet tile 192 is fully transparent
    {',', 219}, {'\'', 220}, {'(', 221}, {')', 222}, {'.', 223},
};

constexpr std::int16_t GLYPH_ADVANCE = 12;

constexpr std::uint8_t COUNTER_SLOT_TILE = 177;
constexpr std::uint8_t COUNTER_ITEM_TILE = 176;
// One slot for each item of a level.
constexpr int COUNTER_SLOTS = ITEMS_PER_LEVEL;

std::int16_t counter_slot_x(int slot) {
    return static_cast<std::int16_t>(2 + 10 * slot);
}
constexpr std::int16_t COUNTER_Y = 2;

}  // namespace

void build_glyph_map() {
    for (int i = 0; i < 26; ++i) {
        if (i < 10) glyph_map['0' + i] = static_cast<std::uint8_t>(DIGIT_ZERO_ENTRY + i);
        glyph_map['A' + i] = static_cast<std::uint8_t>(LETTER_A_ENTRY + i);
    }
    for (const GlyphEntry& glyph : punctuation_glyphs) {
        glyph_map[static_cast<unsigned char>(glyph.character)] = glyph.entry;
    }
}

void draw_glyph_text(const char* text, std::int16_t x, std::int16_t y) {
    for (std::int16_t n = 0; text[n] != '\0'; ++n) {
        // No glyph (entry 0) wraps round to sheet tile 255, which is fully transparent: the cell
        // stays blank and the following characters keep their places.
        const auto tile =
            static_cast<std::uint8_t>(glyph_map[static_cast<unsigned char>(text[n])] - 1);
        draw_sprite(static_cast<std::int16_t>(x + GLYPH_ADVANCE * n), y, tile);
    }
}

void draw_item_counter() {
    // The status area lies at video-memory offset 0, outside both pages; draw_sprite draws into
    // whatever draw_page says, so it is pointed there for the length of this call.
    const std::uint16_t page = draw_page;
    draw_page = STATUS_AREA_OFFSET;
    for (int slot = 0; slot < COUNTER_SLOTS; ++slot) {
        draw_sprite(counter_slot_x(slot), COUNTER_Y, COUNTER_SLOT_TILE);
    }
    // Signed on purpose: a count above ten leaves every slot black.
    const int items_left = COUNTER_SLOTS - items_collected;
    for (int slot = 0; slot < items_left; ++slot) {
        draw_sprite(counter_slot_x(slot), COUNTER_Y, COUNTER_ITEM_TILE);
    }
    draw_page = page;
}

}  // namespace vosk
