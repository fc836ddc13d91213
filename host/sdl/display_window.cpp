#include "host/sdl/display_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/base/errors.h"
#include "host/sdl/library_lines.h"

namespace host {
namespace {

constexpr int kLargestDefaultScale = 3;

int default_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return kLargestDefaultScale;
    // Leave room for the window's frame and title bar.
    const int fits = std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / 240);
    return std::clamp(fits, 1, kLargestDefaultScale);
}

// No display server to show a window on: only a headless run can do without one.
[[noreturn]] void fail_to_open(const std::string& reason) {
    throw RunError("cannot open a window (" + reason + "); without a display, use --headless");
}

// Without a display server SDL would fall back to its invisible "offscreen" driver and the game
// would play to nobody. A driver asked for by name (SDL_VIDEODRIVER) is taken as it is.
void require_a_display() {
    // SIGINT and SIGTERM are the program's own (stop_request.h), not SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!x11 && !wayland) fail_to_open("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    // Try only the servers the environment names, so a missing one fails quietly.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
}

// SDL's video started with the display libraries' own lines held (library_lines.h). SDL says
// only "x11 not available"; the library may have said why.
void start_video() {
    HeldLibraryLines held;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    const std::string sdl_reason = SDL_GetError();
    const std::string why = held.take_first_line();
    fail_to_open(why.empty() ? sdl_reason : sdl_reason + ": " + why);
}

void require_a_visible_driver() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fail_to_open("no display could be reached");
    }
}

// A size remembered from a larger screen (or edited by hand) is fitted to this one, keeping its
// shape, so the window opens and its title bar stays in reach.
void fit_to_screen(int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (width <= usable.w && height <= usable.h) return;
    const double shrink =
        std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
    width = std::max(320, static_cast<int>(width * shrink));
    height = std::max(240, static_cast<int>(height * shrink));
}

// A place remembered from another screen layout may be off every screen now.
bool on_a_screen(int x, int y, int width, int height) {
    const SDL_Rect window{x, y, width, height};
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_HasIntersection(&window, &bounds)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DisplayWindow::DisplayWindow(const WindowSettings& settings) {
    require_a_display();
    start_video();
    require_a_visible_driver();
    // The window's framebuffer is written directly. On X11 that is a shared-memory image, the
    // cheapest way there is; letting SDL put a GL renderer behind it would, without a GPU
    // (llvmpipe), cost a whole core. SDL_FRAMEBUFFER_ACCELERATION still overrides this.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    const int scale = default_scale();
    int width = settings.width.value_or(320 * scale);
    int height = settings.height.value_or(240 * scale);
    fit_to_screen(width, height);
    const bool placed =
        settings.x && settings.y && on_a_screen(*settings.x, *settings.y, width, height);
    const int x = placed ? *settings.x : SDL_WINDOWPOS_CENTERED;
    const int y = placed ? *settings.y : SDL_WINDOWPOS_CENTERED;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Mr. Vosk", x, y, width, height, flags);
    windowed_ = settings;
    windowed_.width = width;
    windowed_.height = height;
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        // The display is there; the window it would not take is what to say.
        const std::string reason = SDL_GetError();
        release();
        throw RunError("cannot open a " + std::to_string(width) + " x " + std::to_string(height) +
                       " window on the display (" + reason + ")");
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
}

DisplayWindow::~DisplayWindow() {
    release();
}

void DisplayWindow::release() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DisplayWindow::toggle_fullscreen() {
    const bool is_fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!is_fullscreen) remember_windowed_placement();
    SDL_SetWindowFullscreen(window_, is_fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void DisplayWindow::remember_windowed_placement() {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
    windowed_.width = width;
    windowed_.height = height;
    // Wayland tells a window neither where it is nor lets it choose.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0) return;
    // SDL reports where the picture area is, but the window manager places a new window by its
    // frame: remember the frame's corner, or the window creeps by its title bar every run.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        x -= left;
        y -= top;
    }
    windowed_.x = x;
    windowed_.y = y;
}

WindowSettings DisplayWindow::placement() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!fullscreen) remember_windowed_placement();
    WindowSettings placement = windowed_;
    placement.fullscreen = fullscreen;
    return placement;
}

void DisplayWindow::show(const platform::Frame& frame) {
    const bool same_frame = shown_ == &frame;
    if (!dirty_ && same_frame && frame.version == shown_version_) return;
    const bool next_version = same_frame && frame.version == shown_version_ + 1;
    const bool whole_window = std::exchange(dirty_, false);
    draw(frame, whole_window, next_version && !whole_window ? &frame.row_changed : nullptr);
    shown_ = &frame;
    shown_version_ = frame.version;
}

// The picture is enlarged on the CPU straight into the window's own framebuffer (on X11 a
// shared-memory image, counted in real pixels), and only the rows that changed since the last
// frame are drawn and sent on; the black bars around it are painted only when the window changed.
void DisplayWindow::draw(const platform::Frame& frame, bool whole_window,
                         const PictureScaler::RowMask* changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const PictureRect area = fit_picture(surface->w, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole_window) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    PictureScaler::Rows rows{0, area.height};
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // 0xAARRGGBB words, as the scaler writes them.
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) + area.y * surface->pitch +
                       area.x * static_cast<int>(sizeof(std::uint32_t));
        rows =
            scaler_.scale(frame, area.width, area.height, reinterpret_cast<std::uint32_t*>(pixels),
                          surface->pitch / static_cast<int>(sizeof(std::uint32_t)), changed);
    } else {
        staging_.resize(static_cast<std::size_t>(area.width) * area.height);
        scaler_.scale(frame, area.width, area.height, staging_.data(), area.width);
        auto* target = static_cast<std::uint8_t*>(surface->pixels) + area.y * surface->pitch +
                       area.x * surface->format->BytesPerPixel;
        SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, staging_.data(),
                          area.width * static_cast<int>(sizeof(std::uint32_t)), format, target,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole_window) {
        SDL_UpdateWindowSurface(window_);
    } else if (rows.first < rows.end) {
        const SDL_Rect changed{area.x, area.y + rows.first, area.width, rows.end - rows.first};
        SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
}

}  // namespace host
