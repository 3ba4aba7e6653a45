// Work files: private, anonymous, and gone however the program ends; the
// learner's own files named like the windows are never touched.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "text/workfile.h"
#include "tests/text/text_fixture.h"
#include "tests/support/files.h"

using namespace texttest;
namespace fs = std::filesystem;

namespace {

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

void writeFileText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// TMPDIR set to a directory for as long as it lives.
struct TmpdirIs {
    std::string saved;
    bool had;
    explicit TmpdirIs(const std::string& path) {
        const char* t = std::getenv("TMPDIR");
        had = t != nullptr;
        if (t) saved = t;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpdirIs() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};
// ... a directory of the test's own.
struct PrivateTmp {
    TempDir dir;
    TmpdirIs set{dir.path};
};

using WorkFiles = TextFixture;

TEST_F(WorkFiles, AreCreatedNowhereAndHoldTheirRecords) {
    PrivateTmp tmp;
    TempDir cwd;
    writeFileText(cwd.file("txq"), "the learner's own txq\n");
    const auto before = entries(cwd.path);
    const fs::path old = fs::current_path();
    fs::current_path(cwd.path);
    course("@text 100\nあいう\nえお\n");
    TextWindow& q = window("txq", 5, 3, 80, 4, 15, 1, 0);
    TextWindow& chc = window("txchc", 5, 5, 78, 22, 30, 0, 2);
    ASSERT_EQ(loadText(100, q), 0);
    ASSERT_EQ(loadText(100, chc), 0);
    EXPECT_NE(q.workFile, chc.workFile);
    EXPECT_EQ(entries(cwd.path), before);
    EXPECT_TRUE(entries(tmp.dir.path).empty());
    EXPECT_EQ(lines(q).size(), 2u);
    fs::current_path(old);
    EXPECT_EQ(readFile(cwd.file("txq")), "the learner's own txq\n");
}

TEST_F(WorkFiles, TheFallbackWithoutOTmpfileLeavesNothingEither) {
    TempDir base;
    const int fd = createUnlinkedWorkFile(base.path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(entries(base.path).empty());
    const char data[] = "record";
    ASSERT_TRUE(workWrite(fd, 1000, data, sizeof data));
    char back[sizeof data] = {};
    ASSERT_TRUE(workRead(fd, 1000, back, sizeof back));
    EXPECT_STREQ(back, "record");
    int copy = fd;
    closeWorkFile(copy);
    EXPECT_EQ(copy, -1);
    EXPECT_EQ(createUnlinkedWorkFile("/nonexistent/dir"), -1);
}

TEST_F(WorkFiles, BatchedRecordsAreReadBackBeforeTheyAreWritten) {
    const int fd = createWorkFile();
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(workWrite(fd, int64_t(i) * 4, &i, 4));
    int v = -1;
    ASSERT_TRUE(workRead(fd, 999 * 4, &v, 4));  // sends the batch first
    EXPECT_EQ(v, 999);
    ASSERT_TRUE(workRead(fd, 17 * 4, &v, 4));
    EXPECT_EQ(v, 17);
    EXPECT_FALSE(workRead(fd, 1000 * 4, &v, 4));  // past the end
    int copy = fd;
    closeWorkFile(copy);
}

TEST_F(WorkFiles, AWorkFileThatCannotBeCreatedIsAFatalReport) {
    TmpdirIs missing("/nonexistent/tmp");
    script("key Return");  // for the error box
    TextWindow w;
    w.cacheLines = 15;
    EXPECT_EXIT(openTextWindow("txq", w), ::testing::ExitedWithCode(1), "Error: fopen of txq");
}

TEST_F(WorkFiles, ReadingARecordThatWasNeverWrittenIsAFatalReport) {
    course("@text 100\nあ\n");
    TextWindow& w = window("txtut", 5, 3, 78, 23, 44, 0, 2);
    ASSERT_EQ(loadText(100, w), 0);
    script("key Return");
    LayoutLine line;
    EXPECT_EXIT(readtwork(5, w, line), ::testing::ExitedWithCode(1), "Error: fread in readtwork");
    EXPECT_EXIT(readtwork(-1, w, line), ::testing::ExitedWithCode(1), "Error: fseek in readtwork");
    EXPECT_EXIT(readtwork(30000000, w, line), ::testing::ExitedWithCode(1), "Error: fseek in readtwork");
}

// A work file that refuses its records: the report comes when the batch they
// were gathered in is written, at the end of a short text and while a long one
// is laid out (its records pass the batch).
TEST_F(WorkFiles, AWorkFileThatCannotBeWrittenIsAFatalReport) {
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "L" + std::to_string(i) + '\0';
    course({{100, 0, "a\0b\0"}, {101, 0, lines}});
    for (int32_t key : {100, 101}) {
        TextWindow& w = window("txtut", 5, 3, 78, 23, 44, 0, 2);
        ::close(w.workFile);
        w.workFile = ::open(dir.file("refusing").c_str(), O_RDONLY | O_CREAT, 0600);
        ASSERT_GE(w.workFile, 0);
        script("key Return");
        EXPECT_EXIT(loadText(key, w), ::testing::ExitedWithCode(1), "Error: fwrite in writetwork") << key;
    }
}

// The demonstration program in a directory that holds the learner's "txq".
struct Program : TextFixture {
    PrivateTmp tmp;
    TempDir cwd;
    std::string db, idx;
    fs::file_time_type txqTime;
    std::set<std::string> before;

    void SetUp() override {
        TextFixture::SetUp();
        std::string body;
        for (int i = 0; i < 200; ++i) body += "行" + std::to_string(i) + "　あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろ\n";
        course("@text 100\n" + body);
        db = dir.file("k38text.dat");
        idx = dir.file("k38text.idx");
        writeFileText(cwd.file("txq"), "the learner's own txq\n");
        txqTime = fs::last_write_time(cwd.file("txq"));
        before = entries(cwd.path);
    }

    // Starts the program with a script; its standard error goes to a file.
    pid_t start(const std::string& scriptText, const char* mode) {
        writeFileText(dir.file("script"), scriptText);
        const std::string err = dir.file("stderr");
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(cwd.path.c_str()) != 0) _exit(99);
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            const std::string scriptPath = dir.file("script");
            execl(WORKFILE_DEMO, WORKFILE_DEMO, "--script", scriptPath.c_str(), db.c_str(), idx.c_str(), mode,
                  static_cast<char*>(nullptr));
            _exit(98);
        }
        return pid;
    }
    std::string errors() { return readFile(dir.file("stderr")); }

