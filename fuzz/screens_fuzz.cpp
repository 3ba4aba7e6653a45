// Fuzz target: the courseware's screens, played headless in-process over a
// course made for each input. The first eight bytes are the base keys of the
// question of the course and of the predicted question (each picked near the top
// of the signed 32-bit range or anywhere above 0, so that the keys of their
// choices, explanations and comments may wrap); the rest is the learner: one
// byte a poll, a key, a typed character, a move, a click, a drag or a wait.
// When the input is used up the program is quit through its quit question (or,
// if that does not come, asked to close). No screen may crash or break a
// sanitizer's rule, and every run must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "courseware/course.h"
#include "fuzz/fuzz_common.h"
#include "platform/host.h"
#include "platform/inject.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/pc98.h"
#include "printer/printer.h"
#include "tests/support/input_driver.h"
#include "tools/source.h"
#include "tools/writer.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "screens: %s\n", what.c_str());
    __builtin_trap();
}

// pc98::exit ends the program through the host's closeDisplay: here it unwinds
// back to the run.
struct ProgramEnded {};

const uint8_t* input = nullptr;
size_t inputSize = 0, inputAt = 0;
uint64_t clockMs = 0, emptyPolls = 0, quitPolls = 0;
inputdriver::Gesture g;
bool closeAsked = false;
constexpr uint64_t kQuitBudget = 20000;  // polls to reach the end once the input is used up

int nextByte() { return inputAt < inputSize ? input[inputAt++] : -1; }

const char* const kTyped[] = {"1", "2", "3", "4", "5", "6", "0", "a", " ", "あ", "１"};
constexpr int kTypedCount = int(sizeof kTyped / sizeof kTyped[0]);

// One byte of the input as the learner's act.
void act(int b) {
    const int kind = b >> 5, arg = b & 31;
    switch (kind) {
    case 0:
    case 1:
    case 2: pc98::press_key(inputdriver::KEYS[(b & 0x7F) % inputdriver::KEY_COUNT]); break;
    case 3: pc98::type_sjis(pc98::utf8_to_sjis(kTyped[arg % kTypedCount])); break;
    case 4: {
        // A move to a cell: the column from this byte, the row from the next.
        const int row = nextByte();
        pc98::mouse_move(arg * 20 + 4, (row < 0 ? 0 : row % 25) * 16 + 8);
        break;
    }
    case 5: inputdriver::click(g, arg & 1); break;
    case 6: inputdriver::drag(g, 0, 1 + arg % 8); break;
    default: clockMs += uint64_t(arg) * (arg > 28 ? 30000 : 400); break;
    }
}

void poll(bool empty) {
    if (inputdriver::inputWaiting(g, empty)) return;
    ++emptyPolls;
    clockMs += pc98::options.pollMs;
    if (inputdriver::continueGesture(g, [] {
            return std::pair<int, int>(int(emptyPolls * 37 % 640), int(emptyPolls * 53 % 400));
        }))
        return;
    if (const int b = nextByte(); b >= 0) return act(b);
    // The input is used up: close what is open and quit, confirmed.
    if (++quitPolls > kQuitBudget) {
        if (closeAsked) fault("the program did not end when asked to close");
        closeAsked = true;
        pc98::request_close(0);
    }
    if (quitPolls % 20 == 0) inputdriver::quitStep(g);
}

void pauseFor(unsigned ms) { clockMs += ms; }
uint64_t nowMs() { return clockMs; }
long nowSeconds() { return 946684800 + long(clockMs / 1000); }
bool openDisplay(std::string*) { return true; }
void closeDisplay() { throw ProgramEnded{}; }
void bell() {}

void discard(const PrinterJob&, const std::string&, PrinterDelivery* d) { d->outcome = PRN_SENT; }

