// Every file the program writes goes through CAtomicFile: a temporary file in
// the target's folder, renamed over the target when complete, a link written
// through and anything but a regular file refused. This test reads the
// sources and fails on a write that goes around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes that cannot be whole-file ones: logs written line by line as the
// program runs (the traces, the loopback MIDI log of the test runs).
const std::set<std::string> kStreamedLogs = {"app/shell/QVApp.cpp", "scrivel/chords/ChordTranscription.cpp"};

TEST(OneWriter, NoFileIsWrittenAroundTheAtomicWriter) {
    const fs::path root = fs::path(KE_TEST_DATA_DIR) / ".." / "..";
    const std::regex write(R"(QSaveFile|QIODevice::Truncate|std::ios::trunc|std::ofstream|fopen\s*\([^;]*"[wa]b?\+?")");
    std::vector<std::string> found;
    std::set<std::string> logsSeen;
    for (const char* top : {"app", "scrivel", "platform", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string name = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const std::string code = line.substr(0, line.find("//"));
                if (!std::regex_search(code, write)) continue;
                if (kStreamedLogs.contains(name)) {
                    logsSeen.insert(name);
                    continue;
                }
                found.push_back(name + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_TRUE(found.empty()) << "write through CAtomicFile instead:\n"
                               << [&] {
                                      std::string all;
                                      for (const std::string& f : found) all += f + "\n";
                                      return all;
                                  }();
    // The list stays what it says: a file that no longer writes a log leaves it.
    EXPECT_EQ(logsSeen, kStreamedLogs);
}

}  // namespace
