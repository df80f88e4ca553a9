// The next play-list song prepared on a worker: an open song lends its
// view's score, a missing or damaged file releases the waiter at once and
// reports on the UI thread, and a MIDI file arrives engraved and laid out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "app/view/SongLoader.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

struct CReported {
    QStringList messages;
    bool onUiThread = true;
};

class SongLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSongLoader::SetFailureReporter([this](const QString& message) {
            m_reported.messages << message;
            m_reported.onUiThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    void TearDown() override { CSongLoader::SetFailureReporter(nullptr); }
    // The failure arrives through the UI thread's event queue.
    void DeliverReports() {
        for (int i = 0; i < 50 && m_reported.messages.isEmpty(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    CReported m_reported;
};

TEST_F(SongLoaderTest, SongAlreadyOpenReturnsItsViewsScore) {
    const QString path = test::MinuetPath();
    auto loaded = test::OpenView(path, QSize(600, 400), false);
    ASSERT_TRUE(loaded);
    loaded->song->SetPathName(path.toStdString());
    // The case of the name does not matter, as for documents.
    auto loader = CSongLoader::Prepare(path.toUpper(), 600, 400);
    EXPECT_TRUE(loader->IsLent());
    EXPECT_EQ(loader->GetScore(), loaded->view->GetScore());
    loader->Finish(true);
    EXPECT_GT(loaded->PageCount(), 0);
}

TEST_F(SongLoaderTest, MissingFileReleasesTheWaiterAndReportsOnTheUiThread) {
    auto loader = CSongLoader::Prepare(test::OutputPath("no-such-song.ond"), 600, 400);
    EXPECT_FALSE(loader->IsLent());
    loader->Wait(false);
    EXPECT_EQ(loader->GetScore(), nullptr);
    EXPECT_FALSE(loader->Error().isEmpty());
    // Waiting again returns at once: the event stays set.
    loader->Finish(true);
    DeliverReports();
    ASSERT_EQ(m_reported.messages.size(), 1);
    EXPECT_TRUE(m_reported.onUiThread);
}

TEST_F(SongLoaderTest, DamagedFileGivesItsMessageAndAnEmptyScore) {
    for (const char* name : {"damaged-next.ond", "damaged-next.mid"}) {
        const QString path = test::OutputPath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MThd this is not a song at all");
        file.close();
        m_reported = {};
        auto loader = CSongLoader::Prepare(path, 600, 400);
        loader->Finish(false);
        EXPECT_EQ(loader->GetScore(), nullptr) << name;
        DeliverReports();
        ASSERT_EQ(m_reported.messages.size(), 1) << name;
        EXPECT_EQ(m_reported.messages.front(), loader->Error());
        EXPECT_TRUE(m_reported.onUiThread);
    }
}

TEST_F(SongLoaderTest, MidiFileArrivesTranscribedAndLaidOutWhateverTheCaseOfItsExtension) {
    const QString source = test::WriteLongSong(24);
    const QString upper = test::OutputPath("loader-next.MID");
    QFile::remove(upper);
    ASSERT_TRUE(QFile::copy(source, upper));
    for (const QString& path : {source, upper}) {
        auto loader = CSongLoader::Prepare(path, 700, 500);
        loader->Wait(true);
        ASSERT_NE(loader->GetScore(), nullptr) << path.toStdString();
        loader->Finish(true);
        EXPECT_GT(loader->GetScore()->GetPageCount(), 0);
        std::unique_ptr<KE::CScore> score = loader->TakeScore();
        std::unique_ptr<KE::CSong> song = loader->TakeSong();
        ASSERT_TRUE(song);
        EXPECT_EQ(QString::fromStdString(song->GetPathName()), path);
        EXPECT_GE(song->GetLastMeasureWithNotes(0), 22);
        score->StopLayoutThread();
    }
    EXPECT_TRUE(m_reported.messages.isEmpty());
}

}  // namespace
}  // namespace CX
