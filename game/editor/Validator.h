#pragma once
#include <string>
#include <vector>

namespace game {

// The designers' check of a content folder: every asset, template, scene and the project file
// loaded as the game loads them (references and callback bindings included), every WAV file,
// sound description, haptic clip, sound recipe and translation. It goes on past each problem, so
// one run lists them all, each with its file and place.
struct ValidationReport {
    std::size_t files = 0;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;  // what the game survives but a designer wants to know
    bool ok() const { return problems.empty(); }
};

// Needs the game's types registered and an engine running on `contentDir`.
ValidationReport validateContent(const std::string& contentDir);

// An asset as an inspector shows it: boxes, labels, spacers, and only the fields whose
// shown-only-while condition holds for the asset's current values.
std::string inspectAsset(const std::string& contentDir, const std::string& path);

}  // namespace game
