// Older song files: records of the versions the field gates name, written by
// hand, read with the documented defaults and fix-ups; files of the current
// generation whose last pass is an earlier one; the standard parts of files
// older than 522.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SongFileTestSupport.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

using namespace KE;
using namespace KE::songfile_test;

namespace {

// A conductor, a piano and a bass; one part showing all three.
SSongRecord ThreeTracks(int version) {
    SSongRecord r;
    r.version = version;
    r.tracks = {{" "}, {"Piano", 0, 0}, {"Bass", 1, 33, -12}};
    r.parts = {{"Score", {{0}, {1}, {2}}}};
    r.fonts = {"Arial", "Courier"};
    return r;
}

// Reads the record as the document does, and checks that every byte was read.
std::unique_ptr<CSong> Read(const SSongRecord& record) {
    Bytes bytes = WriteSongRecord(record);
    CArchive ar(bytes.data(), bytes.size());
    CSongLoadOptions quiet;
    quiet.quiet = true;
    std::unique_ptr<CSong> song(CSong::ReadSong(ar, quiet));
    EXPECT_EQ(ar.BytesLeft(), 0u) << "version " << record.version;
    return song;
}

std::vector<std::string> PartNames(CSong& song) {
    std::vector<std::string> names;
    for (CStaffArrangement* p = song.GetPartList()->GetHead(); p; p = p->GetNext()) names.push_back(p->GetName());
    return names;
}

CTrack* Track(CSong& song, int index) {
    POSITION pos = nullptr;
    CTrack* t = song.GetTrackList()->GetFirstTrack(pos);
    while (t && index--) t = song.GetTrackList()->GetNextTrack(pos);
    return t;
}

}  // namespace

// Every version a gate names reads its record to the last byte.
TEST(SongFileVersions, EveryGatedVersionReadsWhole) {
    for (int v : {405, 409, 413, 415, 418, 421, 427, 431, 434, 440, 444, 452, 457, 462, 465, 468, 470, 474, 479,
                  484, 488, 490, 492, 496, 499, 502, 504, 505, 507, 510, 512, 513, 515, 517, 521, 523, 524, 600}) {
        SSongRecord r = ThreeTracks(v);
        std::unique_ptr<CSong> song;
        try {
            song = Read(r);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "version " << v << ": " << e.what();
            continue;
        }
        ASSERT_TRUE(song) << v;
        EXPECT_EQ(song->GetFileSchema(), v);
        EXPECT_EQ(song->GetTrackList()->GetCount(), 3) << v;
        EXPECT_EQ(Track(*song, 2)->GetName(), "Bass") << v;
        EXPECT_EQ(Track(*song, 2)->GetTransposition(), -12) << v;
        EXPECT_EQ(song->GetConductor()->GetName(), " ") << v;
        // A song read from any version writes the current form, which reads back.
        Bytes saved = Save(*song);
        std::string error;
        auto again = Load(saved, &error);
        ASSERT_TRUE(again) << v << ": " << error;
        EXPECT_TRUE(SameBytes(Save(*again), saved)) << v;
    }
}

TEST(SongFileVersions, Version418TakesTheSongsPageSetUpAndDefaults) {
    SSongRecord r = ThreeTracks(418);
    r.units = 1;
    r.margins[0] = 900;
    r.margins[3] = 321;
    r.modes[0] = 2;
    r.modes[3] = 2;
    auto song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetTitleText(), "-- Song Title --");
    EXPECT_EQ(song->GetFileFormatNumber(), 0);
    CStaffArrangement* part = song->GetCurrentStaffArrangement();
    ASSERT_NE(part, nullptr);
    const CPageOptions& o = part->GetPageOptions();
    // Before 442 a page set-up in inches starts the first page at 1500.
    EXPECT_EQ(o.FirstPageTopMargin, 1500);
    EXPECT_EQ(o.TopMargin, 750);
    EXPECT_EQ(o.LeftMargin, 321);
    EXPECT_EQ(o.DevModePaperSize, 1);
    EXPECT_EQ(o.PortraitOrientation, 1);
    // The song's instrument-name modes go to every part.
    EXPECT_EQ(part->GetInstrumentNameMode(0), 2);
    EXPECT_EQ(part->GetInstrumentNameMode(3), 2);
    EXPECT_EQ(part->GetHideInstrumentNames(), 0);
    // Pickup: fields of 438, 439 and 496 take their defaults.
    const CPickupBeatsOptions* pickup = song->GetPickupOptions();
    EXPECT_EQ(pickup->m_pickupWithoutMetronome, 1);
    EXPECT_EQ(pickup->m_pickupForRecordingOnly, 1);
    EXPECT_EQ(pickup->m_practicePickupMeasures, 2);
    // Files before 513 get the default text font in slot 18.
    const CFontDescription text = song->GetFontManager()->GetPurposeFontDescription(part, 18);
    EXPECT_EQ(text.m_face, "Times New Roman");
    EXPECT_EQ(text.m_size, 100);
    EXPECT_EQ(text.m_weight, 600);
}

