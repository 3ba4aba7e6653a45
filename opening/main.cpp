#include "opening/opening.h"
#include "platform/run.h"

static int openingMain(int, char**) { return runOpening(); }

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{
        "k38open", "",
        "The opening of the course: the title, the credits and the prologue of CONSTTN.DAT\n"
        "(read from the current folder) in vertical columns. SPACE cuts it short.",
        "憲法 — オープニング"};
    return pc98::run(argc, argv, info, openingMain);
}
