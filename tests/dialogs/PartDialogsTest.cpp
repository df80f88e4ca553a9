// The new-song wizard, the part selector's listing, the parts and part
// name dialogs and the part wizard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "app/dialogs/DeletePartDlg.h"
#include "app/dialogs/ExtractPartDlg.h"
#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/MeterDlg.h"
#include "app/dialogs/NewSongWizard.h"
#include "app/dialogs/PartNameDlg.h"
#include "app/dialogs/PartSelector.h"
#include "app/dialogs/PartWizard.h"
#include "app/dialogs/PartsDlg.h"
#include "app/dialogs/SingAlongDlg.h"
#include "app/dialogs/TickSpin.h"
#include "app/document/CantrixDoc.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/HelpService.h"
#include "app/view/CantrixView.h"
#include "app/view/QVView.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace part_dialogs_test {

// A new song document in its own view, laid out.
struct CNewSongView {
    // Drawing layers are registered before any song is made or laid out. A constructor cannot use
    // the ASSERT macros, which return from the function, so a failed new document is reported with
    // EXPECT.
    CNewSongView() {
        RegisterDrawingLayers();
        auto owned = std::make_unique<CCantrixDoc>();
        // The plain pointer is taken before the document is moved into the view.
        document = owned.get();
        EXPECT_TRUE(owned->OnNewDocument());
        view = std::make_unique<CCantrixView>(std::move(owned));
        view->resize(800, 600);
        view->OnInitialUpdate();
    }
    // Not owned here: the document was handed to the view, so this pointer is good for as long as
    // the view lives.
    CCantrixDoc* document = nullptr;
    std::unique_ptr<CCantrixView> view;
};

// Handling one event can post another, so a single pass may leave work queued. Three passes let
// such follow-ups run.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Keeps the order of the parts, so a comparison of names also checks the sorting.
std::vector<std::string> partNames(const std::vector<KE::CStaffArrangement*>& parts) {
    std::vector<std::string> names;
    for (auto* part : parts) names.push_back(part->GetName());
    return names;
}

// Makes the part from the current arrangement. Callers that rely on a certain current part set it
// again afterwards.
KE::CStaffArrangement* addPart(KE::CSong& song, const std::string& name) {
    auto* part = KE::CStaffArrangement::CreateStaffArrangement(nullptr, song.GetPartList(),
                                                               song.GetCurrentStaffArrangement());
    part->SetName(nullptr, name, false);
    return part;
}

// A second staff beside the new song's first, both in the current part.
std::pair<KE::CTrack*, KE::CTrack*> twoStaves(KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    // The tracks are collected before the new one is added, so front() is the staff the song
    // started with.
    song.GetTrackList()->CollectTracks(tracks, false);
    KE::CTrack* second = song.GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
    second->SetName(nullptr, "Bass", false);
    // The new staff gets as many measures as the conductor has, to match the rest of the song.
    second->EnsureMeasureCount(nullptr, song.GetConductor()->GetMeasureCount());
    // Parts that existed before the track must take it in as well. Later tests look up its staff
    // description in the current part.
    song.EnsurePartsShowAllTracks(nullptr);
    return {tracks.front(), second};
}

// Rows are found by the track pointer kept in the item's user data, so neither names nor order
// matter. Gives -1 when the track is not listed.
int rowOfTrack(QListWidget* list, const KE::CTrack* track) {
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).value<void*>() == track) return row;
    return -1;
}

