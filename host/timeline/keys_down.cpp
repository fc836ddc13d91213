/*
 * Feeds logged bytes through a Set1KeysDown to learn which keys are held, either going on from the
 * last call or from the first key.
 */
#include "host/timeline/keys_down.h"

namespace host {
namespace {

void feed(Set1KeysDown& down, const LoggedKey& key) {
    for (const std::uint8_t byte : key.bytes) down.feed(byte);
}

}  // namespace

const std::vector<ScanBytes>& KeysDownInGame::at(const KeyLog& keys, std::uint64_t keys_changed,
                                                 std::uint64_t retrace) {
    // Bytes already fed are not taken back, so going back or a changed log resets everything, and
    // the loop below reads from key 0.
    if (keys_changed != keys_changed_ || retrace < retrace_ || fed_ > keys.size()) {
        *this = {};
        keys_changed_ = keys_changed;
    }
    retrace_ = retrace;
    for (; fed_ < keys.size() && keys[fed_].retrace <= retrace; ++fed_) feed(down_, keys[fed_]);
    return down_.down();
}

std::vector<ScanBytes> keys_down_at(const KeyLog& keys, std::uint64_t retrace) {
    Set1KeysDown down;
    for (std::size_t i = 0; i < keys.first_after(retrace); ++i) feed(down, keys[i]);
    return down.down();
}

}  // namespace host
