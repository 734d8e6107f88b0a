/*
 * Gives a test its own folder under the system's temporary directory, fills it with files on
 * request and hands out their paths as strings. The paths are good only while the object lives.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A content folder in a fresh temporary directory, removed with the object.
class TempContent {
public:
    TempContent() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("satchel-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TempContent() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    // Writes `text` to <dir>/<path>.json.
    void write(const std::string& path, const std::string& text) const { writeRaw(path + ".json", text); }
    void writeRaw(const std::string& file, const std::string& text) const {
        auto p = dir_ / file;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a program is started to read it.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string dir() const { return dir_.string(); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};
