#include "help/help.h"

#include <cstring>

#include "graphics/graphics.h"
#include "platform/pc98.h"
#include "text/scroll.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

CellBox helpRect = {13, 3, 55, 19};
CellPosition helpMenuPosition = {13, 3};
TextWindow txhlp;

const HelpTopic screenHelpTopics[SCREEN_HELP_TOPICS] = {
    {"\x82\xcd\x82\xb5\x82\xaa\x82\xab\x89\xe6\x96\xca", 40500},  // はしがき画面
    {"\x83\x6b\x83\x72\x83\x47\x83\x89\x82\xcc\x96\xda\x8e\x9f", 40100},  // ヌビエラの目次
    {"\x83\x6b\x83\x72\x83\x47\x83\x89\x82\xcc\x96\xe2\x91\xe8", 40200},  // ヌビエラの問題
    {"\x83\x6b\x83\x72\x83\x47\x83\x89\x82\xcc\x89\xf0\x93\x9a", 40700},  // ヌビエラの解答
    {"\x83\x6b\x83\x72\x83\x47\x83\x89\x82\xcc\x89\xf0\x90\xe0", 40300},  // ヌビエラの解説
    {"\x97\x82\x94\x4e\x93\x78\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x82\xcc\x8a\x4a\x8e\x6e", 41100},  // 翌年度予想問題の開始
    {"\x97\x82\x94\x4e\x93\x78\x97\x5c\x91\x7a\x96\xe2\x91\xe8", 40400},  // 翌年度予想問題
    {"\x97\x82\x94\x4e\x93\x78\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x82\xcc\x89\xf0\x93\x9a", 40800},  // 翌年度予想問題の解答
    {"\x8d\xcc\x93\x5f\x89\xe6\x96\xca", 41000},  // 採点画面
    {"\x8d\xcc\x93\x5f\x89\xe6\x96\xca\x82\xa9\x82\xe7\x82\xcc\x96\xe2\x91\xe8\x82\xcc\x8d\xc4\x95\x5c\x8e\xa6",
     40600},  // 採点画面からの問題の再表示
    {"\x8d\xc4\x95\x5c\x8e\xa6\x96\xe2\x91\xe8\x82\xcc\x89\xf0\x93\x9a", 40900},  // 再表示問題の解答
    {"\x8d\xc4\x95\x5c\x8e\xa6\x96\xe2\x91\xe8\x82\xc9\x8a\xd6\x82\xb7\x82\xe9\x89\xf0\x90\xe0",
     41200},  // 再表示問題に関する解説
    {"\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x82\xcc\x89\xf0\x90\xe0\x97\x70\x96\xda\x8e\x9f", 41300},  // 予想問題の解説用目次
    {"\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x96\xda\x8e\x9f\x82\xa9\x82\xe7\x82\xcc\x89\xf0\x90\xe0",
     41400},  // 予想問題目次からの解説
    {"\x83\x6b\x83\x72\x83\x47\x83\x89\x82\xcc\x93\xae\x8d\xec\x8a\xc2\x8b\xab", 41800},  // ヌビエラの動作環境
    {"\x97\x5c\x91\x7a\x96\xe2\x91\xe8\x82\xcc\x96\xda\x8e\x9f", 42100},  // 予想問題の目次
};

const HelpTopic operationHelpTopics[OPERATION_HELP_TOPICS] = {
    {"\x83\x77\x83\x8b\x83\x76\x82\xcc\x8e\x67\x97\x70\x95\xfb\x96\x40", 41500},  // ヘルプの使用方法
    {"\x8e\x67\x97\x70\x83\x4c\x81\x5b\x8b\x79\x82\xd1\x8e\x67\x97\x70\x95\xfb\x96\x40", 41600},  // 使用キー及び使用方法
    {"\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xcc\x83\x58\x83\x4e\x83\x8d\x81\x5b\x83\x8b", 41700},  // テキストのスクロール
    {"\x93\xae\x8d\xec\x8a\xc2\x8b\xab\x82\xcc\x90\xdd\x92\xe8", 41900},  // 動作環境の設定
    {"\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xcc\x91\x80\x8d\xec", 42000},  // ウィンドウの操作
};

const char* const helpMenuItems[HELP_MENU_ITEMS] = {
    operationHelpTopics[0].title,
    operationHelpTopics[1].title,
    operationHelpTopics[2].title,
    operationHelpTopics[3].title,
    operationHelpTopics[4].title,
    "\x89\xe6\x96\xca\x83\x77\x83\x8b\x83\x76",                  // 画面ヘルプ
    "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1",  // バージョン情報
};

