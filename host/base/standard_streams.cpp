#include "host/base/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/base/errors.h"

namespace host {

void open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one: the lower ones are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

void write_checked(std::FILE* stream, const std::string& text, const char* what) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) != 0 || !written || std::ferror(stream)) {
        throw RunError(std::string("cannot write ") + what + ": " +
                       system_reason(errno != 0 ? errno : EIO));
    }
}

}  // namespace host