TEST(NewSongWizardTest, TemplateListLeavesSpecialTemplatesOutAndMatchesDefaultByPrefix) {
    QTemporaryDir dir;
    // The files are left empty, since the listing goes by file name. Two of the names are reserved
    // and must not be offered.
    for (const char* name : {"MidiFileDefault", "Extracted Part", "piano trio", "Piano", "Brass"}) {
        QFile file(dir.filePath(QString::fromLatin1(name) + ".ond"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList names = CNewSongWizard::TemplateNames(dir.path());
    EXPECT_EQ(names, QStringList({"Brass", "Piano", "piano trio"}));
    // The prefix is matched without regard to case and the first hit wins: "PIA" fits both "Piano"
    // and "piano trio", and index 1 comes first.
    EXPECT_EQ(CNewSongWizard::DefaultIndex(names, "PIA"), 1);
    EXPECT_EQ(CNewSongWizard::DefaultIndex(names, "Organ"), -1);
    QTemporaryDir special;
    for (const char* name : {"MidiFileDefault", "Extracted Part"}) {
        QFile file(special.filePath(QString::fromLatin1(name) + ".ond"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder holding nothing but reserved templates counts as empty.
    EXPECT_TRUE(CNewSongWizard::TemplateNames(special.path()).isEmpty());
}

TEST(NewSongWizardTest, UnreadableTemplateIsSaidAndTheBuiltInOneUsed) {
    CScriptedPrompt prompt;
    QTemporaryDir dir;
    QFile broken(dir.filePath("Broken.ond"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a song");
    broken.close();
    CNewSongView fixture;
    // No settings are passed, so the list has no templates folder behind it. The wizard refers to
    // the fixture's view and document and is therefore deleted while both still exist.
    auto* wizard = new CNewSongWizard(*fixture.view, *fixture.document, nullptr);
    wizard->TemplateList()->addItem("Broken");
    // The list knows no folder without settings: the path is made here.
    wizard->TemplateList()->setCurrentRow(wizard->TemplateList()->count() - 1);
    ASSERT_FALSE(prompt.Prompts().empty());
    // Just the start of the message is compared, because the path follows it.
    EXPECT_TRUE(prompt.Prompts().back().text.startsWith("Cannot open template "));
    ASSERT_TRUE(fixture.document->GetSong());
    // The failed load must still leave a usable song with the default number of measures.
    EXPECT_EQ(fixture.document->GetSong()->GetConductor()->GetMeasureCount(), CNewSongWizard::kDefaultMeasures);
    delete wizard;
}

TEST(NewSongWizardTest, EachNextAppliesItsStepAndBackChecksThePage) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    auto* wizard = new CNewSongWizard(*fixture.view, *fixture.document, nullptr);
    // A QWizard has no current page until it is started. restart() does that without showing the
    // window.
    wizard->restart();
    KE::CSong* song = fixture.document->GetSong();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetConductor()->GetMeasureCount(), CNewSongWizard::kDefaultMeasures);
    wizard->next();                              // to the meter
    wizard->MeterChoices()->button(5)->click();  // 6/8 resets the beams
    // Six eighths are beamed in two groups of three.
    EXPECT_EQ(wizard->BeamEdit()->text(), "3+3");
    wizard->next();
    settle();
    // The song is asked for again after the step instead of reusing the earlier pointer, so the
    // checks hold even if the step gave the document another song.
    song = fixture.document->GetSong();
    EXPECT_EQ(song->GetConductor()->GetMeter(0), KE::CMeterDef(6, 8));
    wizard->next();  // past the key
    settle();
    ASSERT_EQ(wizard->currentId(), CNewSongWizard::kMeasuresStep);
    // One above the limit of 500: the wizard stays on the page, and the limit itself is accepted
    // below.
    wizard->MeasuresEdit()->setText("501");
    wizard->next();
    EXPECT_EQ(wizard->currentId(), CNewSongWizard::kMeasuresStep);
    ASSERT_FALSE(prompt.Prompts().empty());
    EXPECT_TRUE(prompt.Prompts().back().text.contains("500"));
    wizard->MeasuresEdit()->setText("500");
    wizard->next();
    settle();
    EXPECT_EQ(fixture.document->GetSong()->GetConductor()->GetMeasureCount(), 500);
    wizard->back();
    // Zero lies below the smallest count. Together with 501 this tests both ends.
    wizard->MeasuresEdit()->setText("0");
    wizard->back();  // refused: the page is checked on Back too
    EXPECT_EQ(wizard->currentId(), CNewSongWizard::kMeasuresStep);
    wizard->MeasuresEdit()->setText("8");
    wizard->next();
    settle();
    // Going back and choosing 8 shortens the song from 500 measures, so an applied step can be
    // replaced by a smaller one.
    EXPECT_EQ(fixture.document->GetSong()->GetConductor()->GetMeasureCount(), 8);
    // The view must show the song the document now holds.
    EXPECT_EQ(fixture.view->GetSong(), fixture.document->GetSong());
    // The two range messages only: the built-in template is no failure.
    EXPECT_EQ(prompt.Prompts().size(), 2u);
    wizard->grab().save(QCoreApplication::applicationDirPath() + "/newsong-last-step.png");
    delete wizard;
}

TEST(NewSongWizardTest, FinishEndsTheWizardAndCancelClosesTheDocument) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    // The wizard deletes itself after it ends. QPointer turns null when that happens, which is
    // what the loop below waits for.
    QPointer<CNewSongWizard> wizard = new CNewSongWizard(*fixture.view, *fixture.document, nullptr);
    wizard->restart();
    // Four steps lie before the last page: ensemble, meter, key and measures.
    for (int i = 0; i < 4; ++i) wizard->next();
    ASSERT_EQ(wizard->currentId(), CNewSongWizard::kLastStep);
    wizard->TitleEdit()->setText("Finished");
    wizard->accept();
    // processEvents alone does not carry out a deleteLater posted at this level, so the deferred
    // deletes are sent by hand. Five passes bound the wait in case the wizard never goes.
    for (int i = 0; i < 5 && wizard; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), settle();
    EXPECT_TRUE(wizard.isNull());
    // Once finished, the wizard must no longer be registered for its view.
    EXPECT_EQ(CNewSongWizard::ActiveOf(fixture.view.get()), nullptr);
    KE::CSong* song = fixture.document->GetSong();
    EXPECT_EQ(song->GetTitle(), "Finished");
    // Undo has to be on once the wizard is done, so that the user's own edits can be undone.
    EXPECT_TRUE(song->IsUndoEnabled());

    // Cancel: the wizard goes and the new document, with nothing to save, is closed.
    CNewSongView other;
    QWidget frame;
    // Closing the document closes the window around the view, so the view needs a visible parent
    // for the test to observe that.
    other.view->setParent(&frame);
    frame.show();
    QPointer<CNewSongWizard> cancelled = new CNewSongWizard(*other.view, *other.document, nullptr);
    cancelled->restart();
    cancelled->next();
    cancelled->reject();
    for (int i = 0; i < 5 && cancelled; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), settle();
    EXPECT_TRUE(cancelled.isNull());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(other.document->IsModified());
    // The frame is destroyed before the fixture and would delete the view as its child, although
    // the fixture's unique_ptr owns it too. Taking the view out prevents a double delete.
    other.view->setParent(nullptr);
}

// Runs the wizard over a fresh new song from the templates folder to Finish.
void finishNewSong(CAppSettings& settings) {
    // The wizard must be gone before the fixture is, since it refers to the fixture's view and
    // document.
    CNewSongView fixture;
    QPointer<CNewSongWizard> wizard = new CNewSongWizard(*fixture.view, *fixture.document, &settings);
    wizard->restart();
    for (int i = 0; i < 4; ++i) wizard->next();
    // The default page setup is asked for here, and that is what can make Finish write to the
    // template.
    wizard->DefaultPageSetupCheck()->setChecked(true);
    wizard->accept();
    for (int i = 0; i < 5 && wizard; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), settle();
}

// A file that cannot be opened gives an empty array, which differs from the bytes of a saved
// template.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(NewSongWizardTest, FinishRewritesTheTemplateOnlyWhenItsPageSetupDiffers) {
    CScriptedPrompt prompt;
    QTemporaryDir dir;
    CAppFolders folders(CAppFolders::SRoots{dir.filePath("data"), dir.filePath("docs"), dir.filePath("share")});
    // Both settings stores live in the temporary directory, so the test neither reads nor changes
    // a user's own defaults.
    CAppSettings settings(folders, CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString()),
                          CSettingsStore::AtFile(dir.filePath("maker.ini").toStdString()));
    settings.SetTemplatesFolder(dir.path());
    const QString path = dir.filePath("Piano.ond");
    {
        // A template whose page is the default page setup.
        CNewSongView maker;
        KE::CSong& song = *maker.document->GetSong();
        // A copy is edited and then applied to the parts, so the saved template matches the
        // default page setup exactly.
        KE::CPageOptions options = song.GetCurrentStaffArrangement()->GetPageOptions();
        settings.ApplyPageSetupDefaults(options);
        song.GetPartList()->ApplyPageOptionsToParts(nullptr, nullptr, options);
        ASSERT_TRUE(song.SaveToFile(path.toStdString()));
    }
    const QByteArray original = fileBytes(path);
    finishNewSong(settings);
    EXPECT_EQ(fileBytes(path), original);  // already the default: left alone

    SPageSetupDefaults changed = settings.GetPageSetupOptions();
    // Moves one margin, which is enough to make the template differ from the default.
    changed.leftMargin += 250;
    settings.SetPageSetupOptions(changed);
    finishNewSong(settings);
    EXPECT_NE(fileBytes(path), original);
    std::unique_ptr<KE::CSong> reread;
    KE::CSongLoadOptions options;
    options.quiet = true;
    ASSERT_TRUE(KE::CSong::LoadFromFile(path.toStdString(), options, reread));
    // The template is loaded from disk again, which shows that the new margin was really written
    // and that the file is still a readable song.
    EXPECT_EQ(reread->GetCurrentStaffArrangement()->GetPageOptions().LeftMargin, changed.leftMargin);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.ond"}, QDir::Files).contains("Piano.ond"));
}

TEST(NewSongWizardTest, MeterStepChecksOtherNumeratorAndBeams) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    auto* wizard = new CNewSongWizard(*fixture.view, *fixture.document, nullptr);
    wizard->restart();
    wizard->next();
    // Fills in the free meter choice the way a user would. setText does not raise textEdited, so
    // the signal is raised by hand, and last, when numerator, denominator and choice are in place.
    auto other = [&](const QString& numerator, const QString& denominator) {
        wizard->NumeratorEdit()->setText(numerator);
        wizard->DenominatorCombo()->setCurrentText(denominator);
        wizard->MeterChoices()->button(CMeterDlg::kOtherChoice)->setChecked(true);
        QMetaObject::invokeMethod(wizard->NumeratorEdit(), "textEdited", Q_ARG(QString, numerator));
    };
    other("3+2", "8");
    EXPECT_EQ(wizard->BeamEdit()->text(), "3+2");
    // 2+2 makes 4 where the numerator needs 5, so the check puts 3+2 back and passes.
    wizard->BeamEdit()->setText("2+2");
    EXPECT_TRUE(wizard->validateCurrentPage());
    EXPECT_EQ(wizard->BeamEdit()->text(), "3+2");  // replaced silently
    // 2+3 also makes 5, so a different order of groups is kept as typed.
    wizard->BeamEdit()->setText("2+3");
    EXPECT_TRUE(wizard->validateCurrentPage());
    EXPECT_EQ(wizard->GetBeamGrouping().FormatNumerator(), "2+3");
    other("5", "4");
    // Here the grouping is not replaced: the page is refused and a message is shown.
    wizard->BeamEdit()->setText("2+2+2+2");
    EXPECT_FALSE(wizard->validateCurrentPage());
    EXPECT_EQ(prompt.Prompts().back().text, QString::fromLatin1(CMeterDlg::kBeamLengthMessage));
    // A sum of five terms, an empty field, zero and a letter are all refused with the same
    // message, whereas the two terms of 3+2 were accepted.
    for (const char* bad : {"1+1+1+1+1", "", "0", "x"}) {
        other(QString::fromLatin1(bad), "4");
        EXPECT_FALSE(wizard->validateCurrentPage()) << bad;
        EXPECT_EQ(prompt.Prompts().back().text, QString::fromLatin1(CMeterDlg::kNumeratorMessage)) << bad;
    }
    wizard->grab().save(QCoreApplication::applicationDirPath() + "/newsong-meter-step.png");
    delete wizard;
}

TEST(NewSongWizardTest, KeySpinWrapsRound) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    auto* wizard = new CNewSongWizard(*fixture.view, *fixture.document, nullptr);
    wizard->restart();
    wizard->next();
    wizard->next();
    // -7 is the lowest key, so one step down wraps to 7 and one step up from there returns to -7.
    wizard->KeySpin()->setValue(-7);
    wizard->KeySpin()->stepBy(-1);
    EXPECT_EQ(wizard->KeySpin()->value(), 7);
    // The list of major keys follows the spin box, also across the wrap.
    EXPECT_EQ(wizard->MajorCombo()->GetKey(), KE::CKeySigDef(7, KE::kKeySharps));
    wizard->KeySpin()->stepBy(1);
    EXPECT_EQ(wizard->KeySpin()->value(), -7);
    wizard->KeySpin()->setValue(0);
    wizard->KeySpin()->setFocus();
    // Two presses from 0 give two sharps, which checks the keyboard path besides stepBy.
    QTest::keyClick(wizard->KeySpin(), Qt::Key_Up);
    QTest::keyClick(wizard->KeySpin(), Qt::Key_Up);
    EXPECT_EQ(wizard->MajorCombo()->GetKey(), KE::CKeySigDef(2, KE::kKeySharps));
    wizard->grab().save(QCoreApplication::applicationDirPath() + "/newsong-key-step.png");
    delete wizard;
}

TEST(PartSelectorTest, ConductorPartFirstOthersSortedTemporaryHidden) {
    // A bare song without document or view is enough, because the listing needs just the part
    // list.
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    song.SetUndoEnabled(0);
    KE::CListStaffArrangement* parts = song.GetPartList();
    ASSERT_TRUE(parts);
    // The unlinked parts are no longer the song's to delete.
    while (KE::CStaffArrangement* head = parts->GetHead()) {
        // A part is unlinked before it is deleted, so the list never holds a pointer to a dead
        // part. The loop ends when no head is left.
        parts->UnlinkPart(nullptr, head);
        delete head;
    }
    for (const char* name : {"Violin", "Conductor's Score", "Alto", "Conductor 2", "<~TemporaryPart~>", "conductor"})
        (new KE::CStaffArrangement(nullptr, parts, KE::Placement::After))->SetName(nullptr, name, false);
    // Exactly "Conductor's Score" goes first, while "Conductor 2" is sorted like other names.
    // Lower case sorts after upper case, so "conductor" follows "Violin", and the temporary part
    // is left out.
    EXPECT_EQ(partNames(CPartListing::ListedParts(parts)),
              (std::vector<std::string>{"Conductor's Score", "Alto", "Conductor 2", "Violin", "conductor"}));
}

TEST(PartNameDlgTest, BlankAndTakenNamesAreRefusedUnlessProposed) {
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    addPart(song, "Flute");
    const KE::CListStaffArrangement* parts = song.GetPartList();
    // Check returns the message to show, or an empty string when the name is acceptable. The
    // second argument is the proposed name, which may be kept even though a part already has it.
    EXPECT_EQ(CPartNameDlg::Check("", "", parts), QString::fromLatin1(CPartNameDlg::kBlankMessage));
    EXPECT_EQ(CPartNameDlg::Check("Flute", "", parts), QString::fromLatin1(CPartNameDlg::kExistsMessage));
    EXPECT_TRUE(CPartNameDlg::Check("Flute", "Flute", parts).isEmpty());
    EXPECT_TRUE(CPartNameDlg::Check("Oboe", "", parts).isEmpty());
}

TEST(PartsDlgTest, TakenNameGivesNewPartAndCancelRestoresTheParts) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    song.SetUndoEnabled(1);
    const int before = song.GetPartList()->GetCount();
    const std::string current = song.GetCurrentStaffArrangement()->GetName();
    {
        CPartsDlg dialog(song);
        // The name of an existing part is offered on purpose: the dialog falls back to "New Part",
        // and the next time to "New Part 1".
        dialog.NameEdit()->setText(QString::fromStdString(current));
        dialog.StavesList()->selectAll();
        dialog.AddButton()->click();
        EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "New Part");
        dialog.NameEdit()->setText(QString::fromStdString(current));
        dialog.AddButton()->click();
        EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "New Part 1");
        EXPECT_EQ(song.GetPartList()->GetCount(), before + 2);
        dialog.reject();
    }
    // Cancel takes back both added parts and makes the earlier part current again.
    EXPECT_EQ(song.GetPartList()->GetCount(), before);
    EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), current);
}

