#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {

// A file the program writes for whoever ran it: a dump, a picture, a recording, a sound, frame
// times. What the path names decides how it is written:
//   - a regular file, or none yet: written beside itself and moved into place once whole, so that
//     a failure leaves the old file, or nothing, and never a cut-off one;
//   - a symbolic link: followed, and what it points at is written as above (the link stays); a
//     link to an open descriptor (/dev/stdout) is written through that descriptor;
//   - a device or a pipe (/dev/null, a terminal, a FIFO): written as it is;
//   - anything else (a folder, a socket): refused.
// Every failure throws engine::Error naming the file, which output it is (`what`, "the dump") and
// the reason.
class OutputFile {
public:
    // Fails now for a path that could not be written at the end (a folder, a missing folder, no
    // permission), so that a run does not play for nothing. Writes nothing.
    static void check(const std::string& file, const std::string& what);
    // The whole file at once.
    static void write(const std::string& file, const std::string& what, std::string_view bytes);

    // Opens the file for writing as it goes; nothing reaches the target before commit().
    OutputFile(const std::string& file, const std::string& what);
    // Without a commit, whatever was written beside the target goes.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream();
    // Everything written is in place, or this throws (and the target is as it was).
    void commit();
    const std::string& file() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
