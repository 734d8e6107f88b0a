// The floor the game's start-up is measured against: what any program that keeps its data in the
// same store and its content in the same JSON must do at least. It opens (or creates) the SQLite
// store and reads its values, then reads and parses every JSON file of the content folder, and
// does nothing with any of it. Linked like the game, against the same SQLite and JSON libraries.
//
// usage: bare-startup CONTENT_DIR STORE_FILE
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONTENT_DIR STORE_FILE\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[2], sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    long values = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM prefs ORDER BY key", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) ++values;
    sqlite3_finalize(st);

    // In a fixed order, so that two runs do the same work.
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(argv[1]))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::size_t nodes = 0;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        nodes += doc.is_discarded() ? 0 : doc.size();
    }
    sqlite3_close(db);
    std::printf("%zu files, %zu top-level values, %ld stored values\n", files.size(), nodes, values);
    return 0;
}
