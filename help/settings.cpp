#include "help/settings.h"

#include "content/textdb.h"
#include "help/help.h"
#include "platform/pc98.h"
#include "text/scroll.h"
#include "ui/cursor.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/windows.h"

CellBox settingsRect = {13, 2, 56, 12};

const SliderRange sliderRanges[SETTING_SLIDERS] = {{10, 16000}, {0, 2000}, {10, 20000}};

namespace {

constexpr char TEXT_OK[] = " \x8c\x88\x92\xe8 ";                                             //  決定
constexpr char TEXT_CANCEL[] = " \x8e\xe6\x8f\xc1 ";                                         //  取消
constexpr char TEXT_TITLE[] = "\x83\x6b\x83\x72\x83\x47\x83\x89\x8a\xc2\x8b\xab\x90\xdd\x92\xe8";  // ヌビエラ環境設定
constexpr const char* SLIDER_LABEL[SETTING_SLIDERS] = {
    "\xb8\xd8\xaf\xb8 ",      // ｸﾘｯｸ
    "\xbd\xb8\xdb\xb0\xd9",  // ｽｸﾛｰﾙ
    "\xbd\xb6\xaf\xbc\xad",  // ｽｶｯｼｭ
};
constexpr char TEXT_FAST[] = "\x91\xac\x82\xa2";  // 速い
constexpr char TEXT_SLOW[] = "\x92\x78\x82\xa2";  // 遅い
constexpr char TEXT_PRINTER[] = "\xcc\xdf\xd8\xdd\xc0\xb0\x82\xcc\x93\xae\x8d\xec\xd3\xb0\xc4\xde";  // ﾌﾟﾘﾝﾀｰの動作ﾓｰﾄﾞ
constexpr char TEXT_ESCP[] = "ESC/P\xd3\xb0\xc4\xde";  // ESC/Pﾓｰﾄﾞ
constexpr char TEXT_NM[] = "NM\xd3\xb0\xc4\xde   ";    // NMﾓｰﾄﾞ

constexpr int PRINTER_ITEM = 3;  // the item after the three sliders
constexpr int ESCP_MODE = 1, NM_MODE = 2;
constexpr int SELECTED = 0x203, UNSELECTED = 3;

// Pixel rows of slider i: its track, and its end bars.
int trackRow(int i) { return 32 * i + 40; }
int barTop(int i) { return 32 * i + 30; }
int barBottom(int i) { return 32 * i + 50; }

enum class Result { None, Ok, Cancel };

// The working state of one dialog.
struct SettingsDialog {
    int knob[SETTING_SLIDERS] = {};
    int mode = ESCP_MODE;
    int drawnKnob[SETTING_SLIDERS] = {};
    int selected = 0;
    int drawnSelected = 0;
    Result result = Result::None;
    int handle = -1;
};

void putText(int attribute, int column, int row, const char* text) {
    hideMouse();
    pc98::textattr(attribute);
    pc98::gotoxy(column, row);
    pc98::cputs(text);
    showMouse();
}

void drawItemLabel(int attribute, int item) {
    if (item == PRINTER_ITEM) putText(attribute, 2, 9, TEXT_PRINTER);
    else drawSettingLabel(attribute, item);
}

void drawModes(int mode) {
    putText(mode == ESCP_MODE ? 0x202 : 2, 5, 11, TEXT_ESCP);
    putText(mode != ESCP_MODE ? 0x202 : 2, 17, 11, TEXT_NM);
}

// One pixel toward the slow end, or toward the fast end, while on the track.
void knobTowardSlow(int& knob) {
    if (knob < TRACK_SLOW) ++knob;
}
void knobTowardFast(int& knob) {
    if (knob > TRACK_FAST) --knob;
}

// Toggling the printer mode. A stored mode other than 1 or 2 counts as NM (as
// printing takes it), so the first toggle gives ESC/P.
int otherMode(int mode) { return mode == ESCP_MODE ? NM_MODE : ESCP_MODE; }

// C's division and remainder, both truncating toward zero.
struct Split {
    int quotient, remainder;
};
Split split(int value, int by) { return {value / by, value % by}; }

void dialogClick(SettingsDialog& d, InputState& in) {
    const int col = mouseState.column, row = mouseState.row;
    const CellBox& r = settingsRect;
    if (row == r.row && col >= r.column && col <= r.column + r.width) {
        dragWindow(d.handle, in);
        const CellRect moved = windowRect(d.handle);
        settingsRect.column = int16_t(moved.left);
        settingsRect.row = int16_t(moved.top);
        return;
    }
    const int tc = col - r.column, tr = row - r.row;  // in the text area
    if (tr == 1 && tc >= 2 && tc <= 7) {
        d.result = Result::Ok;
    } else if (tr == 1 && tc >= 9 && tc <= 14) {
        d.result = Result::Cancel;
    } else if ((tr == 3 || tr == 5 || tr == 7) && tc >= 2 && tc <= 6) {
        d.selected = (tr - 3) / 2;
    } else if (tr == 9 && tc >= 2 && tc <= 17) {
        d.selected = PRINTER_ITEM;
    } else if (tr == 11 && tc >= 5 && tc <= 13) {
        d.selected = PRINTER_ITEM;
        d.mode = ESCP_MODE;
    } else if (tr == 11 && tc >= 17 && tc <= 25) {
        d.selected = PRINTER_ITEM;
        d.mode = NM_MODE;
    } else {
        const PixelRect v = innerViewport(WindowKind::Framed, windowRect(d.handle));
        const int qx = mouseState.x - v.x0, qy = mouseState.y - v.y0;
        const Split bar = split(qy - 30, 32);
        if (bar.quotient >= 0 && bar.quotient <= 2 && bar.remainder >= 0 && bar.remainder <= 20) {
            const int i = bar.quotient;
            if (qx >= 391 && qx <= 426) {
                d.selected = i;
                knobTowardSlow(d.knob[i]);
                return;
            }
            if (qx >= 54 && qx <= 89) {
                d.selected = i;
                knobTowardFast(d.knob[i]);
                return;
            }
        }
        const Split track = split(qy - 38, 32);
        if (track.quotient >= 0 && track.quotient <= 2 && track.remainder >= 0 && track.remainder <= 4 && qx >= 90 &&
            qx <= 390) {
            d.selected = track.quotient;
            d.knob[track.quotient] = qx < TRACK_FAST ? TRACK_FAST : qx > TRACK_SLOW ? TRACK_SLOW : qx;
        }
    }
}

void dialogKey(SettingsDialog& d, KeyCode k, InputState& in) {
    switch (k) {
    case KeyCode::Return: d.result = Result::Ok; break;
    case KeyCode::Escape: d.result = Result::Cancel; break;
    case KeyCode::Help:
    case KeyCode::F1:
    case KeyCode::RightClick: showHelp(14, in); break;
    case KeyCode::CursorUp: d.selected = (d.selected + 3) % 4; break;
    case KeyCode::CursorDown: d.selected = (d.selected + 1) % 4; break;
    case KeyCode::CursorRight:
        if (d.selected == PRINTER_ITEM) d.mode = otherMode(d.mode);
        else knobTowardSlow(d.knob[d.selected]);
        break;
    case KeyCode::CursorLeft:
        if (d.selected == PRINTER_ITEM) d.mode = otherMode(d.mode);
        else knobTowardFast(d.knob[d.selected]);
        break;
    case KeyCode::LeftClick:
    case KeyCode::LeftHeld: dialogClick(d, in); break;
    default: break;
    }
}

// After every accepted code: the selection, the modes, and the tracks whose
// knob moved.
void refresh(SettingsDialog& d) {
    if (d.selected != d.drawnSelected) {
        drawItemLabel(UNSELECTED, d.drawnSelected);
        drawItemLabel(SELECTED, d.selected);
        d.drawnSelected = d.selected;
    }
    drawModes(d.mode);
    for (int i = 0; i < SETTING_SLIDERS; ++i) {
        if (d.knob[i] == d.drawnKnob[i]) continue;
        hideMouse();
        drawSpeedTrack(d.knob[i], trackRow(i));
        showMouse();
        d.drawnKnob[i] = d.knob[i];
    }
}

int16_t toSetting(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// old * new / stored, the poll count scaled with its setting; a stored setting
// of 0 takes the new value directly.
int32_t rescale(int32_t count, int32_t newValue, int32_t stored) {
    if (stored == 0) return newValue;
    const int64_t v = int64_t(count) * newValue / stored;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void apply(const SettingsDialog& d) {
    Settings& s = textDatabase.header.settings;
    const int16_t click = toSetting(trackToValue(d.knob[0], sliderRanges[0].min, sliderRanges[0].max));
    mouseState.doubleClickLimit = rescale(mouseState.doubleClickLimit, click, s.clickSpeed);
    s.clickSpeed = click;
    const int16_t scroll = toSetting(trackToValue(d.knob[1], sliderRanges[1].min, sliderRanges[1].max));
    scrollDelay = scrollDelay != 0 ? rescale(scrollDelay, scroll, s.scrollSpeed) : scroll;
    s.scrollSpeed = scroll;
    s.squashSpeed = toSetting(trackToValue(d.knob[2], sliderRanges[2].min, sliderRanges[2].max));
    s.printerMode = int16_t(d.mode);
}

}  // namespace

int32_t valueToTrack(int32_t v, int32_t min, int32_t max) {
    if (max == min) return TRACK_FAST;  // an empty range: nothing to divide by
    return ((TRACK_SLOW - TRACK_FAST) * v - TRACK_SLOW * min + TRACK_FAST * max) / (max - min);
}

int32_t trackToValue(int32_t p, int32_t min, int32_t max) {
    return (max * (p - TRACK_FAST) - min * (p - TRACK_SLOW)) / (TRACK_SLOW - TRACK_FAST);
}

int drawSpeedTrack(int p, int y) {
    using namespace pc98;
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(15);
    line(90, y, 91, y);
    line(TRACK_FAST, y, p, y);
    setcolor(4);
    if (p < TRACK_SLOW) line(p, y, TRACK_SLOW, y);
    line(389, y, 390, y);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    return 0;
}

int drawSettingLabel(int attribute, int slider) {
    if (slider < 0 || slider >= SETTING_SLIDERS) return -1;
    putText(attribute, 2, 3 + 2 * slider, SLIDER_LABEL[slider]);
    return 0;
}

int drawSettingsDialog(const int knob[SETTING_SLIDERS], int printerMode) {
    using namespace pc98;
    hideMouse();
    for (int i = 0; i < SETTING_SLIDERS; ++i) {
        setfillstyle(SOLID_FILL, 12);
        bar(54, barTop(i), 89, barBottom(i));
        setfillstyle(SOLID_FILL, 14);
        bar(391, barTop(i), 426, barBottom(i));
        drawSpeedTrack(knob[i], trackRow(i));
    }
    showMouse();
    putText(0x202, 2, 1, TEXT_OK);
    putText(0x204, 9, 1, TEXT_CANCEL);
    putText(3, 18, 1, TEXT_TITLE);
    for (int i = 0; i < SETTING_SLIDERS; ++i) {
        drawSettingLabel(i == 0 ? SELECTED : UNSELECTED, i);
        putText(15, 8, 3 + 2 * i, TEXT_FAST);
        putText(1, 50, 3 + 2 * i, TEXT_SLOW);
    }
    putText(UNSELECTED, 2, 9, TEXT_PRINTER);
    drawModes(printerMode);
    return 0;
}

int showSettings(InputState& in) {
    uint8_t savedKeys[KEY_SLOTS];
    saveKeyEnables(savedKeys, in);
    // The texts of the dialog leave their own attribute, reversed when NM was
    // drawn last; the screen under it gets its own back, as after a box or a
    // menu, so that its next clearing of the plane gives transparent cells.
    pc98::text_info caller;
    pc98::gettextinfo(&caller);
    setKeyEnable(0, AllKeys, in);
    for (KeyCode k : {KeyCode::Return, KeyCode::Escape, KeyCode::CursorUp, KeyCode::CursorDown, KeyCode::CursorLeft,
                      KeyCode::CursorRight, KeyCode::LeftClick, KeyCode::F1, KeyCode::RightClick, KeyCode::LeftHeld,
                      KeyCode::Help})
        setKeyEnable(1, k, in);
    const CellBox& r = settingsRect;
    SettingsDialog d;
    d.handle = openWindow(r.column, r.row, r.column + r.width, r.row + r.height, WindowKind::Framed, 11, 0);
    const Settings& s = textDatabase.header.settings;
    const int16_t values[SETTING_SLIDERS] = {s.clickSpeed, s.scrollSpeed, s.squashSpeed};
    for (int i = 0; i < SETTING_SLIDERS; ++i) {
        d.knob[i] = int(valueToTrack(values[i], sliderRanges[i].min, sliderRanges[i].max));
        d.drawnKnob[i] = d.knob[i];
    }
    d.mode = s.printerMode;
    drawSettingsDialog(d.knob, d.mode);
    char buf[4];
    while (d.result == Result::None) {
        setCursor(1, 1);
        const KeyCode k = getKey(buf, in);
        if (!acceptKey(k, in)) continue;
        dialogKey(d, k, in);
        refresh(d);
    }
    if (d.result == Result::Ok) apply(d);
    closeWindow(d.handle);
    pc98::textattr(caller.attribute);
    restoreKeyEnables(savedKeys, in);
    return d.result == Result::Ok ? 1 : 0;
}
