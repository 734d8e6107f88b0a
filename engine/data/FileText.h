#pragma once
#include <cstddef>
#include <string>

namespace engine {

// The largest file the game reads from its content folder (JSON, XML, fonts, sounds): the shipped
// files are all under 200 KB, and a larger one is refused before it is read, naming the file and
// the limit, so that a stray file never costs its size many times over in memory.
inline constexpr std::size_t kMaxContentFileBytes = 16u << 20;

// The whole of a file as bytes. Whatever stops the read is an engine::Error naming `file` and the
// real reason: "file not found", "permission denied", "is a folder, not a file", or the system's
// own words for anything else, so that a designer is never sent looking for a file that is there.
// A file larger than `limit` bytes is an Error too, saying both sizes and `what` the limit is of.
std::string readFileText(const std::string& file, std::size_t limit = kMaxContentFileBytes,
                         const char* what = "a content file");

// The reason `file` cannot be opened for reading (or is larger than `limit`), in the same words;
// empty when it can.
std::string whyUnreadable(const std::string& file, std::size_t limit = kMaxContentFileBytes);

// "larger than the 16 MB limit of a content file (it has 50331648 bytes)": the words of both.
std::string tooLarge(std::size_t size, std::size_t limit, const char* what = "a content file");

}  // namespace engine
