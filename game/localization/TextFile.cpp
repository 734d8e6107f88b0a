/*
 * Resolves TextFile references against the content folder. The codec decodes a reference from JSON
 * and checks its shape, its path and, when an engine exists, that the file is there. readTextFile
 * later opens the file under the same folder, using the path that displayTextFile also gives to
 * messages.
 */
#include "game/localization/TextFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runtime/Engine.h"

namespace game {
namespace {
std::string contentDir() { return engine::Engine::exists() ? engine::Engine::current().assets().contentDir() : "content"; }
}  // namespace

std::string displayTextFile(const TextFile& file) { return contentDir() + "/" + file.path; }

std::string readTextFile(const TextFile& file) {
    const std::string shown = displayTextFile(file);
    // Binary mode keeps line endings as stored, so byte offsets into the result match the file.
    std::ifstream in(shown, std::ios::binary);
    if (!in) throw engine::Error(shown, "", "file not found");
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

}  // namespace game

namespace engine {
void Codec<game::TextFile>::read(game::TextFile& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
        c.fail(p, "expected a text asset reference {\"asset\": \"Folder/Name.xml\"}, got " + describeJson(j));
    const std::string path = j["asset"].get<std::string>();
    // Paths stay inside the content folder: a reference is data, not a way to read any file.
    const std::filesystem::path rel(path);
    // Normalised first, so "a/../../b.xml" becomes "../b.xml" and is refused, while "a/../b.xml"
    // becomes "b.xml" and passes.
    if (path.empty() || rel.is_absolute() || rel.lexically_normal().string().starts_with(".."))
        c.fail(p, "the text asset path \"" + path + "\" leaves the content folder");
    if (Engine::exists()) {
        // With an error code, a failing file query returns false instead of throwing and ends in
        // the same message.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(Engine::current().assets().contentDir() + "/" + path, ec))
            c.fail(p, "no text asset \"" + path + "\"");
    }
    v.path = path;
}
}  // namespace engine
