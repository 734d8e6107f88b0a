/*
 * Writes an output either in place or as a new file that replaces the old one in one step.
 * resolve() follows the path to a Target, which decides between the two; the constructor opens the
 * matching descriptor and puts a DescriptorBuffer and an ostream over it. Write errors stay in the
 * buffer until commit() drains, closes and renames, throwing the first error found. Without a
 * successful commit the destructor removes the partial file. check() takes the same resolve() and
 * openBeside() steps, so it meets the same refusals early.
 */
#include "engine/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <vector>

#include "engine/core/Error.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Where the bytes go: `replace` writes a file beside `path` and renames it over `path`; otherwise
// `path` (or the descriptor `fd`, when the path stands for one of ours) is written in place.
struct Target {
    bool replace = false;
    std::string path;
    int fd = -1;
    mode_t mode = 0;  // the replaced file's permissions, kept; 0 for a new file
};

[[noreturn]] void fail(const std::string& file, const std::string& what, const std::string& why) {
    throw Error(file, "", "cannot write " + what + ": " + why);
}

// "/proc/self/fd/N" or "/dev/fd/N": a descriptor of this process.
int ownDescriptor(const std::string& path) {
    // The bare prefix with no digits after it does not count as a descriptor.
    for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n) continue;
        int fd = 0;
        for (std::size_t i = n; i < path.size(); ++i) {
            // The bound is tested before multiplying, so fd reaches at most 100000 * 10 + 9 and
            // cannot overflow an int.
            if (path[i] < '0' || path[i] > '9' || fd > 100000) return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

Target resolve(const std::string& file, const std::string& what) {
    if (file.empty()) throw Error("cannot write " + what + ": no file named");
    // The link chain, followed by hand: a replaced file is the link's target, never the link.
    std::string path = file;
    // Set once the chain touches /proc or one of our descriptors; from then on a missing target
    // means a closed descriptor, not a new file to create.
    bool throughProc = false;
    int fd = -1;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) fail(file, what, std::strerror(errno));
            if (throughProc) fail(file, what, "it names a descriptor that is not open");
            const fs::path parent = fs::path(path).parent_path();
            struct stat dir {};
            if (::stat(parent.empty() ? "." : parent.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
                fail(file, what, "its folder " + parent.string() + " does not exist");
            return {true, path, -1, 0};
        }
        if (S_ISLNK(st.st_mode)) {
            // Ends a ring of links: 40 are followed and the next one is refused.
            if (hops >= 40) fail(file, what, "too many symbolic links");
            std::error_code ec;
            fs::path next = fs::read_symlink(path, ec);
            if (ec) fail(file, what, ec.message());
            // A relative link counts from the folder of the link itself: /a/b pointing to "c"
            // gives /a/c.
            if (next.is_relative()) next = fs::path(path).parent_path() / next;
            // Both ends of the link are tested: the user may name /proc/self/fd/1 itself, or
            // /dev/stdout, which only leads to it.
            for (const std::string& p : {path, next.string()}) {
                if (const int own = ownDescriptor(p); own >= 0) fd = own;
                if (p.rfind("/proc/", 0) == 0 || fd >= 0) throughProc = true;
            }
            path = next.string();
            // A descriptor's link names no file ("pipe:[123]"): what it stands for is asked of it.
            if (throughProc && ::stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
                    return {false, file, fd, 0};
                fail(file, what, "it is neither a file nor a device");
            }
            continue;
        }
        // The path returned is the end of the chain, so the later rename leaves the links in front
        // of it alone.
        if (S_ISREG(st.st_mode)) return {true, path, -1, st.st_mode & 07777};
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) return {false, file, -1, 0};
        if (S_ISDIR(st.st_mode)) fail(file, what, "it is a folder");
        fail(file, what, "it is neither a file nor a device");
    }
}

// The file beside the target, made new (never an old one followed), with the target's permissions.
int openBeside(const std::string& file, const std::string& what, const Target& t, std::string& partial) {
    // In the target's own folder, so that the rename stays within one file system; the process id
    // keeps two running processes apart.
    partial = t.path + "." + std::to_string(::getpid()) + ".partial";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL refuses any existing name, a symbolic link included. A leftover is removed below
        // and the open tried once more.
        const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, t.mode ? t.mode : 0666);
        if (fd >= 0) {
            // The umask may have cleared bits of the mode given to open(), so the old permissions
            // are set again in full. A new file keeps what the umask left of 0666.
            if (t.mode) ::fchmod(fd, t.mode);
            return fd;
        }
        if (errno != EEXIST) break;
        ::unlink(partial.c_str());  // left by a run of ours that was killed
    }
    // Saved first, since the calls that follow may change errno.
    const int err = errno;
    partial.clear();
    fail(file, what, std::strerror(err));
}

