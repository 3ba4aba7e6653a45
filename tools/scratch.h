// The temporary files and folders the tools write beside what they make, before
// moving the result into place: named with the owner's process id
// (PREFIX PID-XXXXXX), removed when SIGTERM, SIGINT or SIGHUP ends the tool, and
// cleared at the next start in that folder when their owner no longer runs (one
// that SIGKILL ended).
#pragma once
#include <string>
#include <vector>

// Removes what PREFIX PID-... entries of dir belong to processes that are gone.
void clearStaleScratch(const std::string& dir, const std::string& prefix);

// Makes dir/PREFIX PID-XXXXXX as a folder, guarded: on one of the signals, the
// files of contents in it and the folder are removed. "" with errno set when it
// cannot be made.
std::string makeScratchFolder(const std::string& dir, const std::string& prefix, const std::vector<std::string>& contents);

// Makes and opens dir/PREFIX PID-XXXXXX as a file, guarded: on one of the signals
// it is removed. The descriptor, or -1 with errno set.
int makeScratchFile(const std::string& dir, const std::string& prefix, std::string& path);

// The scratch is gone (moved into place or removed): the signals end the tool
// as they would without it.
void releaseScratch();
