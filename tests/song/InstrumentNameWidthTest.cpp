// The room a part's instrument names take before its systems: the widest
// name of a shown staff, a staff group's label in place of its staves'
// names, and resting staves left out while the song hides them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

using namespace KE;

namespace {

class InstrumentNames : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    CTrack* violin = add("Violin", "Vn.", true);
    CTrack* viola = add("Viola", "Va.", true);
    CTrack* cello = add("Violoncello", "Vc.", false);
    CTrack* flute = add("Flute", "Fl.", true);
    SInstrumentNameMeasure measure;

    void SetUp() override {
        part->AddAllTracks(nullptr, song.GetTrackList(), /*hideSilent=*/false);
        // Ten units a character.
        measure.textWidth = [](const std::string& text) { return LONG(10 * text.size()); };
    }
    CTrack* add(const char* name, const char* shortName, bool sounding) {
        CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->SetName(nullptr, name);
        track->SetShortName(nullptr, shortName);
        if (sounding) track->CreateNoteOnOffEvents(nullptr, 0, 60, 90, 480, 64);
        return track;
    }
    LONG width(bool full) const { return part->GetInstrumentNameWidth(&song, measure, full); }
};

TEST_F(InstrumentNames, TheWidestShownNameAndTheGap) {
    song.SetHideRestingStaves(0);
    EXPECT_EQ(width(true), 110 + 64);  // "Violoncello"
    EXPECT_EQ(width(false), 30 + 64);

    // Resting staves hidden: the silent track takes no room unless it is
    // kept when empty.
    song.SetHideRestingStaves(1);
    EXPECT_EQ(width(true), 60 + 64);
    cello->SetHideWhenEmpty(nullptr, false);
    EXPECT_EQ(width(true), 110 + 64);

    // A hidden staff takes no room; nothing to show takes none at all.
    part->FindStaffDescriptionOfTrack(cello)->SetHiddenState(nullptr, kStaffHidden);
    EXPECT_EQ(width(true), 60 + 64);
    for (CTrack* t : {violin, viola, flute}) t->SetShortName(nullptr, "");
    EXPECT_EQ(width(false), 0);

    // When every shown staff rests, the layout keeps the top one, and its name.
    cello->SetHideWhenEmpty(nullptr, true);
    part->FindStaffDescriptionOfTrack(cello)->SetHiddenState(nullptr, kStaffShown);
    CTrack* bassoon = add("Contrabassoon", "Cbsn.", false);
    part->AddStaffDescription(nullptr, bassoon, Placement::After, nullptr);
    for (CTrack* t : {violin, viola, flute})
        part->FindStaffDescriptionOfTrack(t)->SetHiddenState(nullptr, kStaffHidden);
    EXPECT_EQ(width(true), 110 + 64);
}

TEST_F(InstrumentNames, AGroupLabelStandsForItsStavesNames) {
    song.SetHideRestingStaves(1);
    measure.groups.push_back(SStaffGroupLabel{violin, cello, "String section", ""});
    measure.groups.push_back(SStaffGroupLabel{flute, flute, "", "Winds"});
    // The long label counts even over a resting staff; the flute's group has no long label.
    EXPECT_EQ(width(true), 140 + 64);
    // Short names: the strings' group has no short label, so their names count.
    EXPECT_EQ(width(false), 50 + 64);
}

TEST_F(InstrumentNames, TracksInLabelledGroups) {
    const std::vector<SStaffGroupLabel> groups = {{violin, cello, "Strings", "Str."}, {flute, flute, "", "Winds"}};
    struct Case {
        bool full;
        CTrack* track;
        bool found;
        const char* label;
    } cases[] = {
        {true, violin, true, "Strings"}, {true, viola, true, "Strings"}, {false, cello, true, "Str."},
        {true, flute, false, ""},        {false, flute, true, "Winds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track->GetName() + (c.full ? " full" : " short"));
        std::string label;
        EXPECT_EQ(part->IsTrackInLabelledGroup(c.full, c.track, groups, label) != 0, c.found);
        EXPECT_EQ(label, c.label);
    }
    // Staff order decides: after the group's last staff is outside it.
    part->MoveStaff(nullptr, part->FindStaffDescriptionOfTrack(viola), Placement::After,
                    part->FindStaffDescriptionOfTrack(flute));
    std::string label;
    EXPECT_FALSE(part->IsTrackInLabelledGroup(true, viola, groups, label));
}

}  // namespace
