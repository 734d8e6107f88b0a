/*
 * Keeps the process-wide application settings and converts platform values to and from their text
 * names. The settings live in one static object, which setQualityLevel() changes only after
 * checking the index.
 */
#include "engine/core/Application.h"

#include "engine/core/Log.h"

namespace engine {

const char* platformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Desktop: return "desktop";
        case RuntimePlatform::Android: return "android";
        case RuntimePlatform::IPhone: return "iphone";
        case RuntimePlatform::WebGL: return "webgl";
        case RuntimePlatform::Editor: return "editor";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return "desktop";
}

// Compares with the names platformName() gives, so the two directions cannot drift apart. Case
// matters, and on failure out keeps its old value.
bool parsePlatform(const std::string& text, RuntimePlatform& out) {
    for (auto p : {RuntimePlatform::Desktop, RuntimePlatform::Android, RuntimePlatform::IPhone, RuntimePlatform::WebGL,
                   RuntimePlatform::Editor})
        if (text == platformName(p)) {
            out = p;
            return true;
        }
    return false;
}

// Built with its defaults on the first call; every caller shares this object by reference.
ApplicationSettings& Application::settings() {
    static ApplicationSettings s;
    return s;
}

bool Application::setQualityLevel(int index, bool applyExpensiveChanges) {
    auto& s = settings();
    if (index < 0 || index >= static_cast<int>(s.qualityLevels.size())) {
        Log::error("quality level " + std::to_string(index) + " does not exist; the project has " +
                   std::to_string(s.qualityLevels.size()) + " (index 0 to " +
                   std::to_string(static_cast<int>(s.qualityLevels.size()) - 1) + ")");
        return false;
    }
    s.qualityLevel = index;
    s.expensiveQualityChangesApplied = applyExpensiveChanges;
    return true;
}

}  // namespace engine
