#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

using namespace pc98;

namespace {

struct Input : ::testing::Test {
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(headless_parse("wait 999999999", "t", &err));  // no end while the test runs
        headless_install();
        machine_reset();
    }
    std::vector<int> drain() {
        std::vector<int> out;
        while (input_pending() && kbhit()) out.push_back(getch());
        return out;
    }
};

TEST_F(Input, SpecialKeyDefinitionsComeBackAsWritten) {
    uint8_t def[16] = {0x1D, 0x2D};
    fnkey_write(21, def);  // ROLL UP
    uint8_t f3[16] = {0x1D, 0x22};
    fnkey_write(3, f3);
    uint8_t back[16];
    fnkey_read(21, back);
    EXPECT_EQ(back[0], 0x1D);
    EXPECT_EQ(back[1], 0x2D);
    EXPECT_EQ(back[2], 0);
    // The all-keys block: keys 1..20 of 16 bytes, then 21..31 of 6.
    uint8_t all[386];
    fnkey_read(0, all);
    EXPECT_EQ(all[2 * 16], 0x1D);
    EXPECT_EQ(all[2 * 16 + 1], 0x22);
    EXPECT_EQ(all[320], 0x1D);
    EXPECT_EQ(all[321], 0x2D);
    // Writing the block back restores what was saved.
    uint8_t other[16] = {'x'};
    fnkey_write(21, other);
    fnkey_write(0, all);
    fnkey_read(21, back);
    EXPECT_EQ(back[1], 0x2D);
}

TEST_F(Input, KeysSendTheirCurrentDefinitions) {
    uint8_t up[16] = {0x1E};
    fnkey_write(25, up);
    press_key(Key::Up);
    press_key(Key::Return);
    press_key(Key::F1);  // still the machine's own definition: ESC S
    EXPECT_EQ(drain(), (std::vector<int>{0x1E, 0x0D, 0x1B, 'S'}));
    // CTRL+f·n sends its definition only in the mode the program chose.
    uint8_t c1[16] = {0x1D, 0x2C};
    fnkey_write(42, c1);
    press_key(Key::CtrlF1);
    EXPECT_TRUE(drain().empty());
    fnkey_mode(0);
    press_key(Key::CtrlF1);
    EXPECT_EQ(drain(), (std::vector<int>{0x1D, 0x2C}));
}

int repairs = 0;
int repairAndGoOn() { ++repairs; return 99; }
void ignoreStop() { ++repairs; }

TEST_F(Input, BreakAndStopRunTheirRoutines) {
    ctrlbrk(repairAndGoOn);
    setcbrk(1);
    repairs = 0;
    press_key(Key::CtrlC);
    EXPECT_EQ(repairs, 1);
    EXPECT_FALSE(input_pending());
    setvect(0x06, ignoreStop);
    press_key(Key::Stop);
    EXPECT_EQ(repairs, 2);
}

TEST_F(Input, MousePressesAreCountedUntilQueried) {
    ASSERT_EQ(mouse_reset(), -1);
    mouse_move(100, 50);
    mouse_button(0, true);
    EXPECT_TRUE(input_pending());  // a press not yet seen
    int down, presses, x, y;
    mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(x, 100);
    EXPECT_FALSE(input_pending());
    mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(presses, 0);  // still down, no new press
    // A press and its release between two queries (an instant click, a tap): the
    // press shows, and the release at the next poll.
    mouse_button(0, false);
    mouse_button(0, true);
    mouse_button(0, false);
    mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(presses, 1);
    mouse_left_info(&down, &presses, &x, &y);
    EXPECT_EQ(down, 0);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(input_pending());
    int bx, by, buttons;
    mouse_button(1, true);
    mouse_position(&bx, &by, &buttons);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(bx, 100);
}

// Events that come in one batch before the program looks: each press is seen,
// one edge a poll, at the place where it was made; moves after it wait their turn.
TEST_F(Input, EveryPressOfABatchIsSeenWhereItWasMade) {
    ASSERT_EQ(mouse_reset(), -1);
    mouse_move(10, 20);
    mouse_button(0, true);
    mouse_button(0, false);
    mouse_move(30, 40);
    mouse_button(0, true);
    mouse_button(0, false);
    mouse_move(50, 60);
    struct Seen {
        int x, y, buttons, down, presses;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 6; ++i) {
        Seen s{};
        int px, py;
        mouse_position(&s.x, &s.y, &s.buttons);
        mouse_left_info(&s.down, &s.presses, &px, &py);
        seen.push_back(s);
    }
    const Seen want[] = {{10, 20, 1, 1, 1}, {10, 20, 0, 0, 0}, {30, 40, 1, 1, 1},
                         {30, 40, 0, 0, 0}, {50, 60, 0, 0, 0}, {50, 60, 0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen[i].x, want[i].x) << i;
        EXPECT_EQ(seen[i].y, want[i].y) << i;
        EXPECT_EQ(seen[i].buttons, want[i].buttons) << i;
        EXPECT_EQ(seen[i].down, want[i].down) << i;
        EXPECT_EQ(seen[i].presses, want[i].presses) << i;
    }
    EXPECT_FALSE(input_pending());
    // A program that never looks keeps a bounded number of events, and a reset of
    // the driver forgets them.
    for (int i = 0; i < 1000; ++i) mouse_button(0, i % 2 == 0);
    EXPECT_TRUE(input_pending());
    mouse_reset();
    EXPECT_FALSE(input_pending());
}

TEST_F(Input, PointerIsDrawnOnlyWhileShown) {
    std::vector<uint32_t> pic(GFX_W * GFX_H);
    mouse_reset();
    uint8_t arrow[64] = {0x80, 0x00, 0xC0, 0x00};
    mouse_set_pointer(0, 0, arrow);
    mouse_move(10, 10);
    compose(pic.data());
    EXPECT_EQ(pic[10 * GFX_W + 10], 0u);
    mouse_show();
    compose(pic.data());
    EXPECT_EQ(pic[10 * GFX_W + 10], 0xFFFFFFu);
    EXPECT_EQ(pic[11 * GFX_W + 11], 0xFFFFFFu);
    mouse_hide();
    compose(pic.data());
    EXPECT_EQ(pic[10 * GFX_W + 10], 0u);
}

TEST(Rand, FixedGeneratorRepeatsForASeed) {
    pc98::srand(1);
    EXPECT_EQ(pc98::rand(), 346);  // (1 * 22695477 + 1) >> 16
    pc98::srand(12345);
    std::vector<int> a, b;
    for (int i = 0; i < 100; ++i) a.push_back(pc98::rand());
    pc98::srand(12345);
    for (int i = 0; i < 100; ++i) b.push_back(pc98::rand());
    EXPECT_EQ(a, b);
    for (int v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}

}  // namespace
