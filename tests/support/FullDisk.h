#pragma once
#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempContent.h"

// A tiny file system of its own (a tmpfs mounted in a temporary folder), to be filled up: the real
// "disk full" a player's phone can reach. Mounting needs privileges; `mounted()` is false without
// them, and the tests that need one skip.
class FullDisk {
public:
    explicit FullDisk(const char* size = "256k") {
        mounted_ = ::mount("tmpfs", dir_.dir().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(dir_.dir().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // Writes a filler file until the disk takes no more.
    void fill() const {
        std::ofstream out(file("filler"), std::ios::binary);
        const std::vector<char> block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    }
    void makeRoom() const { std::remove(file("filler").c_str()); }
    // The store empties its write-ahead log when the disk is full; a log emptied before the disk
    // fills leaves the store nothing to free, so that its writes stay refused.
    static bool emptyLog(const std::string& store) {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

private:
    TempContent dir_;
    bool mounted_ = false;
};
