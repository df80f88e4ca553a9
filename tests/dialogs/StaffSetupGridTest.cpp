/*
 * Checks the staff set-up grid in two layers. The rule functions are called directly with plain
 * numbers and texts. The grid itself runs on a small song, where setting a cell's text or check
 * state acts as a user's edit and the result is read back from the track or staff description.
 * CellText, FillRow and ChannelColour count rows from 1, but item() is Qt's and counts from 0, so
 * item(0, column) and CellText(1, column) mean the same row. Setup has to run first, since it
 * fills the rows and reads the stored widths.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>

#include "app/dialogs/StaffSetupGrid.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/StaffSetupSong.h"

namespace {

using CX::CTrackGridCtl;
using CX::CTrackGridRules;
using CX::staffsetuptest::SStaffSetupWorld;

// Widths between the two tables follow the grid's width in proportion. For column 1 the tables
// hold 103 and 412, and 1130 lies 471/943 of the way from 659 to 1602, so 103 + 309 * 471 / 943 =
// 257.3 gives the 257 below.
TEST(TrackGridRules, ColumnWidthsFollowTheGridWidth) {
    EXPECT_EQ(CTrackGridRules::ComputeColumnWidths(659), CTrackGridRules::kNarrow);
    EXPECT_EQ(CTrackGridRules::ComputeColumnWidths(1602), CTrackGridRules::kWide);
    const CTrackGridRules::Widths middle = {16, 257, 59, 40, 35, 35, 25, 25, 38, 159, 159, 279, 0};
    EXPECT_EQ(CTrackGridRules::ComputeColumnWidths(1130), middle);
    // Below 659 this column goes on shrinking; the narrow table is not a lower limit.
    EXPECT_LT(CTrackGridRules::ComputeColumnWidths(500)[1], CTrackGridRules::kNarrow[1]);
}

// The text and the array differ in two ways: the text puts index 9 before index 8, and it has
// twelve numbers because the thirteenth width is not written. Setting index 8 to 33 makes a missed
// swap visible.
TEST(TrackGridRules, StoredWidthsPutDeviceBeforeChannelAndReadTheOldList) {
    CTrackGridRules::Widths widths = CTrackGridRules::kWide;
    widths[8] = 33;
    const QString text = CTrackGridRules::FormatWidths(widths);
    EXPECT_EQ(text, "12,412,80,40,35,35,25,25,240,33,240,420");
    CTrackGridRules::Widths read{};
    ASSERT_TRUE(CTrackGridRules::ParseWidths(text, QString(), read));
    EXPECT_EQ(read, widths);
    // The old list has no "In Part": it gets 40.
    ASSERT_TRUE(CTrackGridRules::ParseWidths(QString(), "20,100,50,30,30,20,20,70,36,70,130", read));
    // Eleven old numbers become thirteen widths: 40 goes in at index 3, the neighbouring 70 and 36
    // change places, and the last is 0.
    const CTrackGridRules::Widths old = {20, 100, 50, 40, 30, 30, 20, 20, 36, 70, 70, 130, 0};
    EXPECT_EQ(read, old);
    EXPECT_FALSE(CTrackGridRules::ParseWidths("1,2,3", QString(), read));
}

TEST(TrackGridRules, LevelTexts) {
    struct SCase {
        const char* text;
        bool sets;
        int value;
    };
    // 300 is cut to 127 and 0 counts as a real level, while words, a negative number and empty
    // text report false. The value is compared only when the parse reports true.
    for (const SCase& c : {SCase{"abc", false, 0}, SCase{"300", true, 127}, SCase{"0", true, 0}, SCase{"64", true, 64},
                           SCase{"VaR", false, 0}, SCase{"-5", false, 0}, SCase{"", false, 0}}) {
        int value = -1;
        EXPECT_EQ(CTrackGridRules::ParseLevel(c.text, value), c.sets) << c.text;
        if (c.sets) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TrackGridRules, ReassignedChannelsSkipTheDrumChannel) {
    std::vector<int> channels(12, 0);
    channels[3] = 9;
    // Index 3 already has channel 9 and keeps it. The counter passes over 9 for the others, so
    // index 9 gets 8 and index 10 gets 10.
    const std::vector<int> kept = {0, 1, 2, 9, 3, 4, 5, 6, 7, 8, 10, 11};
    EXPECT_EQ(CTrackGridRules::ReassignChannels(channels, true), kept);
    std::vector<int> plain(18, 9);
    // Without the drum rule 9 is an ordinary channel, and numbering starts again after 15.
    const std::vector<int> wrapped = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
    EXPECT_EQ(CTrackGridRules::ReassignChannels(plain, false), wrapped);
}

TEST(TrackGridRules, SharedChannelsCountNonDrumStavesOfPlayingDevices) {
    using U = CTrackGridRules::SChannelUse;
    const std::vector<U> rows = {U{"A", 0, false, true},  U{"A", 0, false, false}, U{"A", 0, true, true},
                                 U{"B", 0, false, true},  U{"A", 1, false, true},  U{"A", 16, false, true},
                                 U{"A", 16, false, true}, U{"C", 2, false, false}, U{"C", 2, false, false}};
    // Two non-drum rows on channel 0 of A mark it, and the drum row there is marked with them. The
    // second row does not play but counts because A has a row that does; C has none, so its pair
    // stays unmarked. The pair on channel 16 stays unmarked too.
    const std::vector<bool> shared = {true, true, true, false, false, false, false, false, false};
    EXPECT_EQ(CTrackGridRules::SharedChannels(rows), shared);
    EXPECT_EQ(CTrackGridRules::DeviceText("X", false), "(invalid) X");
    EXPECT_EQ(CTrackGridRules::DeviceText("(invalid) X", false), "(invalid) X");
}

// The order of the members matters: the profile file is made inside dir, and grid is given the
// song, the configuration and the profile, so those must be built first. Destruction runs the
// other way, so the grid goes before what it was given.
struct SStaffGrid {
    SStaffSetupWorld world;
    QTemporaryDir dir;
    CSettingsStore profile = CSettingsStore::AtFile((dir.path() + "/grid.ini").toStdString());
    CTrackGridCtl grid{nullptr, *world.song, world.config, &profile};
    explicit SStaffGrid(int staves = 3) : world(staves) {}
};

TEST(TrackGridCtl, RowsShowTheStavesAndLevelEditsApplyToTheWholeSong) {
    SStaffGrid g;
    g.grid.Setup(g.world.Part(), g.world.tracks[1], 659);
    ASSERT_EQ(g.grid.RowCount(), 3);
    EXPECT_EQ(g.grid.CurrentRow(), 2);
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColStaff), "Staff 1");
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColChannel), "1");
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColDevice), "Synth");
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColBank), " General MIDI");
    std::string piano, abbreviation;
    KE::GetGMProgramNames(0, piano, abbreviation);
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColInstrument).toStdString(), piano);
    EXPECT_EQ(g.grid.columnWidth(1), 103);

    KE::CTrack* track = g.world.tracks[0];
    // Changing the item's text is enough to apply it: 300 is cut to 127, written to the track and
    // shown in the cell.
    g.grid.item(0, CTrackGridCtl::kColVol)->setText("300");
    int set = 0, constant = 0;
    EXPECT_EQ(track->GetVolume(&set, &constant), 127);
    EXPECT_EQ(constant, 1);
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColVol), "127");
    // A text that is no number leaves the track alone, and the cell shows the old value again.
    g.grid.item(0, CTrackGridCtl::kColVol)->setText("abc");
    EXPECT_EQ(track->GetVolume(&set, &constant), 127);
    EXPECT_EQ(g.grid.CellText(1, CTrackGridCtl::kColVol), "127");
    g.grid.item(0, CTrackGridCtl::kColPan)->setText("0");
    EXPECT_EQ(track->GetPan(&set, &constant), 0);
}

TEST(TrackGridCtl, MissingDeviceIsMarkedOnceAndSharedChannelsAreYellow) {
    SStaffGrid g;
    // Puts staff 2 on staff 1's channel, so rows 1 and 2 share channel 0 of the same device.
    g.world.tracks[1]->SetMidiChannel(nullptr, 0);
    g.grid.Setup(g.world.Part(), nullptr, 659);
    // Filling the rows resolves devices: the device goes missing afterwards.
    g.world.tracks[2]->SetOutputDeviceName(nullptr, "Gone");
    // Refilled three times because the mark must not pile up on a name that already has it.
    for (int i = 0; i < 3; ++i) g.grid.FillRow(3);
    EXPECT_EQ(g.grid.CellText(3, CTrackGridCtl::kColDevice), "(invalid) Gone");
    EXPECT_TRUE(g.grid.CellText(3, CTrackGridCtl::kColBank).isEmpty());
    EXPECT_EQ(g.grid.ChannelColour(1), QColor(255, 255, 0));
    EXPECT_EQ(g.grid.ChannelColour(2), QColor(255, 255, 0));
    EXPECT_EQ(g.grid.ChannelColour(3), QColor(Qt::white));
    // Muting one of them still counts it.
    g.grid.item(1, CTrackGridCtl::kColMute)->setCheckState(Qt::Checked);
    EXPECT_FALSE(g.world.Part()->FindStaffDescriptionOfTrack(g.world.tracks[1])->GetPlays());
    EXPECT_EQ(g.grid.ChannelColour(1), QColor(255, 255, 0));
}

TEST(TrackGridCtl, HeaderCommandsGiveEveryStaffTheValue) {
    SStaffGrid g(12);
    for (KE::CTrack* track : g.world.tracks) track->SetMidiChannel(nullptr, 0);
    g.world.tracks[3]->SetMidiChannel(nullptr, 9);
    g.grid.Setup(g.world.Part(), nullptr, 659);
    int windowChannel = -1;
    CTrackGridCtl::SWindow window;
    window.setChannel = [&](int channel) { windowChannel = channel; };
    g.grid.SetWindow(window);
    // Replaces the question box: the function fills in the answer, and returning true lets the
    // command go on.
    g.grid.HeaderDialogs().channels = [](bool& leaveDrums) {
        leaveDrums = true;
        return true;
    };
    g.grid.OnHeaderClick(CTrackGridCtl::kColChannel);
    const std::vector<int> expected = {1, 2, 3, 10, 4, 5, 6, 7, 8, 9, 11, 12};
    for (int row = 1; row <= 12; ++row) {
        EXPECT_EQ(g.world.tracks[size_t(row - 1)]->GetMidiChannel() + 1, expected[size_t(row - 1)]);
        EXPECT_EQ(g.grid.CellText(row, CTrackGridCtl::kColChannel).toInt(), expected[size_t(row - 1)]);
    }
    // The window hears the zero-based channel of row 1, the one row that ends on 0.
    EXPECT_EQ(windowChannel, 0);

    g.grid.HeaderDialogs().volume = [](int& volume) {
        volume = 77;
        return true;
    };
    g.grid.OnHeaderClick(CTrackGridCtl::kColVol);
    EXPECT_EQ(g.grid.CellText(12, CTrackGridCtl::kColVol), "77");
    g.grid.HeaderDialogs().device = [](QString& device, QString& bank) {
        device = "Synth";
        bank = "Kits";
        return true;
    };
    g.grid.OnHeaderClick(CTrackGridCtl::kColDevice);
    EXPECT_EQ(g.world.tracks[5]->GetBank(), 5);
    CX::CScriptedPrompt prompt;
    g.grid.OnHeaderClick(CTrackGridCtl::kColBank);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CTrackGridCtl::kBankHeaderText);
}

TEST(TrackGridCtl, WidthsAreSavedAndAnOldValueIsStillRead) {
    SStaffGrid g;
    // The old key has to be written before Setup, which reads it. With stored widths present the
    // grid's width no longer decides the columns: at 1602 column 1 is 100, not 412.
    g.profile.WriteProfileString(CTrackGridRules::kSection, CTrackGridRules::kOldWidthsKey,
                                 "20,100,50,30,30,20,20,70,36,70,130");
    g.grid.Setup(g.world.Part(), nullptr, 1602);
    EXPECT_EQ(g.grid.columnWidth(3), 40);
    EXPECT_EQ(g.grid.columnWidth(1), 100);
    g.grid.SaveColumnWidths();
    EXPECT_EQ(g.profile.GetProfileString(CTrackGridRules::kSection, CTrackGridRules::kWidthsKey),
              "20,100,50,40,30,30,20,20,70,36,70,130");
}

}  // namespace

namespace {

// In Part and Show map onto the staff's hidden state; Show offers its reminder first.
TEST(TrackGridCtl, InPartAndShowSetTheHiddenState) {
    // The steps below pass through four states: 0 is in the part and shown, 1 is neither, 2 is in
    // the part but not shown, and 3 is shown but not in the part.
    SStaffGrid g;
    g.grid.Setup(g.world.Part(), nullptr, 659);
    QStringList reminders;
    g.grid.HeaderDialogs().showReminder = [&](const QString& part) { reminders << part; };
    KE::CStaffDescription* staff = g.world.Part()->FindStaffDescriptionOfTrack(g.world.tracks[0]);
    // Taking a staff out of the part also clears Show and mutes the track.
    g.grid.item(0, CTrackGridCtl::kColInPart)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(staff->GetHiddenState(), 1);
    EXPECT_TRUE(g.world.tracks[0]->IsMuted());
    EXPECT_EQ(g.grid.item(0, CTrackGridCtl::kColShow)->checkState(), Qt::Unchecked);
    EXPECT_EQ(g.grid.item(0, CTrackGridCtl::kColMute)->checkState(), Qt::Checked);
    g.grid.item(0, CTrackGridCtl::kColShow)->setCheckState(Qt::Checked);
    EXPECT_EQ(staff->GetHiddenState(), 3);
    EXPECT_EQ(reminders.size(), 1);
    // Putting the staff back unmutes it and keeps it shown, so the state goes from 3 to 0.
    g.grid.item(0, CTrackGridCtl::kColInPart)->setCheckState(Qt::Checked);
    EXPECT_EQ(staff->GetHiddenState(), 0);
    EXPECT_FALSE(g.world.tracks[0]->IsMuted());
    g.grid.item(0, CTrackGridCtl::kColShow)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(staff->GetHiddenState(), 2);
}

}  // namespace
