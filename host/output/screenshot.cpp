#include "host/output/screenshot.h"

#include "host/core/errors.h"
#include "host/output/png_io.h"

namespace host {

void save_frame_png(const platform::Frame& frame, const std::string& path) {
    try {
        write_frame_png(path, frame);
    } catch (const PngError& error) {
        throw RunError(error.what());
    }
}

}  // namespace host
