/*
 * Runs a playlist bar and its player against a fake host, a scripted prompt and a temporary
 * folder, with no sound and no waiting. A test writes song and list files first, then calls Bar(),
 * which builds the bar on first use and reads what is on disk by then. The playback tests press
 * the bar's buttons and pass start, end and timer events to the player by hand, then compare the
 * fake's call records. Destroying the bar and calling Bar() again keeps the folder and the
 * settings store, which shows what survives on disk.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "app/dialogs/MruComboBox.h"
#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListFile.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace playlistbartest {

// Views are the fake's records; nothing plays, the test reports starts and ends.
class FakePlayListHost : public CPlayListHost {
public:
    // Handed out as a View and cast back with static_cast, so a View passed to the fake must be
    // one that it returned itself and still owns.
    struct FakeView {
        QString path;
    };

    // Time stands still except in ShowPrepared, which adds loadMs, so durations computed from this
    // clock come out exact.
    std::int64_t Now() override { return now; }
    // Accepts any path without looking at the disk, so a message about a missing file has to come
    // from the code under test. The field holds the pending song and the list keeps the history.
    bool Prepare(const QString& path) override {
        prepared = path;
        prepares.push_back(path);
        return true;
    }
    void DropPrepared() override { prepared.clear(); }
    // The clock moves before the failure check, so a failed load costs time as well. A null result
    // means that nothing was prepared or that failLoad is set. The record in shown sets these
    // views apart from ones opened directly through Open.
    View ShowPrepared() override {
        now += loadMs;
        if (prepared.isEmpty() || failLoad) return nullptr;
        shown.push_back(prepared);
        return Open(prepared);
    }
    // Letter case is ignored and an empty path matches no view, so a song without a path is not
    // taken for one that is open.
    View FindViewOfPath(const QString& path) override {
        for (auto& view : views)
            if (!path.isEmpty() && view->path.compare(path, Qt::CaseInsensitive) == 0) return view.get();
        return nullptr;
    }
    // Open does not write to this record, so an entry here means that an existing view was brought
    // to the front.
    bool ActivateView(View view) override {
        activated.push_back(static_cast<FakeView*>(view)->path);
        active = static_cast<FakeView*>(view);
        return true;
    }
    View ActiveView() override { return active; }
    bool IsEnginePlaying() override { return playing; }
    // Does not report the stop back to the player; a test that needs that event must send it
    // itself.
    void StopPlayback(View) override {
        playing = false;
        ++stops;
    }
    // Marks the engine as playing but leaves out the start event. ReportStart delivers it later,
    // so a test can look at the state between the request and the actual start.
    void StartPlayback(View view, bool fromCursor) override {
        started.push_back(static_cast<FakeView*>(view)->path);
        startedFromCursor = fromCursor;
        playing = true;
    }
    // The count-down is recorded and does not run out by itself; ReportStart(true) stands for its
    // end. Cancelling leaves the record in place, so the size counts requests, not pending
    // count-downs.
    void StartCountDown(View view, int milliseconds) override {
        countDowns.push_back({static_cast<FakeView*>(view)->path, milliseconds});
    }
    void CancelCountDown(View view) override { cancelled.push_back(static_cast<FakeView*>(view)->path); }
    void FocusView(View) override {}

    // The records are held by unique_ptr, so their addresses stay the same when the vector grows
    // and earlier View values remain usable. Opening a path twice adds two records, which is why
    // tests check the number of views to prove that a song was reused.
    FakeView* Open(const QString& path) {
        views.push_back(std::make_unique<FakeView>(FakeView{path}));
        active = views.back().get();
        return active;
    }

    std::int64_t now = 0;
    int loadMs = 0;
    bool failLoad = false;
    bool playing = false;
    int stops = 0;
    bool startedFromCursor = false;
    QString prepared;
    FakeView* active = nullptr;
    std::vector<std::unique_ptr<FakeView>> views;
    QStringList prepares, shown, activated, started, cancelled;
    std::vector<std::pair<QString, int>> countDowns;
};

class PlayListBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lists get a folder of their own, apart from the settings file. The store belongs to
        // the fixture and outlives a single bar, so options written by one bar are seen by the
        // next.
        m_folder = m_dir.path() + "/lists";
        QDir().mkpath(m_folder);
        m_store = CSettingsStore::AtFile((m_dir.path() + "/settings.ini").toStdString());
    }

    // An empty file is enough, because the tests need the song to exist and do not play it. A
    // failed ASSERT in a helper leaves the helper but not the test that called it.
    void Song(const QString& name, const char* extension = ".ond") {
        QFile file(m_folder + "/" + name + extension);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Goes straight to disk, past the bar. Call it before the first Bar(), or follow it with
    // FillPlayLists(), or the bar will not know the list.
    void List(const QString& name, const QStringList& songs) {
        std::vector<QString> stored(songs.begin(), songs.end());
        ASSERT_TRUE(CPlayListFile::Write(m_folder + "/" + name + ".ply", m_folder, stored));
    }

    // The marker text keeps a missing file distinct from an empty one.
    QByteArray FileOf(const QString& name) const {
        QFile file(m_folder + "/" + name + ".ply");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The callbacks read the fixture's fields when they are called, not when the bar is built, so
    // a test can change the chosen files, the name or the active song at any time.
    CPlayListBar& Bar() {
        if (!m_bar) {
            CPlayListBar::SEnvironment env;
            env.store = m_store;
            env.songsFolder = [this] { return m_folder; };
            env.chooseSongFiles = [this](const QString&) { return m_chosenFiles; };
            env.askName = [this](const QString&, const QStringList& names, int index, QString& name) {
                // As the dialog would: refused names keep it open, then it is cancelled.
                CPlayListNameDlg dialog("Name", names, index, m_askedName);
                // The real dialog is driven without an event loop. A refused accept() leaves
                // result() at its initial value, Rejected, so the callback returns false, as for a
                // cancelled dialog. The name is handed over in both cases, and the return value
                // tells whether it counts.
                dialog.NameEdit()->setText(m_askedName);
                dialog.accept();
                name = dialog.Name();
                return dialog.result() == QDialog::Accepted;
            };
            // Returning true with an empty path stands for a song that is open but has not been
            // saved.
            env.activeSong = [this](QString& path) {
                path = m_activeSong;
                return m_hasActiveSong;
            };
            env.openSong = [this](const QString& path) {
                m_host.Open(path);
                return true;
            };
            m_bar = std::make_unique<CPlayListBar>(m_host, env);
            m_bar->resize(m_bar->TemplateSize());
        }
        return *m_bar;
    }

    // The change handler is called explicitly, so the reaction to a choice runs too, such as
    // preparing the song. Tests that call SelectSong() directly leave that step out.
    void Select(int index) {
        Bar().SelectSong(index);
        Bar().OnSongSelChange();
    }

    QStringList Songs() { return Bar().SongNames(); }
    QString PathOf(const QString& name) const { return m_folder + "/" + name + ".ond"; }

    QTemporaryDir m_dir;
    QString m_folder;
    CSettingsStore m_store;
    FakePlayListHost m_host;
    CScriptedPrompt m_prompt;
    QStringList m_chosenFiles;
    QString m_askedName;
    QString m_activeSong;
    bool m_hasActiveSong = false;
    // Declared last so that it is destroyed first: the bar refers to the host, and its callbacks
    // read other fields of this fixture.
    std::unique_ptr<CPlayListBar> m_bar;
};

// ---- lists and songs ----

TEST_F(PlayListBarTest, FolderWithoutListsGetsNewAndRemovingTheOnlyListEmptiesBoth) {
    EXPECT_EQ(Bar().PlayListBox()->count(), 1);
    EXPECT_EQ(Bar().PlayListBox()->currentItem()->text(), "New");
    EXPECT_TRUE(QFile::exists(m_folder + "/New.ply"));
    EXPECT_EQ(Bar().PlayButton()->text(), "Play");

    // The question is answered inside the call, so the answer has to be queued beforehand. No must
    // leave the list in place, or the second removal would have nothing to work on.
    m_prompt.Queue(EPromptAnswer::No);
    Bar().OnRemovePlayList();
    EXPECT_EQ(Bar().PlayListBox()->count(), 1);
    m_prompt.Queue(EPromptAnswer::Yes);
    Bar().OnRemovePlayList();
    EXPECT_EQ(Bar().PlayListBox()->count(), 0);
    EXPECT_EQ(Bar().SongCount(), 0);
    EXPECT_FALSE(QFile::exists(m_folder + "/New.ply"));
}

TEST_F(PlayListBarTest, NameDialogRefusesBlankAndUsedNames) {
    List("Rock", {});
    Bar();
    const struct {
        const char* name;
        // Position of the entry being renamed, or -1 for a new list. With 0, "rock" is compared
        // with the names other than entry 0, finds no clash and is accepted; with -1 it clashes
        // with "Rock", as case is ignored.
        int index;
        const char* refusal;
    } cases[] = {
        {"", -1, "The new PlayList name cannot be blank."},
        {"rock", -1, "This playlist name is already used."},
        {"rock", 0, nullptr},  // the list's own name in another case
        {"Rock Classics", -1, nullptr},
    };
    for (const auto& c : cases) {
        // Prompts pile up over the cases, so each case is measured against the count before it.
        const size_t before = m_prompt.Prompts().size();
        CPlayListNameDlg dialog("Add Playlist", {"Rock"}, c.index, QString());
        dialog.NameEdit()->setText(c.name);
        dialog.accept();
        if (c.refusal) {
            ASSERT_EQ(m_prompt.Prompts().size(), before + 1) << c.name;
            EXPECT_EQ(m_prompt.Prompts().back().text, c.refusal);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(m_prompt.Prompts().size(), before) << c.name;
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
    // "Rock" does not block "Rock Classics", and the reverse holds too.
    m_askedName = "Rock Classics";
    Bar().OnAddPlayList();
    m_askedName = "Rock";
    CPlayListNameDlg reverse("Add Playlist", {"Rock Classics"}, -1, "Rock");
    reverse.accept();
    EXPECT_EQ(reverse.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(m_folder + "/Rock Classics.ply"));
    EXPECT_EQ(Bar().PlayListBox()->currentItem()->text(), "Rock Classics");

    // A rename in letter case only keeps the list and its songs.
    List("Jazz", {"One"});
    // The file was written behind the bar's back, so the folder must be read again before the list
    // can be found by name.
    Bar().FillPlayLists();
    Bar().PlayListBox()->setCurrentRow(
        Bar().PlayListBox()->row(Bar().PlayListBox()->findItems("Jazz", Qt::MatchExactly)[0]));
    m_askedName = "jazz";
    Bar().OnRenamePlayList();
    EXPECT_EQ(Bar().PlayListBox()->currentItem()->text(), "jazz");
    // The songs are checked as well as the name: where the file system ignores case, Jazz.ply and
    // jazz.ply are one file, and writing the new one and then deleting the old one would lose the
    // list.
    EXPECT_EQ(Songs(), QStringList{"One"});
}

TEST_F(PlayListBarTest, AddingFilesWithOneAlreadyListedAsksWhetherToGoOn) {
    for (const EPromptAnswer answer : {EPromptAnswer::Yes, EPromptAnswer::No}) {
        List("Mix", {"Two"});
        // The bar is dropped after the list is rewritten, so the second round starts again from
        // "Two" alone and not from the first round's result.
        m_bar.reset();
        Bar();
        m_chosenFiles = {"/songs/One.mid", "/songs/Two.mid", "/songs/Three.kar"};
        m_prompt.Queue(answer);
        Bar().OnAddSongFiles();
        EXPECT_TRUE(m_prompt.Prompts().back().text.startsWith(
            "Cannot add song 'Two' because name is already in playlist.\n\nDo you wish to continue"));
        // Files are added in turn until the clash. "One" is in before "Two" is refused; Yes goes
        // on to "Three", while No stops there but keeps "One". New songs land ahead of "Two" in
        // the order chosen.
        const QStringList expected = answer == EPromptAnswer::Yes ? QStringList{"One", "Three", "Two"}
                                                                  : QStringList{"One", "Two"};
        EXPECT_EQ(Songs(), expected);
        // Rewritten in both cases, in list order.
        const std::vector<QString> stored = CPlayListFile::Parse(FileOf("Mix"));
        ASSERT_EQ(int(stored.size()), expected.size());
        // A song outside the lists folder is stored with its path but without its extension. The
        // size check above must be an ASSERT, since this line reads the first element.
        EXPECT_EQ(stored[0], "/songs/One");
    }
    // The last file already listed is only reported.
    m_chosenFiles = {"/songs/One.mid"};
    Bar().OnAddSongFiles();
    EXPECT_EQ(m_prompt.Prompts().back().text, "Cannot add song 'One' because name is already in playlist.");
}

TEST_F(PlayListBarTest, MovesAndRemovalsRewriteTheFileButMovesOffTheEndsDoNot) {
    List("Mix", {"A", "B", "C"});
    Bar();
    Select(0);
    const QByteArray before = FileOf("Mix");
    // The file is deleted as a probe: if a move off the end wrote the list, the file would come
    // back. True moves up, which row 0 cannot do, and false moves down, which row 2 cannot do.
    QFile::remove(m_folder + "/Mix.ply");
    Bar().MoveSong(true);
    EXPECT_FALSE(QFile::exists(m_folder + "/Mix.ply"));
    Select(2);
    Bar().MoveSong(false);
    EXPECT_FALSE(QFile::exists(m_folder + "/Mix.ply"));

    Select(0);
    // "A" goes from row 0 to row 1 and the selection follows it. Delete then removes "A", and the
    // selection stays at row 1, which now holds "C".
    Bar().MoveSong(false);
    EXPECT_EQ(Songs(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(Bar().SelectedSong(), 1);
    EXPECT_EQ(CPlayListFile::Parse(FileOf("Mix")), (std::vector<QString>{"B", "A", "C"}));
    QTest::keyClick(Bar().SongList(), Qt::Key_Delete);
    EXPECT_EQ(Songs(), (QStringList{"B", "C"}));
    EXPECT_EQ(Bar().SelectedSong(), 1);
    EXPECT_EQ(CPlayListFile::Parse(FileOf("Mix")), (std::vector<QString>{"B", "C"}));
    EXPECT_NE(before, FileOf("Mix"));
}

TEST_F(PlayListBarTest, AddingTheOpenSongNeedsASavedSongWithANewName) {
    List("Mix", {"Tune"});
    Bar();
    Bar().OnAddOpenSong();
    EXPECT_EQ(m_prompt.Prompts().back().text, "There is no song opened to add to the playlist.");
    m_hasActiveSong = true;
    Bar().OnAddOpenSong();
    EXPECT_EQ(Songs(), QStringList{"Tune"});
    // Folder and extension both differ from a song in the lists folder; the title alone decides
    // that it is a duplicate.
    m_activeSong = "/elsewhere/Tune.mid";
    Bar().OnAddOpenSong();
    EXPECT_EQ(m_prompt.Prompts().back().text, "Cannot add song 'Tune' because name is already in playlist.");
    m_activeSong = m_folder + "/Fresh.ond";
    Select(0);
    Bar().OnAddOpenSong();
    EXPECT_EQ(Songs(), (QStringList{"Tune", "Fresh"}));
    // Inside the folder the file names the song by its title.
    EXPECT_EQ(CPlayListFile::Parse(FileOf("Mix")), (std::vector<QString>{"Tune", "Fresh"}));
}

TEST_F(PlayListBarTest, AListThatCannotBeRewrittenSaysSoAndKeepsItsSongs) {
    List("Mix", {"A"});
    Bar();
    // A folder where the file was: the rewrite cannot replace it.
    QFile::remove(m_folder + "/Mix.ply");
    QDir(m_folder).mkdir("Mix.ply");
    m_chosenFiles = {"/songs/B.mid"};
    Bar().OnAddSongFiles();
    EXPECT_EQ(m_prompt.Prompts().back().text,
              "Cannot rewrite playlist file: " + QDir::toNativeSeparators(m_folder + "/Mix.ply"));
    // The failed write does not undo the change in the bar, so "B" stays visible although it is
    // not on disk.
    EXPECT_EQ(Songs(), (QStringList{"B", "A"}));
}

TEST_F(PlayListBarTest, AListReadOnlyInPartIsNeverRewritten) {
    const QString path = m_folder + "/Huge.ply";
    {
        // Each line is 2002 bytes. The division rounds down and five lines are added, so the file
        // passes the limit by more than four lines. The block closes the file, which flushes it
        // before its size is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(2000, 's') + "\r\n";
        file.write(line.repeated(int(CPlayListFile::kMaxFileBytes / line.size()) + 5));
    }
    const qint64 size = QFileInfo(path).size();
    Bar();
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_TRUE(m_prompt.Prompts().back().text.contains("too large"));
    EXPECT_GT(Bar().SongCount(), 0);
    EXPECT_FALSE(Bar().IsListWritable());
    // A rewrite would save just the part that was read and cut off the rest, so both removing and
    // adding must leave the size as it was.
    Select(0);
    Bar().OnRemoveSong();
    m_chosenFiles = {"/songs/B.mid"};
    Bar().OnAddSongFiles();
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST_F(PlayListBarTest, OpenShowsAnOpenSongAgainAndReportsMissingOnes) {
    Song("Here");
    List("Mix", {"Here", "Gone.mid"});
    Bar();
    Select(0);
    EXPECT_EQ(m_host.prepares.back(), PathOf("Here"));
    Bar().OnOpenSong();
    EXPECT_EQ(m_host.views.size(), 1u);
    // The second call finds the view that the first one made and activates it. A single entry in
    // activated also shows that the first call opened the song without activating a view.
    Bar().OnOpenSong();
    EXPECT_EQ(m_host.views.size(), 1u);
    EXPECT_EQ(m_host.activated, QStringList{PathOf("Here")});
    Select(1);
    Bar().OnOpenSong();
    // The extensions are appended to the stored name, not swapped for the one it seems to have, so
    // "Gone.mid" is looked for as "Gone.mid.ond" and so on.
    EXPECT_EQ(m_prompt.Prompts().back().text,
              "Could not find any of these files:\nGone.mid.ond\nGone.mid.mid\nGone.mid.kar");
}

TEST_F(PlayListBarTest, OptionsPersistAndTheBarRendersAtTemplateSize) {
    for (const char* name : {"A song", "Second song", "Third"}) Song(name);
    List("Evening", {"A song", "Second song", "Third"});
    List("Morning", {});
    Bar().Control(CPlayListBar::kLoop)->setProperty("checked", false);
    m_host.Open(PathOf("A song"));
    m_hasActiveSong = true;
    m_activeSong = PathOf("A song");
    Select(0);
    Bar().Player().OnPlayOrStop();
    Bar().Player().OnPlaybackStarted(PathOf("A song"), false);
    Bar().show();
    const QImage image = Bar().grab().toImage();
    image.save(QDir::currentPath() + "/playlistbar.png");
    // The playing song is drawn green, the next one pale green.
    const QRect playing = Bar().SongList()->visualItemRect(Bar().SongList()->item(0));
    // The sample lies near the top right corner of the row, away from the text, so it hits the
    // background. Row rectangles are relative to the viewport and must be mapped to the bar,
    // because the image shows the whole bar.
    const QPoint at = Bar().SongList()->viewport()->mapTo(&Bar(), playing.topLeft() + QPoint(playing.width() - 2, 1));
    EXPECT_EQ(image.pixelColor(at), QColor(0, 192, 0));
    const QRect next = Bar().SongList()->visualItemRect(Bar().SongList()->item(1));
    const QPoint nextAt = Bar().SongList()->viewport()->mapTo(&Bar(), next.topLeft() + QPoint(next.width() - 2, 1));
    EXPECT_EQ(image.pixelColor(nextAt), QColor(192, 255, 192));
    EXPECT_EQ(Bar().PlayButton()->text(), "Stop");

    // Narrower than the template: buttons keep to the right edge; short: songs end below "Down".
    QWidget* down = Bar().Control(CPlayListBar::kSongDown);
    const int margin = Bar().width() - down->geometry().right();
    const int songsWidth = Bar().SongList()->width();
    Bar().resize(Bar().TemplateSize().width() - 30, Bar().TemplateSize().height() / 2);
    EXPECT_EQ(Bar().width() - down->geometry().right(), margin);
    // The buttons keep their width and their distance from the right edge, so the song list
    // absorbs all 30 pixels.
    EXPECT_EQ(Bar().SongList()->width(), songsWidth - 30);
    EXPECT_GE(Bar().SongList()->geometry().bottom(), down->geometry().bottom());

    m_bar.reset();
    // The defaults passed here are the opposite of the expected values, so a setting that was not
    // stored would fail the check.
    EXPECT_EQ(m_store.GetProfileInt("PlayList", "LoopSongs", 1), 0);
    EXPECT_EQ(m_store.GetProfileInt("PlayList", "AutoPlayNextSong", 0), 1);
    Bar();
    EXPECT_FALSE(static_cast<QCheckBox*>(Bar().Control(CPlayListBar::kLoop))->isChecked());
}

// ---- playback ----

class PlayListPlayerTest : public PlayListBarTest {
protected:
    void SetUp() override {
        // The base must run first, because it creates the folder that the songs and the list go
        // into.
        PlayListBarTest::SetUp();
        for (const char* name : {"One", "Two", "Three"}) Song(name);
        List("Show", {"One", "Two", "Three"});
    }
    CPlayListPlayer& Player() { return Bar().Player(); }
    // Builds the bar if there is none. Options carry over to the next bar through the store, so
    // both are set every time.
    void SetOptions(bool autoPlay, bool loop) {
        static_cast<QCheckBox*>(Bar().Control(CPlayListBar::kAutoPlay))->setChecked(autoPlay);
        static_cast<QCheckBox*>(Bar().Control(CPlayListBar::kLoop))->setChecked(loop);
    }
    // The view reports the start of what the host was asked to play.
    void ReportStart(bool fromCountDown = false) {
        // Takes the path from the latest request, so there must be one. A start after a count-down
        // bypasses StartPlayback, so it is added to started here, and that list then holds the
        // songs of both kinds in playing order.
        const QString path = fromCountDown ? m_host.countDowns.back().first : m_host.started.back();
        if (fromCountDown) m_host.started.push_back(path);
        m_host.playing = true;
        Player().OnPlaybackStarted(path, fromCountDown);
    }
    void ReportEnd() {
        // Cleared before the event, so the player finds the engine idle when it asks during the
        // call.
        m_host.playing = false;
        Player().OnPlaybackEnded();
    }
};

TEST_F(PlayListPlayerTest, ListPlaysThroughWithGapsAndEndsAfterTheLastSong) {
    SetOptions(true, false);
    Player().OnPlayOrStop();
    ASSERT_EQ(m_host.started, QStringList{PathOf("One")});
    EXPECT_TRUE(Player().IsListPlaying());
    ReportStart();
    // Once a song has started, the selection moves on to the one that will follow.
    EXPECT_EQ(Bar().SelectedSong(), 1);
    EXPECT_TRUE(Player().IsPrepareTimerArmed());

    // A song shorter than 20 s prepares the next one at its end; loading took 1.5 s of the gap.
    m_host.loadMs = 1500;
    ReportEnd();
    EXPECT_EQ(m_host.prepares.back(), PathOf("Two"));
    ASSERT_EQ(m_host.countDowns.size(), 1u);
    // The gap is 4000 ms in total. Loading moved the fake clock by 1500, which leaves 2500 for the
    // count-down.
    EXPECT_EQ(m_host.countDowns[0], std::make_pair(PathOf("Two"), 2500));
    EXPECT_EQ(Bar().PlayButton()->text(), "Stop");
    ReportStart(true);
    EXPECT_EQ(Bar().SelectedSong(), 2);

    // A longer song: the timer prepares the next one while it plays.
    Player().OnTimer();
    EXPECT_EQ(m_host.prepares.back(), PathOf("Three"));
    EXPECT_FALSE(Player().IsPrepareTimerArmed());
    ReportEnd();
    ReportStart(true);
    // "Three" is the last song and looping is off, so the selection has nowhere to go and stays.
    EXPECT_EQ(Bar().SelectedSong(), 2);
    ReportEnd();
    EXPECT_FALSE(Player().IsListPlaying());
    EXPECT_EQ(Bar().PlayButton()->text(), "Play");
    EXPECT_EQ(m_host.started, (QStringList{PathOf("One"), PathOf("Two"), PathOf("Three")}));
    // "One" is absent because the first song is opened directly and not through ShowPrepared.
    EXPECT_EQ(m_host.shown, (QStringList{PathOf("Two"), PathOf("Three")}));
}

TEST_F(PlayListPlayerTest, AutoPlayAndLoopDecideWhatFollows) {
    const struct {
        bool autoPlay, loop;
        int startAt;
        const char* next;  // null: the list ends
    } cases[] = {
        {false, true, 0, nullptr},
        {true, false, 2, nullptr},
        {true, true, 2, "One"},
    };
    for (const auto& c : cases) {
        // Assigning in place keeps the bar's reference to the host valid, but it frees the old
        // views, so the bar is rebuilt as well.
        m_host = FakePlayListHost();
        m_bar.reset();
        SetOptions(c.autoPlay, c.loop);
        Bar().SelectSong(c.startAt);
        Player().OnPlayOrStop();
        ReportStart();
        ReportEnd();
        if (c.next) {
            EXPECT_TRUE(Player().IsListPlaying());
            ASSERT_EQ(m_host.countDowns.size(), 1u);
            EXPECT_EQ(m_host.countDowns[0].first, PathOf(c.next));
        } else {
            EXPECT_FALSE(Player().IsListPlaying()) << c.autoPlay << c.loop;
            EXPECT_TRUE(m_host.countDowns.empty());
            EXPECT_EQ(Bar().PlayButton()->text(), "Play");
        }
        // The following song is still counting down, so it has not been started in any of the
        // cases.
        EXPECT_EQ(m_host.started.size(), 1u);
    }
}

TEST_F(PlayListPlayerTest, NextSongAlreadyOpenIsBroughtToTheFront) {
    SetOptions(true, false);
    m_host.Open(PathOf("Two"));
    Bar().SelectSong(0);
    Player().OnPlayOrStop();
    ReportStart();
    ReportEnd();
    EXPECT_TRUE(m_host.shown.isEmpty());
    // Two views, "Two" opened by the test and "One" by Play, so the change of song added none.
    EXPECT_EQ(m_host.views.size(), 2u);
    EXPECT_EQ(m_host.activated.back(), PathOf("Two"));
    ASSERT_EQ(m_host.countDowns.size(), 1u);
    EXPECT_EQ(m_host.countDowns[0].first, PathOf("Two"));
}

TEST_F(PlayListPlayerTest, StopDuringTheCountDownStartsNothing) {
    SetOptions(true, true);
    Player().OnPlayOrStop();
    ReportStart();
    ReportEnd();
    ASSERT_EQ(m_host.countDowns.size(), 1u);
    Player().OnPlayOrStop();
    EXPECT_FALSE(Player().IsListPlaying());
    EXPECT_EQ(m_host.cancelled, QStringList{PathOf("Two")});
    EXPECT_EQ(m_host.started.size(), 1u);
    EXPECT_FALSE(Player().IsPrepareTimerArmed());
    EXPECT_EQ(Bar().PlayButton()->text(), "Play");

    // Stop while a song plays stops the engine, and Play then starts again.
    Player().OnPlayOrStop();
    ReportStart();
    Player().OnPlayOrStop();
    // One stop in total: the earlier press during the count-down cancelled it without calling
    // StopPlayback, as the engine was idle.
    EXPECT_EQ(m_host.stops, 1);
    EXPECT_FALSE(Player().IsListPlaying());
}

TEST_F(PlayListPlayerTest, MissingNextSongEndsListPlaybackWithItsMessage) {
    SetOptions(true, false);
    QFile::remove(m_folder + "/Two.ond");
    Player().OnPlayOrStop();
    ReportStart();
    ReportEnd();
    EXPECT_EQ(m_prompt.Prompts().back().text, "Could not find any of these files:\nTwo.ond\nTwo.mid\nTwo.kar");
    EXPECT_FALSE(Player().IsListPlaying());
    EXPECT_EQ(m_host.started.size(), 1u);

    // A load that fails ends it too.
    Bar().SelectSong(2);
    m_host.failLoad = true;
    Player().OnPlayOrStop();
    ReportStart();
    Bar().SelectSong(0);
    ReportEnd();
    EXPECT_FALSE(Player().IsListPlaying());
}

TEST_F(PlayListPlayerTest, RestartKeepsListPlaybackAndAUserStopEndsIt) {
    SetOptions(true, false);
    Player().OnPlayOrStop();
    ReportStart();
    EXPECT_EQ(Bar().SelectedSong(), 1);
    Player().OnPlaybackRestarting();
    EXPECT_TRUE(Player().IsRestartPending());
    // This start uses up the pending restart, so it does not count as a new song: the selection
    // stays at 1 and the timer is left off.
    Player().OnPlaybackStarted(PathOf("One"), false);
    EXPECT_FALSE(Player().IsRestartPending());
    EXPECT_FALSE(Player().IsPrepareTimerArmed());
    EXPECT_TRUE(Player().IsListPlaying());
    EXPECT_EQ(Bar().SelectedSong(), 1);

    // Choosing another song while one plays makes it the next.
    Select(2);
    EXPECT_EQ(m_host.prepares.back(), PathOf("Three"));
    // The choice replaces "Two", which was due next, and the count-down goes to "Three".
    ReportEnd();
    EXPECT_EQ(m_host.countDowns.back().first, PathOf("Three"));

    Player().OnPlaybackStoppedByUser();
    EXPECT_FALSE(Player().IsListPlaying());
    // Playback started elsewhere is followed, but not as list playback.
    Player().OnPlaybackStarted(PathOf("One"), false);
    EXPECT_FALSE(Player().IsListPlaying());
}

TEST_F(PlayListPlayerTest, PlayingTheSelectedSongStartsAtOnce) {
    SetOptions(true, false);
    Bar().SelectSong(1);
    Player().PlaySelectedSong();
    EXPECT_EQ(m_host.started, QStringList{PathOf("Two")});
    EXPECT_TRUE(m_host.countDowns.empty());
    EXPECT_TRUE(Player().IsListPlaying());
    // An open song starts from its playback cursor.
    m_host.playing = false;
    Player().PlaySelectedSong();
    EXPECT_EQ(m_host.started.size(), 2u);
    EXPECT_TRUE(m_host.startedFromCursor);
}

}  // namespace playlistbartest
}  // namespace CX
