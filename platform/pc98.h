// The virtual PC-98: the facilities the programs were written against, in one
// namespace. Program code includes only this header (and nothing of SDL).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc98 {

// ---------------------------------------------------------------- text plane
constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;

// One text cell as gettext/puttext store it: 4 bytes.
// part: 0 single-byte character, 1 first half of a double-byte character (ch is
// the lead byte), 2 second half (ch is the trail byte).
struct TextCell {
    uint8_t ch;
    uint8_t part;
    uint16_t attr;
};
static_assert(sizeof(TextCell) == 4);

// Attribute bits of the text plane (the program's DisplayAttr).
constexpr uint16_t ATTR_COLOUR_MASK = 0x000F;  // bits 0..2 shown: black, blue, green,
                                               // cyan, red, magenta, yellow, white
constexpr uint16_t ATTR_BLINK = 0x0100;
constexpr uint16_t ATTR_REVERSE = 0x0200;
constexpr uint16_t ATTR_UNDERLINE = 0x0400;
constexpr uint16_t ATTR_VLINE = 0x0800;

struct text_info {
    unsigned char winleft, wintop, winright, winbottom;
    uint16_t attribute, normattr;
    unsigned char currmode, screenheight, screenwidth;
    unsigned char curx, cury;  // relative to the window, 1-based
};

// conio: coordinates are 1-based; gotoxy/wherex/wherey are relative to the
// current window. Output wraps at the window's right edge and scrolls the window
// at its bottom. A double-byte character that would be split by the right edge
// starts on the next line.
void clrscr();
void clreol();
void gotoxy(int x, int y);
int wherex();
int wherey();
void textattr(int attr);
int putch(int c);
int cputs(const char* s);
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void window(int left, int top, int right, int bottom);
int gettext(int left, int top, int right, int bottom, void* dest);      // 1 = ok
int puttext(int left, int top, int right, int bottom, const void* src);  // 1 = ok
int movetext(int left, int top, int right, int bottom, int destleft, int desttop);
void gettextinfo(text_info* r);

