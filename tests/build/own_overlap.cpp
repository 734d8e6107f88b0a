// An overlapping copy in our own code: the build must still fail on it.
#include <cstring>

void shift(char* p) { std::memcpy(p + 1, p, 4); }