// A buffer over a descriptor that keeps the first error; writes after it are dropped.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const { return error_; }
    // Writes out everything pending, going round again after a short write or an interrupting
    // signal. False once any write has failed.
    bool drain() {
        const char* p = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
            } else if (n == 0) {
                // Taken as an error, since trying again could loop forever.
                error_ = EIO;
            } else {
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        // Emptied after a failure too: the pending bytes are dropped and the error is what
        // remains.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

protected:
    // Called when the buffer is full. After a failed drain it returns eof, which makes the ostream
    // go bad; a c that is eof itself asks for the drain alone and stores nothing.
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

}  // namespace

struct OutputFile::Impl {
    std::string file, what;
    Target target;
    std::string partial;
    int fd = -1;
    bool ownFd = true;
    // Declared before `out`, which points into it, so that the stream is destroyed first.
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::ostream> out;
    bool committed = false;
};

void OutputFile::check(const std::string& file, const std::string& what) {
    const Target t = resolve(file, what);
    // Making the partial file and removing it proves that the folder takes new files, which the
    // rename needs; the target itself is not touched.
    if (t.replace) {
        std::string partial;
        ::close(openBeside(file, what, t, partial));
        ::unlink(partial.c_str());
    } else if (t.fd < 0 && ::access(t.path.c_str(), W_OK) != 0) {
        fail(file, what, std::strerror(errno));
    }
}

void OutputFile::write(const std::string& file, const std::string& what, std::string_view bytes) {
    OutputFile out(file, what);
    // A failed write is not tested here: the buffer keeps its error and commit() throws it.
    out.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.commit();
}

OutputFile::OutputFile(const std::string& file, const std::string& what) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.file = file;
    m.what = what;
    m.target = resolve(file, what);
    if (m.target.replace) {
        m.fd = openBeside(file, what, m.target, m.partial);
    } else if (m.target.fd >= 0) {
        // Our own descriptor (standard output): written where it stands, after what is buffered.
        std::fflush(nullptr);
        m.fd = m.target.fd;
        m.ownFd = false;
    } else {
        struct stat st {};
        // A regular file can still come here through a /proc link that is no descriptor of ours.
        // It is cut to zero length, or the tail of longer old content would stay behind the new
        // bytes.
        const bool regular = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        m.fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_TRUNC : 0));
        if (m.fd < 0) fail(file, what, std::strerror(errno));
    }
    m.buffer = std::make_unique<DescriptorBuffer>(m.fd);
    m.out = std::make_unique<std::ostream>(m.buffer.get());
}

// Bytes still in the buffer are discarded, as only commit(), a flush or a full buffer writes them
// out.
OutputFile::~OutputFile() {
    Impl& m = *impl_;
    if (m.fd >= 0 && m.ownFd) ::close(m.fd);
    if (!m.committed && !m.partial.empty()) ::unlink(m.partial.c_str());
}

std::ostream& OutputFile::stream() { return *impl_->out; }

const std::string& OutputFile::file() const { return impl_->file; }

void OutputFile::commit() {
    Impl& m = *impl_;
    if (m.committed) return;
    m.buffer->drain();
    int err = m.buffer->error();
    if (m.ownFd) {
        // close() can report a write failure that came late, so its result counts, unless an
        // earlier error is already held.
        if (::close(m.fd) != 0 && err == 0) err = errno;
    }
    // Cleared before anything below can throw, so that the destructor does not close the
    // descriptor a second time.
    m.fd = -1;
    // Renamed only when every byte was written and the close succeeded; otherwise the old file
    // stays.
    if (err == 0 && m.target.replace && ::rename(m.partial.c_str(), m.target.path.c_str()) != 0) err = errno;
    if (err != 0) fail(m.file, m.what, std::strerror(err));
    // Set last: after a throw above, the destructor still removes the partial file.
    m.committed = true;
}

}  // namespace engine
