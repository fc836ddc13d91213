// render-art: pictures of the game's built-in art, for looking at it outside the game.
//
//   render-art sheet   OUT.png [SCALE]  the 256 tiles as a 16 x 16 grid, transparency as a checker
//   render-art title   OUT.png [SCALE]  the title picture's 21 x 13 map window (336 x 208 pixels)
//   render-art scene   OUT.png [SCALE]  a sample room in each of the four wall colours, with actors
//   render-art palette OUT.png [SCALE]  the 256 colours of the default palette, 16 to a row
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/palette.h"
#include "data/tile_sheet.h"
#include "data/title_picture.h"
#include "host/output/png_io.h"

namespace {

constexpr int WINDOW_COLUMNS = 21;
constexpr int WINDOW_ROWS = 13;
constexpr int MAP_COLUMNS = 64;

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb palette_colour(std::uint8_t index) {
    const auto* c = &vosk::default_palette[index * 3];
    return {c[0], c[1], c[2]};
}

class Canvas {
  public:
    Canvas(int width, int height, Rgb fill)
        : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) set(x, y, fill);
        }
    }
    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        std::uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // Draws a sheet tile the way the game's sprite draw does: 255 leaves the pixel alone.
    void draw_tile(int x, int y, int tile) {
        for (int r = 0; r < vosk::TILE_SIZE; ++r) {
            for (int c = 0; c < vosk::TILE_SIZE; ++c) {
                const std::uint8_t p =
                    vosk::tile_sheet[tile * vosk::TILE_BYTES + r * vosk::TILE_SIZE + c];
                if (p != vosk::TRANSPARENT) set(x + c, y + r, palette_colour(p));
            }
        }
    }
    // Code 0 draws nothing; code c draws sheet tile c - 1, as the map drawing does.
    void draw_map_window(int x, int y, const std::uint8_t* map, int stride) {
        for (int j = 0; j < WINDOW_ROWS; ++j) {
            for (int i = 0; i < WINDOW_COLUMNS; ++i) {
                const std::uint8_t code = map[j * stride + i];
                if (code != 0) draw_tile(x + 16 * i, y + 16 * j, code - 1);
            }
        }
    }
    void write(const std::string& path, int scale) const {
        std::vector<std::uint8_t> big(rgb_.size() * scale * scale);
        const int big_width = width_ * scale;
        for (int y = 0; y < height_ * scale; ++y) {
            for (int x = 0; x < big_width; ++x) {
                const std::uint8_t* from =
                    &rgb_[(static_cast<std::size_t>(y / scale) * width_ + x / scale) * 3];
                std::copy(from, from + 3, &big[(static_cast<std::size_t>(y) * big_width + x) * 3]);
            }
        }
        host::write_png_rgb(path, big_width, height_ * scale, big);
    }

  private:
    int width_, height_;
    std::vector<std::uint8_t> rgb_;
};

// Tiles on a checker of two purples no tile is likely to use, one pixel of grid between them.
Canvas render_sheet() {
    constexpr int cell = vosk::TILE_SIZE + 1;
    Canvas canvas(16 * cell + 1, 16 * cell + 1, {40, 40, 40});
    for (int tile = 0; tile < 256; ++tile) {
        const int x0 = 1 + (tile % 16) * cell;
        const int y0 = 1 + (tile / 16) * cell;
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const bool light = ((r / 4) + (c / 4)) % 2 == 0;
                canvas.set(x0 + c, y0 + r, light ? Rgb{120, 0, 120} : Rgb{80, 0, 80});
            }
        }
        canvas.draw_tile(x0, y0, tile);
    }
    return canvas;
}

Canvas render_title() {
    Canvas canvas(16 * WINDOW_COLUMNS, 16 * WINDOW_ROWS, palette_colour(0));
    canvas.draw_map_window(0, 0, vosk::title_picture.data(), MAP_COLUMNS);
    return canvas;
}

// A room with the map codes the game uses: '#' wall, ' ' floor, 'x' exit, 'i' item, 'm' marker.
// The floor next to walls is shaded the way the level generator shades it.
constexpr std::string_view sample_room[WINDOW_ROWS] = {
    "#####################",  //
    "#     #         #   #",  //
    "#     #  ####   #   #",  //
    "#  i  #  #      #   #",  //
    "#     #  #  x   #   #",  //
    "#     ####      #   #",  //
    "#                   #",  //
    "#   m   #######     #",  //
    "#       #           #",  //
    "#       #     i     #",  //
    "#       #           #",  //
    "#       #         m #",  //
    "#####################",  //
};

struct Sprite {
    int x, y, tile;
};
constexpr Sprite sample_actors[] = {
    {40, 152, 36},  {64, 152, 37},  {88, 152, 38},  {40, 176, 39},  {64, 176, 40}, {88, 176, 41},
    {176, 120, 52}, {200, 120, 53}, {232, 120, 54}, {256, 120, 55}, {288, 40, 54},
};

std::vector<std::uint8_t> sample_map(std::uint8_t wall) {
    std::vector<std::uint8_t> map(WINDOW_COLUMNS * WINDOW_ROWS);
    auto is_wall = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < WINDOW_COLUMNS && y < WINDOW_ROWS &&
               sample_room[y][x] == '#';
    };
    for (int y = 0; y < WINDOW_ROWS; ++y) {
        for (int x = 0; x < WINDOW_COLUMNS; ++x) {
            const char c = sample_room[y][x];
            const bool n = is_wall(x, y - 1), e = is_wall(x + 1, y), ne = is_wall(x + 1, y - 1);
            std::uint8_t code = 122;
            if (c == '#')
                code = wall;
            else if (c == 'x')
                code = 81;
            else if (c == 'i')
                code = 162;
            else if (c == 'm')
                code = 163;
            else if (n && e)
                code = 120;
            else if (n)
                code = ne ? 152 : 153;
            else if (e)
                code = ne ? 118 : 102;
            else if (ne)
                code = 150;
            map[y * WINDOW_COLUMNS + x] = code;
        }
    }
    return map;
}

Canvas render_scene() {
    constexpr int width = 16 * WINDOW_COLUMNS, height = 16 * WINDOW_ROWS;
    Canvas canvas(2 * width, 2 * height, palette_colour(0));
    for (int level = 0; level < 4; ++level) {
        const int x0 = (level % 2) * width, y0 = (level / 2) * height;
        const std::vector<std::uint8_t> map = sample_map(static_cast<std::uint8_t>(98 + level));
        canvas.draw_map_window(x0, y0, map.data(), WINDOW_COLUMNS);
        for (const Sprite& s : sample_actors) canvas.draw_tile(x0 + s.x, y0 + s.y, s.tile);
    }
    return canvas;
}

Canvas render_palette() {
    Canvas canvas(16 * 8, 16 * 8, {0, 0, 0});
    for (int i = 0; i < 256; ++i) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                canvas.set((i % 16) * 8 + c, (i / 16) * 8 + r,
                           palette_colour(static_cast<std::uint8_t>(i)));
            }
        }
    }
    return canvas;
}

int usage() {
    std::cerr << "usage: render-art sheet|title|scene|palette OUT.png [SCALE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    const std::string what = argv[1];
    const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    if (scale < 1 || scale > 16) return usage();
    try {
        if (what == "sheet") {
            render_sheet().write(argv[2], scale);
        } else if (what == "title") {
            render_title().write(argv[2], scale);
        } else if (what == "scene") {
            render_scene().write(argv[2], scale);
        } else if (what == "palette") {
            render_palette().write(argv[2], scale);
        } else {
            return usage();
        }
    } catch (const host::PngError& error) {
        std::cerr << "render-art: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
