// Song and MIDI documents in a running application: opening, the refusals
// of bad files, saving through the whole-or-nothing write, and MIDI export.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include "app/document/DocumentTemplates.h"
#include "app/document/DocumentView.h"
#include "app/document/MidiDoc.h"
#include "app/document/UpdateHintDoEngraving.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/StandInMainFrame.h"
#include "app/shell/StandInSongView.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

#ifdef SONGTOOL_PATH
QByteArray Dump(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral(SONGTOOL_PATH), {"dump", path});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
    return tool.readAllStandardOutput();
}
#endif

QString TestData(const char* name) { return QStringLiteral(KE_TEST_DATA_DIR "/") + name; }

class SongDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSettingsStore().WriteProfileString("Recent File List", nullptr, nullptr);
        CDocumentTemplates::Register();
        app = std::make_unique<CCantrixApp>();
        app->SetPortSystem(&ports);
        app->SetInstanceSocket(folder.filePath("cantrix.socket"));
        ASSERT_TRUE(app->InitInstance({}));
        frame = dynamic_cast<CStandInMainFrame*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        CQVDoc::SetSaveNameProvider(nullptr);
        app->ExitInstance();
        app.reset();
        CStandInMainFrame::SetDocumentTemplate(nullptr);
    }

    QList<QMdiSubWindow*> Windows() const { return frame->Frame()->MdiArea()->subWindowList(); }
    CQVDoc* DocumentOf(int index) const {
        auto* child = dynamic_cast<CChildFrame*>(Windows().at(index));
        return child ? dynamic_cast<CQVDoc*>(child->View()->Document()) : nullptr;
    }
    QString Copy(const char* data, const QString& name) {
        const QString path = folder.filePath(name);
        QFile::copy(TestData(data), path);
        return path;
    }

    QTemporaryDir folder;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CCantrixApp> app;
    CStandInMainFrame* frame = nullptr;
};

TEST_F(SongDocumentTest, AMidiFileOpensAsASongBesideItAndIsLeftAsItWas) {
    const QString midi = Copy("format0_lyrics.mid", "song.mid");
    const QByteArray before = ReadAll(midi);
    CScriptedPrompt prompt;
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    EXPECT_TRUE(prompt.Prompts().empty());
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(Windows()[0]->windowTitle(), "song");
    CQVDoc* document = DocumentOf(0);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), folder.filePath("song.ond"));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(app->GetRecentFiles(), QStringList{midi});
    EXPECT_EQ(ReadAll(midi), before);
    EXPECT_FALSE(QFile::exists(folder.filePath("song.ond")));
}

TEST_F(SongDocumentTest, BadFilesGiveOneMessageNoWindowAndLeaveOtherSongsAlone) {
    // An open song with unsaved edits.
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "edited.mid")));
    CQVDoc* edited = DocumentOf(0);
    edited->GetSong()->BeginTransaction("Title", 1);
    edited->GetSong()->SetTitle(edited->GetSong()->GetUndoManager(), "Changed");
    edited->GetSong()->EndTransaction(0, true);
    ASSERT_TRUE(edited->GetSong()->GetModified(0));

    WriteAll(folder.filePath("empty.mid"), {});
    WriteAll(folder.filePath("empty.ond"), {});
    WriteAll(folder.filePath("damaged.ond"), "this is no song file at all");
    const QString deep = folder.filePath(QString(100, 'd'));
    QDir().mkpath(deep);
    WriteAll(deep + "/damaged.ond", "this is no song file at all");
    const QString truncated = Copy("bad_truncated.mid", "truncated.mid");
    struct Row {
        QString path;
        QString text;  // the message starts with it
    };
    const std::vector<Row> rows = {
        {folder.filePath("empty.mid"),
         "This file " + folder.filePath("empty.mid") + " cannot be opened because it has a zero file length."},
        {folder.filePath("empty.ond"),
         "This file " + folder.filePath("empty.ond") + " cannot be opened because it has a zero file length."},
        // A long text names the file only.
        {folder.filePath("damaged.ond"), "File " + folder.filePath("damaged.ond") + " could not be opened\n"},
        {deep + "/damaged.ond", "File damaged.ond could not be opened\n"},
        {truncated, ""},
    };
    for (const Row& row : rows) {
        const QByteArray bytes = ReadAll(row.path);
        CScriptedPrompt prompt;
        EXPECT_FALSE(frame->OpenDocumentFile(row.path)) << row.path.toStdString();
        ASSERT_EQ(prompt.Prompts().size(), 1u) << row.path.toStdString();
        const QString shown = prompt.Prompts()[0].text;
        EXPECT_TRUE(shown.startsWith(row.text)) << shown.toStdString();
        if (QFileInfo(row.path).size() > 0) {
            // The engine's own words follow the program's.
            EXPECT_GT(shown.size(), row.text.size() + 10) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, row.text);
        }
        EXPECT_EQ(ReadAll(row.path), bytes);
        EXPECT_EQ(Windows().size(), 1);
    }
    EXPECT_EQ(edited->GetSong()->GetTitleText(), "Changed");
    EXPECT_TRUE(edited->GetSong()->GetModified(0));
    EXPECT_EQ(app->GetRecentFiles(), QStringList{folder.filePath("edited.mid")});
}

