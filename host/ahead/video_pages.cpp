#include "host/ahead/video_pages.h"

#include <cstring>

namespace host {

VideoPages::VideoPages() : pages_(1), holders_(1) {}

// A page let go of is taken again first: its memory is the most likely still in the cache.
VideoPages::Id VideoPages::keep(Words words) {
    Id id = 0;
    if (free_.empty()) {
        id = static_cast<Id>(pages_.size());
        pages_.push_back(std::make_unique<platform::Vga::Page>());
        holders_.push_back(0);
    } else {
        id = free_.back();
        free_.pop_back();
    }
    std::memcpy(pages_[id]->data(), words.data(), sizeof(platform::Vga::Page));
    holders_[id] = 1;
    return id;
}

void VideoPages::release(Id id) {
    if (id != 0 && --holders_[id] == 0) free_.push_back(id);
}

void VideoPages::assign(Table& to, const Table& from) {
    for (std::size_t n = 0; n < to.size(); ++n) {
        if (to[n] == from[n]) continue;
        if (from[n] != 0) ++holders_[from[n]];
        release(to[n]);
        to[n] = from[n];
    }
}

}  // namespace host
