// The auto-save writer alone (it also runs under ThreadSanitizer): copies
// rotate, the newest is whole, jobs of one name keep their order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <string>

#include "app/shell/AutoSaveWriter.h"

namespace CX {
namespace {

// Repeating a one-letter text 1 << 20 times gives an image of 1,048,576 equal bytes, in which a
// foreign byte would show up in a simple count.
std::vector<std::uint8_t> Bytes(const std::string& text, std::size_t repeat = 1) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < repeat; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A file that cannot be opened yields "<missing>", so an absent copy is not mistaken for an empty
// one.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class AutoSaveWriterTest : public ::testing::Test {
protected:
    CAutoSaveWriter::SJob Job(const std::string& content, int count = 3, const QString& name = "Song") {
        CAutoSaveWriter::SJob job;
        job.image = Bytes(content);
        job.folder = folder.path();
        job.name = name;
        job.backupCount = count;
        return job;
    }
    // Copy 1 is the newest; higher numbers are older.
    QByteArray Copy(int n, const QString& name = "Song") const {
        return Read(CAutoSaveWriter::CopyPath(folder.path(), name, n));
    }
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
};

TEST_F(AutoSaveWriterTest, CopiesRotateAndTheOldestGoes) {
    struct Row {
        int count;
        std::vector<std::string> saves;
        std::vector<QByteArray> copies;  // -1 first
    };
    // Each save pushes the earlier copies up by one. With a count of 3, saving a, b, c and d
    // leaves d, c and b in copies 1 to 3, and a has dropped out.
    const std::vector<Row> rows = {
        {3, {"a"}, {"a"}},
        {3, {"a", "b", "c"}, {"c", "b", "a"}},
        {3, {"a", "b", "c", "d"}, {"d", "c", "b"}},
        {1, {"a", "b"}, {"b"}},
    };
    for (const Row& row : rows) {
        // All rows share one folder, so it is emptied first. Otherwise the three copies of the
        // third row would still be there when the row with a count of 1 lists the files.
        for (const QString& file : Files()) QFile::remove(folder.filePath(file));
        // Write runs on the calling thread and returns 0 on success, so the copies can be read
        // right after it.
        for (const std::string& save : row.saves) EXPECT_EQ(CAutoSaveWriter::Write(Job(save, row.count)), 0);
        QStringList expected;
        for (std::size_t i = 0; i < row.copies.size(); ++i) {
            EXPECT_EQ(Copy(int(i) + 1), row.copies[i]) << row.count << " " << i;
            expected << QStringLiteral("Song-Recover-%1.ond").arg(i + 1);
        }
        // No temporary file is left behind and nothing beyond the count.
        EXPECT_EQ(Files(), expected) << row.count;
    }
}

TEST_F(AutoSaveWriterTest, NoTemporaryFileLeavesTheCopiesAsTheyWere) {
    ASSERT_EQ(CAutoSaveWriter::Write(Job("old")), 0);
    CAutoSaveWriter::SJob job = Job("new");
    // This folder is never created, so the temporary file cannot be opened and Write returns 1.
    // The copy saved before must keep its content and its number.
    job.folder = folder.filePath("missing");
    EXPECT_EQ(CAutoSaveWriter::Write(job), 1);
    EXPECT_EQ(Copy(1), "old");
    EXPECT_EQ(Files(), QStringList{"Song-Recover-1.ond"});
}

TEST_F(AutoSaveWriterTest, JobsOfOneNameRunInTurnOnTheirOwnImages) {
    CAutoSaveWriter writer;
    // The jobs' callbacks may run on the writer's threads, hence the atomic counter.
    std::atomic<int> done{0};
    constexpr int kJobs = 8;
    for (int i = 0; i < kJobs; ++i) {
        // Large images, so that the writers overlap.
        CAutoSaveWriter::SJob job = Job(std::string(1, char('a' + i)), kJobs);
        job.image = Bytes(std::string(1, char('a' + i)), 1 << 20);
        // The callback holds a reference to a local variable, so the jobs have to be finished
        // before this test returns; WaitForAll below sees to that.
        job.done = [&done](int, const QString&) { ++done; };
        writer.Start(std::move(job));
        // Another song at the same time.
        CAutoSaveWriter::SJob other = Job("x", 2, "Other");
        writer.Start(std::move(other));
    }
    writer.WaitForAll();
    EXPECT_EQ(done.load(), kJobs);
    EXPECT_EQ(writer.GetRunningCount(), 0);
    // The count equals the number of jobs, so no copy rotates out. Job 0 ('a') ends as copy 8 and
    // job 7 ('h') as copy 1, which holds only if the jobs ran in the order they were started.
    for (int i = 0; i < kJobs; ++i) {
        const QByteArray copy = Copy(kJobs - i);
        ASSERT_EQ(copy.size(), 1 << 20) << i;
        // Every byte must be the job's own letter: a full count rules out a torn copy or one mixed
        // with another job's image.
        EXPECT_EQ(copy.count(char('a' + i)), 1 << 20) << i;
    }
    EXPECT_EQ(Copy(1, "Other"), "x");
}

}  // namespace
}  // namespace CX
