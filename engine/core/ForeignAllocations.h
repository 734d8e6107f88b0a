#pragma once

// Under AddressSanitizer, allocations made while one of these lives are left out of the leak
// report. For code that is not ours and keeps what it allocates until the process ends: Mesa's GL
// and EGL drivers do, and are unloaded at exit, so the report shows their blocks as
// "<unknown module>" frames that no suppression can match. Elsewhere it is nothing.
#if defined(__SANITIZE_ADDRESS__)
#define SATCHEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SATCHEL_LEAK_CHECKED 1
#endif
#endif

#ifdef SATCHEL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

class ForeignAllocations {
public:
#ifdef SATCHEL_LEAK_CHECKED
    ForeignAllocations() { __lsan_disable(); }
    ~ForeignAllocations() { __lsan_enable(); }
#else
    // User-provided, so that a scope holding one is not an unused variable to the compiler.
    ForeignAllocations() {}
    ~ForeignAllocations() {}
#endif
    ForeignAllocations(const ForeignAllocations&) = delete;
    ForeignAllocations& operator=(const ForeignAllocations&) = delete;
};

}  // namespace engine
