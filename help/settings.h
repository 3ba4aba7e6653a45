// The settings dialog "ヌビエラ環境設定": the double-click, scrolling and
// bouncing-mark speeds on three sliders, and the printer command set. The
// values live in the text database header in memory (textDatabase.header.
// settings) and change only there, on "決定"; the dialog writes no file (the
// courseware keeps what was confirmed in the learner's state).
#pragma once
#include <cstdint>

#include "help/cellbox.h"

struct InputState;

// 13, 2, 56 wide, 12 high at program start; a drag by the top border moves it.
extern CellBox settingsRect;

// A slider's knob runs from pixel TRACK_FAST (the range's minimum) to
// TRACK_SLOW (its maximum) of the dialog's viewport.
constexpr int TRACK_FAST = 92, TRACK_SLOW = 388;
constexpr int SETTING_SLIDERS = 3;
struct SliderRange {
    int32_t min, max;
};
// clickSpeed, scrollSpeed, squashSpeed.
extern const SliderRange sliderRanges[SETTING_SLIDERS];

// Knob position of value v, and the value of knob position p, in 32-bit
// arithmetic truncating toward zero. A value outside the range gives a knob
// outside the track.
int32_t valueToTrack(int32_t v, int32_t min, int32_t max);
int32_t trackToValue(int32_t p, int32_t min, int32_t max);

// Modal: RETURN or "決定" applies the knobs and the printer mode (also when
// nothing was touched), ESC or "取消" leaves everything as it was. HELP, f·1
// and a right click open the help of the settings (topic 14). The caller's
// key-enable table is given back. 1 after "決定", 0 after "取消".
int showSettings(InputState& state);
// The whole dialog, in the open dialog window: end bars, tracks at the knob
// positions, texts, slider 0 selected.
int drawSettingsDialog(const int knob[SETTING_SLIDERS], int printerMode);
// One track at pixel row y: white up to the knob at p, red after it.
int drawSpeedTrack(int p, int y);
// The label of slider 0 ... 2 in this text attribute.
int drawSettingLabel(int attribute, int slider);
