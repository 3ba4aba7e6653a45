// The rule of the waits of the window and browser hosts, on a clock of the
// test's own: what a program's waits last whatever the machine's load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>

#include "platform/waits.h"

using pc98::WaitChain;

namespace {

// A host's wait loop over a fake clock, as the window host's: the deadline by
// the rule, then sleeps of at most 10 ms, each of which wakes `late` ms after
// it was due. Waits whose deadline is less than `shortest` ms away are not slept
// at all and left to add up, as the browser host does.
struct FakeHost {
    uint64_t now = 0;
    WaitChain chain;
    unsigned late = 0;
    unsigned shortest = 0;

    // How long the wait took from its call.
    uint64_t wait(unsigned ms) {
        const uint64_t called = now;
        const uint64_t end = chain.begin(now, ms);
        if (end >= now + shortest)
            while (now < end) now += std::min<uint64_t>(10, end - now) + late;
        chain.end(now);
        return now - called;
    }
};

TEST(Waits, TheFirstWaitLastsWhatItAsksWhateverTheStartUpTook) {
    for (uint64_t startUp : {0u, 1u, 5u, 19u, 20u, 21u, 300u}) {
        for (unsigned ms : {1u, 33u, 100u}) {
            FakeHost h;
            h.now = startUp;
            EXPECT_GE(h.wait(ms), ms) << "start-up " << startUp << " ms, a wait of " << ms;
        }
    }
}

// N waits of M ms with the program's work between them last N x M within 1 %,
// from the first call to the last return; never less when every wait is slept.
TEST(Waits, ChainedWaitsKeepTheirRhythm) {
    struct Case {
        int n;
        unsigned ms;
        uint64_t startUp, work;  // before the first wait, between two waits
        unsigned late, shortest;
    } cases[] = {
        {45, 100, 19, 0, 0, 0},    // the probe's 45 steps of a fade, after a start-up of 19 ms
        {45, 100, 26, 3, 2, 0},    // work between the steps and late wake-ups
        {45, 100, 0, 20, 9, 0},    // the most work that keeps the chain, on a busy machine
        {45, 100, 5, 1, 44, 0},    // each sleep woken 44 ms late
        {30, 33, 12, 4, 1, 0},     // the ending's zoom, one frame every 33 ms
        {136, 500, 40, 15, 3, 0},  // the prologue's columns, with their drawing
        {1000, 1, 2, 0, 0, 4},     // waits of 1 ms left to add up, as in the browser
        {200, 3, 7, 1, 2, 4},
    };
    for (const auto& c : cases) {
        FakeHost h;
        h.now = c.startUp;
        h.late = c.late;
        h.shortest = c.shortest;
        const uint64_t t0 = h.now;
        for (int i = 0; i < c.n; ++i) {
            if (i) h.now += c.work;
            h.wait(c.ms);
        }
        const int64_t took = int64_t(h.now - t0), asked = int64_t(c.n) * c.ms;
        EXPECT_LE(std::abs(took - asked) * 100, asked)
            << c.n << " x " << c.ms << " ms took " << took << " (work " << c.work << ", late " << c.late << ")";
        if (!c.shortest) {
            EXPECT_GE(took, asked) << c.n << " x " << c.ms << " ms";
        }
    }
}

// A wait that starts more than 20 ms after the previous one returned, or after
// one that returned more than 250 ms after its deadline, counts from its own
// call; else from the previous deadline.
TEST(Waits, AnUnchainedWaitCountsFromItsCall) {
    struct Case {
        uint64_t late;  // the previous wait returned this long after its deadline
        uint64_t gap;   // from that return to this wait's call
        bool chained;
    } cases[] = {
        {0, 0, true},  {0, 20, true},   {0, 21, false},   {0, 500, false},  {3, 17, true},
        {40, 0, true}, {240, 10, true}, {250, 20, true}, {251, 0, false}, {3600000, 1, false},
    };
    for (const auto& c : cases) {
        WaitChain chain;
        const uint64_t deadline = chain.begin(50, 100);
        EXPECT_EQ(deadline, 150u);
        chain.end(deadline + c.late);
        const uint64_t call = deadline + c.late + c.gap;
        EXPECT_EQ(chain.begin(call, 100), c.chained ? deadline + 100 : call + 100)
            << "late " << c.late << ", gap " << c.gap;
    }
}

// A chained wait whose deadline has passed returns at once; the one after it
// is again on the rhythm. A wait that returned before its deadline (a short one
// left to add up) chains the next one to that deadline.
TEST(Waits, ChainedWaitsCatchUp) {
    WaitChain chain;
    EXPECT_EQ(chain.begin(10, 100), 110u);
    chain.end(180);  // woke 70 ms late
    EXPECT_EQ(chain.begin(185, 50), 160u);
    chain.end(185);
    EXPECT_EQ(chain.begin(186, 100), 260u);
    chain.end(262);
    EXPECT_EQ(chain.begin(262, 5), 265u);
    chain.end(262);  // not slept
    EXPECT_EQ(chain.begin(263, 5), 270u);
}

}  // namespace