TEST_F(SongDocumentTest, AWebPageNamedMidIsReportedByNameAndLeftWhereItWas) {
    for (const char* tag : {"<HTML>", "<html>"}) {
        QByteArray page = QByteArray(tag) + "<body>Sorry, no download.</body>";
        page += QByteArray(10000 - page.size(), ' ');
        const QString path = folder.filePath("page.mid");
        WriteAll(path, page);
        CScriptedPrompt prompt;
        EXPECT_FALSE(frame->OpenDocumentFile(path));
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        const QString shown = prompt.Prompts()[0].text;
        if (QByteArray(tag) == "<HTML>") {
            EXPECT_TRUE(shown.contains("web page")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
        } else {
            // Only the exact tag marks a page: this one is an unreadable MIDI file.
            EXPECT_TRUE(shown.contains("(error 908)")) << shown.toStdString();
        }
        EXPECT_EQ(ReadAll(path), page);
        EXPECT_TRUE(Windows().isEmpty());
        EXPECT_TRUE(QDir(folder.path()).entryList({"*.html"}).isEmpty());
    }
}

TEST_F(SongDocumentTest, ASavedSongReopensTheSameAndTheMidiFileIsNeverOverwritten) {
    const QString midi = Copy("format1_meters.mid", "song.mid");
    const QByteArray midiBytes = ReadAll(midi);
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    CQVDoc* document = DocumentOf(0);
    CScriptedPrompt prompt;
    ASSERT_TRUE(document->OnFileSave());
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(app->GetMainFrame()->GetStatusText(), "Song file saved");
    EXPECT_EQ(ReadAll(midi), midiBytes);
    const QString song = folder.filePath("song.ond");
    ASSERT_TRUE(QFile::exists(song));

    std::unique_ptr<CQVDoc> reopened = CDocumentTemplates::OpenDocument(song);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Title(), "song");
    EXPECT_FALSE(reopened->IsModified());
    // The file keeps its own name: the copy goes to another folder.
    QTemporaryDir other;
    const QString again = QDir(other.path()).filePath("song.ond");
    ASSERT_TRUE(reopened->OnSaveDocument(again));
#ifdef SONGTOOL_PATH
    EXPECT_EQ(Dump(again), Dump(song));
    EXPECT_FALSE(Dump(song).isEmpty());
#else
    GTEST_SKIP() << "songtool is not built";
#endif
}

TEST_F(SongDocumentTest, SavingTheSongOfAMidiFileAsksBeforeReplacingTheSongFileBesideIt) {
    const QString midi = Copy("format1_meters.mid", "x.mid");
    WriteAll(folder.filePath("x.ond"), "an older song file");
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    CQVDoc* document = DocumentOf(0);
    {
        CScriptedPrompt prompt;
        prompt.Queue(EPromptAnswer::No);
        EXPECT_FALSE(document->OnFileSave());
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_TRUE(prompt.Prompts()[0].text.contains("already exists"));
        EXPECT_EQ(ReadAll(folder.filePath("x.ond")), "an older song file");
    }
    CScriptedPrompt prompt;
    EXPECT_TRUE(document->OnFileSave());
    EXPECT_NE(ReadAll(folder.filePath("x.ond")), "an older song file");
    // Saved once, it is the document's own file.
    EXPECT_TRUE(document->OnFileSave());
    EXPECT_EQ(prompt.Prompts().size(), 1u);
}

TEST_F(SongDocumentTest, SaveOnAMidiOrKaraokePathIsSaveAs) {
    for (const char* name : {"x.MID", "x.kar"}) {
        CCantrixDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        document.SetPathName(folder.filePath(name), false);
        QString proposed;
        CQVDoc::SetSaveNameProvider([&](const QString& path, int) {
            proposed = path;
            return QString();
        });
        EXPECT_FALSE(document.OnFileSave()) << name;
        EXPECT_EQ(proposed, folder.filePath("x.ond")) << name;
        EXPECT_FALSE(QFile::exists(folder.filePath(name)));
    }
}

