/*
 * Exercises the setup dialog for a single staff: device, channel, bank and patch, drum style,
 * volume and name. Each test builds a fresh world with a song, tracks, a configuration and a
 * record of the sounds sent, then works the controls and compares the track with that record. The
 * dialog sends sounds and can alter the track while still open, so both OK and Cancel are checked
 * against the track itself. Scripted prompts capture the messages and supply the answers.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/StaffSetupDlg.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/StaffSetupSong.h"

namespace {

using CX::COneTrackSetupDlg;
using CX::EPromptAnswer;
using CX::staffsetuptest::SStaffSetupWorld;

// Selecting everything first makes insert() replace the old text as an edit would, whereas
// setText() would also reset the field's modified flag.
void SetStaffSetupText(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
}

TEST(OneTrackSetupDlg, AutomaticChannelShowsNoneAuditionsOnFirstAndIsKept) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[0];
    track->SetMidiChannel(nullptr, COneTrackSetupDlg::kAutomaticChannel);
    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
    // No list entry stands for the automatic channel, so the selection is empty while the audition
    // falls back to channel 0.
    EXPECT_EQ(dialog.ChannelList()->currentIndex(), -1);
    ASSERT_FALSE(w.sent.empty());
    EXPECT_EQ(w.sent.back().device, w.synth);
    EXPECT_EQ(w.sent.back().channel, 0);
    EXPECT_EQ(dialog.DeviceList()->currentText(), "Synth");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting without a chosen channel must not turn the automatic setting into the channel used
    // for the audition.
    EXPECT_EQ(track->GetMidiChannel(), COneTrackSetupDlg::kAutomaticChannel);
}

TEST(OneTrackSetupDlg, ChosenPatchRenamesOnlyStavesNamedAfterTheirSound) {
    std::string violin, violinShort, piano, pianoShort;
    // The expected names come from the same General MIDI table, so the test does not depend on
    // their exact spelling.
    KE::GetGMProgramNames(40, violin, violinShort);
    KE::GetGMProgramNames(0, piano, pianoShort);
    struct SCase {
        std::string name;
        bool renamed;
    };
    // The first three names count as taken from the sound: the unknown marker, an empty name and
    // the name of program 0. "Lead" was given by the user's choice of words and must survive.
    for (const SCase& c : {SCase{"Unknown Inst.", true}, SCase{"", true}, SCase{piano, true}, SCase{"Lead", false}}) {
        SCOPED_TRACE(c.name);
        SStaffSetupWorld w;
        KE::CTrack* track = w.tracks[0];
        track->SetName(nullptr, c.name.c_str());
        COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
        dialog.PatchGrid()->ScrollToPatch(40);
        EXPECT_EQ(dialog.Patch(), 40);
        // The label counts from 1, so patch 40 reads 41.
        EXPECT_EQ(dialog.PatchNumberLabel()->text(), "41");
        EXPECT_EQ(w.sent.back().program, 40);
        // The name already changes in the dialog when the patch is picked, before the dialog is
        // accepted.
        EXPECT_EQ(dialog.Name().toStdString(), c.renamed ? violin : c.name);
        if (c.renamed) {
            EXPECT_EQ(dialog.Abbreviation().toStdString(), violinShort);
        }
        dialog.accept();
        EXPECT_EQ(track->GetProgram(), 40);
        EXPECT_EQ(track->GetName(), c.renamed ? violin : c.name);
    }
}

TEST(OneTrackSetupDlg, PatchWithDrumMapTurnsDrumsOn) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[0];
    // Starts on bank 5, patch 3 without drums, so the switch below can only come from picking the
    // other patch.
    track->SetInstrumentSound(nullptr, 5, 3, false);
    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
    EXPECT_FALSE(dialog.DrumCheck()->isChecked());
    EXPECT_EQ(dialog.BankValue(), 5);
    dialog.PatchGrid()->ScrollToPatch(10);
    // Picking patch 10 of this bank checks the drum box without a click on it.
    EXPECT_TRUE(dialog.DrumCheck()->isChecked());
    EXPECT_EQ(w.sent.back().bank, 5);
    dialog.accept();
    EXPECT_TRUE(track->IsDrumTrack());
}

TEST(OneTrackSetupDlg, DrumStaffBetweenFiveLinesAndOneGetsTheMatchingClef) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[0];
    // The staff starts as a drum staff with five lines, which the dialog shows as style 0.
    track->SetDrumSettings(nullptr, true, 5, true, 38);
    {
        COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
        EXPECT_TRUE(dialog.StyleRadio(0)->isChecked());
        dialog.StyleRadio(1)->click();
        dialog.accept();
    }
    EXPECT_EQ(track->GetStaffLineCount(), 1);
    // The new clef has to reach each measure of the track, not only the first.
    for (int i = 0; i < track->GetMeasureCount(); ++i)
        EXPECT_EQ(track->GetMeasure(i, nullptr, KE::CreateMissing::No)->GetClef(), COneTrackSetupDlg::kOneLineDrumClef);
    {
        COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
        // A new dialog reads the style back from the track, which shows that one line is
        // recognised as style 1.
        EXPECT_TRUE(dialog.StyleRadio(1)->isChecked());
        dialog.StyleRadio(0)->click();
        dialog.accept();
    }
    EXPECT_EQ(track->GetStaffLineCount(), 5);
    // Going back to five lines replaces the one-line drum clef with the bass clef throughout.
    for (int i = 0; i < track->GetMeasureCount(); ++i)
        EXPECT_EQ(track->GetMeasure(i, nullptr, KE::CreateMissing::No)->GetClef(), COneTrackSetupDlg::kBassClef);
}

TEST(OneTrackSetupDlg, SingleDrumStyleOnSeveralPitchesIsRefusedAndOnNoNotesHasNoPitch) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[0];
    track->SetDrumSettings(nullptr, true, 5, true, 38);
    CX::CScriptedPrompt prompt;
    {
        COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
        // The track has no drum notes to take a pitch from yet, so the style is allowed but its
        // pitch stays unset and no message appears.
        dialog.StyleRadio(2)->click();
        EXPECT_TRUE(prompt.Prompts().empty());
        EXPECT_EQ(dialog.DrumPitch(), COneTrackSetupDlg::kNoDrumPitch);
        EXPECT_EQ(dialog.DrumPitchList()->currentIndex(), -1);
    }
    track->CreateNoteOnOffEvents(nullptr, 0, 36, 90, 480, 64);
    // Together with the note above, the track now uses two pitches, 36 and 38, which a style for a
    // single drum cannot show.
    track->CreateNoteOnOffEvents(nullptr, 960, 38, 90, 1440, 64);
    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
    dialog.StyleRadio(2)->click();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, COneTrackSetupDlg::kSeveralPitchesText);
    // The refusal also moves the radio button back, so the control and the stored style agree on
    // style 0 again.
    EXPECT_TRUE(dialog.StyleRadio(0)->isChecked());
    EXPECT_EQ(dialog.DrumStyle(), 0);
}

TEST(OneTrackSetupDlg, VolumeVarKeepsAutomationAndBadNumbersAreRefused) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[0];
    const auto end = w.song->GetConductor()->GetSongEndTick();
    track->GetEventStream()->SetControllerValueInRange(nullptr, 7, 100, 0, end, 480);
    // The volume is 100 from the start and 40 from tick 3840 (1920 * 2), so it has no single value
    // and the dialog shows "Var".
    track->GetEventStream()->SetControllerValueInRange(nullptr, 7, 40, 1920 * 2, end, 480);
    // The constant flag starts at 1 so that the 0 checked below must have been written by
    // GetVolume().
    int set = 0, constant = 1;
    const int before = track->GetVolume(&set, &constant);
    ASSERT_EQ(constant, 0);
    CX::CScriptedPrompt prompt;
    // The first text is not a number and the second is one above the controller maximum of 127, so
    // each has its own message.
    for (const char* refused : {"abc", "128"}) {
        COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
        EXPECT_EQ(dialog.VolumeEdit()->text(), "Var");
        SetStaffSetupText(dialog.VolumeEdit(), refused);
        dialog.accept();
        // A refused value leaves the dialog unfinished, and a new dialog is built for the next
        // text.
        EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
    }
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Please enter an integer.");
    EXPECT_EQ(prompt.Prompts()[1].text, "Please enter an integer between 0 and 127.");

    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
    // Typed in capitals, the word is still understood as keeping the varying volume, so no message
    // is shown and the automation stays.
    SetStaffSetupText(dialog.VolumeEdit(), "VAR");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The flag is set to the opposite of the expected result again, so an untouched value would
    // fail the check.
    constant = 1;
    EXPECT_EQ(track->GetVolume(&set, &constant), before);
    EXPECT_EQ(constant, 0);

    COneTrackSetupDlg again(nullptr, nullptr, *w.song, track, true, w.config);
    SetStaffSetupText(again.VolumeEdit(), "90");
    again.accept();
    constant = 0;
    // A plain number replaces the automation: the volume is 90 and the same throughout.
    EXPECT_EQ(track->GetVolume(&set, &constant), 90);
    EXPECT_EQ(constant, 1);
}

TEST(OneTrackSetupDlg, CancelAnsweredNoPutsTheSoundBackAndSendsItAgain) {
    SStaffSetupWorld w;
    KE::CTrack* track = w.tracks[1];  // channel 1, bank 0, program 1
    // "Other" is not usable as an output here, so opening the dialog changes the track before the
    // user does anything.
    track->SetOutputDeviceName(nullptr, "Other");
    CX::CScriptedPrompt prompt;
    // The answer has to be queued before reject(), which asks whether to keep the changes.
    prompt.Queue(EPromptAnswer::No);
    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, track, true, w.config);
    // The device the configuration lacks gave way to its default.
    EXPECT_EQ(track->GetOutputDeviceName(), "Synth");
    dialog.ChannelList()->setCurrentIndex(6);
    dialog.OnChannelChosen(6);
    dialog.PatchGrid()->ScrollToPatch(40);
    // The channel and patch changes are heard while the dialog is open, so Cancel has sounds to
    // take back as well as track values.
    EXPECT_EQ(w.sent.back().channel, 6);
    dialog.reject();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, COneTrackSetupDlg::kKeepChangesText);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel restores the name the track had before the dialog opened, not the default device that
    // replaced it on opening.
    EXPECT_EQ(track->GetOutputDeviceName(), "Other");
    EXPECT_EQ(track->GetMidiChannel(), 1);
    EXPECT_EQ(track->GetBank(), 0);
    EXPECT_EQ(track->GetProgram(), 1);
    // Resending the old channel, bank and program leaves the synthesizer matching the restored
    // track.
    EXPECT_EQ(w.sent.back().channel, 1);
    EXPECT_EQ(w.sent.back().bank, 0);
    EXPECT_EQ(w.sent.back().program, 1);
}

TEST(OneTrackSetupDlg, SharedChannelNamesThePlayingStaffAndMissingDeviceIsInvalid) {
    SStaffSetupWorld w;
    // Puts the third staff on the channel of the first, so that the first staff's dialog has
    // someone to name as sharing it.
    w.tracks[2]->SetMidiChannel(nullptr, 0);
    COneTrackSetupDlg dialog(nullptr, nullptr, *w.song, w.tracks[0], true, w.config);
    EXPECT_EQ(dialog.SharedLabel()->text(), "(shared with Staff 3)");
    dialog.ChannelList()->setCurrentIndex(9);
    dialog.OnChannelChosen(9);
    // Channel 9 is used by no other staff here, so the note about sharing disappears.
    EXPECT_TRUE(dialog.SharedLabel()->text().isEmpty());

    // A device known to the configuration but without a usable output is not offered.
    KE::CMidiDevice* other = w.other;
    KE::CWindowsMidiPort* in = KE::CWindowsMidiPort::Create(nullptr, "In Only");
    // The port gets an input only, so connecting the device to it makes the device known without
    // giving it an output.
    in->SetHasInput(true);
    w.manager->GetPorts()->Add(in);
    w.config->GetConnections()->Connect(in, other);
    w.tracks[1]->SetOutputDeviceName(nullptr, "Other");
    COneTrackSetupDlg invalid(nullptr, nullptr, *w.song, w.tracks[1], true, w.config);
    // The missing device is still shown, marked as invalid, while Device() returns null because
    // there is nothing to play on.
    EXPECT_EQ(invalid.DeviceList()->currentText(), "(invalid) Other");
    EXPECT_EQ(invalid.Device(), nullptr);
    invalid.accept();
    // Accepting with no valid device keeps the stored name instead of clearing it or replacing it
    // with the default.
    EXPECT_EQ(w.tracks[1]->GetOutputDeviceName(), "Other");
}

TEST(OneTrackSetupDlg, NoteheadNamesCoverTheCodePairs) {
    EXPECT_EQ(COneTrackSetupDlg::NoteheadName(220), "X");
    // The codes 219 and 220 share one name, while a code that belongs to no known notehead, such
    // as 3, gives "?".
    EXPECT_EQ(COneTrackSetupDlg::NoteheadName(219), "X");
    EXPECT_EQ(COneTrackSetupDlg::NoteheadName(227), "diamond");
    EXPECT_EQ(COneTrackSetupDlg::NoteheadName(4), "notehead");
    EXPECT_EQ(COneTrackSetupDlg::NoteheadName(3), "?");
}

}  // namespace
