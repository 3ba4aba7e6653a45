// A monkey over the courseware: qm417dem on a copy of a course, driven by a
// seeded random stream of keys, typed characters, clicks, double clicks, held
// buttons, drags of the top window and waits, for a number of polls; then it
// quits through the quit question. Afterwards the course files must be
// byte-identical, the learner's folder and the temporary folder as they were,
// and the run must have ended normally. A poll that never comes back (a hang)
// ends the run with the seed on standard error.
//
// Usage: courseware_monkey SEED POLLS COURSE_DIR
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "courseware/course.h"
#include "platform/host.h"
#include "platform/inject.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "platform/run.h"
#include "printer/keep.h"
#include "tests/support/input_driver.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace fs = std::filesystem;

namespace {

unsigned long seed = 0;
uint64_t randomPolls = 0;
std::mt19937_64 rng;
std::atomic<uint64_t> polls{0};
uint64_t emptyPolls = 0;  // polls with nothing pending: the program's own turns
uint64_t clockMs = 0;

int pick(int n) { return int(rng() % uint64_t(n)); }

// What the monkey is doing over several polls; a wait of its own beside them.
inputdriver::Gesture g;
uint64_t waitUntil = 0;

void movePointer() { pc98::mouse_move(pick(640), pick(400)); }

// Somewhere on the top window's top border or at its lower-right corner, so that
// drags move and resize windows; elsewhere otherwise.
void moveToTopWindowEdge() {
    if (topLevel() == 0 || pick(3) == 0) return movePointer();
    const CellRect r = levelRect(topLevel());
    if (pick(2) == 0)
        pc98::mouse_move((r.left + pick(r.right - r.left + 1) - 1) * 8 + 4, (r.top - 1) * 16 + 8);
    else
        pc98::mouse_move((r.right - 1) * 8 + 4, (r.bottom - 1) * 16 + 8);
}

const char* const typed[] = {"1", "2", "3", "4", "5", "6", "0", "a", "Z", " ", "あ", "漢", "１", "。"};

void randomEvent() {
    const int r = pick(100);
    if (r < 40) {
        // Keys that open things are common; quitting is confirmed rarely.
        const pc98::Key k = inputdriver::KEYS[pick(inputdriver::KEY_COUNT)];
        pc98::press_key(k);
    } else if (r < 52) {
        pc98::type_sjis(pc98::utf8_to_sjis(typed[pick(int(std::size(typed)))]));
    } else if (r < 64 || mouseState.enabled != '1') {
        // Buttons only while the mouse is on: a press no screen looks at waits.
        movePointer();
    } else if (r < 80) {
        moveToTopWindowEdge();
        inputdriver::click(g, pick(4) == 0 ? 1 : 0);
    } else if (r < 85) {
        // A double click: the second press follows the first release.
        inputdriver::click(g, 0, true);
    } else if (r < 95) {
        moveToTopWindowEdge();
        inputdriver::drag(g, 0, 1 + pick(30));
    } else {
        waitUntil = clockMs + uint64_t(pick(pick(10) == 0 ? 70000 : 3000));
    }
}

uint64_t framePolls[32] = {};

void poll(bool empty) {
    ++polls;
    if (pc98::signalled) pc98::request_close(0);
    if (inputdriver::inputWaiting(g, empty)) return;
    ++emptyPolls;
    clockMs += pc98::options.pollMs;
    if (inputdriver::continueGesture(g, [] { return std::pair<int, int>(pick(640), pick(400)); })) return;
    if (clockMs < waitUntil) return;
    if (course.currentFrame >= -1 && course.currentFrame < 31) ++framePolls[course.currentFrame + 1];
    if (emptyPolls < randomPolls) {
        // The quit question is mostly declined, so that the run goes on.
        if (inputdriver::screenShows(inputdriver::quitQuestion()) && pick(200) != 0) {
            pc98::press_key(pick(2) ? pc98::Key::Right : pc98::Key::Esc);
            return;
        }
        if (pick(4) == 0) randomEvent();
        return;
    }
    if (emptyPolls > randomPolls + 2000000) {
        std::fprintf(stderr, "monkey seed %lu: could not quit within 2 000 000 polls\n", seed);
        std::_Exit(7);
    }
    if (emptyPolls % 50 == 0) inputdriver::quitStep(g);
}

void pause(unsigned ms) { clockMs += ms; }
uint64_t nowMs() { return clockMs; }
long nowSeconds() { return pc98::options.startTime + long(clockMs / 1000); }
bool openDisplay(std::string*) { return true; }
void closeDisplay() {}
void bell() {}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path scratch;
std::vector<std::string> courseFiles, courseBytes;

int monkeyMain(int argc, char** argv) {
    pc98::set_host(pc98::Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, nullptr});
    std::thread([] {
        uint64_t last = ~0ull;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            const uint64_t now = polls.load();
            if (now == last) {
                std::fprintf(stderr, "monkey seed %lu: no poll for 60 s after poll %llu\n", seed,
                             (unsigned long long)now);
                std::_Exit(6);
            }
            last = now;
        }
    }).detach();
    installKeepingTarget(pc98::options.pdfFolder);
    if (startUp(argc, argv) != 0) return 2;
    runScreens();
    shutDown();
    int status = 0;
    for (size_t i = 0; i < courseFiles.size(); ++i)
        if (readAll(courseFiles[i]) != courseBytes[i]) {
            std::fprintf(stderr, "monkey seed %lu: %s changed\n", seed, courseFiles[i].c_str());
            status = 1;
        }
    if (readAll(scratch / "learner" / "txq") != "mine\n" || std::distance(fs::directory_iterator(scratch / "learner"),
                                                                         fs::directory_iterator{}) != 1) {
        std::fprintf(stderr, "monkey seed %lu: the learner's folder was touched\n", seed);
        status = 1;
    }
    if (!fs::is_empty(scratch / "tmp")) {
        std::fprintf(stderr, "monkey seed %lu: files left in the temporary folder\n", seed);
        status = 1;
    }
    std::printf("monkey seed %lu: %llu polls (%llu with input pending), %llu ms of virtual time, ended %s; "
                "polls by frame:",
                seed, (unsigned long long)emptyPolls, (unsigned long long)(polls.load() - emptyPolls), (unsigned long long)clockMs, status == 0 ? "clean" : "with faults");
    for (int f = 0; f < 32; ++f)
        if (framePolls[f]) std::printf(" %d:%llu", f - 1, (unsigned long long)framePolls[f]);
    std::printf("\n");
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: courseware_monkey SEED POLLS COURSE_DIR\n");
        return 2;
    }
    seed = std::strtoul(argv[1], nullptr, 10);
    randomPolls = std::strtoull(argv[2], nullptr, 10);
    rng.seed(seed);
    char tmpl[] = "/tmp/kenpo-monkey-XXXXXX";
    scratch = mkdtemp(tmpl);
    fs::create_directories(scratch / "learner");
    fs::create_directories(scratch / "tmp");
    fs::create_directories(scratch / "course");
    for (const char* name : {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd"}) {
        const fs::path to = scratch / "course" / name;
        fs::copy_file(fs::path(argv[3]) / name, to);
        courseFiles.push_back(to.string());
        courseBytes.push_back(readAll(to));
    }
    std::ofstream(scratch / "learner" / "txq") << "mine\n";
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    });
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    if (chdir((scratch / "learner").c_str()) != 0) return 2;
    std::fprintf(stderr, "monkey seed %lu, %llu polls\n", seed, (unsigned long long)randomPolls);
    const std::string printer = (scratch / "printer.out").string();
    std::vector<std::string> args = {"qm417dem", "--headless", "--printer", printer};
    args.insert(args.end(), courseFiles.begin(), courseFiles.end());
    std::vector<char*> av;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    static const pc98::ProgramInfo info{"qm417dem", "TEXT_DB KEY_INDEX MAIN_LIST MOCK_LIST", "the monkey"};
    return pc98::run(int(av.size()) - 1, av.data(), info, monkeyMain);
}
