// GCC 12 at -O3 reports -Wrestrict inside libstdc++ for this; the build must not fail on it.
#include <string>

std::string key(int i) { return "k" + std::to_string(i); }
