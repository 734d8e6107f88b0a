// Runs a program once and prints what its run cost: the wall time from its start to its end, the
// processor time it used (user and system, as the kernel accounts it), and its page faults. The
// start-up rows of bench/run.sh take these from here rather than from the shell's clock, whose
// figure also holds the shell's own fork and wait, and which says nothing of CPU time.
// The program's output goes to /dev/null.
//
// usage: bench-run-timed PROGRAM [ARGS...]   prints "WALL_US CPU_US FAULTS"; exits with the
// program's status
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ); err != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(err));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            std::perror("wait4");
            return 1;
        }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    const long long wall = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
    const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
                          usage.ru_stime.tv_usec;
    std::printf("%lld %lld %ld\n", wall, cpu, usage.ru_minflt + usage.ru_majflt);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