// The saved form of a song, used to show that an undo restored it to the last byte.
std::vector<std::uint8_t> songBytes(KE::CSong& song) {
    std::vector<std::uint8_t> bytes;
    song.SaveToMemory(bytes);
    return bytes;
}

// The name of the step that the next undo would take back.
std::string undoName(KE::CSong& song) {
    char name[200] = {};
    song.GetUndoManager()->GetUndoName(name, int(sizeof name));
    return name;
}

TEST(PartsDlgTest, DialogIsOneDefinePartsStepThatUndoesToTheSameFile) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    twoStaves(song);
    song.SetUndoEnabled(1);
    // Taken after the second staff has been added, so the comparison covers just what the dialog
    // did.
    const std::vector<std::uint8_t> before = songBytes(song);
    {
        CPartsDlg dialog(song);
        dialog.NameEdit()->setText("Duet");
        dialog.StavesList()->selectAll();
        dialog.AddButton()->click();
        // The first part deleted: the new first item is chosen.
        dialog.PartsList()->setCurrentRow(0);
        // Called directly, so the dialog takes over the row that was set from code.
        dialog.OnPartChosen();
        dialog.DeleteButton()->click();
        // After the delete the list has a new first row, and the song's current part must be the
        // one that the dialog shows as chosen.
        EXPECT_EQ(dialog.PartsList()->currentRow(), 0);
        EXPECT_EQ(song.GetCurrentStaffArrangement(), dialog.ChosenPart());
        dialog.DisplayAndExitButton()->click();
    }
    EXPECT_EQ(undoName(song), "Define Parts");
    // Adding, deleting and displaying are joined in one step, so a single undo must bring
    // everything back.
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    const std::vector<std::uint8_t> after = songBytes(song);
    // Finds the first byte that differs. It reaches the full length when the two files are the
    // same.
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    EXPECT_EQ(after.size(), before.size());
    std::string near;
    // Collects up to 20 bytes before the difference and 12 from it on for the failure text. The
    // test for at > 20 keeps the unsigned subtraction from wrapping below zero.
    for (size_t i = at > 20 ? at - 20 : 0; i < at + 12 && i < after.size(); ++i)
        near += std::to_string(before[i]) + "/" + std::to_string(after[i]) + " ";
    EXPECT_EQ(at, before.size()) << "first difference at byte " << at << ": " << near;
}

