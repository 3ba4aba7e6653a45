// The configuration file: what a learner sets once for the window, the keys and
// printing, in $XDG_CONFIG_HOME/kenpo/kenpo.conf (else ~/.config/kenpo/kenpo.conf).
//
// One setting a line, NAME = VALUE; a line whose first non-blank character is '#'
// is a comment, as is an empty line, and so is what follows a blank and '#'
// after a value. A byte-order mark at the start is skipped. A setting with a
// problem is named with the file and the line, and keeps its default.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace pc98 {

enum class Aspect { Square, Stretched };  // Stretched: 4:3, 400 rows shown as 480

// What a file sets; a setting it does not set (or sets wrongly) is empty.
struct ConfigFile {
    std::optional<int> scale;                    // scale = 1 ... 16 | fit (SCALE_FIT)
    std::optional<bool> fullscreen;              // fullscreen = yes | no
    std::optional<Aspect> aspect;                // aspect = square | 4:3
    std::optional<std::vector<std::string>> helpKeys;      // help-keys = End F11
    std::optional<std::vector<std::string>> rollUpKeys;    // roll-up-keys = PageDown
    std::optional<std::vector<std::string>> rollDownKeys;  // roll-down-keys = PageUp
    std::optional<std::string> printer;          // printer = FILE | |COMMAND
    std::optional<std::string> pdfFolder;        // pdf-folder = DIR
    std::optional<bool> state;                   // state = on | off
};

// The file's path: $KENPO_CONFIG_FILE when set; else
// $XDG_CONFIG_HOME/kenpo/kenpo.conf when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/kenpo/kenpo.conf; "" when none is known.
std::string config_path();

// Parses the text of the file called name. Each problem is one message
// "NAME:LINE: ..." in problems.
ConfigFile parse_config(const std::string& text, const std::string& name, std::vector<std::string>* problems);

// Reads and parses the file at path. A missing file sets nothing and is no
// problem; one that cannot be read is one.
ConfigFile read_config(const std::string& path, std::vector<std::string>* problems);

// Reads the configuration file at config_path() and sets in options what it
// says, but for what the command line set (given: the options' names as typed,
// "--scale", "--fullscreen", "--aspect", "--printer"). Each problem goes to
// standard error after the program's name; they are returned for the box.
std::vector<std::string> load_config(const char* program, const std::vector<std::string>& given);

// A key of today's keyboard by its name (SDL's names, any case: End, F11,
// PageDown, Insert, Pause, ...): true with its key code when it is a key that
// types no character and is none of the keys the window keeps for itself.
bool config_key(const std::string& name, int* keycode);

// What a key of today's keyboard (its key code) stands for under the HELP and
// ROLL keys chosen (empty: End and F11 for HELP, PageDown for ROLL UP, PageUp for
// ROLL DOWN): 1 with *key when it is one of them, 0 when it was one by default
// and a choice gave it away (it stands for nothing then), -1 when the window's
// own key map decides.
int remap_key(const std::vector<int>& help, const std::vector<int>& rollUp, const std::vector<int>& rollDown,
              int keycode, Key* key);

// A 4:3 picture shows the 400 rows in 480, every fifth row twice: the row of the
// 640 x 400 picture shown on row r (0 ... 479) of the stretched one.
constexpr int STRETCHED_H = 480;
constexpr int stretched_source_row(int r) { return r / 6 * 5 + (r % 6 < 4 ? r % 6 : 4); }

}  // namespace pc98
