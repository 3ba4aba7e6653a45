#include "courseware/course.h"
#include "platform/options.h"
#include "platform/run.h"
#include "printer/keep.h"

static int coursewareMain(int argc, char** argv) {
    // Jobs without a printer are kept: PDF files, or the browser's print dialog.
    installKeepingTarget(pc98::options.pdfFolder);
    if (startUp(argc, argv) != 0) return 2;
    runScreens();
    shutDown();
    return 0;
}

int main(int argc, char** argv) {
    static const pc98::ProgramInfo info{"qm417dem", "TEXT_DB KEY_INDEX MAIN_LIST MOCK_LIST",
                                        "The courseware: questions, answers, explanations and a timed mock examination.",
                                        "憲法 — 問題演習"};
    return pc98::run(argc, argv, info, coursewareMain);
}
