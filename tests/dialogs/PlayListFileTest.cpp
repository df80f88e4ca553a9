/*
 * Checks the play-list file code from text to disk. Compose and Parse are tested as a pair on byte
 * arrays, without touching the disk, and are run back to back to show that songs survive the round
 * trip. Resolve, ListPlayLists and Read work on files that a test first creates in a temporary
 * folder of its own, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/dialogs/PlayListFile.h"

namespace CX {
namespace playlistfiletest {

// An ASSERT returns from the function it stands in, so a failure here marks the test as failed but
// does not stop the caller. It also forces the helper to return void.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// WriteOnly without Append truncates, so a file that already exists ends up with exactly these
// bytes.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(PlayListFileTest, ComposeWritesHeaderThenRelativeSongsWithoutFinalLineEnd) {
    const QString folder = QStringLiteral("/music");
    // The five paths are one directly inside the folder, one outside it, one in a subfolder, one
    // in a sibling folder and the folder itself. Just the first and third can be shortened.
    const QByteArray bytes = CPlayListFile::Compose(
        folder, {"/music/Tune", "/other/Tune", "/music/Pop/Song", "/musicOld/Tune", "/music"});
    const QList<QByteArray> lines = bytes.split('\n');
    // Eleven header lines and five songs. Splitting at the line feed leaves the carriage return on
    // each line but the last, which has no line end.
    ASSERT_EQ(lines.size(), 16);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(lines[i], CPlayListFile::HeaderLines()[i].toUtf8() + "\r") << i;
        EXPECT_TRUE(lines[i].startsWith(';'));
    }
    // The blank header line keeps the space after its semicolon.
    EXPECT_EQ(lines[5], "; \r");
    EXPECT_EQ(lines[11], "Tune\r");
    EXPECT_EQ(lines[12], "/other/Tune\r");
    EXPECT_EQ(lines[13], "Pop/Song\r");
    // A sibling folder whose name begins with the folder's keeps its path.
    EXPECT_EQ(lines[14], "/musicOld/Tune\r");
    // The folder's own path has no name left after the folder, so it is written whole.
    EXPECT_EQ(lines[15], "/music");
    // An empty list is the header alone.
    EXPECT_EQ(CPlayListFile::Compose(folder, {}).count('\n'), 11);
    // With no songs the header still ends in a line end, so the last header line is closed too.
    EXPECT_TRUE(CPlayListFile::Compose(folder, {}).endsWith("'.kar'.\r\n"));
}

TEST(PlayListFileTest, ParseSkipsCommentsKeepsBlankLinesAndStripsCarriageReturns) {
    EXPECT_EQ(CPlayListFile::Parse("; note\r\nOne\r\n\r\n;x\r\nTwo"), (std::vector<QString>{"One", "", "Two"}));
    // A hand-written file without header: every line is a song.
    EXPECT_EQ(CPlayListFile::Parse("A\nB\n"), (std::vector<QString>{"A", "B"}));
    // Header lines begin with a semicolon and are dropped as comments, and the final line end does
    // not add an empty song.
    EXPECT_TRUE(CPlayListFile::Parse(CPlayListFile::Compose("/m", {})).empty());
    // Written and read again, the songs come back as stored.
    const std::vector<QString> songs = {"Tune", "", "/elsewhere/Song"};
    // Parse is given no folder, so relative names come back relative, and the empty song in the
    // middle keeps its place.
    EXPECT_EQ(CPlayListFile::Parse(CPlayListFile::Compose("/m", songs)), songs);
    // Text in a single-byte code page still reads.
    EXPECT_EQ(CPlayListFile::Parse("Caf\xe9\r\n")[0], QString::fromUtf8("Caf\xc3\xa9"));
}

TEST(PlayListFileTest, ResolveTriesOndThenMidThenKar) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    touch(folder + "/Both.mid");
    touch(folder + "/Both.kar");
    touch(folder + "/All.ond");
    touch(folder + "/All.mid");
    touch(folder + "/Karaoke.kar");
    QDir(folder).mkdir("Pop");
    touch(folder + "/Pop/Deep.mid");
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"All", folder + "/All.ond"},
        {"Both", folder + "/Both.mid"},
        {"Karaoke", folder + "/Karaoke.kar"},
        {"Pop/Deep", folder + "/Pop/Deep.mid"},
        {"Pop\\Deep", folder + "/Pop/Deep.mid"},
    };
    // All exists as .ond and .mid and gives the .ond; Both exists as .mid and .kar and gives the
    // .mid. A backslash in the stored name works as a folder separator.
    for (const auto& c : cases) EXPECT_EQ(CPlayListFile::Resolve(c.stored, folder), c.expected) << c.stored;
    // A stored absolute path is used as it stands, so the folder that does not exist plays no
    // part.
    EXPECT_EQ(CPlayListFile::Resolve(folder + "/Both", "/nowhere"), folder + "/Both.mid");

    // An extension is kept and the three are appended to it.
    touch(folder + "/Song.mid");
    QString missing;
    // Song.mid is there but is not found, because no name is tried without an added ending. The
    // message lists the names as stored, without the folder.
    EXPECT_TRUE(CPlayListFile::Resolve("Song.mid", folder, &missing).isEmpty());
    EXPECT_EQ(missing, "Could not find any of these files:\nSong.mid.ond\nSong.mid.mid\nSong.mid.kar");
}

TEST(PlayListFileTest, FindByNameComparesWholeTextWithCase) {
    // The result is an index. The longer name stands first here, so a match on the beginning alone
    // would give 0 instead of 1.
    EXPECT_EQ(CPlayListFile::FindByName({"Song B", "Song"}, "Song"), 1);
    EXPECT_EQ(CPlayListFile::FindByName({"Song", "Song B"}, "Song"), 0);
    EXPECT_EQ(CPlayListFile::FindByName({"Song B", "Song"}, "song"), -1);
}

TEST(PlayListFileTest, ShownNameIsTheFileTitle) {
    EXPECT_EQ(CPlayListFile::ShownName("/a/b/My.Song"), "My");
    EXPECT_EQ(CPlayListFile::ShownName("C:\\Music\\Tune"), "Tune");
    EXPECT_EQ(CPlayListFile::ShownName("Tune"), "Tune");
    EXPECT_EQ(CPlayListFile::ShownName(""), "");
    // Nothing stands before the dot, so the title would be empty; the whole path is shown instead.
    EXPECT_EQ(CPlayListFile::ShownName("/a/.hidden"), "/a/.hidden");
}

TEST(PlayListFileTest, ListsTheFolderSortedIgnoringCase) {
    QTemporaryDir dir;
    for (const char* name : {"rock.ply", "Blues.ply", "Ambient.ply", "notes.txt"}) touch(dir.path() + "/" + name);
    // Names come back without their .ply ending, and the text file is left out.
    EXPECT_EQ(CPlayListFile::ListPlayLists(dir.path()), (QStringList{"Ambient", "Blues", "rock"}));
    EXPECT_TRUE(CPlayListFile::ListPlayLists(QString()).isEmpty());
}

TEST(PlayListFileTest, DamagedOrHugeFilesLoadWhatTheyCan) {
    QTemporaryDir dir;
    const QString binary = dir.path() + "/binary.ply";
    QByteArray bytes("Good\r\n");
    // The run of byte values includes 10, a line feed, so it breaks into at least two lines. With
    // Good, the long line and Last that makes four songs or more.
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    bytes += "\r\n" + QByteArray(1024 * 1024, 'x') + "\r\nLast";
    writeBytes(binary, bytes);
    CPlayListFile::SRead read = CPlayListFile::Read(binary);
    EXPECT_TRUE(read.opened);
    EXPECT_FALSE(read.partial);
    // Stops the test before songs[1] is read below if the list came back too short.
    ASSERT_GE(read.songs.size(), 4u);
    EXPECT_EQ(read.songs.front(), "Good");
    EXPECT_EQ(read.songs.back(), "Last");
    EXPECT_TRUE(CPlayListFile::Resolve(read.songs[1], dir.path()).isEmpty());

    // Past the size limit only a part is read, and the reader says so.
    const QString huge = dir.path() + "/huge.ply";
    QByteArray line(1000, 'y');
    line += "\r\n";
    // A line is 1002 bytes. The division drops less than one line, so ten more put the file safely
    // past the limit.
    writeBytes(huge, line.repeated(int(CPlayListFile::kMaxFileBytes / line.size()) + 10));
    read = CPlayListFile::Read(huge);
    EXPECT_TRUE(read.partial);
    EXPECT_FALSE(read.message.isEmpty());
    EXPECT_LE(int(read.songs.size()), CPlayListFile::kMaxSongs);

    EXPECT_FALSE(CPlayListFile::Read(dir.path() + "/none.ply").opened);
}

}  // namespace playlistfiletest
}  // namespace CX
