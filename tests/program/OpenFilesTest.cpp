// Opening files as a user meets it in the assembled program: MusicXML read
// through File > Open, files of other kinds named in the message, a file
// open already brought forward, and the recommended corrections offered
// after a MIDI file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "ProgramFixture.h"
#include "app/document/QVDoc.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/HelpWindow.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {
namespace {

// Each staff's notes as (tick, pitch), in order.
using Notes = std::vector<std::vector<std::pair<long, int>>>;

// Checks how files are opened by comparing windows, titles, prompts and notes before and after
// each attempt. NotesOf reduces a song to sorted (tick, pitch) lists, so that two songs can be
// compared whatever objects hold them. The fixture opens a file through the dialog with
// OpenWithDialog or straight through OpenDocumentFile, then waits until the number of score
// windows is as expected. The prompts recorded by the fixture tell whether a message was shown and
// what it said.
Notes NotesOf(KE::CSong& song) {
    Notes notes;
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    for (KE::CTrack* track : tracks) {
        // Conductor and silent tracks are left out altogether, not entered as empty lists, so two
        // songs that differ in such tracks alone still compare equal.
        if (track->IsConductor() || !track->HasSoundingEvents()) continue;
        notes.emplace_back();
        for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* on = dynamic_cast<KE::CEventNoteOn*>(e)) notes.back().emplace_back(on->GetTick(), on->GetPitch());
        // Pairs sort by tick and then by pitch, so the stored order within a chord does not
        // matter: (480, 64), (480, 60) becomes (480, 60), (480, 64).
        std::sort(notes.back().begin(), notes.back().end());
    }
    return notes;
}

class OpenFilesTest : public ProgramFixture {
protected:
    // File > Open, choosing the file in the program's open dialog.
    bool OpenWithDialog(const QString& path) {
        // Stays false if the modal widget is not the program's file dialog. True means that the
        // file was chosen and accepted, not that it opened, so callers also check the windows.
        bool chosen = false;
        RunWithDialog(CommandId::FileOpen, [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CCustomFileDialog*>(modal);
            if (!dialog) return;
            dialog->selectFile(path);
            dialog->accept();
            chosen = true;
        });
        return chosen;
    }
    // Gives nullptr both when no view is active and when its document is of another type.
    CQVDoc* ActiveDocument() const {
        CQVView* view = ActiveView();
        return view ? dynamic_cast<CQVDoc*>(view->Document()) : nullptr;
    }
    QString ActiveTitle() const {
        QMdiSubWindow* sub = program->Frame()->MdiArea()->activeSubWindow();
        return sub ? sub->windowTitle() : QString();
    }
    // Empty before the first prompt. It is also streamed into failing checks, where it shows what
    // the program complained about.
    QString LastPrompt() const { return prompt.Prompts().empty() ? QString() : prompt.Prompts().back().text; }
};

TEST_F(OpenFilesTest, MusicXmlExportedFromASongOpensWithTheSameNotesAsANewSong) {
    ASSERT_TRUE(StartOn(SmallSong()));
    SettleLayout();
    // Read before the export, while the first song is still the active one; once the exported file
    // opens, ActiveView() is the new song's.
    const Notes original = NotesOf(*ActiveView()->GetSong());
    // Two empty lists would compare equal, so the comparison below means something only if there
    // are notes here.
    ASSERT_FALSE(original.empty());

    const QString exported = dir.filePath(QStringLiteral("exported.xml"));
    RunWithDialog(CommandId::FileExportMusicXml, [&](QWidget* modal) {
        if (auto* dialog = dynamic_cast<CCustomFileDialog*>(modal)) {
            dialog->selectFile(exported);
            dialog->accept();
        }
    });
    ASSERT_TRUE(QFileInfo(exported).isFile());

    // Counted before opening, since the list of prompts keeps growing; an equal number afterwards
    // means that the import raised no message.
    const size_t prompts = prompt.Prompts().size();
    ASSERT_TRUE(OpenWithDialog(exported));
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 2; })) << LastPrompt().toStdString();
    EXPECT_EQ(prompt.Prompts().size(), prompts) << LastPrompt().toStdString();
    SettleLayout();
    CQVDoc* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetSong(), nullptr);
    EXPECT_EQ(NotesOf(*document->GetSong()), original);
    // A new song: named after the file, with no path, so Save asks where it goes.
    EXPECT_TRUE(document->GetPathName().isEmpty());
    EXPECT_EQ(ActiveTitle(), QStringLiteral("exported"));
    EXPECT_FALSE(document->IsModified());
    bool asked = false;
    // Save must bring up the file dialog in its save mode. Had the song kept the XML file's path,
    // there would be no such question and asked would stay false.
    RunWithDialog(CommandId::FileSave, [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CCustomFileDialog*>(modal);
        asked = dialog && dialog->acceptMode() == QFileDialog::AcceptSave;
    });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFileInfo(exported).isFile());

    // The command line's road (a second start hands its file over) reads it too.
    program->App().OpenDocumentFile(WriteFile(QStringLiteral("copy.musicxml"), [&] {
        // The lambda runs at once and hands over the exported bytes, or none if the file cannot be
        // read. The other base name lets the new window be told apart by its title.
        QFile in(exported);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }()));
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 3; })) << LastPrompt().toStdString();
    EXPECT_EQ(ActiveTitle(), QStringLiteral("copy"));
}