TEST(PartSelectorTest, MenuBarChoiceIsOneSelectPartStep) {
    CNewSongView fixture;
    // The view gets its list of parts through this slot, so it is filled here before the names are
    // asked for.
    fixture.view->CommandDialogs().listedParts = [](KE::CSong& song) {
        return CPartListing::ListedParts(song.GetPartList());
    };
    KE::CSong& song = *fixture.document->GetSong();
    KE::CStaffArrangement* first = song.GetCurrentStaffArrangement();
    addPart(song, "Aaa");
    // Puts the first part back as current while undo is not yet switched on, so that choosing
    // "Aaa" later is a real change.
    song.SetCurrentStaffArrangement(nullptr, first);
    song.SetUndoEnabled(1);
    fixture.view->JoinEditCycle();
    const std::vector<std::uint8_t> before = songBytes(song);
    const QStringList names = fixture.view->PartNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains("Aaa"));
    // The current part is reported as an index into PartNames, and SelectPart takes the same kind
    // of index.
    EXPECT_EQ(fixture.view->CurrentPart(), names.indexOf(QString::fromStdString(first->GetName())));
    fixture.view->SelectPart(int(names.indexOf("Aaa")));
    EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "Aaa");
    EXPECT_EQ(undoName(song), "Select Part");
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    // The choice of part is itself saved in the song, so undoing it must give the earlier bytes
    // again.
    EXPECT_EQ(songBytes(song), before);
}

