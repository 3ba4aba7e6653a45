#include "tests/opening/opening_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/host.h"
#include "platform/inject.h"
#include "platform/machine.h"

TestHost testHost;

namespace {

bool openDisplay(std::string*) { return true; }
void closeDisplay() {}

// As the headless host: a poll that finds nothing waits until one poll period
// has passed since the previous poll.
void poll(bool empty) {
    TestHost& h = testHost;
    const uint64_t previous = h.lastPoll;
    ++h.polls;
    if (empty && h.now < previous + 1) h.now = previous + 1;
    h.lastPoll = h.now;
    while (h.typed < h.typing.size() && h.typing[h.typed].at <= h.now) {
        const TestHost::Typing& t = h.typing[h.typed++];
        if (t.key >= 0) pc98::press_key(pc98::Key(t.key));
        else pc98::type_sjis(t.bytes);
    }
    if (h.onPoll) h.onPoll();
}

void pause(unsigned ms) {
    testHost.waits.push_back({testHost.now, ms});
    testHost.now += ms;
}

uint64_t nowMs() { return testHost.now; }
long nowSeconds() { return testHost.startSeconds + long(testHost.now / 1000); }
void bell() { ++testHost.bells; }

}  // namespace

void installTestHost() {
    testHost = TestHost{};
    pc98::machine_reset();
    pc98::set_host(pc98::Host{openDisplay, closeDisplay, poll, pause, nowMs, nowSeconds, bell, nullptr});
}

void startScreen() {
    int driver = pc98::DETECT, mode = 0;
    pc98::initgraph(&driver, &mode, "");
}

bool cellBlank(int col, int row) {
    const pc98::TextCell& c = pc98::vm.text[row - 1][col - 1];
    return c.part == 0 && (c.ch == ' ' || c.ch == 0);
}

std::string columnText(int x) {
    std::vector<std::string> rows;
    for (int row = 1; row <= pc98::TEXT_ROWS; ++row) {
        const pc98::TextCell& a = pc98::vm.text[row - 1][x - 1];
        std::string cell;
        if (a.part == 1 && x < pc98::TEXT_COLS && pc98::vm.text[row - 1][x].part == 2)
            cell = pc98::sjis_to_utf8(std::string{char(a.ch), char(pc98::vm.text[row - 1][x].ch)});
        else if (a.part == 0 && a.ch > ' ')
            cell = pc98::sjis_to_utf8(std::string(1, char(a.ch)));
        else
            cell = "_";
        if (cell == "\xE3\x80\x80") cell = "_";  // a full-width space
        rows.push_back(cell);
    }
    while (!rows.empty() && rows.back() == "_") rows.pop_back();
    std::string out;
    for (const auto& r : rows) out += r;
    return out;
}

std::string sjis(const std::string& utf8) {
    bool ok = true;
    std::string s = pc98::utf8_to_sjis(utf8, &ok);
    EXPECT_TRUE(ok) << utf8;
    return s;
}

void InScratchFolder::SetUp() {
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::string pattern = ::testing::TempDir() + "opening-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    folder = buf.data();
    ASSERT_EQ(chdir(folder.c_str()), 0);
}

void InScratchFolder::TearDown() {
    (void)!chdir(previous.c_str());
    std::system(("rm -rf '" + folder + "'").c_str());
}

void InScratchFolder::writePrologue(const std::string& bytes) {
    std::ofstream(folder + "/CONSTTN.DAT", std::ios::binary) << bytes;
}