TEST_F(OpenFilesTest, AFileThatIsNoSongIsNamedNeverCalledDamaged) {
    ASSERT_TRUE(StartOn(SmallSong()));
    // Each row gives a file name, its content and a word that the message must contain. The last
    // one is well-formed XML but no score, so its message has to speak of MusicXML rather than of
    // the extension.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* named;  // what the message says the file is
    } cases[] = {
        {"score.pdf", QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n"), "PDF"},
        {"readme.txt", QByteArray("Just some words.\n"), ".txt"},
        {"blob.q7z", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), ".q7z"},
        {"page.xml", QByteArray("<?xml version=\"1.0\"?><html><body/></html>"), "MusicXML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(QString::fromLatin1(c.name), c.bytes);
        // Counted anew for each file, so each must add exactly one message of its own.
        const size_t prompts = prompt.Prompts().size();
        EXPECT_FALSE(program->App().OpenDocumentFile(path));
        ASSERT_EQ(prompt.Prompts().size(), prompts + 1);
        const QString text = LastPrompt();
        EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QFileInfo(path).fileName())) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("damaged"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("update of"))) << text.toStdString();
        // A refused file must leave no window behind: the song from the start is still the only
        // one.
        EXPECT_EQ(ScoreWindows(), 1);
    }
    // A MIDI file is known by its content, whatever its name.
    QFile in(SmallSong());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The bytes are those of a MIDI file that opens normally, so if this one is refused, its
    // extension is the reason. Its path differs from the first song's, which is why a second
    // window is expected.
    const QString midiNamedOtherwise = WriteFile(QStringLiteral("tune.data"), in.readAll());
    EXPECT_TRUE(program->App().OpenDocumentFile(midiNamedOtherwise)) << LastPrompt().toStdString();
    EXPECT_TRUE(WaitFor([this] { return ScoreWindows() == 2; }));
}

TEST_F(OpenFilesTest, OpeningAFileOpenAlreadyBringsItsWindowForward) {
    const QString first = SmallSong();
    ASSERT_TRUE(StartOn(first));
    const QString second = WriteFile(QStringLiteral("second.mid"), FluteChords(2));
    ASSERT_TRUE(program->App().OpenDocumentFile(second));
    ASSERT_TRUE(WaitFor([this] { return ScoreWindows() == 2; }));
    SettleLayout();
    // Makes sure the second file is in front, so that asking for the first one below has to change
    // the active window.
    ASSERT_TRUE(ActiveTitle().contains(QLatin1String("second")));

    // By the recent list's road, the dialog's, and a relative spelling of the same path.
    EXPECT_TRUE(program->App().OpenDocumentFile(first));
    Settle();
    EXPECT_EQ(ScoreWindows(), 2);
    EXPECT_TRUE(ActiveTitle().contains(QLatin1String("small"))) << ActiveTitle().toStdString();
    ASSERT_TRUE(OpenWithDialog(second));
    Settle();
    EXPECT_EQ(ScoreWindows(), 2);
    EXPECT_TRUE(ActiveTitle().contains(QLatin1String("second"))) << ActiveTitle().toStdString();
    // The extra "./" makes the path differ as text while it names the same file, so comparing the
    // strings alone would open a third window.
    EXPECT_TRUE(program->App().OpenDocumentFile(dir.filePath(QStringLiteral("./small.mid"))));
    Settle();
    EXPECT_EQ(ScoreWindows(), 2);
    EXPECT_TRUE(ActiveTitle().contains(QLatin1String("small"))) << ActiveTitle().toStdString();

    // A song saved under a name is that file from then on.
    CQVDoc* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    const QString saved = dir.filePath(QStringLiteral("saved.ond"));
    // The document saved here is small.mid's, brought forward just above; from now on it answers
    // to the new path.
    ASSERT_TRUE(document->OnSaveDocument(saved));
    EXPECT_TRUE(program->App().OpenDocumentFile(second));
    Settle();
    EXPECT_TRUE(program->App().OpenDocumentFile(saved));
    Settle();
    EXPECT_EQ(ScoreWindows(), 2);
    // Comparing the pointers shows that the same document came forward, not a fresh one read from
    // the saved file. The second song was put in front before, so this could not hold without a
    // switch.
    EXPECT_EQ(ActiveDocument(), document);
}