TEST(SongFileVersions, Version440TakesOrientationAndPaperSizeOne) {
    SSongRecord r = ThreeTracks(440);
    r.units = 0;
    r.margins[0] = 1905;
    r.portrait = 0;
    r.paper = 9;  // not in a file of 440: the paper size is 1
    r.tracks[1].oldHiddenFlag = 1;
    auto song = Read(r);
    ASSERT_TRUE(song);
    const CPageOptions& o = song->GetCurrentStaffArrangement()->GetPageOptions();
    EXPECT_EQ(o.MarginUnits, 0);
    EXPECT_EQ(o.FirstPageTopMargin, 1905);
    EXPECT_EQ(o.PortraitOrientation, 0);
    EXPECT_EQ(o.DevModePaperSize, 1);
    // Staves of 431..456 take their hidden state from the track's old flag.
    CStaffArrangement* part = song->GetCurrentStaffArrangement();
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(Track(*song, 1))->GetHiddenState(), kStaffHidden);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(Track(*song, 2))->GetHiddenState(), kStaffShown);
}

TEST(SongFileVersions, TrackGates) {
    // Before 422 the drum flag follows channel 9.
    SSongRecord r = ThreeTracks(421);
    r.tracks[1].channel = 9;
    r.tracks[2].channel = 3;
    auto song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(Track(*song, 1)->IsDrumTrack(), 1);
    EXPECT_EQ(Track(*song, 2)->IsDrumTrack(), 0);

    // A stored "no drum key" reads back as middle C; 500 has no instrument text
    // and no further channels.
    r = ThreeTracks(500);
    r.tracks[1].drumKey = 128;
    song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(Track(*song, 1)->GetDrumKey(), 60);
    EXPECT_EQ(Track(*song, 1)->GetSecondChannel(), 16);
    EXPECT_EQ(Track(*song, 1)->GetThirdChannel(), 16);
    EXPECT_EQ(Track(*song, 1)->GetInstrumentName(), "");
}

TEST(SongFileVersions, SongLevelLayoutOfOlderFilesGoesToEveryPart) {
    SSongRecord r = ThreeTracks(470);
    r.parts.push_back({"Bass part", {{0}, {2}}});
    r.staffGap = 100;
    r.systemGap = 300;
    r.spacing = 130;
    r.showTransposed = 1;
    r.hideNames = 1;
    r.parts[0].hidden[0] = 1;
    auto song = Read(r);
    ASSERT_TRUE(song);
    ASSERT_EQ(song->GetPartList()->GetCount(), 3);  // the standard part added
    for (CStaffArrangement* p = song->GetPartList()->GetHead(); p; p = p->GetNext()) {
        if (p->GetName() == kNewPartName) continue;
        int staffGap = 0, systemGap = 0;
        p->GetVerticalSpacing(&staffGap, &systemGap);
        EXPECT_EQ(staffGap, 100) << p->GetName();
        EXPECT_EQ(systemGap, 300) << p->GetName();
        EXPECT_EQ(p->GetHorizontalSpacing(), 130) << p->GetName();
        EXPECT_EQ(p->GetShowTransposedPitches(), 1) << p->GetName();
        EXPECT_EQ(p->GetHideInstrumentNames(), 1) << p->GetName();
        EXPECT_EQ(p->GetHiddenTypes().m_HideOrnaments, 0);  // from 474
    }
    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetHiddenTypes().m_HideLyrics, 1);
}

