/*
 * Constructing the object copies the default SQLite VFS, swaps in its own open and delete, and
 * registers the copy as the new default. Each file opened after that is a wrapper whose method
 * table forwards to the real file, while writes, size hints and shared-memory growth first ask one
 * shared size table whether they fit. Truncating and deleting update that table, so freed bytes
 * can be used again. SQLite's callbacks are plain functions, so they reach the object through a
 * static pointer. Connections opened through it must be closed before it is destroyed, since their
 * files point into it.
 */
#pragma once
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>

// A small disk without mounting one: while installed, this becomes SQLite's default file layer and
// refuses (SQLITE_FULL, errno ENOSPC) any write that would take the files it has seen (a store and
// its -wal, -shm and -journal) past a byte budget. Shared-memory regions count as the bytes their
// file takes. Everything else goes to the real layer. One at a time, on the test's thread.
class SmallDiskVfs {
public:
    explicit SmallDiskVfs(sqlite3_int64 budget) {
        instance() = this;
        budget_ = budget;
        // Looked up before registering below; afterwards the default would be this object itself
        // and calls would loop.
        real_ = sqlite3_vfs_find(nullptr);
        // The copy keeps the real layer's other entries, such as path and time functions, so only
        // opening and deleting need replacing.
        vfs_ = *real_;
        vfs_.zName = "small-disk";
        // SQLite allocates this many bytes per open file: the wrapper comes first and the real
        // layer's own file structure directly behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = nullptr;
        vfs_.xOpen = &open;
        vfs_.xDelete = &remove;
        methods_ = {};
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SmallDiskVfs() {
        sqlite3_vfs_unregister(&vfs_);
        instance() = nullptr;
    }
    // SQLite holds the address of vfs_ and open files that of methods_, so the object must stay
    // where it was built.
    SmallDiskVfs(const SmallDiskVfs&) = delete;
    SmallDiskVfs& operator=(const SmallDiskVfs&) = delete;

    // Lowering the budget below what is in use takes nothing away; it only refuses further growth.
    void setBudget(sqlite3_int64 budget) { budget_ = budget; }
    // No file may grow at all: the disk is full whatever is freed inside the store's own files.
    void setFull(bool full) { full_ = full; }
    sqlite3_int64 used() const {
        sqlite3_int64 total = 0;
        for (const auto& [name, size] : sizes_) total += size;
        return total;
    }
    // Counts each refused growth, whether from a write, a size hint or a shared-memory region.
    int refusals() const { return refusals_; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        std::string* name;
    };

    static SmallDiskVfs*& instance() {
        static SmallDiskVfs* current = nullptr;
        return current;
    }
    static SmallDiskVfs& self() { return *instance(); }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* inner(sqlite3_file* f) { return real(f)->pMethods; }
    static std::string& name(sqlite3_file* f) { return *reinterpret_cast<File*>(f)->name; }

    // True when growing `file` to `size` bytes fits.
    bool allows(const std::string& file, sqlite3_int64 size) {
        sqlite3_int64 now = sizes_[file];
        // Rewriting bytes a file already has passes even on a full disk.
        if (size <= now) return true;
        // The file's old size is swapped for the new one. With a budget of 100, 90 in use and a
        // file going from 40 to 60, the total would be 90 - 40 + 60 = 110, so it is refused.
        if (full_ || used() - now + size > budget_) {
            ++refusals_;
            return false;
        }
        sizes_[file] = size;
        return true;
    }

    static int open(sqlite3_vfs*, sqlite3_filename zName, sqlite3_file* f, int flags, int* outFlags) {
        SmallDiskVfs& s = self();
        File* file = reinterpret_cast<File*>(f);
        // SQLite calls xClose only when pMethods is set, so a failed open must leave it null:
        // there is no name to free yet.
        file->base.pMethods = nullptr;
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        int rc = s.real_->xOpen(s.real_, zName, file->real, flags, outFlags);
        if (rc != SQLITE_OK) return rc;
        const sqlite3_io_methods* inner = file->real->pMethods;
        // The real method table is known only once a file is open, so the wrapper table is built
        // on the first success; a zero iVersion means not built yet.
        if (!s.methods_.iVersion) s.wrap(inner);
        file->name = new std::string(zName ? zName : "");
        sqlite3_int64 size = 0;
        // A file that already exists is counted at its size on disk without a budget check.
        if (inner->xFileSize(file->real, &size) == SQLITE_OK && !file->name->empty())
            s.sizes_[*file->name] = std::max(s.sizes_[*file->name], size);
        file->base.pMethods = &s.methods_;
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs*, const char* zName, int syncDir) {
        SmallDiskVfs& s = self();
        int rc = s.real_->xDelete(s.real_, zName, syncDir);
        // The bytes come back to the budget only once the real delete has succeeded.
        if (rc == SQLITE_OK) s.sizes_.erase(zName);
        return rc;
    }

    void wrap(const sqlite3_io_methods* first) {
        // Copying keeps the real table's version, which tells SQLite which of the later methods
        // exist.
        methods_ = *first;
        methods_.xClose = [](sqlite3_file* f) {
            int rc = inner(f)->xClose(real(f));
            delete reinterpret_cast<File*>(f)->name;
            return rc;
        };
        // The end of the write is the size needed: 4096 bytes at offset 8192 need 12288. A refused
        // write never reaches the real file.
        methods_.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            if (!self().allows(name(f), offset + amount)) return SQLITE_FULL;
            return inner(f)->xWrite(real(f), data, amount, offset);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            int rc = inner(f)->xTruncate(real(f), size);
            if (rc == SQLITE_OK && !name(f).empty()) self().sizes_[name(f)] = size;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return inner(f)->xRead(real(f), data, amount, offset);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) { return inner(f)->xSync(real(f), flags); };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return inner(f)->xFileSize(real(f), size); };
        methods_.xLock = [](sqlite3_file* f, int level) { return inner(f)->xLock(real(f), level); };
        methods_.xUnlock = [](sqlite3_file* f, int level) { return inner(f)->xUnlock(real(f), level); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return inner(f)->xCheckReservedLock(real(f), out);
        };
        // An accepted hint is counted in full at once, so later writes up to that size cost
        // nothing more.
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            // Growing the file ahead of writes would go round the budget.
            if (op == SQLITE_FCNTL_SIZE_HINT && !self().allows(name(f), *static_cast<sqlite3_int64*>(arg)))
                return SQLITE_FULL;
            return inner(f)->xFileControl(real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) { return inner(f)->xSectorSize(real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return inner(f)->xDeviceCharacteristics(real(f)); };
        methods_.xShmMap = [](sqlite3_file* f, int region, int regionSize, int extend, void volatile** out) {
            const std::string shm = name(f) + "-shm";
            // Regions count from zero, so mapping region 1 of 32768 bytes needs 2 * 32768 = 65536.
            if (extend && !self().allows(shm, sqlite3_int64(region + 1) * regionSize)) return SQLITE_FULL;
            return inner(f)->xShmMap(real(f), region, regionSize, extend, out);
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return inner(f)->xShmLock(real(f), offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { inner(f)->xShmBarrier(real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            if (deleteFlag) self().sizes_.erase(name(f) + "-shm");
            return inner(f)->xShmUnmap(real(f), deleteFlag);
        };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return inner(f)->xFetch(real(f), offset, amount, out);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return inner(f)->xUnfetch(real(f), offset, p);
        };
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    // Bytes charged to each file by name, with shared memory under the store's name plus "-shm".
    std::map<std::string, sqlite3_int64> sizes_;
    sqlite3_int64 budget_ = 0;
    bool full_ = false;
    int refusals_ = 0;
};
