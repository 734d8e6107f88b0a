#pragma once
#include <string>

// What game-tools reads itself rather than through the game's code (apps/game-tools/main.cpp);
// fuzz/options.cpp reads the same texts through it.
namespace tools {

// "1080x1920" -> width and height in pixels, each side 1 to 16384; false for anything else.
bool parseSize(const std::string& text, int& w, int& h);

}  // namespace tools