TEST(PartWizardTest, BackToTheTypeAndNextReloadsTheStoredSettings) {
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    QTemporaryDir dir;
    CSettingsStore store = CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString());
    // Stores a choice of 1, so that a value of 1 on the melody page must have come from the store.
    store.WriteProfileInt("PrepareCustomPart", "DisplayMelodyOption", 1);
    CPartWizard wizard(song, nullptr, SPartWizardSettings::kCustom, store);
    wizard.restart();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CPartWizard::kMelodyPage);
    EXPECT_EQ(wizard.MelodyGroup()->checkedId(), 1);
    // Changes the choice in the wizard but not in the store. Leaving the type page again must drop
    // this 0 and show the stored 1.
    wizard.MelodyGroup()->button(0)->click();
    wizard.back();
    wizard.back();
    ASSERT_EQ(wizard.currentId(), CPartWizard::kTypePage);
    wizard.next();
    wizard.next();
    EXPECT_EQ(wizard.MelodyGroup()->checkedId(), 1);
    // Chord charts ask only the chart's font size.
    wizard.back();
    wizard.back();
    wizard.TypeGroup()->button(SPartWizardSettings::kChordChart)->click();
    for (int i = 0; i < 4; ++i) wizard.next();
    ASSERT_EQ(wizard.currentId(), CPartWizard::kFontPage);
    // The wizard is never shown, so isVisible() would be false for every field. isVisibleTo asks
    // whether the field would appear if the wizard did.
    EXPECT_FALSE(wizard.FontEdits()[0]->isVisibleTo(&wizard));
    EXPECT_TRUE(wizard.FontEdits()[3]->isVisibleTo(&wizard));
    wizard.accept();
    wizard.SaveTypeSettings();
    // The fallback of -1 is no valid type, so a key that was not written would be noticed.
    EXPECT_EQ(store.GetProfileInt("PreparePart", "PartType", -1), SPartWizardSettings::kChordChart);
    EXPECT_EQ(store.GetProfileInt("PrepareChordChordPart", "FontSizeChordChart", -1), 10);
}

