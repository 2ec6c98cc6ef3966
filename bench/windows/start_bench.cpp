// How long a player waits for the installer's window, against a program that
// makes the same window and nothing else: each started in turn (the order
// alternating, so that neither always follows the other), timed from its
// start to its window shown, then closed. Prints the medians and their ratio.
//   start_bench <installer.exe> <bare_window.exe> [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "started_window.h"

namespace {

using qm::bench::nowMs;

// Milliseconds from the start of exe to its window shown; negative when it never shows.
double timeToWindow(const std::wstring& exe) {
    qm::bench::StartedProgram program;
    const double started = nowMs();
    if (!program.start(exe)) return -1;
    for (int polls = 0; polls < 30000; ++polls) {
        if (program.shownWindow() != nullptr) return nowMs() - started;
        Sleep(1);
    }
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::wstring wide(const char* s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: start_bench <installer.exe> <bare_window.exe> [runs]\n");
        return 2;
    }
    const std::wstring installer = wide(argv[1]), bare = wide(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 24;
    // One start of each first: the system's caches are warm for every timed run.
    if (timeToWindow(installer) < 0 || timeToWindow(bare) < 0) {
        std::fprintf(stderr, "start_bench: a window never showed\n");
        return 1;
    }
    std::vector<double> installerMs, bareMs;
    for (int i = 0; i < runs; ++i) {
        const bool installerFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool timeInstaller = (k == 0) == installerFirst;
            const double ms = timeToWindow(timeInstaller ? installer : bare);
            if (ms < 0) {
                std::fprintf(stderr, "start_bench: a window never showed\n");
                return 1;
            }
            (timeInstaller ? installerMs : bareMs).push_back(ms);
        }
    }
    const double a = median(installerMs), b = median(bareMs);
    std::printf("start_installer_ms %.1f\n", a);
    std::printf("start_bare_window_ms %.1f\n", b);
    std::printf("start_vs_bare_window %.3f\n", a / b);
    return 0;
}
