#pragma once
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

// What a finished child process left behind.
struct ProgramResult {
    bool spawned = false;
    bool exited = false;  // false when a signal ended it (a crash, an abort)
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
};

// The environment a child gets: ours, and for a run that draws through Mesa, no leak report. Mesa's
// drivers are unloaded at exit with a few hundred bytes still held, which LeakSanitizer shows as
// "<unknown module>" frames that no suppression can match; the address checks stay on.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // A flag given on its own or inside a shell command line ("sh -c '... --png x.png'").
    bool draws = false;
    for (const auto& a : args)
        for (const char* flag : {"--png", "--offscreen", "--screenshot", "--render-capture"})
            draws = draws || a.find(flag) != std::string::npos;
    if (!draws) return env;
    bool set = false;
    for (auto& e : env)
        if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
            e += ":detect_leaks=0";
            set = true;
        }
    if (!set) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

// Runs `program` with `args` to completion, reading both of its output streams as it goes so that a
// chatty child never blocks on a full pipe.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args) {
    ProgramResult r;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return r;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(args);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawnError != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    r.spawned = true;

    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        r.exited = true;
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}
