// The rule by which the hosts of a real clock (the window, the browser) time a
// program's waits, kept apart from any clock so that it can be checked on a
// clock of the tests' own.
//
// A wait is chained to the previous one when it starts at most WAIT_CHAIN_MS
// after that one returned to the program; a chained wait counts from the
// previous one's deadline, so the program's work between the two and a late
// wake-up of the previous one are part of it, and N chained waits of M ms last
// N x M, give or take the last one's wake-up. The first wait of a program is
// never chained, nor a wait after one that woke more than WAIT_LATE_MS late (the
// machine stalled, or slept): such a wait counts from its own call and lasts at
// least what it asks.
#pragma once
#include <cstdint>

namespace pc98 {

constexpr uint64_t WAIT_CHAIN_MS = 20;
constexpr uint64_t WAIT_LATE_MS = 250;

class WaitChain {
public:
    // The deadline of a wait of ms milliseconds asked for at now.
    uint64_t begin(uint64_t now, unsigned ms) {
        const bool chained = returned_ && now <= returnedAt_ + WAIT_CHAIN_MS && returnedAt_ <= deadline_ + WAIT_LATE_MS;
        deadline_ = (chained ? deadline_ : now) + ms;
        returned_ = false;
        return deadline_;
    }
    // The wait begun last has returned to the program at now (before its
    // deadline too, when a host leaves short waits to add up).
    void end(uint64_t now) {
        returned_ = true;
        returnedAt_ = now;
    }

private:
    bool returned_ = false;  // a wait has returned, and none has begun since
    uint64_t returnedAt_ = 0;
    uint64_t deadline_ = 0;
};

}  // namespace pc98
