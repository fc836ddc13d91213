#include "host/display_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/errors.h"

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

[[noreturn]] void fail_to_open(const std::string& reason) {
    throw RunError("cannot open a window (" + reason + "); without a display, use --headless");
}

// Without a display server SDL would fall back to its invisible "offscreen" driver and the game
// would play to nobody. A driver asked for by name (SDL_VIDEODRIVER) is taken as it is.
void require_a_display() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!x11 && !wayland) fail_to_open("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    // Try only the servers the environment names, so a missing one fails quietly.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
}

void require_a_visible_driver() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fail_to_open("no display could be reached");
    }
}

}  // namespace

DisplayWindow::DisplayWindow(std::optional<int> scale_option, bool fullscreen) {
    require_a_display();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail_to_open(SDL_GetError());
    require_a_visible_driver();
    // The picture is scaled on the CPU already, so all a renderer does is one copy. On X11 (where
    // windows are counted in real pixels anyway) the plain shared-memory framebuffer does that
    // copy cheapest: a GL renderer without a GPU (llvmpipe) costs a whole core. The
    // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION environment variables still override this.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    const int scale = scale_option.value_or(default_scale());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Mr. Vosk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * scale, 240 * scale, flags);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        const std::string reason = SDL_GetError();
        release();
        fail_to_open(reason);
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
}

DisplayWindow::~DisplayWindow() {
    release();
}

void DisplayWindow::release() {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DisplayWindow::toggle_fullscreen() {
    const bool is_fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, is_fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

bool DisplayWindow::prepare_texture(const PictureRect& area) {
    if (picture_ != nullptr && area.width == picture_area_.width &&
        area.height == picture_area_.height) {
        picture_area_ = area;
        return true;
    }
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    // No alpha channel: an alpha texture would be blended pixel by pixel onto the window, and
    // X11's framebuffer is XRGB, so this format makes the copy a plain memcpy.
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 area.width, area.height);
    if (picture_ != nullptr) SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    picture_area_ = area;
    return picture_ != nullptr;
}

void DisplayWindow::show(const platform::Frame& frame) {
    if (!dirty_ && std::memcmp(frame.rgb.data(), shown_.rgb.data(), frame.rgb.size()) == 0) return;
    shown_ = frame;
    dirty_ = false;
    draw(frame);
}

void DisplayWindow::draw(const platform::Frame& frame) {
    int drawable_width = 0;
    int drawable_height = 0;
    SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height);
    const PictureRect area = fit_picture(drawable_width, drawable_height);
    if (!prepare_texture(area)) return;
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch_bytes) != 0) return;
    scaler_.scale(frame, area.width, area.height, static_cast<std::uint32_t*>(pixels),
                  pitch_bytes / static_cast<int>(sizeof(std::uint32_t)));
    SDL_UnlockTexture(picture_);

    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, picture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

}  // namespace host
