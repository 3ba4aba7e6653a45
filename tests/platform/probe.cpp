// A small program on the platform for the tests of the window host:
//   probe waits N MS   N waits of MS milliseconds, each after a key check and
//                      followed by a palette change (as a fade does); prints the
//                      milliseconds they took on the platform's clock
//   probe key          shows the screen and waits for one key
//   probe text STATUS TEXT     writes TEXT on the text plane and ends with STATUS
//   probe answer STATUS TEXT   the same, after reading one key
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace {

int probeMain(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "key")) {
        int driver = pc98::DETECT, mode = 0;
        pc98::initgraph(&driver, &mode, "");
        if (pc98::graphresult() != pc98::grOk) {
            std::printf("%s\n", pc98::grapherrormsg(driver));
            return 1;
        }
        pc98::getch();
        return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "waits")) {
        const int n = std::atoi(argv[2]);
        const unsigned ms = unsigned(std::atoi(argv[3]));
        int driver = pc98::DETECT, mode = 0;
        pc98::initgraph(&driver, &mode, "");
        if (pc98::graphresult() != pc98::grOk) {
            std::printf("%s\n", pc98::grapherrormsg(driver));
            return 1;
        }
        pc98::setfillstyle(pc98::SOLID_FILL, 6);
        pc98::bar(0, 0, 639, 399);
        const uint32_t t0 = pc98::millis();
        for (int i = 0; i < n; ++i) {
            pc98::kbhit();
            pc98::delay(ms);
            pc98::setrgbpalette(6, i % 16, 15 - i % 16, 8);
        }
        std::printf("%u\n", unsigned(pc98::millis() - t0));
        return 0;
    }
    if (argc == 4 && (!std::strcmp(argv[1], "text") || !std::strcmp(argv[1], "answer"))) {
        pc98::gotoxy(1, 1);
        pc98::cputs(argv[3]);
        if (!std::strcmp(argv[1], "answer")) pc98::getch();
        return std::atoi(argv[2]);
    }
    std::fprintf(stderr, "usage: probe waits N MS | probe key | probe text|answer STATUS TEXT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{"probe", "waits N MS | key | text|answer STATUS TEXT",
                                        "A program for the tests of the window host."};
    return pc98::run(argc, argv, info, probeMain);
}
