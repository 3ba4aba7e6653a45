// The headless host: the program runs against a script of keys, clicks and
// checks, on a virtual clock. A script is parsed whole before the program runs.
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {

bool headless_parse(const std::string& text, const std::string& name, std::string* err);
void headless_install();               // makes the headless host current
unsigned headless_bell_count();
// The line of the first step other than a wait that has not run; 0 when none,
// and when a failed step (an expect, a snapshot) has ended the run.
int headless_unrun_step();
const std::string& headless_script_name();
// What happens when the script has run out and the program, after one more poll
// to end of its own accord, polls again: by default request_close(3); tests may
// install their own routine (which may throw).
void headless_on_end(void (*routine)());
// A run without a script (after headless_parse of nothing): the program gets no
// input and plays by itself; when its clock reaches limitMs it is ended with
// status 3 and a word on standard error naming the program.
void headless_run_free(uint64_t limitMs, const std::string& program);
constexpr uint64_t HEADLESS_FREE_RUN_MS = 10 * 60 * 1000;  // ten minutes of the virtual clock

}  // namespace pc98