int32_t pickKey(const uint8_t* p) {
    const uint32_t raw = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // Half of them in the top 40 000 keys, where the implied keys wrap.
    const int32_t k = raw & 1 ? int32_t(0x7FFFFFFF - (raw >> 1) % 40000) : int32_t((raw >> 1) & 0x3FFFFFFF);
    return k < 1 ? 1 : k;
}

void addText(CourseSource& c, std::map<int32_t, bool>& have, int32_t key, int16_t value,
             std::initializer_list<const char*> lines) {
    if (have[key]) return;
    have[key] = true;
    std::string stream;
    for (const char* l : lines) stream += pc98::utf8_to_sjis(l) + '\0';  // each with a hard line end
    c.texts.push_back({key, value, stream, {}});
}

// The course: a heading, the mock examination and one question in the main list,
// one predicted question, every text the two imply, the preface and the mock
// examination's instructions.
bool makeCourse(int32_t question, int32_t predicted, CourseImages& images) {
    CourseSource c;
    c.clickSpeed = 400;
    c.scrollSpeed = 60;
    c.squashSpeed = 200;
    c.printerMode = 1;
    c.scrambleOffset = 17;
    c.mainEntries = {{0, pc98::utf8_to_sjis("――　見出し　――"), {}},
                     {-1, pc98::utf8_to_sjis("翌年度予想問題"), {}},
                     {question, pc98::utf8_to_sjis("問題"), {}}};
    c.apdEntries = {{predicted, pc98::utf8_to_sjis("予想問題"), {}}};
    std::map<int32_t, bool> have;
    addText(c, have, 50020, 0, {"講座の前書きです。"});
    addText(c, have, 50010, 0, {"模擬試験の説明です。"});
    for (int32_t base : {question, predicted}) {
        const std::vector<int32_t> keys = impliedKeys(base);
        addText(c, have, keys[0], 2, {"問題文です。"});
        addText(c, have, keys[1], 0, {"１　肢一", "２　肢二"});
        addText(c, have, keys[2], 0, {"解説です。"});
        for (size_t i = 3; i < keys.size(); ++i) addText(c, have, keys[i], 0, {"講評です。"});
    }
    std::string error;
    return buildCourseImages(c, images, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static MemoryFile db("k38text.dat"), idx("k38text.idx"), mai("k38cntnt.mai"), apd("k38cntnt.apd");
    static const bool scratch = [] {
        // The text windows' work files go to a folder of the run's own, in the
        // temporary folder (fuzz/run keeps that in the build tree).
        static std::string folder;
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kenpo-screens-fuzz-XXXXXX";
        if (!mkdtemp(folder.data())) return false;
        setenv("TMPDIR", folder.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    if (!scratch) fault("no scratch folder");
    CourseImages images;
    if (!makeCourse(pickKey(data), pickKey(data + 4), images)) return 0;
    db.fill(images.db.data(), images.db.size());
    idx.fill(images.idx.data(), images.idx.size());
    mai.fill(images.mai.data(), images.mai.size());
    apd.fill(images.apd.data(), images.apd.size());

    input = data + 8;
    inputSize = size - 8;
    inputAt = 0;
    clockMs = emptyPolls = quitPolls = 0;
    g = inputdriver::Gesture{};
    closeAsked = false;

    pc98::machine_reset();
    pc98::options = pc98::Options{};
    pc98::options.headless = true;
    pc98::set_host(pc98::Host{openDisplay, closeDisplay, poll, pauseFor, nowMs, nowSeconds, bell, nullptr});
    setPrinterTarget(PrinterTarget{discard, ""});
    std::string a0 = "qm417dem";
    std::vector<char*> argv = {a0.data(), const_cast<char*>(db.path().c_str()), const_cast<char*>(idx.path().c_str()),
                               const_cast<char*>(mai.path().c_str()), const_cast<char*>(apd.path().c_str()), nullptr};
    try {
        if (startUp(5, argv.data()) != 0) fault("the course was refused");
        runScreens();
        shutDown();
        pc98::exit(0);
    } catch (const ProgramEnded&) {
    }
    return 0;
}
