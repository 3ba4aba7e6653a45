// `coursetool new`: the source of a minimal course, as the start for an author.
#pragma once
#include <string>

// A course that builds with --strict and plays: a heading, two questions and the
// mock examination with one question, each with all its texts, the fixed texts
// (preface, instructions, the score sheet's comments, every help text) and a
// prologue. UTF-8.
std::string newCourseSource();
