// Auto-save: the views' timers, the queue the idle step takes from, the
// memory image made on the UI thread and the copies in the Recover folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/shell/AutoSave.h"
#include "app/shell/AutoSaveClient.h"
#include "app/shell/AutoSaveFreqDlg.h"
#include "scrivel/song/Song.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// A score view's part in auto-save, over a real song.
class View : public CAutoSaveClient {
public:
    explicit View(QString path = {}) : path(std::move(path)) {}
    QString AutoSavePath() const override { return path; }
    bool SerializeForAutoSave(std::vector<std::uint8_t>& image) override {
        if (failSerialising) return false;
        song.SaveToMemory(image);
        return true;
    }
    bool IsAutoSaveNeeded() const override { return needed; }
    void ClearAutoSaveNeeded() override { needed = false; }
    // An edit of the song: its title changes and the flag is set.
    void Edit(const std::string& title) {
        song.SetTitle(nullptr, title);
        needed = true;
    }

    QString path;
    KE::CSong song{nullptr, nullptr, nullptr, 0};
    bool needed = false;
    bool failSerialising = false;
};

class AutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        recover = files.tmp.filePath("Recover");
        QDir().mkpath(recover);
        run.settings.Set(ESetting::AutoSaveFrequencyInMinutes, 1);
        run.settings.Set(ESetting::AutoSaveBackupFileCount, 3);
        autoSave.SetStatusHooks([this] { return status; },
                                [this](const QString& text) {
                                    status = text;
                                    shown << text;
                                });
    }
    // The view's timer fires and the idle steps run until the queue is empty.
    void TimerAndIdle(View& view) {
        autoSave.OnTimer(&view);
        while (autoSave.RunPendingAutoSave()) {
        }
        autoSave.GetWriter().WaitForAll();
    }
    // The title of the song in the copy, "<none>" when there is no copy.
    std::string TitleOf(const QString& name, int n) const {
        QFile file(CAutoSaveWriter::CopyPath(recover, name, n));
        if (!file.open(QIODevice::ReadOnly)) return "<none>";
        const QByteArray bytes = file.readAll();
        std::unique_ptr<KE::CSong> song;
        const KE::CEngineResult result = KE::CSong::LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                                   std::size_t(bytes.size()), KE::CSongLoadOptions{},
                                                                   song);
        return result && song ? song->GetTitle() : "<damaged>";
    }
    QStringList Copies() const { return QDir(recover).entryList(QDir::Files, QDir::Name); }

    SettingsFiles files;
    SettingsRun run{files};
    QString recover;
    QString status = QStringLiteral("Ready");
    QStringList shown;
    CAutoSave autoSave{run.settings, [this] { return recover; }};
};

TEST_F(AutoSaveTest, ANewSongGetsRotatingCopiesOnlyWhenItChanged) {
    View view;
    autoSave.AddView(&view);
    EXPECT_EQ(autoSave.GetTimerInterval(&view), 60000);

    // Unchanged: the timer queues nothing.
    TimerAndIdle(view);
    EXPECT_TRUE(Copies().isEmpty());

    view.Edit("one");
    TimerAndIdle(view);
    EXPECT_EQ(Copies(), QStringList{"NewSong-Recover-1.ond"});
    EXPECT_EQ(TitleOf("NewSong", 1), "one");
    EXPECT_FALSE(view.needed);
    // The status bar told the user and got its text back.
    EXPECT_TRUE(shown.contains("Auto-save NewSong ..."));
    EXPECT_EQ(status, "Ready");

    // Another tick without an edit writes nothing new.
    TimerAndIdle(view);
    EXPECT_EQ(Copies().size(), 1);

    for (const char* title : {"two", "three", "four"}) {
        view.Edit(title);
        TimerAndIdle(view);
    }
    EXPECT_EQ(Copies(), (QStringList{"NewSong-Recover-1.ond", "NewSong-Recover-2.ond", "NewSong-Recover-3.ond"}));
    EXPECT_EQ(TitleOf("NewSong", 1), "four");
    EXPECT_EQ(TitleOf("NewSong", 2), "three");
    EXPECT_EQ(TitleOf("NewSong", 3), "two");
    autoSave.RemoveView(&view);
}

