/*
 * Reads files through the POSIX calls, so that errno can be put into words a designer can act on.
 * Both functions open the file the same way and share one wording; one throws the reason as an
 * Error, the other returns it.
 */
#include "engine/data/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Error.h"

namespace engine {

namespace {
std::string reason(int err) {
    switch (err) {
    case ENOENT: return "file not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a folder, not a file";
    case ENOTDIR: return "file not found (a part of its path is not a folder)";
    default: return std::strerror(err);
    }
}
}  // namespace

std::string readFileText(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(file, "", reason(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Opening a folder read-only succeeds, so the kind is asked for here, before the first read
    // would fail on it.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) throw Error(file, "", reason(EISDIR));
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal that comes before any byte was read is not a failure; the same read is
            // tried again.
            if (errno == EINTR) continue;
            throw Error(file, "", reason(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string whyUnreadable(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reason(errno);
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? reason(EISDIR) : std::string();
}

}  // namespace engine