TEST_F(OpenFilesTest, RecommendedCorrectionsNameTheProgramShowTheWholeItemAndOpenHelp) {
    ASSERT_TRUE(StartOn(SmallSong()));
    const QString flute = WriteFile(QStringLiteral("flute chords.mid"), FluteChords(4));
    watcher.reset();
    // Filled by the timer's callback through references, so they are declared ahead of the timer
    // and outlive it.
    QString intro, item, helpPage;
    bool fits = false, helpShown = false;
    // Answered as a user would: read it, ask for help, then cancel.
    QTimer checker;
    QObject::connect(&checker, &QTimer::timeout, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer polls, because the dialog comes up at no fixed moment; ticks with no dialog or
        // with another one in front are passed over.
        if (!dialog || dialog->windowTitle() != QLatin1String("Recommended corrections")) return;
        // Stopped before anything else, so that no later tick answers the dialog a second time
        // while Help is being opened.
        checker.stop();
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        if (!labels.isEmpty()) intro = labels.front()->text();
        auto* list = dialog->findChild<QListWidget*>();
        if (list && list->count() > 0) {
            QListWidgetItem* entry = list->item(0);
            item = entry->text();
            // The text fits where it is drawn, wrapped if need be.
            const QRect rect = list->visualItemRect(entry);
            // The check box and 12 more pixels are taken off the row's width. In a row 300 pixels
            // wide with an indicator of 13, the text has 275 to wrap in.
            const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12;
            // The height of 10000 lets the text wrap into as many lines as it needs; the result is
            // then held against the row's real height. The width is compared as well, since a
            // single long word can stick out of the wrapping width.
            const QRect needed = QFontMetrics(list->font())
                                     .boundingRect(QRect(0, 0, rect.width() - indicator, 10000), Qt::TextWordWrap,
                                                   item);
            fits = rect.right() <= list->viewport()->width() && needed.height() <= rect.height() &&
                   needed.width() <= rect.width() - indicator;
        }
        // The ampersand that marks the mnemonic is removed before comparing, so "&Help" matches
        // "Help".
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Help")) button->click();
        // Visibility and page are read before the help window is closed, and the dialog is
        // rejected last, so that no correction is applied.
        helpShown = CHelpWindow::Instance().isVisible();
        helpPage = CHelpWindow::Instance().Browser()->source().fileName();
        CHelpWindow::Instance().close();
        dialog->reject();
    });
    // Started before the file is opened, since the dialog may already be waiting for its answer
    // inside OpenDocumentFile.
    checker.start(20);
    ASSERT_TRUE(program->App().OpenDocumentFile(flute));
    // Ends also when the checker has stopped without finding an item, so a dialog with an empty
    // list fails at the text checks below instead of using up the waiting time.
    ASSERT_TRUE(WaitFor([&] { return !item.isEmpty() || !checker.isActive(); }));
    SettleLayout();
    EXPECT_TRUE(intro.startsWith(QLatin1String("Cantrix detected keyboard tracks"))) << intro.toStdString();
    EXPECT_TRUE(item.contains(QLatin1String("single-note instrument that should not have chords")))
        << item.toStdString();
    EXPECT_TRUE(fits) << item.toStdString();
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(helpPage, QStringLiteral("1390.html"));
}

}  // namespace
}  // namespace CX