TEST_F(AutoSaveTest, DisabledTheIdleStepDropsTheQueue) {
    View view;
    autoSave.AddView(&view);
    view.Edit("one");
    autoSave.OnTimer(&view);
    EXPECT_TRUE(autoSave.IsQueued(&view));
    autoSave.SetEnableAutoSave(false);
    EXPECT_EQ(autoSave.GetTimerInterval(&view), 0);
    EXPECT_FALSE(autoSave.RunPendingAutoSave());
    EXPECT_FALSE(autoSave.IsQueued(&view));
    autoSave.GetWriter().WaitForAll();
    EXPECT_TRUE(Copies().isEmpty());

    // On again: the timer runs with the frequency set meanwhile.
    autoSave.SetAutoSaveFrequency(7);
    autoSave.SetEnableAutoSave(true);
    EXPECT_EQ(autoSave.GetTimerInterval(&view), 7 * 60000);
    autoSave.RemoveView(&view);
    EXPECT_EQ(autoSave.GetTimerInterval(&view), 0);
}

TEST_F(AutoSaveTest, SongsOfOneTitleInTwoFoldersKeepApart) {
    View first(files.tmp.filePath("a/Song.ond")), second(files.tmp.filePath("b/Song.ond"));
    const QString firstName = CAutoSave::BaseName(first.path), secondName = CAutoSave::BaseName(second.path);
    EXPECT_TRUE(firstName.startsWith("Song-")) << firstName.toStdString();
    EXPECT_NE(firstName, secondName);
    EXPECT_EQ(CAutoSave::BaseName(first.path), firstName);  // the same file, the same copies
    EXPECT_EQ(CAutoSave::BaseName({}), "NewSong");

    first.Edit("first");
    second.Edit("second");
    autoSave.QueueAutoSave(&first);
    autoSave.QueueAutoSave(&second);
    autoSave.QueueAutoSave(&first);  // queued once
    EXPECT_TRUE(autoSave.RunPendingAutoSave());
    EXPECT_TRUE(autoSave.RunPendingAutoSave());
    EXPECT_FALSE(autoSave.RunPendingAutoSave());
    autoSave.GetWriter().WaitForAll();
    EXPECT_EQ(TitleOf(firstName, 1), "first");
    EXPECT_EQ(TitleOf(secondName, 1), "second");
}

TEST_F(AutoSaveTest, EachCopyKeepsItsOwnImage) {
    View view;
    // Two copies started back to back: the second image never reaches the first job.
    view.Edit("before");
    autoSave.StartAutoSave(&view);
    view.Edit("after");
    autoSave.StartAutoSave(&view);
    autoSave.GetWriter().WaitForAll();
    EXPECT_EQ(TitleOf("NewSong", 1), "after");
    EXPECT_EQ(TitleOf("NewSong", 2), "before");
}

TEST_F(AutoSaveTest, FailuresAreShownAndWaitForTheNextChange) {
    View view;
    view.Edit("one");
    view.failSerialising = true;
    autoSave.StartAutoSave(&view);
    EXPECT_EQ(status, "AutoSave (file backup) failed, probably because of low memory.");
    EXPECT_FALSE(view.needed);

    view.failSerialising = false;
    view.Edit("two");
    recover = files.tmp.filePath("not-a-folder");
    QFile(recover).open(QIODevice::WriteOnly);
    autoSave.StartAutoSave(&view);
    EXPECT_EQ(status, QStringLiteral("Cannot create %1 directory for AutoSave").arg(recover));
    EXPECT_FALSE(view.needed);
    autoSave.GetWriter().WaitForAll();
}

