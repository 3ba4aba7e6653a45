// The PC-98 keys' names: those a script and the configuration file use, and the
// hint for a name of today's keyboard.
#include "platform/keys.h"

#include <string>

#include "platform/names.h"

namespace pc98 {

namespace {

struct KeyName {
    const char* name;
    Key key;
};
const KeyName keyNames[] = {
    {"Return", Key::Return}, {"Esc", Key::Esc}, {"Space", Key::Space}, {"Tab", Key::Tab}, {"BS", Key::BS},
    {"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left}, {"Right", Key::Right}, {"RollUp", Key::RollUp},
    {"RollDown", Key::RollDown}, {"Ins", Key::Ins}, {"Del", Key::Del}, {"Home", Key::Home},
    {"ShiftHome", Key::ShiftHome}, {"Help", Key::Help}, {"Stop", Key::Stop}, {"CtrlC", Key::CtrlC},
};

}  // namespace

bool key_from_name(const std::string& name, Key* key) {
    for (const auto& k : keyNames)
        if (name == k.name) {
            *key = k.key;
            return true;
        }
    for (int i = 1; i <= 10; ++i) {
        if (name == "F" + std::to_string(i)) { *key = (Key)((int)Key::F1 + i - 1); return true; }
        if (name == "ShiftF" + std::to_string(i)) { *key = (Key)((int)Key::ShiftF1 + i - 1); return true; }
        if (name == "CtrlF" + std::to_string(i)) { *key = (Key)((int)Key::CtrlF1 + i - 1); return true; }
    }
    return false;
}

std::string key_names() {
    std::string s;
    for (const auto& k : keyNames) s += std::string(k.name) + " ";
    return s + "F1 ... F10 ShiftF1 ... ShiftF10 CtrlF1 ... CtrlF10";
}

std::string unknown_key_message(const std::string& name) {
    // Today's keyboard names, and names in another case, point to the PC-98 name.
    static const KeyName today[] = {
        {"Enter", Key::Return}, {"Escape", Key::Esc}, {"Backspace", Key::BS}, {"PageDown", Key::RollUp},
        {"PageUp", Key::RollDown}, {"Insert", Key::Ins}, {"Delete", Key::Del}, {"End", Key::Help},
        {"F11", Key::Help}, {"Pause", Key::Stop},
    };
    // Only a name that differs in case is meant: key names are short, and one
    // edit away from a name is often another name.
    auto same = [&](const std::string& other) { return name_distance(name, other) == 0; };
    std::string meant;
    for (const auto& k : today)
        if (same(k.name))
            for (const auto& p : keyNames)
                if (p.key == k.key) meant = p.name;
    if (meant.empty()) {
        for (const auto& k : keyNames)
            if (same(k.name)) meant = k.name;
        for (int i = 1; i <= 10 && meant.empty(); ++i)
            for (const char* prefix : {"F", "ShiftF", "CtrlF"})
                if (same(prefix + std::to_string(i))) meant = prefix + std::to_string(i);
    }
    std::string msg = "unknown key '" + name + "'";
    if (!meant.empty()) msg += " (did you mean " + meant + "?)";
    return msg + "; the keys are " + key_names();
}

}  // namespace pc98