TEST(PartWizardTest, ASongWithChordNamesSkipsTheirTranscriptionWithoutRememberingIt) {
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    QTemporaryDir dir;
    CSettingsStore store = CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString());
    {
        CPartWizard wizard(song, nullptr, SPartWizardSettings::kFakeBook, store);
        // Without chord names in the song the option starts at 0. The value of 1 below is
        // therefore due to the chord that is added next.
        EXPECT_EQ(wizard.Settings().chordNameOption, 0);
    }
    // One chord name at the very start of the first measure is enough to count.
    KE::FindOrAddEngraveChordNameAt(song.GetConductor(), 0, KE::CSlice::FromTicks(0), nullptr, 1)
        ->SetText(nullptr, "C");
    CPartWizard wizard(song, nullptr, SPartWizardSettings::kFakeBook, store);
    EXPECT_EQ(wizard.Settings().chordNameOption, 1);
    wizard.SaveTypeSettings();
    // The 1 was forced by this song and is not the user's choice, so saving must not store it for
    // the next song.
    EXPECT_NE(store.GetProfileInt("PrepareFakeBookPart", "ChordNameTranscriptionOption", -1), 1);
}

TEST(PartWizardTest, HelpShowsTheWizardsTopic) {
    CNewSongView fixture;
    QTemporaryDir dir;
    CSettingsStore store = CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString());
    QStringList opened;
    // The folder does not exist, so help has no local page to open and uses the online address.
    CHelpService::SetHelpFolder(dir.filePath("nohelp"));
    // Records the address instead of starting a browser. Returning true reports it as opened.
    CHelpService::SetUrlOpener([&opened](const QString& address) {
        opened << address;
        return true;
    });
    CPartWizard wizard(*fixture.document->GetSong(), nullptr, SPartWizardSettings::kCustom, store);
    ASSERT_TRUE(wizard.testOption(QWizard::HaveHelpButton));
    wizard.button(QWizard::HelpButton)->click();
    // Both settings are static and the opener refers to a local list, so they are reset before the
    // assertion below can leave the test early.
    CHelpService::SetUrlOpener({});
    CHelpService::SetHelpFolder({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], CHelpService::OnlineAddress(2480));
}