TEST_F(SongDocumentTest, AFailedSaveKeepsTheOldFileThePathAndTheModifiedState) {
    const QString first = folder.filePath("old.ond");
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "old.mid")));
    CQVDoc* document = DocumentOf(0);
    ASSERT_TRUE(document->OnSaveDocument(first));
    const QByteArray old = ReadAll(first);
    document->SetModifiedFlag(true);

    // Root writes into read-only folders: a file size limit stops its writes.
    const bool root = geteuid() == 0;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    if (root) {
        CAtomicFile::IgnoreFileSizeSignal();
        rlimit small = limit;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    } else {
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    CScriptedPrompt prompt;
    const bool saved = document->OnSaveDocument(first);
    if (root)
        setrlimit(RLIMIT_FSIZE, &limit);
    else
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("could not be saved")) << prompt.Prompts()[0].text.toStdString();
    EXPECT_TRUE(prompt.Prompts()[1].text.startsWith("WARNING: Could not save "));
    EXPECT_EQ(ReadAll(first), old);
    EXPECT_EQ(document->GetPathName(), first);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.mid", "old.ond"}))
        << "no temporary file left";
}

class CRecordingView : public CDocumentView {
public:
    void OnUpdate(int hint, const CUpdateHintDoEngraving* engraving) override {
        updates.push_back({hint, engraving ? engraving->Measure() : -1});
    }
    void OnSongEdited() override { ++edits; }
    std::vector<std::pair<int, int>> updates;
    int edits = 0;
};

TEST_F(SongDocumentTest, EditsAndUndoListStepsUpdateTheViewsOnce) {
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "song.mid")));
    CQVDoc* document = DocumentOf(0);
    CRecordingView view;
    document->AddView(&view);
    KE::CSong* song = document->GetSong();
    for (const char* title : {"One", "Two"}) {
        song->BeginTransaction("Title", 1);
        song->SetTitle(song->GetUndoManager(), title);
        song->EndTransaction(0, true);
    }
    EXPECT_EQ(view.edits, 2);
    ASSERT_EQ(view.updates.size(), 2u);
    view.updates.clear();
    // The undo list's second entry: two steps back, one update.
    EXPECT_TRUE(document->OnCommand(CShellDocument::kFirstUndoEntry + 1));
    EXPECT_EQ(view.updates, (std::vector<std::pair<int, int>>{{CDocumentView::kAfterUndo, -1}}));
    EXPECT_EQ(song->GetTitleText(), "");
    EXPECT_TRUE(document->IsModified());
    document->RemoveView(&view);
}

// A song of tracks on automatic channels, every one shown.
std::unique_ptr<KE::CSong> AutoChannelSong(int tracks) {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    const KE::CMeterDef meter(4, 4);
    song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 2, KE::FinalBarline::MovesToEnd);
    for (int i = 0; i < tracks; ++i) {
        KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
        track->SetName(nullptr, ("T" + std::to_string(i + 1)).c_str(), false);
        track->SetMidiChannel(nullptr, 16);
        track->CreateNoteOnOffEvents(nullptr, 0, 60 + i, 100, 480, 64);
    }
    song->GetPartList()->EnsureAllTracks(nullptr, song->GetTrackList());
    song->ClearModified();
    return song;
}

TEST_F(SongDocumentTest, MidiExportWritesTheFileAndNeverChangesTheDocument) {
    CCantrixDoc document;
    document.SetSong(AutoChannelSong(17));
    document.SetPathName(folder.filePath("band.ond"), false);
    std::vector<std::uint8_t> before;
    document.GetSong()->SaveToMemory(before);

    struct Row {
        bool quantize;
        bool writeOut;
    };
    for (const Row& row : {Row{false, false}, Row{true, false}, Row{false, true}}) {
        const QString path = folder.filePath(QStringLiteral("band%1%2.mid").arg(row.quantize).arg(row.writeOut));
        CScriptedPrompt prompt;
        EXPECT_TRUE(document.ExportMidi(path, false, row.quantize, row.writeOut));
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_TRUE(prompt.Prompts()[0].text.startsWith(
            "Warning: This MIDI file was saved with more than 16 tracks. One or more tracks assigned to Auto "
            "Channel were saved using channel 1."));
        EXPECT_TRUE(ReadAll(path).startsWith("MThd"));
        EXPECT_TRUE(app->GetRecentFiles().contains(path));
        std::vector<std::uint8_t> after;
        document.GetSong()->SaveToMemory(after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(document.GetPathName(), folder.filePath("band.ond"));
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(document.GetSong()->GetModified(0));
    }

    // A failed export says so and stays out of the recent list.
    const QString nowhere = folder.filePath("missing/band.mid");
    CScriptedPrompt prompt;
    EXPECT_FALSE(document.ExportMidi(nowhere, false, false, false));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Cannot save file"));
    EXPECT_FALSE(app->GetRecentFiles().contains(nowhere));
    EXPECT_EQ(document.GetPathName(), folder.filePath("band.ond"));
}

}  // namespace
}  // namespace CX
