// Names mistyped: the distance behind every "did you mean" of the programs and
// the tools (settings, key names, course source directives and options).
#pragma once
#include <cstddef>
#include <string>

namespace pc98 {

// The edits between a and b, letters compared without case: an insertion, a
// deletion, a substitution or a swap of two neighbours counts 1 (the optimal
// string alignment distance).
size_t name_distance(const std::string& a, const std::string& b);

}  // namespace pc98