namespace {

constexpr char MENU_TITLE[] = "\x83\x77\x83\x8b\x83\x76\x81\x45\x83\x81\x83\x6a\x83\x85\x81\x5b";  // ヘルプ・メニュー
constexpr char OPERATION_MARK[] = "\x81\x79\x91\x80\x8d\xec\x83\x77\x83\x8b\x83\x76\x81\x7a";  // 【操作ヘルプ】
constexpr char SCREEN_MARK[] = "\x81\x79\x89\xe6\x96\xca\x83\x77\x83\x8b\x83\x76\x81\x7a";     // 【画面ヘルプ】
constexpr char HINT_ESC[] = " ESC:\x8f\x49\x97\xb9 ";                                      //  ESC:終了
constexpr char HINT_HELP[] = " HELP:\xd2\xc6\xad\xb0 ";                                    //  HELP:ﾒﾆｭｰ

// Pixel limits of the resize outline, measured from its fixed left and top
// edge: the cell limits with the last cell's pixels.
constexpr int MIN_OUTLINE_WIDTH = HELP_MIN_WIDTH * 8 + 7, MAX_OUTLINE_WIDTH = HELP_MAX_WIDTH * 8 + 7;
constexpr int MIN_OUTLINE_HEIGHT = HELP_MIN_HEIGHT * 16 + 15, MAX_OUTLINE_HEIGHT = HELP_MAX_HEIGHT * 16 + 15;

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

enum class HelpMode { None = -1, Screen = 0, Operation = 1 };

// The working state of one showHelp call.
struct HelpCall {
    HelpMode mode = HelpMode::Screen;
    int topic = 0;                     // operation topic 0 ... 4, in operation help
    HelpMode shownMode = HelpMode::None;  // the mode whose title the window shows
    int32_t wantedKey = -1;
    int32_t loadedKey = -1;            // the text laid out in txhlp
    int rememberedWidth = 0, rememberedHeight = 0;
    int handle = -1;
    uint8_t savedKeys[KEY_SLOTS] = {};
};

int openHelpWindow() {
    const CellBox& r = helpRect;
    return openWindow(r.column, r.row, r.column + r.width, r.row + r.height, WindowKind::Framed, 14, 0);
}

void setRegion(ScrollRegions& s, int k, int left, int top, int right, int bottom) {
    s.left[k] = int16_t(left);
    s.top[k] = int16_t(top);
    s.right[k] = int16_t(right);
    s.bottom[k] = int16_t(bottom);
}

// The outline of a pixel rectangle, complemented on the whole screen.
void outline(int left, int top, int right, int bottom) {
    hideMouse();
    invertFrame(left, top, right, bottom);
    showMouse();
}

// What a click inside the help window does, by the pointer cell; true when it
// ends help.
bool helpClick(HelpCall& c, KeyCode k, InputState& in) {
    const int col = mouseState.column, row = mouseState.row;
    const CellBox& r = helpRect;
    if (k == KeyCode::LeftDoubleClick && col == r.column && row == r.row) return true;
    if (row == r.row && col >= r.column + 1 && col <= r.column + r.width) {
        dragWindow(c.handle, in);
        const CellRect moved = windowRect(c.handle);
        helpRect.column = int16_t(moved.left);
        helpRect.row = int16_t(moved.top);
        setHelpTextGeometry();
        return false;
    }
    if (col == r.column + r.width && row == r.row + r.height) {
        resizeHelpWindow(in);
        c.shownMode = HelpMode::None;
        if (helpRect.width == c.rememberedWidth && helpRect.height == c.rememberedHeight) return false;
        txhlp.bottom = int16_t(helpRect.height - 3);
        if (helpRect.width != c.rememberedWidth) {
            // The records of the work file have the old width: lay the text
            // out again from the top.
            txhlp.right = int16_t(helpRect.width - 1);
            c.loadedKey = -1;
        } else {
            txhlp.visibleRows = int16_t(helpRect.height - 5);
        }
        c.rememberedWidth = helpRect.width;
        c.rememberedHeight = helpRect.height;
        setHelpTextGeometry();
        closeWindow(c.handle);
        c.handle = openHelpWindow();
    }
    return false;
}

}  // namespace

int showHelp(int topic, InputState& in) {
    if (topic < 0 || topic >= SCREEN_HELP_TOPICS) return -1;
    HelpCall c;
    saveKeyEnables(c.savedKeys, in);
    setKeyEnable(1, KeyCode::Escape, in);
    setKeyEnable(1, KeyCode::LeftClick, in);
    setKeyEnable(1, KeyCode::LeftDoubleClick, in);
    setKeyEnable(0, KeyCode::None, in);
    c.wantedKey = screenHelpTopics[topic].key;
    c.rememberedWidth = helpRect.width;
    c.rememberedHeight = helpRect.height;
    c.handle = openHelpWindow();

    for (bool done = false; !done;) {
        if (c.mode != c.shownMode) {
            const bool operation = c.mode == HelpMode::Operation;
            drawHelpTitle(operation ? operationHelpTopics[c.topic].title : screenHelpTopics[topic].title,
                          operation ? 1 : 0);
            c.shownMode = c.mode;
        }
        if (c.wantedKey != c.loadedKey) {
            loadText(c.wantedKey, txhlp);
            c.loadedKey = c.wantedKey;
        }
        in.lastKey = KeyCode::Escape;  // the loop draws the text on entry
        runTextWindow(txhlp, in);
        KeyCode k = in.lastKey;
        if (k == KeyCode::LeftClick || k == KeyCode::LeftDoubleClick) k = escapeIfOutside(in);
        switch (k) {
        case KeyCode::Help:
        case KeyCode::F1:
        case KeyCode::RightClick: {
            const int item = showHelpMenu(helpMenuItems, in);
            if (item == MENU_SCREEN_HELP) {
                c.mode = HelpMode::Screen;
                c.wantedKey = screenHelpTopics[topic].key;
            } else if (item == MENU_VERSION) {
                showVersion(in);
            } else if (item >= 0 && item < OPERATION_HELP_TOPICS) {
                c.mode = HelpMode::Operation;
                c.topic = item;
                c.shownMode = HelpMode::None;  // a new title even over operation help
                c.wantedKey = operationHelpTopics[item].key;
            }
            break;
        }
        case KeyCode::Escape: done = true; break;
        case KeyCode::LeftClick:
        case KeyCode::LeftDoubleClick: done = helpClick(c, k, in); break;
        default: break;
        }
    }
    closeWindow(c.handle);
    runIdleHook();
    restoreKeyEnables(c.savedKeys, in);
    return 0;
}

