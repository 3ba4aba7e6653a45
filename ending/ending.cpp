#include "ending/ending.h"

#include "graphics/graphics.h"
#include "platform/pc98.h"

EndingBox endingBox;
int endingFrames = 0;

void startEnding() {
    initGraphics();
    initPalette();
    setPaletteEntry(5, 0, 2, 2);
    setPaletteEntry(6, 7, 3, 1);
    pc98::clrscr();
    pc98::srand((unsigned)pc98::time());
    // Each product is formed in 32 bits before the division, in this order.
    endingBox.x1 = (short)((long)pc98::rand() * 440 / 32768 + 100);
    endingBox.y1 = (short)((long)pc98::rand() * 250 / 32768 + 75);
    endingBox.x2 = (short)((long)pc98::rand() * 50 / 32768 + endingBox.x1 + 25);
    endingBox.skyFlag = (short)((long)pc98::rand() * 2 / 32768);
}

void endingFrame(const EndingBox& box, int i, int* left, int* top, int* right) {
    short dl = (short)-(box.x1 / 20), dt = (short)-(box.y1 / 20), dr = (short)((639 - box.x2) / 20);
    int l = box.x1 + i * dl, t = box.y1 + i * dt, r = box.x2 + i * dr;
    *left = l < 0 ? 0 : l;
    *top = t < 0 ? 0 : t;
    *right = r > 639 ? 639 : r;
}

int runEnding() {
    startEnding();
    int sky = endingBox.skyFlag == 1 ? 10 : 11;
    endingFrames = 0;
    for (int i = 1;; ++i) {
        endingFrames = i;
        int left, top, right;
        endingFrame(endingBox, i, &left, &top, &right);
        drawLogo(left, top, right, sky, 15, 6, 5, 0);
        // Frames take no time to draw here: each is shown for a frame time, so that
        // the zoom is seen as one.
        pc98::delay(ENDING_FRAME_MS);
        if ((left == 0 && top == 0 && right == 639) || pc98::kbhit()) break;
    }
    pc98::settextjustify(pc98::CENTER_TEXT, 1);
    pc98::setcolor(0);
    pc98::settextstyle(pc98::DEFAULT_FONT, pc98::HORIZ_DIR, 5);
    pc98::outtextxy(279, 149, "\x8C\x4E\x82\xE0\x96\xBE\x93\xFA\x82\xA9\x82\xE7");  // 君も明日から
    pc98::outtextxy(369, 249, "\x8C\xF6\x96\xB1\x88\xF5\x82\xBE\x81\x49\x81\x49");  // 公務員だ！！
    pc98::setcolor(15);
    pc98::settextstyle(pc98::DEFAULT_FONT, pc98::HORIZ_DIR, 3);
    pc98::outtextxy(480, 342, "QVR\xBF\xCC\xC4\xD7\xB2\xCC\xDE\xD7\xD8\xB0");  // QVRｿﾌﾄﾗｲﾌﾞﾗﾘｰ
    pc98::clrscr();
    pc98::getch();
    pc98::closegraph();
    return 0;
}
