// The opening's scenes in virtual time: the panel orders, the fades, SPACE and the
// other keys, and the way out.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "opening/opening.h"
#include "tests/opening/opening_fixture.h"

namespace {

// The DOS C library's generator, written out here to predict the order.
int firstRand(unsigned seed) { return int(((seed * 22695477u + 1u) >> 16) & 0x7FFF); }

TEST(PanelOrder, SixOrdersAppearAboutEquallyOften) {
    // Seeds as the opening takes them: the current time, one second after another.
    std::array<int, 6> count{};
    const unsigned first = 1767225600u;
    for (unsigned s = first; s < first + 6000; ++s) {
        pc98::srand(s);
        const int order = chooseOrder();
        ASSERT_GE(order, 0);
        ASSERT_LE(order, 5);
        ++count[order];
    }
    for (int o = 0; o < 6; ++o) {
        EXPECT_GT(count[o], 850) << "order " << o;
        EXPECT_LT(count[o], 1150) << "order " << o;
    }
}

class Opening : public InScratchFolder {
protected:
    void SetUp() override {
        InScratchFolder::SetUp();
        writePrologue(sjis("日本国憲法\r\n前文\r\n"));
        installTestHost();
    }
};

// The panels of the order in which they first show: '1' writer (blue at the top
// left), '2' maker (red at the top right), '3' product family (yellow at the
// bottom). The start second is chosen so that the first rand gives the order.
TEST_F(Opening, PanelsPlayInTheOrderChosenBeforeTheTitle) {
    for (int wanted = 0; wanted < 6; ++wanted) {
        installTestHost();
        long start = 1767225600;
        while (int(long(firstRand(unsigned(start))) * 6 / 32768) != wanted) ++start;
        testHost.startSeconds = start;
        std::string shown;
        testHost.onPoll = [&] {
            struct Probe {
                int x, y, colour;
                char panel;
            } probes[] = {{100, 25, 1, '1'}, {500, 25, 4, '2'}, {300, 305, 14, '3'}};
            for (const Probe& p : probes)
                if (pc98::vm.gfx[p.y][p.x] == p.colour && shown.find(p.panel) == std::string::npos) shown += p.panel;
        };
        EXPECT_EQ(runOpening(), 0);
        EXPECT_EQ(opening.order, wanted);
        EXPECT_EQ(shown, std::string(panelOrders + 3 * wanted, 3)) << "order " << wanted;
    }
}

struct Sample {
    uint64_t at;
    PaletteEntry title, label;  // colours 6 and 7
};

bool same(const PaletteEntry& e, int r, int g, int b) { return e.red == r && e.green == g && e.blue == b; }

TEST_F(Opening, TitleFadesOneChannelAStepEvery100ms) {
    startOpening();
    std::vector<Sample> samples;
    testHost.onPoll = [&] { samples.push_back({testHost.now, paletteTable.entry[6], paletteTable.entry[7]}); };
    ASSERT_EQ(playTitle(), 0);
    ASSERT_FALSE(samples.empty());
    const uint64_t t0 = samples.front().at;
    std::map<uint64_t, Sample> byTime;
    for (const Sample& s : samples) byTime[s.at - t0] = s;
    // What the colours were at the first look at or after t.
    struct {
        std::map<uint64_t, Sample>* m;
        Sample operator[](uint64_t t) const {
            auto it = m->lower_bound(t);
            return it == m->end() ? Sample{} : it->second;
        }
    } at{&byTime};

    // The values each fade sets, one channel a step: red, green, blue, red, ...
    std::vector<std::array<int, 3>> up, down;
    std::array<int, 3> v{0, 0, 0};
    for (int k = 0; k < 45; ++k) {
        up.push_back(v);
        ++v[k % 3];
    }
    v = {15, 15, 15};
    for (int k = 0; k < 45; ++k) {
        down.push_back(v);
        --v[k % 3];
    }
    EXPECT_EQ(up.back(), (std::array<int, 3>{15, 15, 14}));
    EXPECT_EQ(down.back(), (std::array<int, 3>{0, 0, 1}));

    // Colour 6 fades in over 4.5 s, one change every 100 ms; colour 7 follows; both
    // stay 1.5 s and fade out together over 4.5 s.
    for (int k = 0; k < 45; ++k) {
        const auto& u = up[k];
        ASSERT_TRUE(byTime.count(100 * (k + 1))) << k;
        EXPECT_TRUE(same(at[100 * (k + 1)].title, u[0], u[1], u[2])) << "colour 6, step " << k;
        EXPECT_TRUE(same(at[4500 + 100 * (k + 1)].label, u[0], u[1], u[2])) << "colour 7, step " << k;
        // The last value of the fade out is replaced by black before anything
        // looks again.
        if (k == 44) continue;
        const auto& d = down[k];
        const uint64_t t = 9000 + 1500 + 100 * (k + 1);
        EXPECT_TRUE(same(at[t].title, d[0], d[1], d[2])) << "fade out, step " << k;
        EXPECT_TRUE(same(at[t].label, d[0], d[1], d[2])) << "fade out, step " << k;
    }
    EXPECT_TRUE(same(at[16500].title, 0, 0, 0));
    // 15 changes a channel: from the first value that colour 6 shows to the first
    // value of the fade out, (15, 15, 15).
    int changes[3] = {};
    PaletteEntry last = at[100].title;
    for (int k = 1; k <= 45; ++k) {
        const PaletteEntry e = k < 45 ? at[100 * (k + 1)].title : at[10600].title;
        changes[0] += e.red != last.red;
        changes[1] += e.green != last.green;
        changes[2] += e.blue != last.blue;
        last = e;
    }
    EXPECT_EQ(changes[0], 15);
    EXPECT_EQ(changes[1], 15);
    EXPECT_EQ(changes[2], 15);

    // The waits: 45 + 45 steps of 100 ms, 1.5 s, 45 steps, 1.5 s, then the subject.
    std::vector<unsigned> waits;
    for (const auto& w : testHost.waits) waits.push_back(w.ms);
    std::vector<unsigned> wanted(90, 100);
    wanted.push_back(1500);
    wanted.insert(wanted.end(), 45, 100);
    for (unsigned ms : {1500u, 1000u, 800u, 100u, 100u}) wanted.push_back(ms);
    EXPECT_EQ(waits, wanted);
}

TEST_F(Opening, LogoComesUpWithTheSubjectAndTheHint) {
    startOpening();
    ASSERT_EQ(playTitle(), 0);
    // The default palette again, with 5 and 6 of the landscape.
    EXPECT_TRUE(same(paletteTable.entry[5], 0, 2, 2));
    EXPECT_TRUE(same(paletteTable.entry[6], 7, 3, 1));
    EXPECT_TRUE(same(paletteTable.entry[7], 11, 11, 11));
    EXPECT_TRUE(same(paletteTable.entry[11], 8, 15, 15));
    EXPECT_EQ(pc98::vm.gfx[0][0], 11);    // the sky
    EXPECT_EQ(pc98::vm.gfx[399][0], 0);   // the bottom band
    auto white = [](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pc98::vm.gfx[y][x] == 15;
        return n;
    };
    // "憲" and "法" at size 6 (96 pixels) centred on (219, 219) and (419, 219);
    // nothing but the landscape's own white between them.
    EXPECT_GT(white(171, 171, 267, 267), 1000);
    EXPECT_GT(white(371, 171, 467, 267), 1000);
    EXPECT_EQ(white(280, 200, 360, 267), 0);
    // The hint at size 1 on the bottom band.
    EXPECT_GT(white(100, 384, 240, 399), 100);
}

TEST(Space, SpacePressedReadsEveryWaitingKey) {
    struct Case {
        const char* typed;
        int space;
    } cases[] = {
        {"", 0}, {" ", 1}, {"a", 0}, {"a b", 1}, {"\r", 0}, {"\x1B", 0},
        {"\x82\xA0", 0},      // あ: two bytes, neither of them a space
        {"\x82\xA0 \r", 1},
    };
    for (const Case& c : cases) {
        installTestHost();
        pc98::type_sjis(c.typed);
        EXPECT_EQ(spacePressed(), c.space) << '"' << c.typed << '"';
        EXPECT_EQ(pc98::kbhit(), 0) << "keys left after \"" << c.typed << '"';
    }
}

uint64_t endOfUndisturbedRun() {
    installTestHost();
    EXPECT_EQ(runOpening(), 0);
    return testHost.now;
}

TEST_F(Opening, SpaceEndsTheOpeningAtTheNextCheck) {
    const uint64_t full = endOfUndisturbedRun();
    // Times in every scene: the fades, the pauses of the title, the panels, the
    // prologue, the wipe.
    for (uint64_t t : {1u, 450u, 4550u, 9800u, 16000u, 17990u, 19000u, 20300u, 26000u, 33000u, 40000u,
                       45000u, 50000u, 54000u, 56000u, 57500u, 58500u}) {
        ASSERT_LT(t, full);
        installTestHost();
        testHost.typing.push_back({t, " "});
        EXPECT_EQ(runOpening(), 0);
        EXPECT_GE(testHost.now, t);
        EXPECT_LE(testHost.now, t + 1500) << "SPACE at " << t;
        // The way out: the graphics cleared, STOP given back.
        bool clear = true;
        for (int y = 0; y < 400 && clear; ++y)
            for (int x = 0; x < 640 && clear; ++x) clear = pc98::vm.gfx[y][x] == 0;
        EXPECT_TRUE(clear) << "SPACE at " << t;
        EXPECT_EQ(pc98::getvect(0x06), nullptr);
    }
}

TEST_F(Opening, OtherKeysCtrlCAndStopAreIgnored) {
    const uint64_t full = endOfUndisturbedRun();
    const std::string columns = columnText(79) + "|" + columnText(76);
    installTestHost();
    testHost.typing = {{2000, "\r"}, {20500, "x"}, {21000, "", int(pc98::Key::CtrlC)},
                       {30000, "", int(pc98::Key::Stop)}, {52000, "\x82\xA0"}, {56000, "", int(pc98::Key::F1)}};
    EXPECT_EQ(runOpening(), 0);
    // As long as without the keys, but for the polls that read them.
    EXPECT_NEAR(double(testHost.now), double(full), 10.0);
    EXPECT_EQ(columnText(79) + "|" + columnText(76), columns);
    EXPECT_EQ(pc98::kbhit(), 0);
}

TEST_F(Opening, TheWholeRunIsTheSumOfItsWaitsAndOnePollAStepOfTheBars) {
    const uint64_t full = endOfUndisturbedRun();
    uint64_t waited = 0;
    for (const auto& w : testHost.waits) waited += w.ms;
    // The Part's waits for two prologue columns: the title 18.5 s, 1 s, the
    // panels 6 + 7 + 20 s, the columns 2 x 0.5 s, the wipe 2 s and 1 s at the end.
    EXPECT_EQ(waited, 18500u + 1000u + 33000u + 1000u + 2000u + 1000u);
    // The growing bars check for SPACE once a step: 221 + 211 + 11 (writer),
    // 241 + 231 + 51 + 41 (maker), 599 + 61 + 151 (product family), 640 (wipe);
    // the first check of each loop follows a wait and costs nothing.
    const uint64_t barSteps = 443 + 564 + 811 + 640 - 9;
    EXPECT_EQ(full, waited + barSteps);
    // The end: the graphics cleared, the prologue still on the text plane, the
    // cursor and the function-key row hidden.
    EXPECT_EQ(pc98::vm.gfx[200][320], 0);
    EXPECT_EQ(columnText(79), "日本国憲法");
    EXPECT_FALSE(pc98::vm.cursorOn);
    EXPECT_TRUE(pc98::vm.fnRowHidden);
}

}  // namespace
