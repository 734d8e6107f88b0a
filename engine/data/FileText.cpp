/*
 * Reads whole files as bytes under a size limit and words the failures. readFileText throws on the
 * first problem, while whyUnreadable looks at the file without reading its contents and returns
 * the words, or an empty string when it finds nothing wrong. Both take their wording from reason
 * and tooLarge, so a designer sees the same message from either.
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

std::string tooLarge(std::size_t size, std::size_t limit, const char* what) {
    // A limit of 16777216 is a multiple of 1048576 and prints as "16 MB"; 1000 is not and prints
    // as "1000 bytes".
    const std::string limitText = limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
    return "larger than the " + limitText + " limit of " + what + " (it has " + std::to_string(size) + " bytes)";
}

std::string readFileText(const std::string& file, std::size_t limit, const char* what) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(file, "", reason(errno));
    // Closes the descriptor on each way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Opening a folder read-only succeeds, so a folder has to be caught here. If fstat fails, the
    // zeroed st matches neither kind and the read loop decides.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) throw Error(file, "", reason(EISDIR));
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit)
        throw Error(file, "", tooLarge(static_cast<std::size_t>(st.st_size), limit, what));
    std::string out;
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came; trying again loses nothing.
            if (errno == EINTR) continue;
            throw Error(file, "", reason(errno));
        }
        if (n == 0) break;
        // A pipe or a file that grows while read has no size up front: counted as it comes.
        if (out.size() + static_cast<std::size_t>(n) > limit)
            throw Error(file, "", tooLarge(out.size() + static_cast<std::size_t>(n), limit, what));
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string whyUnreadable(const std::string& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reason(errno);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (known && S_ISDIR(st.st_mode)) return reason(EISDIR);
    if (known && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit)
        return tooLarge(static_cast<std::size_t>(st.st_size), limit);
    return {};
}

}  // namespace engine
