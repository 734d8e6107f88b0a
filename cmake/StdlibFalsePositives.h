// Force-included into every C++ file GCC builds (see CMakeLists.txt).
//
// GCC 12 at -O2/-O3 inlines std::string and std::vector code into ours and then reports
// -Wrestrict, -Wstringop-overflow, -Wstringop-overread and -Warray-bounds against lines of
// libstdc++ itself for paths that cannot run ("k" + std::to_string(i) is enough). GCC decides
// whether a warning is ignored by the pragma state at every location of the inlining chain, so
// reading these headers once here, with those warnings off, silences exactly the reports whose
// location is inside libstdc++; the same warning about a line of our own still fails the build.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#pragma GCC diagnostic pop
#endif
