// A leaf key typed in a session on a large tree until the leaf's command ran: the root decision
// holds 1,000, 10,000, 100,000 and 300,000 one-key chances (or the sizes given), the leaf's the
// last of them. In the same runs, in alternating blocks, the floor: a program that grabs the key
// alone and spawns the same `xdg-open` stand-in on each press. Both are timed from the tap until
// the stand-in recorded the URL (polled every 0.1 ms). Prints the load average before and after.
//
// It types on $DISPLAY, so run it on a private X server with no window manager:
//
//   Xvfb :58 -noreset -nolisten tcp & xvfb=$!
//   DISPLAY=:58 build/bench/tavlin_large_tree_key_path [sessions] [sizes...]   # default 60
//   kill $xvfb
//
// TAVLIN_BENCH_EXECUTABLE names another build's `tavlin` to measure instead. Build with
// CMAKE_BUILD_TYPE=Release or RelWithDebInfo.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RealApplication.h"
#include "e2e/AppDriver.h"
#include "e2e/XDriver.h"

namespace {

using namespace std::chrono_literals;
using namespace tavlin::e2e;

constexpr int keyO = 31, keyT = 17, keyEscape = 53;
constexpr int blocks = 3;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

std::string loadAverage() {
    std::string one, five, fifteen;
    std::ifstream("/proc/loadavg") >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Control+option+T leads to `chances` one-key chances; O, the last, is the only one on its key.
std::string configuration(int chances) {
    std::string text = R"({"hotKeys": [{"combo": {"info": {"keyCode": 17, "modifiersCode": 6144}}}],)"
                       "\n\"decision\": {\"actions\": [], \"chances\": [\n";
    for (int i = 0; i < chances; ++i) {
        int key = i % 49;
        if (key >= keyO) ++key;
        if (i == chances - 1) key = keyO;
        if (i > 0) text += ",\n";
        text += R"(  {"pattern": {"key": {"allowedKeyCodes": [)" + std::to_string(key) +
                R"(]}}, "decision": {"actions": [{"openURL": {"url": "https://example.com/)" + std::to_string(i) +
                R"("}}], "chances": []}})";
    }
    return text + "\n]}}\n";
}

// Taps O and answers the time until the stand-in recorded one more URL.
std::optional<double> tapUntilOpened(UserSeat& seat, const AppHome& home) {
    const auto urls = home.openedURLs().size() + 1;
    const auto opened = home.root() / "opened.txt";
    const auto typed = Clock::now();
    seat.tap(xKey(keyO));
    // Polled finely, by the file's size: 2 ms steps would be as large as the floor itself.
    std::error_code error;
    while (Clock::now() - typed < 5s) {
        if (std::filesystem::file_size(opened, error) > 0 && !error && home.openedURLs().size() >= urls)
            return milliseconds(Clock::now() - typed);
        std::this_thread::sleep_for(100us);
    }
    return std::nullopt;
}

// Sessions lost on a loaded machine (no session opened, or the command did not run in time) are
// counted and tried again, up to a limit.
bool measureApplication(UserSeat& seat, const AppHome& home, const AppProcess& app, int sessions, std::vector<double>& out,
                        int& lost) {
    for (int i = 0; i < sessions;) {
        const auto mark = seat.counts();
        std::optional<double> took;
        if (seat.openSessionWithControlOption(xKey(keyT))) took = tapUntilOpened(seat, home);
        if (!seat.waitForReleases(mark, 1, 5s) && seat.keyboardHeld()) {
            seat.tap(xKey(keyEscape));
            seat.waitForReleases(mark, 1, 2s);
        }
        if (!took) {
            if (++lost > 3 + sessions) {
                std::fprintf(stderr, "too many sessions lost\n%s\n", app.outputTail().c_str());
                return false;
            }
            continue;
        }
        out.push_back(*took);
        ++i;
    }
    return true;
}

bool measureFloor(UserSeat& seat, const std::string& busAddress, int presses, std::vector<double>& out, int attempts = 3) {
    AppHome home;
    AppProcess floor(TAVLIN_SPAWN_FLOOR, {std::to_string(xKey(keyO)), "xdg-open", "https://example.com/floor"}, home, busAddress);
    if (!pollUntil([&] { return !seat.canGrabKey(xKey(keyO), 0); }, 10s)) {
        floor.stop();
        if (attempts > 1) return measureFloor(seat, busAddress, presses, out, attempts - 1);
        std::fprintf(stderr, "the floor did not grab the key\n");
        return false;
    }
    for (int i = 0; i < presses; ++i) {
        const auto took = tapUntilOpened(seat, home);
        if (!took) {
            std::fprintf(stderr, "the floor's command did not run\n");
            return false;
        }
        out.push_back(*took);
    }
    floor.stop();
    return pollUntil([&] { return seat.canGrabKey(xKey(keyO), 0); }, 5s);
}

} // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000, 100000, 300000};
    if (sessions < blocks || std::any_of(sizes.begin(), sizes.end(), [](int n) { return n <= 0; }) || !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "usage: DISPLAY=<private Xvfb> %s [sessions] [chances...]\n", argv[0]);
        return 2;
    }
    auto seat = UserSeat::open();
    if (!seat) {
        std::fprintf(stderr, "cannot open %s with XTest\n", std::getenv("DISPLAY"));
        return 1;
    }
    std::printf("tavlin_large_tree_key_path: %d sessions per size, leader key control+option+T, leaf key O last\n", sessions);
    std::printf("load average before: %s\n", loadAverage().c_str());
    for (const int size : sizes) {
        PrivateBus bus;
        AppHome home;
        home.writeConfiguration(configuration(size));
        AppProcess app(tavlin::bench::measuredExecutable(), {}, home, bus.address());
        if (!app.waitUntilReady(300s) || !seat->takeFocusFrom(app.pid(), 60s)) {
            std::fprintf(stderr, "the application did not get ready\n%s\n", app.outputTail().c_str());
            return 1;
        }
        std::this_thread::sleep_for(1s);
        // One session first: the file is decoded and looked at once, as after any change of it.
        std::vector<double> first, ours, floor;
        int lost = 0;
        if (!measureApplication(*seat, home, app, 1, first, lost)) return 1;
        for (int block = 0; block < blocks; ++block) {
            if (!measureFloor(*seat, bus.address(), sessions / blocks, floor)) return 1;
            seat->takeFocusBack(1s);
            if (!measureApplication(*seat, home, app, sessions / blocks, ours, lost)) return 1;
        }
        app.stop();
        std::printf("%7d chances: leaf key -> command median %6.2f ms (first session %6.2f), floor %6.2f ms, x%.2f; %d lost\n",
                    size, median(ours), first.front(), median(floor), median(ours) / median(floor), lost);
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
