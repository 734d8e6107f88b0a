#pragma once
#include <string>

namespace game {

// `game-tools generate-screens`: rewrites the screen enumeration, the show/hide operations and
// their reflection in `sourceFile` from the screen list of the CanvasManager that the content's
// registry lists. Returns the process exit code; `report` gets the line to print.
int generateScreens(const std::string& contentDir, const std::string& sourceFile, std::string& report);

// Whether `name` can stand as a C++ enumerator and inside a function name.
bool isCppIdentifier(const std::string& name);

}  // namespace game