TEST(SongFileVersions, StaffAndHiddenTypeGates) {
    SSongRecord r = ThreeTracks(499);
    r.parts[0].staves[1].pitchNames = 1;
    r.parts[0].hidden[4] = 1;  // ornaments, from 474
    r.parts[0].hidden[5] = 1;  // brackets, only from 494
    auto song = Read(r);
    ASSERT_TRUE(song);
    CStaffArrangement* part = song->GetCurrentStaffArrangement();
    CStaffDescription* piano = part->FindStaffDescriptionOfTrack(Track(*song, 1));
    EXPECT_EQ(piano->GetPitchNamesInNoteheads(), 1);
    EXPECT_EQ(piano->GetShowCourtesyAccidentals(), 1);  // before 500: as the pitch names
    EXPECT_EQ(part->GetHiddenTypes().m_HideOrnaments, 1);
    EXPECT_EQ(part->GetHiddenTypes().m_HideBrackets, 1);

    r = ThreeTracks(490);
    r.parts[0].hidden[5] = 1;  // not in a file of 490
    song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetHiddenTypes().m_HideBrackets, 0);
}

TEST(SongFileVersions, UnnamedPartsAreNamedOrDropped) {
    SSongRecord r = ThreeTracks(600);
    r.parts = {{"", {{0}, {1}}}, {"", {{0}, {2}}}, {"Kept", {{0}, {1}, {2}}}};
    auto song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(PartNames(*song), (std::vector<std::string>{"Working Part", "Kept"}));
}

TEST(SongFileVersions, CurrentGenerationWithAnEarlierLastPass) {
    // Last pass 613: the song's own word is read; 614 and later take defaults.
    SSongRecord r = ThreeTracks(600);
    r.lastPass = 613;
    r.pass613 = -7;
    r.parts[0].fontSlots[19] = 1;
    auto song = Read(r);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetFileFormatNumber(), 613);
    EXPECT_FALSE(song->WasReadIncomplete());
    EXPECT_EQ(song->GetCurrentStaffArrangement()->GetFontSlot(19), 1);
    EXPECT_EQ(Track(*song, 2)->GetAccompanimentPartNumber(), 0);

    // Last pass 608: the staves' pass-606 bytes are skipped; without pass 609
    // the last slot follows the base font.
    for (int last : {606, 608}) {
        r = ThreeTracks(600);
        r.lastPass = last;
        r.parts[0].baseFont = 1;
        r.parts[0].fontSlots[19] = 0;
        r.parts[0].accompaniment = 1;
        song = Read(r);
        ASSERT_TRUE(song) << last;
        CStaffArrangement* part = song->GetCurrentStaffArrangement();
        EXPECT_EQ(part->GetFontSlot(19), 1) << last;
        EXPECT_EQ(part->GetAccompanimentPart(), 0) << last;
        EXPECT_EQ(part->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/false), 3) << last;
    }
}

TEST(SongFileVersions, StandardPartsOnlyForFilesBefore522) {
    auto before = Read(ThreeTracks(521));
    auto after = Read(ThreeTracks(522));
    ASSERT_TRUE(before);
    ASSERT_TRUE(after);
    EXPECT_EQ(PartNames(*before), (std::vector<std::string>{"Score", kNewPartName}));
    EXPECT_EQ(PartNames(*after), (std::vector<std::string>{"Score"}));
}

TEST(SongFileVersions, StandardPartsFromASongWithMusic) {
    // One part showing everything: a part per sounding track is added.
    auto song = MakeSmallSong();
    CListStaffArrangement* parts = song->GetPartList();
    while (parts->GetHead()->GetNext()) parts->GetHead()->GetNext()->DeleteFromSong(nullptr, song.get());
    CSongFile::CreateStandardParts(*song);
    EXPECT_EQ(PartNames(*song), (std::vector<std::string>{"Score", kNewPartName, "Piano", "Bass"}));

    // One part showing the piano only: parts per track and a conductor's score.
    song = MakeSmallSong();
    parts = song->GetPartList();
    while (parts->GetHead()->GetNext()) parts->GetHead()->GetNext()->DeleteFromSong(nullptr, song.get());
    CStaffArrangement* first = parts->GetHead();
    first->SetName(nullptr, "", /*unique=*/false);
    first->FindStaffDescriptionOfTrack(Track(*song, 2))->SetHiddenState(nullptr, kStaffHidden);
    CSongFile::CreateStandardParts(*song);
    std::vector<std::string> names = PartNames(*song);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "<current part>");
    EXPECT_NE(std::find(names.begin(), names.end(), "Conductor' Score"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Bass"), names.end());
}
