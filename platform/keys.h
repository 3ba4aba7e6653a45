// The PC-98 keys as the hosts deliver them, and their names in scripts and the
// configuration file.
#pragma once
#include <string>

namespace pc98 {

enum class Key {
    Return, Esc, Space, Tab, BS, Up, Down, Left, Right, RollUp, RollDown, Ins, Del,
    Home, ShiftHome, Help, Stop, CtrlC,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    ShiftF1, ShiftF2, ShiftF3, ShiftF4, ShiftF5, ShiftF6, ShiftF7, ShiftF8, ShiftF9, ShiftF10,
    CtrlF1, CtrlF2, CtrlF3, CtrlF4, CtrlF5, CtrlF6, CtrlF7, CtrlF8, CtrlF9, CtrlF10,
};
bool key_from_name(const std::string& name, Key* key);
std::string key_names();  // every name key_from_name accepts, for messages
// "unknown key 'X'", a hint when X is a keyboard's name for a PC-98 key or a
// name in another case, and the names accepted.
std::string unknown_key_message(const std::string& name);

}  // namespace pc98
