// A language document on arbitrary bytes, through the reader the game and the content check share:
// every fault is a message naming the file; a crash, a deep stack or a sanitizer report is a finding.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/localization/LocalizationManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const auto language = game::LocalizationManager::ParseDocument(text, "Localization/Fuzz.xml", &problems);
    if (!language && problems.empty()) __builtin_trap();  // refused without saying why
    for (const std::string& p : problems)
        if (p.rfind("Localization/Fuzz.xml: ", 0) != 0) __builtin_trap();  // a message that names no file
    (void)game::LocalizationManager::ParseLanguageId(text);
    return 0;
}
