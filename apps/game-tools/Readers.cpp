/*
 * Reads a WIDTHxHEIGHT text with one sscanf call, whose fourth conversion exposes trailing
 * characters so they are refused.
 */
#include "apps/game-tools/Readers.h"

#include <cstdio>

namespace tools {

bool parseSize(const std::string& text, int& w, int& h) {
    char x = 0, rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') && w > 0 && h > 0 &&
           w <= 16384 && h <= 16384;
}

}  // namespace tools
