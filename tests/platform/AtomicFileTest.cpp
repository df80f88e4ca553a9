// Whole-file writes: complete or not at all, permissions and links kept.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps NUL bytes and line ends as stored. A file that cannot be opened reads as an
// empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// links, and a failed call leaves the zeroed struct, giving mode 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts direct children, folders included, without descending. A temporary file left beside the
// target therefore raises the count.
size_t entriesIn(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, WritesNewAndReplacesOldFiles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    const fs::path file = dir / "song.ond";

    std::string error;
    // The explicit length carries the NUL: 5 + 1 + 5 = 11 bytes. Built from the bare literal, the
    // view would stop after "first".
    ASSERT_TRUE(CAtomicFile::Write(file.string(), std::string_view("first\0bytes", 11), &error)) << error;
    EXPECT_EQ(readFile(file), std::string("first\0bytes", 11));

    // A new file gets what any program's new file gets: 0666 less the umask.
    const fs::path plain = dir / "plain";
    std::ofstream(plain).put('x');
    EXPECT_EQ(modeOf(file), modeOf(plain));
    // Removed so that the later count of 1 stands for song.ond alone.
    fs::remove(plain);

    ::chmod(file.c_str(), 0600);
    // 0600 differs from the usual new-file mode, so the check below fails if a replacement takes
    // fresh permissions instead of the old file's.
    ASSERT_TRUE(CAtomicFile::Write(file.string(), "second", &error)) << error;
    EXPECT_EQ(readFile(file), "second");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entriesIn(dir), 1u);  // no temporary file left

    ASSERT_TRUE(CAtomicFile::Write(file.string(), "", &error)) << error;
    EXPECT_EQ(readFile(file), "");

    // A name at the file system's limit still finds room for its temporary file.
    const fs::path longName = dir / std::string(255, 'n');
    // 255 bytes is the usual limit for one name on Linux, so a temporary name made by adding a
    // suffix to this one would be too long.
    ASSERT_TRUE(CAtomicFile::Write(longName.string(), "long", &error)) << error;
    EXPECT_EQ(readFile(longName), "long");
}

TEST(AtomicFile, FollowsALinkAndKeepsIt) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "Brenlo.ini") << "old";
    fs::create_symlink(dir / "real" / "Brenlo.ini", dir / "link.ini");

    // Replacing the link itself would turn link.ini into a regular file and leave "old" in the
    // real one. The error argument may be omitted.
    ASSERT_TRUE(CAtomicFile::Write((dir / "link.ini").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(readFile(dir / "real" / "Brenlo.ini"), "new");
}

TEST(AtomicFile, FailureLeavesTheOldFileAndSaysWhy) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();

    std::string error;
    // The parent folder does not exist and is not created. The message has to name the target.
    EXPECT_FALSE(CAtomicFile::Write((dir / "missing" / "a.ond").string(), "x", &error));
    EXPECT_NE(error.find("a.ond"), std::string::npos) << error;

    // The target is a folder: refused before anything is written.
    fs::create_directory(dir / "folder.ond");
    std::ofstream(dir / "folder.ond" / "inside") << "keep";
    // Cleared so that the text checked below must come from the next call.
    error.clear();
    EXPECT_FALSE(CAtomicFile::Write((dir / "folder.ond").string(), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(dir / "folder.ond" / "inside"), "keep");
    EXPECT_EQ(entriesIn(dir), 1u);  // the temporary file is gone

    EXPECT_FALSE(CAtomicFile::Write("", "x", &error));
}

TEST(AtomicFile, ContentMadePieceByPieceIsAllOrNothing) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    const std::string path = (dir / "a.mid").string();
    ASSERT_TRUE(CAtomicFile::Write(path, "old"));

    // The producer gives up after writing a piece: the old file stays.
    std::string error;
    // The append itself is evaluated first, then `&& false` makes the producer report failure.
    // Content has thus been handed over by the time the write is abandoned.
    EXPECT_FALSE(CAtomicFile::Write(
        path, [](const CAtomicFile::Append& append) { return append("new", 3) && false; }, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(entriesIn(dir), 1u);

    // An empty piece must return true, or the && chain would stop before "cde" and the whole write
    // would fail.
    EXPECT_TRUE(CAtomicFile::Write(
        path, [](const CAtomicFile::Append& append) { return append("ab", 2) && append("", 0) && append("cde", 3); }));
    EXPECT_EQ(readFile(path), "abcde");
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST(AtomicFile, RefusesToReplaceWhatIsNotARegularFile) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "out.pdf");
    fs::create_symlink("/dev/null", dir / "null.pdf");

    // Two of the names are links, one to the pipe and one to a device, so the type test has to
    // look at what a link leads to.
    for (const char* name : {"pipe", "out.pdf", "null.pdf"}) {
        std::string error;
        EXPECT_FALSE(CAtomicFile::Write((dir / name).string(), "x", &error)) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    // Neither the pipe nor the link to it may have been swapped for a regular file by the refused
    // writes.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_symlink(dir / "out.pdf"));
    EXPECT_EQ(entriesIn(dir), 3u);  // no temporary file left
}

TEST(AtomicFile, ASetOfFilesIsReplacedWholeOrNotAtAll) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir = tmp.path().toStdString();
    // p-4 comes after the page that fails and the first two before it, so old content is checked
    // on both sides of the failure.
    for (const char* name : {"p-1.png", "p-2.png", "p-4.png"}) std::ofstream(dir / name) << "old";
    fs::create_directory(dir / "p-3.png");  // page 3 cannot be written

    const std::string p1 = (dir / "p-1.png").string(), p2 = (dir / "p-2.png").string(),
                      p3 = (dir / "p-3.png").string(), p4 = (dir / "p-4.png").string();
    std::string error;
    // p-1 and p-2 could be written on their own. They must still hold "old" afterwards, so no
    // target may be left replaced when a later one fails.
    EXPECT_FALSE(CAtomicFile::WriteSet({{p1, "new"}, {p2, "new"}, {p3, "new"}, {p4, "new"}}, &error));
    EXPECT_NE(error.find("p-3.png"), std::string::npos) << error;
    for (const std::string& old : {p1, p2, p4}) EXPECT_EQ(readFile(old), "old") << old;
    EXPECT_EQ(entriesIn(dir), 4u);

    fs::remove(dir / "p-3.png");
    // With the folder gone p-3 does not exist, so this set creates one file and replaces two. p-4
    // is not in the set and keeps its content.
    ASSERT_TRUE(CAtomicFile::WriteSet({{p1, "one"}, {p2, "two"}, {p3, "three"}}, &error)) << error;
    EXPECT_EQ(readFile(p1), "one");
    EXPECT_EQ(readFile(p3), "three");
    EXPECT_EQ(readFile(p4), "old");
    EXPECT_EQ(entriesIn(dir), 4u);
}

}  // namespace
