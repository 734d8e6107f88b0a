#pragma once
#include <string>
#include <vector>

namespace engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };
enum class RuntimePlatform { Desktop = 0, Android = 1, IPhone = 2, WebGL = 3, Editor = 4 };

const char* platformName(RuntimePlatform p);
bool parsePlatform(const std::string& text, RuntimePlatform& out);

// What the platform tells the game about the application. The runner fills it from the
// project file and the command line; tests set what they need.
struct ApplicationSettings {
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    int targetFrameRate = -1;  // -1: the platform's default
    std::vector<std::string> qualityLevels{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    int qualityLevel = 3;
    bool expensiveQualityChangesApplied = false;
    bool developmentBuild = true;
    RuntimePlatform platform = RuntimePlatform::Desktop;
    int systemLanguage = 10;  // the device language's number; 10 is English
    std::string persistentDataPath;
    std::string productName = "Satchel";
    bool isPlaying = true;
    // The screen in pixels; the game is portrait, so the default is a tall phone screen.
    int screenWidth = 1080;
    int screenHeight = 1920;
    // No window and no sound card: audio mixes into a silent device, haptics are only recorded.
    bool headless = true;
    // What an Android device reports about advanced haptics (iPhones always meet it).
    bool advancedHaptics = false;
};

class Application {
public:
    static ApplicationSettings& settings();
    static void reset() { settings() = ApplicationSettings{}; }
    // Switches quality; an index outside the list is refused and reported, the level stays.
    static bool setQualityLevel(int index, bool applyExpensiveChanges);
};

}  // namespace engine