// The DOS console (standard output). Once a screen plane is in use it writes on the
// text plane at the cursor and interprets "\033[%d;%dm" (30..37 colours, 0 reset,
// 1 bold, 4 underline, 5 blink, 7 reverse), "\033[%d;%dH" (row;col), "\033[>1h" /
// "\033[>1l" (function-key row hidden / shown), "\033[>5h" / "\033[>5l" (cursor
// hidden / shown), "\033[2J" and the bell (07h). Before that it goes to the terminal.
int con_write(const char* s, size_t n);
int con_puts(const char* s);  // no newline added
int con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The last words of a program that is ending (a usage text, a graphics failure, an
// out-of-memory message): always to the terminal, where the user can still read them.
int term_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // stdout
int term_eprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // stderr
// Whether getch waits for a key someone can press: the screen's keyboard, or
// without a screen a terminal on standard input (otherwise getch returns 0 at once).
bool term_key_waits();

// ------------------------------------------------------------ graphics plane
constexpr int DETECT = 0;
constexpr int PC98 = 1;        // the driver that detection chooses
constexpr int PC98C16 = 0;     // 640 x 400, 16 colours
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grNoDisplay = -20;  // the host could not open its display
enum { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum { EMPTY_FILL = 0, SOLID_FILL = 1, LINE_FILL = 2, LTSLASH_FILL = 3, SLASH_FILL = 4,
       BKSLASH_FILL = 5, LTBKSLASH_FILL = 6, HATCH_FILL = 7, XHATCH_FILL = 8,
       INTERLEAVE_FILL = 9, WIDE_DOT_FILL = 10, CLOSE_DOT_FILL = 11 };
enum { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum { BOTTOM_TEXT = 0, TOP_TEXT = 2 };  // vertical: 0 bottom, 1 centre, 2 top
enum { DEFAULT_FONT = 0 };
enum { HORIZ_DIR = 0, VERT_DIR = 1 };
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
constexpr int MAXCOLORS = 15;

struct palettetype {
    unsigned char size;
    signed char colors[MAXCOLORS + 1];  // hardware slot of each drawing colour
};
struct viewporttype {
    int left, top, right, bottom;
    int clip;
};

void initgraph(int* driver, int* mode, const char* path);
int graphresult();  // the last result, then reset to grOk
const char* grapherrormsg(int code);
void closegraph();
int getmaxx();
int getmaxy();
void setcolor(int colour);
int getcolor();
void setbkcolor(int colour);
void setlinestyle(int style, unsigned pattern, int thickness);
void setfillstyle(int pattern, int colour);
void setwritemode(int mode);  // COPY_PUT or XOR_PUT for lines
void moveto(int x, int y);
void lineto(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void drawpoly(int n, const int* points);  // n points as x, y pairs
void fillpoly(int n, const int* points);
void floodfill(int x, int y, int border);
void circle(int x, int y, int r);
void arc(int x, int y, int start, int end, int r);
void ellipse(int x, int y, int start, int end, int rx, int ry);
void fillellipse(int x, int y, int rx, int ry);
void sector(int x, int y, int start, int end, int rx, int ry);
unsigned getpixel(int x, int y);
void putpixel(int x, int y, int colour);
void settextstyle(int font, int direction, int size);
void settextjustify(int horiz, int vert);
void outtextxy(int x, int y, const char* sjis);
int textwidth(const char* sjis);
int textheight(const char* sjis);
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* buf);
void putimage(int left, int top, const void* buf, int op);
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* vp);
void clearviewport();
void cleardevice();
void getpalette(palettetype* p);
void setrgbpalette(int slot, int red, int green, int blue);  // 0..15 each

// ----------------------------------------------------------------- keyboard
int kbhit();   // non-zero when a byte is waiting; an empty answer is one poll
int getch();   // waits for a byte (no echo)

// Special-key service: 0Ch read, 0Dh write, 0Fh mode. Key number 0 means all of
// keys 1..31 as one 386-byte block (1..20: 16 bytes each, 21..31: 6 bytes each);
// any other number (1..56) is one 16-byte definition (keys 21..31 keep 6 bytes).
void fnkey_read(int keyno, uint8_t* buf);
void fnkey_write(int keyno, const uint8_t* buf);
void fnkey_mode(int ax);  // 0: CTRL+f·1..f·10 send their definitions (keys 42..51)

// -------------------------------------------------------------------- mouse
int mouse_reset();  // function 0: -1 when a driver is present, 0 when not
void mouse_show();  // function 1
void mouse_hide();  // function 2
void mouse_position(int* x, int* y, int* buttons);  // function 3 (bit 0 left, 1 right)
// Functions 5 (left) and 7 (right): the button's state now, the presses since the
// last such query (the count is then cleared) and the position of the last press.
void mouse_left_info(int* down, int* presses, int* x, int* y);
void mouse_right_info(int* down, int* presses, int* x, int* y);
// Function 9: hot spot and a 64-byte pattern (16 rows of 2 bytes of pointer shape,
// then 16 rows of 2 bytes of outline).
void mouse_set_pointer(int hotx, int hoty, const uint8_t* pattern);

// --------------------------------------------------------------------- BIOS
void bios_cursor(bool on);        // INT 18h 11h / 12h: text cursor on / off
void bios_graphics_400_lines();   // INT 18h 42h, CH = C0h
void bios_graphics_display(bool on);  // INT 18h 40h / 41h

// ---------------------------------------------------------------------- DOS
long time(long* t = nullptr);  // seconds since the epoch on the machine's clock
void delay(unsigned ms);
int rand();                     // 0 .. 32767; see rand.cpp for the generator
void srand(unsigned seed);
uint32_t millis();              // milliseconds on the machine's clock (monotonic)

using BreakHandler = int (*)();
void setcbrk(int on);            // DOS break checking
void ctrlbrk(BreakHandler h);    // the CTRL+C routine; non-zero result = continue
using Vector = void (*)();
Vector getvect(int n);           // 0x06 STOP, 0x0A idle hook
void setvect(int n, Vector v);
void callvect(int n);            // software interrupt: runs the routine, if any
// Critical-error routine: gets the error code and the device; answers with one
// of the values below.
enum { HARDERR_IGNORE = 0, HARDERR_RETRY = 1, HARDERR_ABORT = 2, HARDERR_FAIL = 3 };
using CriticalHandler = int (*)(int errval, int ax, int bp, int si);
void harderr(CriticalHandler h);

// Files read in DOS text mode: CR LF comes back as LF (a lone CR stays), and a
// 1Ah byte ends the file. Only regular files open; the rest (folders, devices,
// pipes) fails as a missing file would, without waiting.
struct TextFile;
TextFile* text_open(const char* path);  // null when it cannot be opened
// fgets: up to size - 1 bytes, through the first LF, then a zero byte. The result is
// the number of bytes stored (a zero byte inside the file counts as one), 0 at the
// end of the file, -1 when a read failed before any byte of the line: the
// critical-error routine was asked, and the file then reads as ended.
int text_gets(char* buf, int size, TextFile* f);
void text_close(TextFile* f);

// ------------------------------------------------------------------ ending
// Called when the host asks the program to end (window close button, SIGINT,
// SIGTERM, the end of a headless script). The routine tidies up and returns; the
// program then ends with the status the host chose. Default: nothing.
void set_close_routine(void (*routine)());
// Ends the program: delivers a printer job still open, restores the host, exits
// with status.
[[noreturn]] void exit(int status);

}  // namespace pc98
