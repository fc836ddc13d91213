#include "host/libretro/other_copies.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace host::libretro {
namespace {

using SavedInto = bool (*)(const void* buffer);

constexpr const char* kSavedIntoName = "mrvosk_libretro_saved_into";
constexpr const char* kKeyEventName = "mrvosk_libretro_key_event";

// Where this copy is loaded, to tell it from the others.
std::uintptr_t own_base() {
    static const std::uintptr_t base = [] {
        Dl_info info{};
        static const char anchor = 0;
        dladdr(&anchor, &info);
        return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }();
    return base;
}

// Every loaded object but the program and this copy. The names are collected first: the loader
// is not to be asked to open anything while it walks its own list.
std::vector<std::string> other_objects() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' &&
                info->dlpi_addr != own_base()) {
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            }
            return 0;
        },
        &names);
    return names;
}

}  // namespace

Leader::~Leader() {
    follow_nobody();
}

void Leader::follow_nobody() {
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
    saved_into_ = nullptr;
    key_event_ = nullptr;
}

void Leader::follow_the_saver_of(const void* buffer) {
    if (saved_into_ != nullptr && saved_into_(buffer)) return;
    follow_nobody();
    for (const std::string& name : other_objects()) {
        // The reference kept on the leader keeps its code loaded while this copy may call it.
        void* library = dlopen(name.c_str(), RTLD_NOLOAD | RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) continue;
        const auto saved_into = reinterpret_cast<SavedInto>(dlsym(library, kSavedIntoName));
        const auto key_event = reinterpret_cast<KeyEventEntry>(dlsym(library, kKeyEventName));
        if (saved_into != nullptr && key_event != nullptr && saved_into(buffer)) {
            library_ = library;
            saved_into_ = saved_into;
            key_event_ = key_event;
            return;
        }
        dlclose(library);
    }
}

}  // namespace host::libretro
