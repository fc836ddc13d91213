// Clips in a build with FFmpeg. The encoder lives in a module of its own (mrvosk-clip.so, made of
// ffmpeg_clip.cpp), loaded the first time a clip is opened: FFmpeg and the codecs it brings are
// some hundred shared libraries, which cost every start of the program about 40 ms when the
// program links them itself, and most runs record nothing.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <mutex>
#include <string>

#include "host/base/errors.h"
#include "host/clip/clip_sink.h"

extern "C" {
using OpenClip = host::ClipSink* (*)(const host::ClipRequest&);
}

namespace host {
namespace {

// The folder the running program is in; the module sits beside it in a build folder, and in
// ../VOSK_CLIP_MODULE_DIR from it once installed (games/ and lib/<arch>/mrvosk/ under one
// prefix), so an installed tree may be moved as a whole.
std::string program_folder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

OpenClip load_module() {
    const std::string folder = program_folder();
    const std::array places = {folder + "/mrvosk-clip.so",
                               folder + "/../" VOSK_CLIP_MODULE_DIR "/mrvosk-clip.so"};
    std::string reason = "not found beside the program";
    for (const std::string& place : places) {
        if (::access(place.c_str(), F_OK) != 0) continue;
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = ::dlerror();
            continue;
        }
        if (auto open = reinterpret_cast<OpenClip>(::dlsym(module, "mrvosk_open_clip")))
            return open;
        reason = place + " has no mrvosk_open_clip";
    }
    throw RunError("cannot record a clip: the video module mrvosk-clip.so: " + reason);
}

}  // namespace

std::unique_ptr<ClipSink> open_clip(const ClipRequest& request) {
    // Loaded once, by whichever thread records first (the window records on a thread of its own).
    static std::once_flag loaded;
    static OpenClip open = nullptr;
    std::call_once(loaded, [] { open = load_module(); });
    return std::unique_ptr<ClipSink>(open(request));
}

bool has_video_support() {
    return true;
}

}  // namespace host
