// The game's command-line parser on arbitrary command lines: the input is the whole argument list,
// each argument ended by a zero byte as the kernel hands it over, the program's name first (an
// empty input is a start with no arguments at all, not even the name). The parser must return
// -1 (run), 0 (--help) or 2 with one line on standard error beginning "error: ", and what it lets run
// must lie within its limits. The tools' --screen reader is held to the game's one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/game-tools/Readers.h"
#include "apps/game/Options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // --help prints the usage to standard output, which libFuzzer does not use.
    if (std::FILE* null = std::fopen("/dev/null", "w")) {
        std::fflush(stdout);
        dup2(fileno(null), STDOUT_FILENO);
        std::fclose(null);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    for (std::size_t at = 0; at < size;) {
        const void* zero = std::memchr(data + at, 0, size - at);
        const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
        args.emplace_back(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    // The parser's complaint is caught in memory instead of filling the fuzzer's log; sanitizer
    // reports write to the descriptor and still show.
    char* said = nullptr;
    std::size_t saidSize = 0;
    std::FILE* capture = open_memstream(&said, &saidSize);
    if (!capture) std::abort();
    std::FILE* const realStderr = stderr;
    stderr = capture;
    Options o;
    const int rc = parseOptions(static_cast<int>(args.size()), argv.data(), o);
    stderr = realStderr;
    std::fclose(capture);
    const std::string complaint(said, saidSize);
    std::free(said);

    if (rc == 2) {
        if (complaint.rfind("error: ", 0) != 0 || complaint.back() != '\n') __builtin_trap();
    } else if (rc == -1) {
        if (!complaint.empty()) __builtin_trap();
        if (o.frames && (*o.frames < 0 || *o.frames > Options::kMaxFrames)) __builtin_trap();
        if (!(o.dt >= Options::kMinDt && o.dt <= Options::kMaxDt)) __builtin_trap();
        if (o.seconds && !(*o.seconds >= 0 && *o.seconds / o.dt <= static_cast<double>(Options::kMaxFrames)))
            __builtin_trap();
        if (o.shots.size() != o.shotTimes.size()) __builtin_trap();
        int w = 0, h = 0;
        if (!parseScreen(o.window, w, h)) __builtin_trap();
    } else if (rc != 0) {
        __builtin_trap();
    }

    for (const std::string& a : args) {
        int gameW = -1, gameH = -1, toolW = -1, toolH = -1;
        const bool game = parseScreen(a, gameW, gameH);
        if (game != tools::parseSize(a, toolW, toolH)) __builtin_trap();
        if (game && (gameW != toolW || gameH != toolH)) __builtin_trap();
    }
    return 0;
}