TEST_F(AutoSaveTest, AFailedCopyIsToldOnceAndTriedAgainAtTheNextPeriod) {
    run.settings.Set(ESetting::AutoSaveBackupFileCount, 1);
    View view;
    autoSave.AddView(&view);
    // The newest copy's name is taken by a folder: the writer cannot put its copy there.
    const QString blocker = CAutoSaveWriter::CopyPath(recover, "NewSong", 1);
    ASSERT_TRUE(QDir().mkpath(blocker));
    view.Edit("one");
    TimerAndIdle(view);
    autoSave.RunPendingAutoSave();  // the next idle step reads the writer's outcome
    // Notices of the failure; the status text put back after a later try is none.
    const auto failing = [this] {
        int notices = 0;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown[i].startsWith("Auto-save is failing (") && (i == 0 || !shown[i - 1].startsWith("Auto-save NewSong")))
                ++notices;
        return notices;
    };
    EXPECT_EQ(failing(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(status.startsWith("Auto-save is failing (")) << status.toStdString();
    EXPECT_TRUE(autoSave.IsRetryPending(&view));

    // Without a new edit the next periods try again, and say nothing new.
    TimerAndIdle(view);
    autoSave.RunPendingAutoSave();
    EXPECT_EQ(failing(), 1);
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    TimerAndIdle(view);
    autoSave.RunPendingAutoSave();
    EXPECT_EQ(TitleOf("NewSong", 1), "one");
    EXPECT_FALSE(autoSave.IsRetryPending(&view));
    // Done: the timer queues nothing more.
    autoSave.OnTimer(&view);
    EXPECT_FALSE(autoSave.IsQueued(&view));

    // A later failure is news again.
    view.Edit("two");
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    TimerAndIdle(view);
    autoSave.RunPendingAutoSave();
    EXPECT_EQ(failing(), 2);
    autoSave.RemoveView(&view);
    EXPECT_FALSE(autoSave.IsRetryPending(&view));
}

TEST_F(AutoSaveTest, ACopyOfASongWithALongFileNameFitsAFileName) {
    QString cjk;
    for (int i = 0; i < 80; ++i) cjk += QChar(0x4E00 + i);
    for (const QString& title : {QString(235, QLatin1Char('a')), cjk, cjk + QString::fromUtf8("\xF0\x9D\x84\x9E")}) {
        View view(files.tmp.filePath(title + ".ond"));
        const QString name = CAutoSave::BaseName(view.path);
        EXPECT_LE(name.toUtf8().size(), CAutoSave::kMaxTitleBytes + 9);
        EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter)));
        view.Edit("long");
        TimerAndIdle(view);
        autoSave.RunPendingAutoSave();
        EXPECT_EQ(TitleOf(name, 1), "long") << title.toStdString();
        EXPECT_FALSE(autoSave.IsRetryPending(&view));
    }
    // Two long titles that differ only past the cut keep apart.
    EXPECT_NE(CAutoSave::BaseName(files.tmp.filePath(QString(300, 'b') + "x.ond")),
              CAutoSave::BaseName(files.tmp.filePath(QString(300, 'b') + "y.ond")));
}

TEST(AutoSaveOptionsTest, TheBoxesKeepToTheirRanges) {
    CAutoSaveFreqDlg dialog(45, 0, true);
    EXPECT_EQ(dialog.GetMinutes(), 30);
    EXPECT_EQ(dialog.GetCopies(), 1);
    dialog.MinutesBox()->setValue(0);
    dialog.CopiesBox()->setValue(99);
    EXPECT_EQ(dialog.GetMinutes(), 1);
    EXPECT_EQ(dialog.GetCopies(), 50);
    EXPECT_TRUE(dialog.IsEnabled());
    dialog.adjustSize();
    dialog.grab().save(QStringLiteral(CANTRIX_BUILD_DIR "/autosave_options.png"));
}

}  // namespace
}  // namespace CX
