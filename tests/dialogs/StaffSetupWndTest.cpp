/*
 * Drives the multi-staff set-up window through its controls and handlers and checks that the grid,
 * the controls below it and the song stay in step. Moving the grid's current cell changes the
 * staff shown below, and choices made below go back to the staff and its row. Prompts are caught
 * by a CScriptedPrompt, which must exist before the call that asks. CurrentRow, GetTrackOfRow and
 * CellText count rows from 1, setCurrentCell from 0.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/StaffSetupGrid.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/StaffSetupSong.h"

namespace {

using CX::CMultiTrackSetupDlg;
using CX::CTrackGridCtl;
using CX::staffsetuptest::SStaffSetupWorld;

// Holds what a window is opened on. The window is given the song, the configuration and the
// profile from here, so it must be destroyed first; the tests get this by declaring it after this
// object.
struct SStaffWindow {
    SStaffSetupWorld world;
    QTemporaryDir dir;
    CSettingsStore profile = CSettingsStore::AtFile((dir.path() + "/window.ini").toStdString());
    std::unique_ptr<CMultiTrackSetupDlg> Open(KE::CTrack* initial) {
        return std::make_unique<CMultiTrackSetupDlg>(nullptr, *world.song, world.Part(), initial, world.config, nullptr,
                                                     &profile);
    }
};

TEST(MultiTrackSetupDlg, OpensOnTheViewsStaffAndMovesFollowTheRow) {
    SStaffWindow s;
    auto window = s.Open(s.world.tracks[2]);
    CTrackGridCtl* grid = window->Grid();
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_EQ(window->Track(), s.world.tracks[2]);
    // The list's index equals the zero-based channel, which is 2 for staff 3.
    EXPECT_EQ(window->ChannelList()->currentIndex(), 2);
    EXPECT_TRUE(window->MoveUpButton()->isEnabled());
    EXPECT_FALSE(window->MoveDownButton()->isEnabled());
    // The user moves to row 1: its staff shows below the grid.
    grid->setCurrentCell(0, CTrackGridCtl::kColStaff);
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(window->Track(), s.world.tracks[0]);
    EXPECT_FALSE(window->MoveUpButton()->isEnabled());
    EXPECT_TRUE(window->MoveDownButton()->isEnabled());
    // Moving changes the song's track order as well as the grid's, and the current row goes with
    // the staff: staff 1 ends in row 2.
    window->OnMoveDown();
    EXPECT_EQ(grid->CurrentRow(), 2);
    EXPECT_EQ(grid->GetTrackOfRow(1), s.world.tracks[1]);
    EXPECT_EQ(grid->GetTrackOfRow(2), s.world.tracks[0]);
    EXPECT_EQ(s.world.TrackAt(1), s.world.tracks[1]);
}

TEST(MultiTrackSetupDlg, AddedStaffTakesDefaultsAndTheRowsKeys) {
    SStaffWindow s;
    KE::CTrack* second = s.world.tracks[1];
    // Gives staff 2 three sharps in all its measures, so that the key found in the added staff
    // shows it was taken from the current row.
    for (int i = 0; i < second->GetMeasureCount(); ++i)
        second->GetMeasure(i, nullptr, KE::CreateMissing::No)->SetKeySignature(nullptr, 3, KE::kKeySharps, true);
    auto window = s.Open(s.world.tracks[0]);
    CTrackGridCtl* grid = window->Grid();
    grid->setCurrentCell(1, CTrackGridCtl::kColStaff);
    // The new staff goes in below row 2, the current one. With channels 0 to 2 in use it gets 3.
    window->OnAdd();
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->CurrentRow(), 3);
    KE::CTrack* added = grid->GetTrackOfRow(3);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(window->Track(), added);
    EXPECT_EQ(added->GetOutputDeviceName(), "Synth");
    EXPECT_EQ(added->GetMidiChannel(), 3);
    EXPECT_EQ(added->GetBank(), 0);
    EXPECT_EQ(added->GetProgram(), 0);
    EXPECT_EQ(s.world.TrackAt(3), added);
    EXPECT_EQ(added->GetMeasure(1, nullptr, KE::CreateMissing::No)->GetWrittenKey(), KE::CKeySigDef(3, KE::kKeySharps));
    EXPECT_TRUE(window->IsAddedStaff(added));
}

TEST(MultiTrackSetupDlg, OkNeedsAVisibleStaffAndTheLastStaffStays) {
    SStaffWindow s;
    auto window = s.Open(s.world.tracks[0]);
    CX::CScriptedPrompt prompt;
    // Hidden state 1 on each staff leaves nothing to show, so accept gives its message and the
    // window stays open.
    for (KE::CTrack* track : s.world.tracks)
        s.world.Part()->FindStaffDescriptionOfTrack(track)->SetHiddenState(nullptr, 1);
    window->accept();
    EXPECT_NE(window->result(), QDialog::Accepted);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CMultiTrackSetupDlg::kNoVisibleStaffText);
    // State 3 counts as visible, and one such staff is enough.
    s.world.Part()->FindStaffDescriptionOfTrack(s.world.tracks[1])->SetHiddenState(nullptr, 3);
    window->accept();
    EXPECT_EQ(window->result(), QDialog::Accepted);

    SStaffWindow one;
    auto single = one.Open(one.world.tracks[0]);
    // The first delete takes Yes and removes staff 1; the second takes No and leaves two rows. The
    // third has no answer queued and still deletes, and the fourth is refused because one staff
    // must stay.
    prompt.Queue(CX::EPromptAnswer::Yes);
    prompt.Queue(CX::EPromptAnswer::No);
    single->OnDelete();
    EXPECT_EQ(prompt.Prompts().back().text, "Do you really want to delete Staff 1 rather than just hide it?");
    single->OnDelete();
    EXPECT_EQ(single->Grid()->RowCount(), 2);
    EXPECT_EQ(single->Track(), one.world.tracks[1]);
    single->OnDelete();
    EXPECT_EQ(single->Grid()->RowCount(), 1);
    single->OnDelete();
    EXPECT_EQ(prompt.Prompts().back().text, CMultiTrackSetupDlg::kOnlyStaffText);
    EXPECT_EQ(single->Grid()->RowCount(), 1);
}

}  // namespace

namespace {

// Both windows drawn to PNG files beside the test program, to be looked at.
TEST(MultiTrackSetupDlg, DrawsTheGridAndTheControlsBelowIt) {
    SStaffWindow s;
    // A shared channel and an unknown device bring the marked cells into the picture.
    s.world.tracks[1]->SetMidiChannel(nullptr, 0);
    s.world.tracks[2]->SetOutputDeviceName(nullptr, "Gone");
    auto window = s.Open(s.world.tracks[0]);
    window->resize(1130, window->sizeHint().height());
    window->show();
    // Pending events are handled after the fit and before the grab, so that the picture shows the
    // new layout.
    window->Grid()->FitColumnsToWidth(window->Grid()->viewport()->width());
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    EXPECT_GT(image.width(), 0);
    EXPECT_TRUE(image.save(QCoreApplication::applicationDirPath() + "/staff_setup_window.png"));

    KE::CTrack* drums = s.world.tracks[0];
    // Bank 5, program 10 is Power Kit, whose drum map goes with the drum controls checked below.
    // Qt reports a child as visible only once its window is shown, hence the show() first.
    drums->SetInstrumentSound(nullptr, 5, 10, false);
    drums->SetDrumSettings(nullptr, true, 1, false, 38);
    CX::COneTrackSetupDlg one(nullptr, nullptr, *s.world.song, drums, true, s.world.config);
    one.show();
    QApplication::processEvents();
    EXPECT_TRUE(one.DrumGroup()->isVisible());
    EXPECT_TRUE(one.grab().toImage().save(QCoreApplication::applicationDirPath() + "/staff_setup_one.png"));
}

}  // namespace

namespace {

TEST(MultiTrackSetupDlg, AnotherPartRefillsTheGridAndPositionIsKept) {
    SStaffWindow s;
    KE::CStaffArrangement* solo = s.world.song->GetPartList()->CreatePartForTrack(nullptr, s.world.tracks[1]);
    ASSERT_NE(solo, nullptr);
    // This flag makes the constructor show its reminder, so the prompt has to be in place before
    // the window is built. Afterwards the flag reads 0 although the fallback given is 1, which
    // proves that it was written.
    s.profile.WriteProfileInt("UpdateWarning", "WarnRemovedHideOptionInStaffSetup", 1);
    CX::CScriptedPrompt prompt;
    QWidget main;
    main.resize(1200, 900);
    {
        CMultiTrackSetupDlg window(nullptr, *s.world.song, s.world.Part(), s.world.tracks[1], s.world.config, nullptr,
                                   &s.profile, &main);
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_EQ(prompt.Prompts()[0].text, CMultiTrackSetupDlg::kHideOptionText);
        const int index = window.PartList()->findData(QVariant::fromValue(static_cast<void*>(solo)));
        ASSERT_GE(index, 0);
        window.PartList()->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, so the test calls the handler itself after
        // setting the index.
        window.OnPartChosen(index);
        EXPECT_EQ(window.Part(), solo);
        EXPECT_EQ(s.world.song->GetCurrentStaffArrangement(), solo);
        EXPECT_EQ(window.Grid()->RowCount(), 1);
        // Staff 2 is in both parts, so it stays the current one.
        EXPECT_EQ(window.Track(), s.world.tracks[1]);
        window.resize(900, 500);
        window.done(QDialog::Rejected);
    }
    EXPECT_EQ(s.profile.GetProfileInt("UpdateWarning", "WarnRemovedHideOptionInStaffSetup", 1), 0);
    const QStringList position = QString::fromStdString(
                                     s.profile.GetProfileString("Window State", CMultiTrackSetupDlg::kPositionKey))
                                     .split(',');
    ASSERT_EQ(position.size(), 4);
    // The third number is the window's width. It is saved although the window was closed with
    // Rejected.
    EXPECT_EQ(position[2].toInt(), 900);
    EXPECT_FALSE(s.profile.GetProfileString("Window State", "TrackSetupColsV2").empty());
}

}  // namespace

namespace {

// Sound choices below the grid reach the current row's staff and cells at once.
TEST(MultiTrackSetupDlg, SoundChoicesGoToTheRowAtOnce) {
    SStaffWindow s;
    auto window = s.Open(s.world.tracks[0]);
    CTrackGridCtl* grid = window->Grid();
    const int kits = window->BankEditor().Combo()->findText(CX::CMIMidiBankValueEditor::BankLabel(*s.world.kits));
    ASSERT_GT(kits, 0);
    window->BankEditor().Combo()->setCurrentIndex(kits);
    // Setting the index from code does not emit activated, so the signal is sent by hand to act as
    // the user's choice.
    emit window->BankEditor().Combo()->activated(kits);
    EXPECT_EQ(s.world.tracks[0]->GetBank(), 5);
    EXPECT_EQ(grid->CellText(1, CTrackGridCtl::kColBank), " Kits");
    // Moving to patch 3 is enough to choose it: the staff, the row's cell and the audition all
    // follow, with the bank still 5.
    window->PatchGrid()->ScrollToPatch(3);
    EXPECT_EQ(s.world.tracks[0]->GetProgram(), 3);
    EXPECT_EQ(grid->CellText(1, CTrackGridCtl::kColInstrument), "Strings");
    EXPECT_EQ(s.world.sent.back().program, 3);
    EXPECT_EQ(s.world.sent.back().bank, 5);
}

}  // namespace
