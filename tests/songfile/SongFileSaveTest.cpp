// Song files on disk: saving through a temporary file that replaces the
// target only when complete, and the reasons a file cannot be opened.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SongFileTestSupport.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"

using namespace KE;
using namespace KE::songfile_test;
namespace fs = std::filesystem;

namespace song_file_save_test {

// Gives each test a folder of its own and removes it afterwards. The tests reach it through
// path(), compare contents with ReadFile(), and list it with Files(), where a temporary file left
// behind by a save shows up as an extra name.
class SongFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's folder.
        m_dir = fs::temp_directory_path() / ("songfile-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name; its files would otherwise
        // appear in Files().
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // A file that cannot be opened gives no bytes, so comparing with a song's bytes also fails
    // when the file is missing.
    static Bytes ReadFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets a test compare against a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(SongFileOnDisk, SavedFileIsTheSongsBytesAndReadsBack) {
    auto song = MakeSmallSong();
    CEngineResult saved = song->SaveToFile(path("a.ond"));
    ASSERT_TRUE(saved) << saved.Text();
    EXPECT_EQ(saved.code, 0);
    EXPECT_TRUE(SameBytes(ReadFile(path("a.ond")), Save(*song)));
    EXPECT_EQ(Files(), std::vector<std::string>{"a.ond"});

    std::unique_ptr<CSong> read;
    CEngineResult loaded = CSong::LoadFromFile(path("a.ond"), CSongLoadOptions{}, read);
    ASSERT_TRUE(loaded) << loaded.Text();
    EXPECT_FALSE(loaded.HasWarning());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetTitleText(), "A small song");

    // Saving over it replaces the whole file.
    CSong empty(nullptr, nullptr, nullptr, 0);
    saved = empty.SaveToFile(path("a.ond"));
    ASSERT_TRUE(saved) << saved.Text();
    // Compared whole, so a remnant of the first song, in the middle or at the end, would fail
    // here.
    EXPECT_TRUE(SameBytes(ReadFile(path("a.ond")), Save(empty)));
    EXPECT_EQ(Files(), std::vector<std::string>{"a.ond"});
}

TEST_F(SongFileOnDisk, AFailedSaveLeavesTheOldFileAndReports) {
    auto song = MakeSmallSong();
    ASSERT_TRUE(song->SaveToFile(path("a.ond")));
    // Taken after a good save, as the content that the failed save below must leave in place.
    const Bytes before = ReadFile(path("a.ond"));

    // A play-order chain nested deeper than a file can hold cannot be written.
    CConductor* conductor = song->GetConductor();
    CBranchInstruction* previous = nullptr;
    // Each call is handed the instruction made by the one before, so the chain grows by one level
    // a turn, to 600.
    for (int i = 0; i < 600; ++i)
        previous = conductor->AddBranchInstruction(nullptr, kActiveChain, previous, 0, 0, 1, "", 0, 0);
    CEngineResult saved = song->SaveToFile(path("a.ond"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.code, kFileWriteError);
    EXPECT_NE(saved.detail.find("nested too deeply"), std::string::npos) << saved.Text();
    EXPECT_TRUE(SameBytes(ReadFile(path("a.ond")), before));
    EXPECT_EQ(Files(), std::vector<std::string>{"a.ond"});

    // A folder that does not exist.
    saved = MakeSmallSong()->SaveToFile(path("no such folder/b.ond"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.code, kFileWriteError);
    EXPECT_NE(saved.message.find("No such file or directory"), std::string::npos) << saved.Text();
    EXPECT_EQ(Files(), std::vector<std::string>{"a.ond"});
}

TEST_F(SongFileOnDisk, FilesThatCannotBeOpenedGiveTheirReason) {
    { std::ofstream(path("empty.ond")); }
    { std::ofstream(path("text.ond")) << "a letter, not a song"; }
    // Names that lead to endless input are refused at once, never read or waited on.
    ASSERT_EQ(::mkfifo(path("pipe.ond").c_str(), 0600), 0);
    // The link has an ordinary name, but /dev/zero never reports an end of file, so the kind of
    // file has to be judged by the link's target.
    fs::create_symlink("/dev/zero", path("zero.ond"));
    const struct {
        std::string name;
        int code;
        const char* text;
    } cases[] = {
        {path("missing.ond"), kFileOpenError, "No such file or directory"},
        {path("empty.ond"), kFileOpenError, "empty"},
        {path("text.ond"), kDamagedFileError, "damaged"},
        {m_dir.string(), kFileOpenError, "folder"},
        {path("pipe.ond"), kFileOpenError, "pipe"},
        {path("zero.ond"), kFileOpenError, "device"},
    };
    CSongLoadOptions quiet;
    quiet.quiet = true;
    for (const auto& c : cases) {
        std::unique_ptr<CSong> read;
        CEngineResult result = CSong::LoadFromFile(c.name, quiet, read);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_NE(result.Text().find(c.text), std::string::npos) << result.Text();
        EXPECT_FALSE(read) << c.name;
    }
}

TEST_F(SongFileOnDisk, ADamagedFileIsNamedInTheMessageUnlessQuiet) {
    auto song = MakeSmallSong();
    Bytes file = Save(*song);
    std::vector<SPassPlace> passes = FindPasses(file);
    // The index 5 below picks pass 609 only while the list is complete: 602, 603, 604, 606, 607,
    // 609.
    ASSERT_EQ(passes.size(), 13u);
    // Only the first of the marker's six bytes changes, from 0xFF to 0, so the pass no longer ends
    // as expected while the rest of the file stays as saved.
    file[passes[5].marker] = 0;  // pass 609
    {
        std::ofstream(path("damaged.ond"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    {
        HostMessages host;
        std::unique_ptr<CSong> read;
        CEngineResult result = CSong::LoadFromFile(path("damaged.ond"), CSongLoadOptions{}, read);
        ASSERT_TRUE(result) << result.Text();
        ASSERT_TRUE(read);
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_NE(host.texts[0].find("damaged.ond"), std::string::npos) << host.texts[0];
        EXPECT_EQ(result.message, host.texts[0]);
        EXPECT_EQ(read->GetModified(1), 1);
    }
    {
        HostMessages host;
        std::unique_ptr<CSong> read;
        CSongLoadOptions quiet;
        quiet.quiet = true;
        CEngineResult result = CSong::LoadFromFile(path("damaged.ond"), quiet, read);
        ASSERT_TRUE(read);
        EXPECT_TRUE(host.texts.empty());
        // Quiet: the caller tells the user from the result.
        EXPECT_TRUE(result.HasWarning());
        EXPECT_NE(result.message.find("damaged.ond"), std::string::npos) << result.message;
        EXPECT_TRUE(read->WasReadIncomplete());
        EXPECT_EQ(read->GetModified(0), 1);
    }
}

// Over the file-size limit (ulimit -f) a save fails with its reason instead
// of the program being ended by SIGXFSZ, and leaves no temporary file.
TEST_F(SongFileOnDisk, ASaveOverTheFileSizeLimitFailsWithItsReason) {
    auto song = MakeFullSong();
    const Bytes bytes = Save(*song);
    // If the song fitted into the limit set below, the save would succeed and the test would show
    // nothing.
    ASSERT_GT(bytes.size(), 4096u);
    { std::ofstream(path("a.ond")) << "old"; }
    // The lowered limit and the signal setting stay in a child process; set here, they would
    // affect the tests that follow.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // What songtool and the application do at start.
        CAtomicFile::IgnoreFileSizeSignal();
        const rlimit limit{4096, 4096};
        // Exit codes tell the parent what happened: 0 the expected failure, 1 the save succeeded,
        // 2 it failed with another reason, 3 the limit could not be set. _exit skips the exit
        // handlers and buffered output inherited from the test program.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        const CEngineResult saved = song->SaveToFile(path("a.ond"));
        if (saved) ::_exit(1);
        const bool reason = saved.code == kFileWriteError && saved.message.find("File too large") != std::string::npos;
        ::_exit(reason ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by SIGXFSZ has no exit code, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"a.ond"});
    EXPECT_TRUE(SameBytes(ReadFile(path("a.ond")), Bytes{'o', 'l', 'd'}));
}

// Whatever is saved reads back: a song file has no size limit of its own
// (every count and length it holds is checked against the bytes left).
// Here a song followed by more than 256 MB, a sparse file, is read.
TEST_F(SongFileOnDisk, ALargeFileIsRead) {
    auto song = MakeSmallSong();
    const Bytes bytes = Save(*song);
    {
        std::ofstream out(path("large.ond"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The new size is 269484032 bytes. Growing the file adds zeros after the song without writing
    // them, and needs the stream above closed first so that its buffer has reached the file.
    fs::resize_file(path("large.ond"), 257u * 1024u * 1024u);
    std::unique_ptr<CSong> read;
    CSongLoadOptions quiet;
    quiet.quiet = true;
    CEngineResult result = CSong::LoadFromFile(path("large.ond"), quiet, read);
    fs::remove(path("large.ond"));
    ASSERT_TRUE(result) << result.Text();
    ASSERT_TRUE(read);
    // Saving again gives the original bytes, so the zeros after the song were neither taken as
    // content nor carried along.
    EXPECT_TRUE(SameBytes(Save(*read), bytes));
}

}  // namespace song_file_save_test
