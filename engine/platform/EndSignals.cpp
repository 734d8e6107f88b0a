#include "engine/platform/EndSignals.h"

#include <signal.h>

namespace engine {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t g_received = 0;
struct sigaction g_before[3];
struct sigaction g_pipeBefore;
// Only the outermost one installs and restores: the platform's, inside the one main holds from
// before boot, keeps a signal that came during boot.
int g_depth = 0;

void onSignal(int sig) {
    if (g_received != 0) {
        // Asked twice: the run is not ending by itself.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    g_received = sig;
}

}  // namespace

EndSignals::EndSignals() {
    if (g_depth++ > 0) return;
    g_received = 0;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &sa, &g_before[i]);
    // A write to a peer that is gone (the X server's socket when the display goes, an output's
    // pipe whose reader left) fails as an error the run reports and ends on, rather than killing
    // the process with what it had not stored yet.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_pipeBefore);
}

EndSignals::~EndSignals() {
    if (--g_depth > 0) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_before[i], nullptr);
    ::sigaction(SIGPIPE, &g_pipeBefore, nullptr);
}

int EndSignals::received() { return g_received; }

}  // namespace engine
