// In the page a saved frame is a download: the browser encodes the PNG and offers the file.
#include "host/screenshot.h"
#include "host/web/web_front_end.h"

extern "C" void page_save_png(const std::uint8_t* rgba, const char* name);

namespace host {

void save_frame_png(const platform::Frame& frame, const std::string& path) {
    static web::RgbaFrame rgba;
    web::to_rgba(frame, rgba);
    page_save_png(rgba.data(), path.c_str());
}

}  // namespace host
