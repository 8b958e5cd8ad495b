// Start-up of the real application with many leader keys: from the process's start until it
// prints "tavlin: ready", with 10, 1,000 and 10,000 hot keys (or the counts the first argument
// lists) over the same small tree, the counts interleaved in every run. Nothing is typed while
// these start. Then, with the most hot keys, starts while control+option+T is tapped every 2 ms:
// whether the press the grab takes opens a session (and when, against ready), and whether the
// keyboard is free once that session ended by Escape, or at once when none opened.
//
// It types on $DISPLAY, so run it on a private X server:
//
//   Xvfb :58 -noreset -nolisten tcp & xvfb=$!
//   DISPLAY=:58 build/bench/tavlin_many_hot_keys_startup [counts] [runs]   # default 10,1000,10000 10
//   kill $xvfb
//
// TAVLIN_BENCH_EXECUTABLE names another build's `tavlin` to measure instead. Build with
// CMAKE_BUILD_TYPE=Release or RelWithDebInfo to measure.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HotKeysConfiguration.h"
#include "RealApplication.h"
#include "e2e/AppDriver.h"
#include "e2e/XDriver.h"

namespace {

using namespace std::chrono_literals;
using namespace tavlin::e2e;

constexpr int keyT = 17, keyEscape = 53;
constexpr auto readyLimit = 180s;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void print(const std::string& what, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-52s (no samples)\n", what.c_str());
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-52s median %8.1f ms   min %8.1f   max %8.1f\n", what.c_str(), median(samples), samples.front(),
                samples.back());
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    {
        std::istringstream list(argc > 1 ? argv[1] : "10,1000,10000");
        for (std::string item; std::getline(list, item, ',');) counts.push_back(std::atoi(item.c_str()));
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    if (counts.empty() || std::any_of(counts.begin(), counts.end(), [](int count) { return count <= 0; }) || runs <= 0) {
        std::fprintf(stderr, "usage: %s [count,count,...] [runs]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "tavlin_many_hot_keys_startup: DISPLAY is not set (run it on a private Xvfb)\n");
        return 2;
    }
    const std::string executable = tavlin::bench::measuredExecutable();
    auto seat = UserSeat::open();
    if (!seat) {
        std::fprintf(stderr, "tavlin_many_hot_keys_startup: cannot open %s with XTest\n", std::getenv("DISPLAY"));
        return 1;
    }
    const double loadBefore = loadAverage();
    std::vector<std::vector<double>> ready(counts.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t index = 0; index < counts.size(); ++index) {
            PrivateBus bus;
            AppHome home;
            home.writeConfiguration(tavlin::bench::configurationWithHotKeys(counts[index]));
            seat->takeFocusBack(1s);
            AppProcess app(executable, {}, home, bus.address());
            if (!app.waitUntilReady(readyLimit)) {
                std::fprintf(stderr, "%d hot keys: the application did not get ready\n%s\n", counts[index],
                             app.outputTail().c_str());
                return 1;
            }
            ready[index].push_back(milliseconds(Clock::now() - app.startTime()));
            app.stop();
        }
    }
    // Typed while the most hot keys are being set up.
    const int most = *std::max_element(counts.begin(), counts.end());
    std::vector<double> pressed, readyAfterPress, opened;
    int sessions = 0, openedBeforeReady = 0, keptKeyboard = 0;
    for (int run = 0; run < runs; ++run) {
        PrivateBus bus;
        AppHome home;
        home.writeConfiguration(tavlin::bench::configurationWithHotKeys(most));
        seat->takeFocusBack(1s);
        const auto mark = seat->counts();
        AppProcess app(executable, {}, home, bus.address());
        const auto first = seat->openSessionAsSoonAsGrabbed(xKey(keyT), 20s, false);
        if (!first) {
            std::fprintf(stderr, "no press was grabbed\n%s\n", app.outputTail().c_str());
            return 1;
        }
        pressed.push_back(milliseconds(first->pressed - app.startTime()));
        // The press's own grab comes first, then the session's, up to a second after ready.
        std::optional<Clock::time_point> readyAt, sessionAt;
        seat->waitUntil(
            [&] {
                const auto now = Clock::now();
                if (!sessionAt && seat->counts().grabs >= mark.grabs + 2) sessionAt = now;
                if (!readyAt && app.printedReady()) readyAt = now;
                return readyAt && (sessionAt || now > *readyAt + 1s);
            },
            readyLimit);
        if (!readyAt) {
            std::fprintf(stderr, "the application did not get ready\n%s\n", app.outputTail().c_str());
            return 1;
        }
        readyAfterPress.push_back(milliseconds(*readyAt - app.startTime()));
        if (sessionAt) {
            ++sessions;
            if (*sessionAt < *readyAt) ++openedBeforeReady;
            opened.push_back(milliseconds(*sessionAt - app.startTime()));
            const auto before = seat->counts();
            seat->tap(xKey(keyEscape));
            seat->waitForReleases(before, 1, 2s);
        }
        if (!seat->waitUntil([&] { return seat->keyboardFree(); }, 2s)) ++keptKeyboard;
        app.stop();
    }
    std::printf("tavlin_many_hot_keys_startup: %s, %d runs, load average %.2f before, %.2f after\n", executable.c_str(), runs,
                loadBefore, loadAverage());
    for (std::size_t index = 0; index < counts.size(); ++index)
        print("start -> \"tavlin: ready\", " + std::to_string(counts[index]) + " hot keys", ready[index]);
    for (std::size_t index = 1; index < counts.size(); ++index)
        std::printf("%-52s %8.2f x\n",
                    (std::to_string(counts[index]) + " against " + std::to_string(counts[0]) + " hot keys").c_str(),
                    median(ready[index]) / median(ready[0]));
    print("typed at start, " + std::to_string(most) + " hot keys: first press grabbed", pressed);
    print("  start -> ready", readyAfterPress);
    print("  start -> the session's grab", opened);
    std::printf("%-52s %d of %d (%d already before ready)\n", "  sessions opened by that press", sessions, runs,
                openedBeforeReady);
    std::printf("%-52s %d of %d\n", "  keyboard still held after Escape or without session", keptKeyboard, runs);
    return 0;
}
