#pragma once
#include <string>

namespace engine {

// The whole of a file as bytes. Whatever stops the read is an engine::Error naming `file` and the
// real reason: "file not found", "permission denied", "is a folder, not a file", or the system's
// own words for anything else, so that a designer is never sent looking for a file that is there.
std::string readFileText(const std::string& file);

// The reason `file` cannot be opened for reading, in the same words; empty when it can.
std::string whyUnreadable(const std::string& file);

}  // namespace engine
