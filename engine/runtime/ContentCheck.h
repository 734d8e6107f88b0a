#pragma once
#include <string>
#include <vector>

namespace engine {

// Loads every file of a content folder the way the game would (assets, scenes, templates and
// Project.json), each on its own, so that one bad file does not hide the others. Needs the types
// registered. Returns one message per bad file, naming the file and the JSON pointer.
struct ContentCheck {
    std::size_t files = 0;
    std::vector<std::string> errors;
    static ContentCheck run(const std::string& contentDir);
};

}  // namespace engine