int drawHelpTitle(const char* title, int operation) {
    hideMouse();
    pc98::textattr(15);
    pc98::clrscr();
    showMouse();
    pc98::textattr(operation ? 5 : 4);
    putClippedText(2, 1, operation ? OPERATION_MARK : SCREEN_MARK);
    pc98::textattr(0x20F);
    putClippedText(18, 1, " ");
    putClippedText(19, 1, title);
    putClippedText(19 + int(std::strlen(title)), 1, " ");
    pc98::textattr(0x202);
    const int hintRow = helpRect.height - 1;
    putClippedText(3, hintRow, HINT_ESC);
    putClippedText(15, hintRow, HINT_HELP);
    pc98::textattr(15);
    return 0;
}

int showHelpMenu(const char* const items[HELP_MENU_ITEMS], InputState& in) {
    menuSpec = MenuSpec{};
    menuSpec.itemCount = HELP_MENU_ITEMS;
    menuSpec.frameColour = 4;
    menuSpec.fillColour = 1;
    menuSpec.itemAttr = 14;
    menuSpec.titleAttr = 15;
    menuSpec.labelAttr = 3;
    menuSpec.title = MENU_TITLE;
    for (int i = 0; i < HELP_MENU_ITEMS; ++i) {
        menuSpec.hotKey[i] = char('1' + i);
        menuSpec.itemText[i] = items[i];
    }
    const int choice = popupMenu(helpMenuPosition.column, helpMenuPosition.row, in);
    helpMenuPosition.column = menuSpec.left;
    helpMenuPosition.row = menuSpec.top;
    runIdleHook();
    return choice >= 1 ? choice - 1 : -1;
}

int resizeHelpWindow(InputState& in) {
    pc98::viewporttype saved;
    pc98::getviewsettings(&saved);
    pc98::setviewport(0, 0, pc98::getmaxx(), pc98::getmaxy(), 1);
    const CellRect w = levelRect(topLevel());
    const int left = (w.left - 1) * 8, top = (w.top - 1) * 16;
    int right = w.right * 8 - 1, bottom = w.bottom * 16 - 1;
    const int grabX = mouseState.x - right, grabY = mouseState.y - bottom;
    outline(left, top, right, bottom);
    char buf[4];
    while (getKey(buf, in) == KeyCode::LeftHeld) {
        const int newRight = left + clamp(mouseState.x - grabX - left, MIN_OUTLINE_WIDTH, MAX_OUTLINE_WIDTH);
        const int newBottom = top + clamp(mouseState.y - grabY - top, MIN_OUTLINE_HEIGHT, MAX_OUTLINE_HEIGHT);
        if (newRight == right && newBottom == bottom) continue;
        outline(left, top, right, bottom);
        right = newRight;
        bottom = newBottom;
        outline(left, top, right, bottom);
    }
    outline(left, top, right, bottom);
    helpRect.width = int16_t(clamp(mouseState.column - helpRect.column, HELP_MIN_WIDTH, HELP_MAX_WIDTH));
    helpRect.height = int16_t(clamp(mouseState.row - helpRect.row, HELP_MIN_HEIGHT, HELP_MAX_HEIGHT));
    pc98::setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    return 0;
}

int placeHelpTextWindow() {
    txhlp.left = 4;
    txhlp.top = 3;
    txhlp.right = int16_t(helpRect.width - 1);
    txhlp.bottom = int16_t(helpRect.height - 3);
    return 0;
}

int setHelpTextGeometry() {
    const CellBox& r = helpRect;
    int lowerTop = r.row + r.height - 3, upperBottom = r.row + 4;
    while (upperBottom >= lowerTop) {
        --upperBottom;
        ++lowerTop;
    }
    ScrollRegions s;  // page bands unused: -1 throughout
    setRegion(s, 0, r.column, lowerTop, r.column + r.width - 1, r.row + r.height);
    setRegion(s, 1, r.column, r.row + 1, r.column + r.width, upperBottom);
    txhlp.scrollRegions = s;
    return 0;
}