    static int statusOf(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void expectNothingLeft(const char* how) {
        EXPECT_TRUE(entries(tmp.dir.path).empty()) << how;
        EXPECT_EQ(entries(cwd.path), before) << how;
        EXPECT_EQ(readFile(cwd.file("txq")), "the learner's own txq\n") << how;
        EXPECT_EQ(fs::last_write_time(cwd.file("txq")), txqTime) << how;
    }

    void waitForReady() {
        for (int i = 0; i < 2000 && errors().find("ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(errors().find("ready"), std::string::npos) << errors();
    }
};

std::string endlessScrolling() {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "key Down 150\nkey RollDown 20\n";
    return s;
}

TEST_F(Program, ANormalEndLeavesNothing) {
    const pid_t pid = start("key Down 50\nkey RollUp 3\nkey Return\n", "normal");
    EXPECT_EQ(statusOf(pid), 0) << errors();
    expectNothingLeft("normal end");
}

TEST_F(Program, AFatalEndLeavesNothing) {
    const pid_t pid = start("key Down 5\nkey Return\nkey Return\n", "fatal");
    EXPECT_EQ(statusOf(pid), 1);
    EXPECT_NE(errors().find("Error: fread in readtwork"), std::string::npos) << errors();
    expectNothingLeft("fatal end");
}

TEST_F(Program, TheEndOfTheScriptLeavesNothing) {
    const pid_t pid = start("key Down 5\n", "normal");
    EXPECT_EQ(statusOf(pid), 3);
    expectNothingLeft("end of the script");
}

TEST_F(Program, SigtermLeavesNothing) {
    const pid_t pid = start(endlessScrolling(), "normal");
    waitForReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGTERM);
    EXPECT_EQ(statusOf(pid), 0);
    expectNothingLeft("SIGTERM");
}

TEST_F(Program, SigkillInTheMiddleOfAScrollLeavesNothing) {
    const pid_t pid = start(endlessScrolling(), "normal");
    waitForReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still scrolling: the work files are open.
    int open = 0;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(e.path(), ec).string();
        open += target.find(tmp.dir.path) == 0;
    }
    EXPECT_EQ(open, 5) << "the five work files, unnamed in the private temporary directory";
    kill(pid, SIGKILL);
    EXPECT_EQ(statusOf(pid), 128 + SIGKILL);
    expectNothingLeft("SIGKILL");
}

}  // namespace