TEST(PartWizardTest, BeatListsFollowTheFirstMeter) {
    // Beats are in ticks, with 480 to a quarter. 6/8 offers the eighth (240) and the dotted
    // quarter (720) and chooses the latter, index 1. 9/16 gives 120 and 360 in the same way, while
    // 3/8 has just its eighth. 4/4 and 2/2 offer 240, 480 and 960 and choose 480.
    const struct {
        int num, den;
        std::vector<int> beats;
        int chosen;
    } cases[] = {{6, 8, {240, 720}, 1},  {12, 8, {240, 720}, 1},     {3, 8, {240}, 0},
                 {9, 16, {120, 360}, 1}, {4, 4, {240, 480, 960}, 1}, {2, 2, {240, 480, 960}, 1}};
    for (const auto& c : cases) {
        // Starts at a value that is no index, so the function has to set it.
        int chosen = -1;
        EXPECT_EQ(CPartWizard::BeatList(c.num, c.den, chosen), c.beats) << c.num << "/" << c.den;
        EXPECT_EQ(chosen, c.chosen) << c.num << "/" << c.den;
    }
}

TEST(PartWizardTest, NoLyricsForcesIncludeOffAndFontSizesAreChecked) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    QTemporaryDir dir;
    CSettingsStore store = CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString());
    // The store asks for lyrics, but the song has none: the box must be off and disabled in spite
    // of it.
    store.WriteProfileInt("PrepareSingAlongPart", "IncludeLyrics", 1);
    CPartWizard wizard(song, nullptr, SPartWizardSettings::kSingAlong, store);
    wizard.restart();
    wizard.next();
    EXPECT_EQ(wizard.currentId(), CPartWizard::kLyricPage);
    EXPECT_FALSE(wizard.IncludeLyrics()->isChecked());
    EXPECT_FALSE(wizard.IncludeLyrics()->isEnabled());
    wizard.next();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CPartWizard::kFontPage);
    // One above the largest size. Going back is refused too, so a bad size cannot be carried to
    // another page.
    wizard.FontEdits()[0]->setText("41");
    wizard.back();
    EXPECT_EQ(wizard.currentId(), CPartWizard::kFontPage);
    wizard.FontEdits()[0]->setText("40");
    EXPECT_TRUE(wizard.validateCurrentPage());
    // A successful check of the page is what moves the typed size into the settings.
    EXPECT_EQ(wizard.Settings().fontNotes, 40);
    wizard.grab().save(QCoreApplication::applicationDirPath() + "/partwizard-fonts.png");
}

