#include "ending/ending.h"
#include "platform/run.h"

static int endingMain(int, char**) { return runEnding(); }

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{"k38eend2", "", "The closing scene of the course: a zooming logo and a key to finish.",
                                        "憲法 — エンディング"};
    return pc98::run(argc, argv, info, endingMain);
}
