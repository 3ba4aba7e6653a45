// Plays the courseware headless over a course with a script, in a scratch
// folder of its own, and reads back the text planes that the script's `snap`
// steps wrote.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HeadlessPlay {
    std::filesystem::path root;
    int status = -1;  // the program's exit status
    std::string err;  // its standard error

    // Runs program (qm417dem) on the four files of courseDir with this script.
    HeadlessPlay(const std::string& program, const std::string& courseDir, const std::string& script) {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/kenpo-play-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "learner");
        fs::create_directories(root / "snaps");
        std::ofstream(root / "play.script") << script;
        const fs::path c = courseDir;
        std::string cmd = "cd '" + (root / "learner").string() + "' && '" + program + "' --script '" +
                          (root / "play.script").string() + "' --snap-dir '" + (root / "snaps").string() + "'";
        for (const char* f : {"k38text.dat", "k38text.idx", "k38cntnt.mai", "k38cntnt.apd"}) cmd += " '" + (c / f).string() + "'";
        cmd += " >/dev/null 2>'" + (root / "err").string() + "'";
        const int w = std::system(cmd.c_str());
        status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        err = read(root / "err");
    }
    ~HeadlessPlay() { std::filesystem::remove_all(root); }
    HeadlessPlay(const HeadlessPlay&) = delete;
    HeadlessPlay& operator=(const HeadlessPlay&) = delete;

    // The text plane of snapshot `name`: 25 rows of UTF-8, trailing blanks
    // dropped (empty when there is no such snapshot).
    std::vector<std::string> textPlane(const std::string& name) const {
        std::vector<std::string> rows;
        std::istringstream in(read(root / "snaps" / (name + ".txt")));
        for (std::string row; std::getline(in, row);) rows.push_back(row);
        if (!rows.empty()) rows.resize(25);
        return rows;
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