TEST(ExtractPartDlgTest, ExistingPartIsChosenWithoutANameAndLeftOutStavesAreMuted) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    song.SetUndoEnabled(1);
    auto [first, second] = twoStaves(song);
    KE::CStaffArrangement* both = song.GetCurrentStaffArrangement();
    KE::CStaffArrangement* alone = addPart(song, "First alone");
    // Hiding the second staff makes this part show exactly the first one, which is the selection
    // that the first dialog will ask for.
    alone->FindStaffDescriptionOfTrack(second)->SetHiddenState(nullptr, KE::kStaffHidden);
    song.SetCurrentStaffArrangement(nullptr, both);
    {
        bool asked = false;
        // The predicate picks the staves selected at the start. A structured binding cannot be
        // captured by name in C++17, hence first = first.
        CAddPartDlg dialog(song, nullptr, [first = first](const KE::CTrack* t) { return t == first; });
        dialog.askName = [&](const QString&, QString&) { return asked = true; };
        ASSERT_TRUE(dialog.StavesList()->item(rowOfTrack(dialog.StavesList(), first))->isSelected());
        dialog.accept();
        // A part with just this staff exists already, so it is made current and no name is needed.
        EXPECT_FALSE(asked);
        EXPECT_EQ(song.GetCurrentStaffArrangement(), alone);
    }
    // Returns to the full part, since the dialog before left the single-staff one current.
    song.SetCurrentStaffArrangement(nullptr, both);
    {
        CAddPartDlg dialog(song, nullptr, {});
        QString proposed;
        // Stands in for the name dialog: it notes the offered name, answers with another and
        // returns true for OK.
        dialog.askName = [&](const QString& offered, QString& name) {
            proposed = offered;
            name = "Bass part";
            return true;
        };
        dialog.StavesList()->item(rowOfTrack(dialog.StavesList(), second))->setSelected(true);
        dialog.MuteCheck()->setChecked(true);
        dialog.accept();
        // The offer is the name of the selected staff, and the part gets the name that was
        // answered.
        EXPECT_EQ(proposed, "Bass");
        KE::CStaffArrangement* made = song.GetCurrentStaffArrangement();
        EXPECT_EQ(made->GetName(), "Bass part");
        EXPECT_TRUE(made->FindStaffDescriptionOfTrack(second)->IsShown());
        EXPECT_FALSE(made->FindStaffDescriptionOfTrack(first)->IsShown());
        // Muting applies to the staff left out of the new part, while the one shown keeps
        // sounding.
        EXPECT_TRUE(first->IsMuted());
        EXPECT_FALSE(second->IsMuted());
    }
}

TEST(PartDialogsNoCommandTest, DeletePartOffersNamedPartsAndAsksForOne) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    KE::CStaffArrangement* unnamed = addPart(song, "");
    KE::CStaffArrangement* zither = addPart(song, "zither");
    // The unnamed part is handed in as the one to start from. It is not listed, so nothing is
    // selected at first.
    CDeletePartDlg dialog(song, unnamed);
    EXPECT_EQ(dialog.PartCombo()->findText(""), -1);
    EXPECT_EQ(dialog.PartCombo()->currentIndex(), -1);
    // Without a selection, accepting asks for a part. The same dialog then succeeds once "zither"
    // is chosen.
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, QString::fromLatin1(CDeletePartDlg::kNoPartMessage));
    dialog.PartCombo()->setCurrentIndex(dialog.PartCombo()->findText("zither"));
    dialog.accept();
    EXPECT_EQ(dialog.ChosenPart(), zither);
}

TEST(PartDialogsNoCommandTest, SingAlongRefusesSizeOutsideRangeAndEasyNotesOffersBeatsOfTheMeter) {
    CScriptedPrompt prompt;
    CNewSongView fixture;
    KE::CSong& song = *fixture.document->GetSong();
    auto [first, second] = twoStaves(song);
    (void)second;
    CSingAlongDlg singAlong(CSingAlongDlg::kSingAlongTemplate, 0, *song.GetCurrentStaffArrangement(), first);
    // 37 is one above the largest size, 36, which the message has to mention.
    singAlong.PointSizeEdit()->setText("37");
    singAlong.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("36"));
    // No sounding staff: both lists empty, and OK does nothing.
    EXPECT_EQ(singAlong.LyricCombo()->count(), 0);
    // A valid size rules out the earlier reason for refusal, so the unchanged result of 0 comes
    // from the empty lists.
    singAlong.PointSizeEdit()->setText("16");
    singAlong.accept();
    EXPECT_EQ(singAlong.result(), 0);

    const KE::CMeterDef nineSixteen(9, 16);
    // Refits the song to four measures of 9/16, so the beats offered below come from that meter.
    ASSERT_TRUE(fixture.document->FitTemplateSong(4, nineSixteen, nineSixteen.GetDefaultBeatGrouping(),
                                                  KE::CKeySigDef(), "Title"));
    CSimpleNoteDlg easy(song, song.GetCurrentStaffArrangement(), nullptr);
    // A sixteenth is 120 ticks and a group of three is 360. The larger one is chosen.
    EXPECT_EQ(easy.Alignments(), (std::vector<int>{120, 360}));
    EXPECT_EQ(easy.BeatSpin()->Value(), 360);
    easy.BeatSpin()->Step(1);  // no value beyond the list
    EXPECT_EQ(easy.BeatSpin()->Value(), 360);
    easy.accept();
    EXPECT_EQ(easy.Alignment(), 360);
    // With no staff singled out, both staves of the part are analysed.
    EXPECT_EQ(easy.AnalysedTracks().size(), 2u);
}

}  // namespace part_dialogs_test
}  // namespace CX
