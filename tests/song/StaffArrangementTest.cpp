// Parts and their staves: defaults, staff order with the conductor at the
// head, unique names, solo and play-along, keeping parts in step with the
// tracks, building and merging parts, and bars-per-line breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;

namespace staff_arrangement_test {

// Every test starts on a fresh song whose track list, part list, first part and conductor are held
// here as plain pointers. Tests mostly build their setup with a null undo manager and make the
// changes they want to take back through edit(), so that one Undo() answers to one edit(). Results
// are then read back as whole lists, with staffTracks() for the staves of a part and partNames()
// for the parts, which checks order as well as content.
class PartTest : public ::testing::Test {
protected:
    // Must stay the first member: the pointers below are initialised from it, and members are
    // initialised in the order they are declared.
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrackList* tracks = song.GetTrackList();
    CListStaffArrangement* parts = song.GetPartList();
    // This stays the song's first part. It is not refreshed when a test makes another part current
    // or deletes this one, so later checks can still compare against it.
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    CConductor* conductor = song.GetConductor();
    CUndoManager* undo() { return song.GetUndoManager(); }

    // Runs one change as a single transaction, which is what a later Undo() or Redo() steps over.
    // EndTransaction must return 1, so a change that records nothing to that count fails here. A
    // failed ASSERT leaves only this helper: the test is marked as failed but runs on.
    template <class F>
    void edit(const char* name, F&& change) {
        song.BeginTransaction(name, 0);
        change();
        ASSERT_EQ(song.EndTransaction(0, true), 1);
    }
    // Puts the track at the end of the track list, since no neighbour is given, so tracks come out
    // in the order they are added. No staff is made for it: a test that needs one adds it to a
    // part itself. With sounding set the track gets one note, which sets it apart from the silent
    // tracks in the tests that hide or skip those.
    CTrack* add(const char* name, bool sounding = false) {
        CTrack* track = tracks->AddTrack(nullptr, Placement::After, nullptr);
        track->SetName(nullptr, name);
        if (sounding) track->CreateNoteOnOffEvents(nullptr, 0, 60, 90, 480, 64);
        return track;
    }
    // Walks all staves in order, the conductor's and the hidden ones too, as both skip arguments
    // are false. A track with two staves would be listed twice. Use IsShown() or IsHidden() where
    // visibility matters.
    std::vector<CTrack*> staffTracks(const CStaffArrangement* p) const {
        std::vector<CTrack*> out;
        POSITION pos = nullptr;
        for (CStaffDescription* s = p->GetFirstStaffDescription(pos, /*skipConductor=*/false); s;
             s = p->GetNextStaffDescription(pos, /*skipHidden=*/false))
            out.push_back(s->GetTrack());
        return out;
    }
    // Names from head to tail, so a comparison checks the order of the parts along with their
    // names.
    std::vector<std::string> partNames() const {
        std::vector<std::string> out;
        for (CStaffArrangement* p = parts->GetHead(); p; p = p->GetNext()) out.push_back(p->GetName());
        return out;
    }
};

}  // namespace staff_arrangement_test

using namespace staff_arrangement_test;

TEST_F(PartTest, NewPartWithoutAHostKeepsTheEngineDefaults) {
    auto* p = new CStaffArrangement(nullptr, parts, Placement::After);
    const CPageOptions& o = p->GetPageOptions();
    EXPECT_EQ(o.PortraitOrientation, 1);
    EXPECT_EQ(o.DevModePaperSize, 1);
    EXPECT_EQ(o.MarginUnits, 1);
    EXPECT_EQ(o.FirstPageTopMargin, 750);
    EXPECT_EQ(o.TopMargin, 750);
    EXPECT_EQ(o.BottomMargin, 500);
    EXPECT_EQ(o.LeftMargin, 500);
    EXPECT_EQ(o.RightMargin, 500);
    EXPECT_EQ(o.Gutter, 0);
    EXPECT_EQ(o.OddNumberPagesOnLeft, 1);
    EXPECT_EQ(p->GetFirstPageNumber(), 1);
    EXPECT_EQ(p->GetHorizontalSpacing(), 100);
    EXPECT_EQ(p->GetStaffGap(), 64);
    EXPECT_EQ(p->GetSystemGap(), 96);
    EXPECT_EQ(p->GetInstrumentNameMode(0), 0);  // long names on first systems
    EXPECT_EQ(p->GetInstrumentNameMode(1), 1);  // short ones after
    EXPECT_EQ(p->GetInstrumentNameMode(2), 0);
    EXPECT_EQ(p->GetInstrumentNameMode(3), 1);
    EXPECT_EQ(p->GetShowTransposedPitches(), 1);
    EXPECT_EQ(p->GetAskAboutNewStaves(), 1);
    EXPECT_TRUE(p->GetHiddenTypes() == CHideTypesOfObjects());
    // The constructor has linked the part into the list it was given; nothing else here adds it.
    // The count of 2 is the song's own part and this one.
    EXPECT_EQ(parts->GetTail(), p);
    EXPECT_EQ(parts->GetCount(), 2);
    // Both start at zero, so the checks below also show that the call wrote to them.
    int staffGap = 0, systemGap = 0;
    CStaffArrangement::GetVerticalSpacingLimits(&staffGap, &systemGap);
    EXPECT_EQ(staffGap, 480);
    EXPECT_EQ(systemGap, 960);
}

TEST_F(PartTest, NewStaffDefaults) {
    CTrack* t = add("Violin");
    CStaffDescription* s = part->AddStaffDescription(nullptr, t, Placement::After, nullptr);
    EXPECT_EQ(s->GetOwner(), part);
    EXPECT_EQ(s->GetTrack(), t);
    EXPECT_EQ(s->GetPlays(), 1);
    EXPECT_EQ(s->GetHiddenState(), kStaffShown);
    EXPECT_EQ(s->GetSolo(), 0);
    EXPECT_EQ(s->GetPlayAlong(), 0);
    EXPECT_EQ(s->GetFixedStaffHeight(), 640);
    EXPECT_EQ(s->GetFixedStaffGap(), 192);
    EXPECT_EQ(s->GetStoredWordB(), 64);
}

TEST_F(PartTest, ConductorStaffAlwaysGoesToTheHead) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    CStaffDescription* sa = part->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    part->AddStaffDescription(nullptr, b, Placement::After, sa);
    // Asks for a place after A's staff, yet the conductor must end up in front of it.
    part->AddStaffDescription(nullptr, conductor, Placement::After, sa);
    EXPECT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, a, b}));

    auto* other = new CStaffArrangement(nullptr, parts, Placement::After);
    // The same rule from the other side: the list is built backwards with Before, and the
    // conductor comes last with no neighbour, which for any other staff would mean the end.
    CStaffDescription* ob = other->AddStaffDescription(nullptr, b, Placement::Before, nullptr);
    other->AddStaffDescription(nullptr, a, Placement::Before, ob);
    other->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
    EXPECT_EQ(staffTracks(other), (std::vector<CTrack*>{conductor, a, b}));
}

TEST_F(PartTest, MovingStavesKeepsTheConductorFirst) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    CTrack* c = add("C");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    ASSERT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, a, b, c}));
    // The numbers are staff positions with the conductor at 0. From conductor, a, b, c the range 2
    // to 3 is b and c; target 0 would put them in front of the conductor, so they land right
    // behind it: conductor, b, c, a.
    edit("Move Staves", [&] { part->MoveStaffRange(undo(), 2, 3, 0); });
    EXPECT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, b, c, a}));
    // Now b is at position 1, and the target counts as its place after the move: it ends at
    // position 3, giving conductor, c, a, b.
    edit("Move Staves", [&] { part->MoveStaffRange(undo(), 1, 1, 3); });
    EXPECT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, c, a, b}));
    edit("Move Staff", [&] {
        part->MoveStaff(undo(), part->FindStaffDescriptionOfTrack(b), Placement::Before,
                        part->FindStaffDescriptionOfTrack(c));
    });
    EXPECT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, b, c, a}));
    // Three undos for the three edits above. The setup used no undo manager, so it is not a step
    // of its own.
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(staffTracks(part), (std::vector<CTrack*>{conductor, a, b, c}));
}

// Track look-ups are answered from an index of the staff list: every edit,
// its undo and its redo must show in them, as must a track's second staff
// once its first one goes.
TEST_F(PartTest, TrackLookUpsFollowStaffEditsUndoAndRedo) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    CTrack* c = add("C");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    // Asked more than once, so that the index is made and then used.
    const auto expectOrder = [&](const std::vector<CTrack*>& order) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < order.size(); ++i) {
                CStaffDescription* staff = part->FindStaffDescriptionOfTrack(order[i]);
                // Leaves only the lambda when it fails, and keeps the next line from reading
                // through a null staff.
                ASSERT_NE(staff, nullptr);
                EXPECT_EQ(staff->GetTrack(), order[i]);
                // Every ordered pair is asked, a track against itself included: with i equal to j
                // the answer must be 0.
                for (size_t j = 0; j < order.size(); ++j)
                    EXPECT_EQ(part->IsTrackBefore(order[i], order[j]), i < j ? 1 : 0) << i << " before " << j;
            }
    };
    expectOrder({conductor, a, b, c});
    // Kept across the removal below, to show that undo puts back this same staff object and not a
    // new one.
    CStaffDescription* sb = part->FindStaffDescriptionOfTrack(b);

    edit("Move Staff", [&] {
        part->MoveStaff(undo(), part->FindStaffDescriptionOfTrack(c), Placement::Before,
                        part->FindStaffDescriptionOfTrack(a));
    });
    expectOrder({conductor, c, a, b});
    // The order is now conductor, c, a, b, so the track before a is c. With the old order it would
    // be the conductor, which would give away an index that was not renewed.
    EXPECT_EQ(part->FindAdjacentTrack(a, /*forward=*/false, false, false), c);
    ASSERT_TRUE(undo()->Undo());
    expectOrder({conductor, a, b, c});
    ASSERT_TRUE(undo()->Redo());
    expectOrder({conductor, c, a, b});
    // Back to conductor, a, b, c, which the removal below starts from.
    ASSERT_TRUE(undo()->Undo());

    edit("Remove Staff", [&] { part->RemoveStaffDescription(undo(), sb); });
    expectOrder({conductor, a, c});
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(b), nullptr);
    // A track without a staff is between nothing, though a and c still have theirs.
    EXPECT_EQ(part->IsTrackBetween(b, a, c), 0);
    ASSERT_TRUE(undo()->Undo());
    expectOrder({conductor, a, b, c});
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(b), sb);
    EXPECT_EQ(part->IsTrackBetween(b, a, c), 1);

    // A track shown twice is found at its first staff.
    CStaffDescription* firstA = part->FindStaffDescriptionOfTrack(a);
    CStaffDescription* secondA = nullptr;
    // The staves are now conductor, a, b, c, a. The pointer is taken out of the lambda because the
    // second staff cannot be found by track while the first one is there.
    edit("Add Staff", [&] { secondA = part->AddStaffDescription(undo(), a, Placement::After, nullptr); });
    expectOrder({conductor, a, b, c});
    edit("Remove Staff", [&] { part->RemoveStaffDescription(undo(), firstA); });
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a), secondA);
    // Only the staff at the end is left for a, so a now comes after b and c in the order as well.
    expectOrder({conductor, b, c, a});
    ASSERT_TRUE(undo()->Undo());
    // The first staff is back in front of the second and must win again. The repeated question
    // covers both the newly made index and its later use.
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a), firstA);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a), firstA);
    // Takes back the added second staff, so that the part has one staff a track again.
    ASSERT_TRUE(undo()->Undo());
    expectOrder({conductor, a, b, c});

    // The part's staves go with the part and come back with its undo.
    edit("Delete Part", [&] { part->DeleteStaves(undo(), /*keepConductor=*/false); });
    // Asked twice, as an index of an empty staff list must also hold up when it is used again.
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a), nullptr);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a), nullptr);
    ASSERT_TRUE(undo()->Undo());
    expectOrder({conductor, a, b, c});
}

TEST_F(PartTest, UniqueNamesCountUpAndAnEmptyNameBecomesKeyboard) {
    part->SetName(nullptr, "Part", /*unique=*/false);
    auto* second = new CStaffArrangement(nullptr, parts, Placement::After);
    second->SetName(nullptr, "Part", /*unique=*/true);
    // "Part" is taken by the first part, so counting starts at 1.
    EXPECT_EQ(second->GetName(), "Part 1");
    auto* third = new CStaffArrangement(nullptr, parts, Placement::After);
    third->SetName(nullptr, "Part", /*unique=*/true);
    EXPECT_EQ(third->GetName(), "Part 2");
    // The part itself is compared too.
    third->SetName(nullptr, "Part 2", /*unique=*/true);
    // "Part 1" belongs to the second part and "Part 2" is this part's own name, which counts as
    // taken, so the number goes on to 3.
    EXPECT_EQ(third->GetName(), "Part 3");
    part->SetName(nullptr, "Part", /*unique=*/true);  // "Part" is itself, "Part 1" is taken
    // "Part 2" became free when the third part moved on to "Part 3". The first free number is
    // taken, not the one after the highest.
    EXPECT_EQ(part->GetName(), "Part 2");
    // Before with no neighbour means the head of the list, as After with none means the tail.
    auto* unnamed = new CStaffArrangement(nullptr, parts, Placement::Before);
    EXPECT_EQ(parts->GetHead(), unnamed);
    auto* fifth = new CStaffArrangement(nullptr, parts, Placement::After);
    fifth->SetName(nullptr, "", /*unique=*/true);
    EXPECT_EQ(fifth->GetName(), "Keyboard");
    EXPECT_EQ(parts->FindPartByName("Keyboard"), fifth);
    // The look-up tells upper from lower case.
    EXPECT_EQ(parts->FindPartByName("keyboard"), nullptr);
}

TEST_F(PartTest, RenamingATrackRenamesThePartNamedAfterIt) {
    CTrack* t = add("Oboe");
    CStaffArrangement* oboePart = parts->CreatePartForTrack(nullptr, t);
    EXPECT_EQ(oboePart->GetName(), "Oboe");
    // The part is found through the name it shares with the track, so both change together.
    t->SetName(nullptr, "Cor anglais", /*renamePart=*/true);
    EXPECT_EQ(oboePart->GetName(), "Cor anglais");
    // Without renamePart the part keeps its name, and from here on the two names differ.
    t->SetName(nullptr, "Oboe", /*renamePart=*/false);
    EXPECT_EQ(oboePart->GetName(), "Cor anglais");
}

TEST_F(PartTest, SoloAllTwiceReturnsToNoSolo) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    CTrack* c = add("C");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    CStaffDescription* sc = part->FindStaffDescriptionOfTrack(c);
    sc->SetHiddenState(nullptr, kStaffHidden);
    // Done without an undo manager, so the two undos at the end take back the two Solo All edits
    // and stop at this state.
    part->TogglePlayAlongStaff(part->FindStaffDescriptionOfTrack(a), nullptr);
    ASSERT_EQ(part->FindPlayAlongStaff()->GetTrack(), a);

    edit("Solo All", [&] { part->ToggleSoloAll(undo()); });
    // True although c and the conductor are not soloed: a hidden staff and the conductor's staff
    // do not count in this question.
    EXPECT_TRUE(part->AreAllShownStavesSoloed());
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a)->GetSolo(), 1);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(b)->GetSolo(), 1);
    EXPECT_EQ(sc->GetSolo(), 0);  // hidden staves are not soloed
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(conductor)->GetSolo(), 0);
    // Soloing all staves also ends play-along.
    EXPECT_EQ(part->FindPlayAlongStaff(), nullptr);

    edit("Solo All", [&] { part->ToggleSoloAll(undo()); });
    EXPECT_FALSE(part->IsAnyStaffSoloed());
    // The second toggle clears the solos but does not bring back the play-along that the first one
    // ended. Only undo does that, as the last check shows.
    EXPECT_EQ(part->FindPlayAlongStaff(), nullptr);

    ASSERT_TRUE(undo()->Undo());
    EXPECT_TRUE(part->AreAllShownStavesSoloed());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_FALSE(part->IsAnyStaffSoloed());
    EXPECT_EQ(part->FindPlayAlongStaff()->GetTrack(), a);
}

TEST_F(PartTest, SilenceFollowsPlaysPlayAlongAndSolo) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    CTrack* c = add("C");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    CStaffDescription* sa = part->FindStaffDescriptionOfTrack(a);
    CStaffDescription* sb = part->FindStaffDescriptionOfTrack(b);
    CStaffDescription* sc = part->FindStaffDescriptionOfTrack(c);
    EXPECT_FALSE(part->IsStaffSilent(sa));
    // One soloed staff is enough to silence the staves that are not soloed.
    sb->SetSolo(nullptr, 1);
    EXPECT_TRUE(part->IsStaffSilent(sa));
    EXPECT_FALSE(part->IsStaffSilent(sb));
    // Plays outranks solo: b is still soloed, but a staff that does not play is silent.
    sb->SetPlays(nullptr, 0);
    EXPECT_TRUE(part->IsStaffSilent(sb));
    sb->SetPlays(nullptr, 1);
    sc->SetHiddenState(nullptr, kStaffHidden);
    sc->SetSolo(nullptr, 1);

    // Making b the play-along staff takes its solo away. The solo on the hidden c stays, and it is
    // what mutes a below.
    edit("Play Along", [&] { part->TogglePlayAlongStaff(sb, undo()); });
    EXPECT_EQ(sb->GetPlayAlong(), 1);
    EXPECT_EQ(sb->GetSolo(), 0);
    // Mute states go to the tracks: a is not soloed, b is played along with,
    // c is soloed and hidden, so it plays unseen.
    EXPECT_EQ(a->IsMuted(), 1);
    EXPECT_EQ(b->IsMuted(), 1);
    EXPECT_EQ(c->IsMuted(), 0);
    EXPECT_EQ(c->GetPlayFlag(), 1);
    EXPECT_EQ(a->GetPlayFlag(), 0);

    // A part has one play-along staff at a time, so choosing a releases b in the same edit, and
    // one undo hands it back to b.
    edit("Play Along", [&] { part->TogglePlayAlongStaff(sa, undo()); });
    EXPECT_EQ(sa->GetPlayAlong(), 1);
    EXPECT_EQ(sb->GetPlayAlong(), 0);
    EXPECT_EQ(part->FindPlayAlongStaff(), sa);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(part->FindPlayAlongStaff(), sb);
}

TEST_F(PartTest, VisibilityQueriesAndTemporaryStates) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    CStaffDescription* sc = part->FindStaffDescriptionOfTrack(conductor);
    CStaffDescription* sa = part->FindStaffDescriptionOfTrack(a);
    CStaffDescription* sb = part->FindStaffDescriptionOfTrack(b);
    EXPECT_EQ(part->GetLastVisibleStaffDescription(), sb);
    EXPECT_EQ(part->GetFirstVisibleStaffDescription(/*skipConductor=*/true), sa);
    EXPECT_EQ(part->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/true), 2);

    // The temporary states keep the lasting one underneath: a shown staff becomes hidden for now
    // and a hidden one shown for now, and the opposite call returns each to where it began. Asking
    // for the same thing twice changes nothing.
    sa->SetTemporaryVisibility(nullptr, false);
    EXPECT_EQ(sa->GetHiddenState(), kStaffHiddenForNow);
    sa->SetTemporaryVisibility(nullptr, false);
    EXPECT_EQ(sa->GetHiddenState(), kStaffHiddenForNow);
    sa->SetTemporaryVisibility(nullptr, true);
    EXPECT_EQ(sa->GetHiddenState(), kStaffShown);
    sb->SetHiddenState(nullptr, kStaffHidden);
    sb->SetTemporaryVisibility(nullptr, true);
    EXPECT_EQ(sb->GetHiddenState(), kStaffShownForNow);
    EXPECT_TRUE(sb->IsShown());
    sb->SetTemporaryVisibility(nullptr, false);
    EXPECT_EQ(sb->GetHiddenState(), kStaffHidden);

    // b is hidden at this point, so there is no staff after a when hidden ones are skipped, while
    // the plain walk still finds b.
    EXPECT_EQ(part->GetNextStaffDescriptionAfter(sa, /*skipHidden=*/true), nullptr);
    EXPECT_EQ(part->GetNextStaffDescriptionAfter(sa, /*skipHidden=*/false), sb);
    EXPECT_EQ(part->GetPreviousStaffDescription(sb, /*skipHidden=*/true), sa);
    EXPECT_EQ(part->FindAdjacentTrack(a, /*forward=*/true, /*skipHidden=*/false, /*skipSilent=*/false), b);
    EXPECT_EQ(part->FindAdjacentTrack(a, /*forward=*/true, /*skipHidden=*/true, /*skipSilent=*/false), nullptr);
    EXPECT_EQ(part->FindAdjacentTrack(a, /*forward=*/false, /*skipHidden=*/true, /*skipSilent=*/false), conductor);
    EXPECT_TRUE(part->IsTrackBefore(a, b));
    EXPECT_FALSE(part->IsTrackBefore(b, a));
    EXPECT_TRUE(part->IsTrackBetween(a, conductor, b));

    // With b still hidden, no staff is left to see. A staff that is only hidden for now counts as
    // hidden here too.
    sc->SetHiddenState(nullptr, kStaffHidden);
    sa->SetHiddenState(nullptr, kStaffHiddenForNow);
    EXPECT_EQ(part->GetLastVisibleStaffDescription(), nullptr);
    EXPECT_FALSE(part->HasVisibleTrackStaff());

    std::vector<CTrack*> shown;
    // Lifts the hiding of b and of the conductor and leaves a hidden. The list collected next
    // holds shown staves only, which is why a is not in it although it still has a staff.
    part->ShowOnlyTracks(nullptr, {b}, /*keepConductor=*/true);
    part->CollectStaffTracks(shown, /*includeMuted=*/true, /*excludeConductor=*/false);
    EXPECT_EQ(shown, (std::vector<CTrack*>{conductor, b}));
}

TEST_F(PartTest, CopyingTheFormatLeavesNameAndStaves) {
    CTrack* a = add("A");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    part->SetName(nullptr, "Full", /*unique=*/false);
    part->SetVerticalSpacing(nullptr, 100, 200);
    part->SetHorizontalSpacing(nullptr, 80);
    part->SetFontSlot(nullptr, 2, 5);
    part->SetFirstPageNumber(nullptr, 3);
    CHideTypesOfObjects hide;
    // One flag away from the default, so that the check after the copy can tell a copied set from
    // a fresh one.
    hide.m_HideChordNames = 1;
    part->SetHiddenObjectTypes(nullptr, hide);

    auto* other = new CStaffArrangement(nullptr, parts, Placement::After);
    other->SetName(nullptr, "Solo", /*unique=*/false);
    // The whole format goes over in one edit: spacing, font slot, first page number and hidden
    // types. No source song is given, as both parts belong to the same song.
    edit("Copy Formatting", [&] { other->CopyFormat(undo(), part, nullptr); });
    EXPECT_EQ(other->GetName(), "Solo");
    EXPECT_EQ(other->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/false), 0);
    EXPECT_EQ(other->GetStaffGap(), 100);
    EXPECT_EQ(other->GetSystemGap(), 200);
    EXPECT_EQ(other->GetHorizontalSpacing(), 80);
    EXPECT_EQ(other->GetFontSlot(2), 5);
    EXPECT_EQ(other->GetFirstPageNumber(), 3);
    EXPECT_EQ(other->GetHiddenTypes().m_HideChordNames, 1);
    ASSERT_TRUE(undo()->Undo());
    // Undo returns the target to the defaults of a new part, not to the values of the source.
    EXPECT_EQ(other->GetStaffGap(), 64);
    EXPECT_EQ(other->GetFontSlot(2), 0);

    // In contrast to CopyFormat, a part created from another takes over its staves as well.
    CStaffArrangement* copy = CStaffArrangement::CreateStaffArrangement(nullptr, parts, part);
    EXPECT_EQ(staffTracks(copy), (std::vector<CTrack*>{conductor, a}));
    EXPECT_EQ(copy->GetName(), "");
}

TEST_F(PartTest, PartsFollowTheTracks) {
    // A song whose parts are all gone, as after an import into an empty song.
    song.BeginTransaction("Delete Part", 0);
    part->DeleteFromSong(undo(), &song);
    // Deleting the part leaves the choice of current part to the caller, so it is cleared inside
    // the same transaction.
    song.ReplaceCurrentStaffArrangement(undo(), nullptr);
    song.EndTransaction(0, false);
    ASSERT_EQ(parts->GetCount(), 0);

    CTrack* a = add("A");
    CTrack* b = add("B");
    // With no part in the song, one is made for all tracks and becomes current.
    edit("Import", [&] { song.EnsurePartsShowAllTracks(undo()); });
    ASSERT_EQ(parts->GetCount(), 1);
    CStaffArrangement* made = parts->GetHead();
    EXPECT_EQ(song.GetCurrentStaffArrangement(), made);
    EXPECT_EQ(staffTracks(made), (std::vector<CTrack*>{conductor, a, b}));
    CStaffDescription* sc = made->FindStaffDescriptionOfTrack(conductor);
    // The conductor gets a staff that is shown in the part but is not set to play.
    EXPECT_EQ(sc->GetPlays(), 0);
    CStaffDescription* sa = made->FindStaffDescriptionOfTrack(a);
    EXPECT_TRUE(sa->IsShown());
    // The staff is marked as new, the mark that CheckNewStaves() looks at.
    EXPECT_EQ(sa->GetNewStaff(), 1);

    // A second part gets new tracks hidden.
    CStaffArrangement* onlyA = parts->CreatePartForTrack(nullptr, a);
    CTrack* c = add("C");
    // c was added after both parts were made, so both lack a staff for it. Each part ends with a
    // staff for every track in track order, but only in the first part are the others visible.
    edit("Add Staff", [&] { song.EnsurePartsShowAllTracks(undo()); });
    EXPECT_EQ(staffTracks(made), (std::vector<CTrack*>{conductor, a, b, c}));
    EXPECT_TRUE(made->FindStaffDescriptionOfTrack(c)->IsShown());
    EXPECT_EQ(staffTracks(onlyA), (std::vector<CTrack*>{conductor, a, b, c}));
    EXPECT_TRUE(onlyA->FindStaffDescriptionOfTrack(b)->IsHidden());
    EXPECT_TRUE(onlyA->FindStaffDescriptionOfTrack(a)->IsShown());

    // A deleted track leaves every part.
    edit("Delete Staff", [&] {
        // The track and its staves go in one transaction: a single undo must bring back both, or
        // parts and tracks would be out of step.
        tracks->DeleteTrack(undo(), b);
        song.EnsurePartsShowAllTracks(undo());
    });
    EXPECT_EQ(staffTracks(made), (std::vector<CTrack*>{conductor, a, c}));
    EXPECT_EQ(staffTracks(onlyA), (std::vector<CTrack*>{conductor, a, c}));
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(staffTracks(made), (std::vector<CTrack*>{conductor, a, b, c}));
    // The conductor is in the track list too: conductor, a, b and c make 4.
    EXPECT_EQ(tracks->GetCount(), 4);
}

TEST_F(PartTest, APartLeftWithoutStavesIsDeletedAndTheHeadBecomesCurrent) {
    CTrack* a = add("A");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    auto* second = new CStaffArrangement(nullptr, parts, Placement::After);
    second->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    song.SetCurrentStaffArrangement(nullptr, second);

    // Against a track list without any of the part's tracks.
    CTrackList none(nullptr, &song, /*withConductor=*/false);
    // The transaction is opened by hand rather than with edit(), because the part list is checked
    // before it ends.
    song.BeginTransaction("Delete", 0);
    int deleted = 0;
    // The list holds none of the part's tracks, so its only staff goes and then the part itself.
    // The flag tells the caller so, after which the part must not be treated as one of the song's.
    second->AddMissingTracks(undo(), &none, /*hideNew=*/false, /*muteNew=*/false, &deleted);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(parts->GetCount(), 1);
    EXPECT_EQ(parts->GetHead(), part);
    song.EndTransaction(0, false);
    // The part returns to its old place at the tail with its staff, as the same object.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(parts->GetCount(), 2);
    EXPECT_EQ(parts->GetTail(), second);
    EXPECT_EQ(staffTracks(second), std::vector<CTrack*>{a});

    // Every part goes; the current part becomes the head of what is left.
    song.BeginTransaction("Delete", 0);
    // Neither part has a track in the list, so both go, and with no part left the current part is
    // null.
    parts->EnsureAllTracks(undo(), &none);
    EXPECT_EQ(parts->GetCount(), 0);
    EXPECT_EQ(song.GetCurrentStaffArrangement(), nullptr);
    song.EndTransaction(0, false);
    ASSERT_TRUE(undo()->Undo());
    // Undo restores the choice of current part too: it is the second part, not the head of the
    // list.
    EXPECT_EQ(song.GetCurrentStaffArrangement(), second);
}

TEST_F(PartTest, AStaffIsShownWhenNoTrackStaffWouldBe) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    part->FindStaffDescriptionOfTrack(a)->SetHiddenState(nullptr, kStaffHidden);
    part->FindStaffDescriptionOfTrack(b)->SetHiddenState(nullptr, kStaffHidden);
    int deleted = 0;
    // Every track already has a staff, so nothing is added. But both track staves are hidden, so
    // the first of them, a, is shown again and b stays hidden. The conductor's staff is visible
    // and does not count.
    part->AddMissingTracks(nullptr, tracks, /*hideNew=*/false, /*muteNew=*/false, &deleted);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(a)->IsShown());
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(b)->IsHidden());
}

TEST_F(PartTest, PartPerTrackRunTwiceMakesNoSecondPart) {
    // Only A has a note. As onlySounding is false below, B gets a part all the same.
    add("A", true);
    add("B");
    parts->CreatePartPerTrack(nullptr, &song, part, /*onlySounding=*/false);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"<new part>", "A", "B"}));
    // The second run finds the parts named after the tracks and adds none.
    parts->CreatePartPerTrack(nullptr, &song, part, /*onlySounding=*/false);
    EXPECT_EQ(parts->GetCount(), 3);
    CStaffArrangement* a = parts->FindPartByName("A");
    EXPECT_EQ(a->GetAskAboutNewStaves(), 0);
    // Two visible staves, the track's own and the conductor's; the other track is not among them.
    EXPECT_EQ(a->CountStaffDescriptions(/*skipHidden=*/true, /*skipConductor=*/false), 2);
}

// The parts made one per track are named in one pass: runs of numbers that
// other names started or cut into are walked on from where they were left.
TEST_F(PartTest, PartPerTrackNamesCountOnPastEveryTakenName) {
    // Takes a number in the middle of the run that the Piano tracks will count through.
    part->SetName(nullptr, "Piano 2", /*unique=*/false);
    for (const char* name :
         {"Piano", "Piano", "Piano 1", "Piano", "", "", "Keyboard", "Track 9", "Track 9", "Track 10"})
        add(name);
    parts->CreatePartPerTrack(nullptr, &song, nullptr, /*onlySounding=*/false);
    // The first "Piano" is free and the second becomes "Piano 1". The track "Piano 1" then finds 1
    // and 2 taken and becomes "Piano 3", and the last "Piano" gets 4. In the same way the second
    // "Track 9" takes "Track 10", which pushes the track of that name on to 11.
    EXPECT_EQ(partNames(), (std::vector<std::string>{"Piano 2", "Piano", "Piano 1", "Piano 3", "Piano 4", "Keyboard",
                                                     "Keyboard 1", "Keyboard 2", "Track 9", "Track 10", "Track 11"}));
    // A part named alone afterwards still meets them all.
    auto* more = new CStaffArrangement(nullptr, parts, Placement::After);
    more->SetName(nullptr, "Piano 1", /*unique=*/true);
    // Starts from the 1 in the name asked for and finds 1 to 4 taken.
    EXPECT_EQ(more->GetName(), "Piano 5");
}

TEST_F(PartTest, ConductorsScoreNeedsTwoVoicedTracksAndKeepsItsOldName) {
    CTrack* a = add("A", true);
    // One track with notes is not enough, so no part is made.
    EXPECT_EQ(parts->CreateConductorsScore(nullptr, &song, nullptr, /*rename=*/true), nullptr);
    EXPECT_EQ(parts->GetCount(), 1);

    add("B", true);
    add("Silent");
    // The result is null here too although a part was added, so the new part is taken from the
    // tail of the list.
    EXPECT_EQ(parts->CreateConductorsScore(nullptr, &song, nullptr, /*rename=*/true), nullptr);
    ASSERT_EQ(parts->GetCount(), 2);
    CStaffArrangement* full = parts->GetTail();
    EXPECT_EQ(full->GetName(), "Conductor' Score");
    // Tracks without notes get a staff in the score, but a hidden one.
    EXPECT_TRUE(full->FindStaffDescriptionOfTrack(tracks->FindTrackByName("Silent", nullptr))->IsHidden());
    EXPECT_TRUE(full->FindStaffDescriptionOfTrack(a)->IsShown());
    EXPECT_TRUE(full->FindStaffDescriptionOfTrack(conductor)->IsShown());

    // An unnamed part that already shows every track is renamed instead.
    full->DeleteFromSong(nullptr, &song);
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    EXPECT_EQ(parts->CreateConductorsScore(nullptr, &song, nullptr, /*rename=*/true), nullptr);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"Conductor's Score"}));
}

TEST_F(PartTest, MergingKeepsTheNamedOfTwoEqualParts) {
    CTrack* a = add("A");
    CTrack* b = add("B");
    part->SetName(nullptr, "", /*unique=*/false);
    part->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    part->AddStaffDescription(nullptr, b, Placement::After, nullptr);
    auto* named = new CStaffArrangement(nullptr, parts, Placement::After);
    named->SetName(nullptr, "Duet", /*unique=*/false);
    // Two differences from the first part that must not matter to the merge: a conductor's staff
    // and the tracks in the other order.
    named->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
    named->AddStaffDescription(nullptr, b, Placement::After, nullptr);
    named->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    auto* solo = new CStaffArrangement(nullptr, parts, Placement::After);
    solo->SetName(nullptr, "Solo", /*unique=*/false);
    // Shares a with the others but lacks b, so it is no duplicate and must stay.
    solo->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    auto* duet2 = new CStaffArrangement(nullptr, parts, Placement::After);
    duet2->SetName(nullptr, "Duet again", /*unique=*/false);
    duet2->AddStaffDescription(nullptr, a, Placement::After, nullptr);
    duet2->AddStaffDescription(nullptr, b, Placement::After, nullptr);

    edit("Merge Parts", [&] { parts->MergeDuplicateParts(undo(), &song); });
    // Three parts show a and b, and Duet is the one kept. "Duet again" goes although it is named
    // too, as Duet comes before it in the list.
    EXPECT_EQ(partNames(), (std::vector<std::string>{"Duet", "Solo"}));
    // The current part was one of those removed, so its surviving twin takes its place.
    EXPECT_EQ(song.GetCurrentStaffArrangement(), named);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(partNames(), (std::vector<std::string>{"", "Duet", "Solo", "Duet again"}));
    EXPECT_EQ(song.GetCurrentStaffArrangement(), part);
    // The search passes over the part it is given and returns the first other match.
    EXPECT_EQ(parts->FindPartWithSameStaves(part), named);
}

TEST_F(PartTest, SettingsApplyToOnePartOrToAll) {
    auto* second = new CStaffArrangement(nullptr, parts, Placement::After);
    CPageOptions landscape;
    landscape.PortraitOrientation = 0;
    // A part given here limits the change to that part; null, as in the next edit, means all
    // parts.
    edit("Page Setup", [&] { parts->ApplyPageOptionsToParts(undo(), second, landscape); });
    EXPECT_EQ(part->GetPageOptions().PortraitOrientation, 1);
    EXPECT_EQ(second->GetPageOptions().PortraitOrientation, 0);
    CHideTypesOfObjects hide;
    hide.m_HideLyrics = 1;
    edit("Hide Types of Objects", [&] { parts->ApplyHiddenTypesToParts(undo(), nullptr, hide); });
    EXPECT_EQ(part->GetHiddenTypes().m_HideLyrics, 1);
    EXPECT_EQ(second->GetHiddenTypes().m_HideLyrics, 1);
    // Six different values, so that a margin stored in the wrong place would show.
    int margins[6] = {1, 2, 3, 4, 5, 6};
    parts->ApplyMarginsToParts(nullptr, nullptr, 0, margins, 0);
    // The start values differ from the expected ones, so a call that left them alone would fail
    // the checks.
    int units = -1, got[6] = {}, odd = -1;
    second->GetPageLayout(&units, got, &odd);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(got[5], 6);
    EXPECT_EQ(odd, 0);
    // The margins were set without the undo manager, so the last step to take back is the edit of
    // the hidden types.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(part->GetHiddenTypes().m_HideLyrics, 0);
}

TEST_F(PartTest, NewStavesAreHiddenWhenThePartDoesNotAsk) {
    CTrack* a = add("A");
    part->AddStaffDescription(nullptr, a, Placement::After, nullptr)->SetNewStaff(nullptr, 1);
    // A new part asks about new staves by default, so a marked staff is reported and left as it
    // is.
    EXPECT_TRUE(part->CheckNewStaves());
    // Switching the question off also clears the marks already set, so the mark has to be set
    // again for the next check.
    part->SetAskAboutNewStaves(nullptr, false);
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a)->GetNewStaff(), 0);
    part->FindStaffDescriptionOfTrack(a)->SetNewStaff(nullptr, 1);
    // With asking off there is nothing to report: the call itself hides the marked staff and
    // clears its mark.
    EXPECT_FALSE(part->CheckNewStaves());
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(a)->IsHidden());
    EXPECT_EQ(part->FindStaffDescriptionOfTrack(a)->GetNewStaff(), 0);
}

TEST_F(PartTest, BarsPerLineBreaksEveryCountMeasures) {
    CMeterDef four(4, 4);
    conductor->AddMeasures(nullptr, four, four, 10, FinalBarline::Stays);
    ASSERT_EQ(conductor->GetMeasureCount(), 10);
    part->AddAllTracks(nullptr, tracks, /*hideSilent=*/false);
    // An old break inside the range goes first.
    conductor->GetMeasureAt(3)->SetPageBreak(nullptr, part, true, /*frozen=*/false);

    // No undo manager is passed, yet the change belongs to the open transaction, as the undos
    // below show. The range 0 to 9 is the first and last measure, both included.
    edit("Number of Bars Per Line", [&] { part->SetBarsPerLine(4, 0, 9); });
    for (int m = 0; m < 10; ++m) {
        CConductorMeasure* measure = conductor->GetMeasureAt(m);
        bool breakHere = m == 4 || m == 8;
        EXPECT_EQ(measure->HasSystemBreak(part), breakHere ? 1 : 0) << m;
        // Every measure inside a line is tied to the one before it, so that a line cannot break
        // early. The first measure of a line must not be tied, or it would contradict its own
        // break.
        EXPECT_EQ(measure->HasKeepMeasureWithPrevious(part), (m != 0 && !breakHere) ? 1 : 0) << m;
        // Also holds for measure 3, whose old page break would otherwise cut the first line short.
        EXPECT_EQ(measure->HasPageBreak(part), 0) << m;
    }
    EXPECT_TRUE(part->HasAnyLayoutSettings(/*ignoreFrozen=*/false));

    // Another part is untouched.
    auto* other = new CStaffArrangement(nullptr, parts, Placement::After);
    EXPECT_EQ(conductor->GetMeasureAt(4)->HasSystemBreak(other), 0);

    edit("Set Layout Default", [&] { part->ResetLayout(0, 9, 0xFF); });
    EXPECT_FALSE(part->HasAnyLayoutSettings(/*ignoreFrozen=*/false));
    // CreateMissing::No matters: the look-up must not make the very item whose absence is checked.
    EXPECT_EQ(conductor->GetMeasureAt(4)->FindLayoutItem(part, CreateMissing::No, nullptr), nullptr);

    // The first undo brings back the line breaks. The second takes them away again and restores
    // the page break at measure 3 that was there before them.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(conductor->GetMeasureAt(8)->HasSystemBreak(part), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(conductor->GetMeasureAt(8)->HasSystemBreak(part), 0);
    EXPECT_EQ(conductor->GetMeasureAt(3)->HasPageBreak(part), 1);
}

TEST_F(PartTest, DeletingAPartDropsItsLayoutItemsAndUndoBringsThemBack) {
    CMeterDef four(4, 4);
    conductor->AddMeasures(nullptr, four, four, 4, FinalBarline::Stays);
    auto* second = new CStaffArrangement(nullptr, parts, Placement::After);
    second->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
    // The break is kept on the measure in an item that belongs to this part, so deleting the part
    // has to clean up in the conductor as well.
    conductor->GetMeasureAt(2)->SetSystemBreak(nullptr, second, true, /*frozen=*/false);
    edit("Delete Part", [&] { second->DeleteFromSong(undo(), &song); });
    EXPECT_EQ(parts->GetCount(), 1);
    // The part's pointer is still used as a key after the deletion; undo puts the same object
    // back, as the tail check below shows.
    EXPECT_EQ(conductor->GetMeasureAt(2)->FindLayoutItem(second, CreateMissing::No, nullptr), nullptr);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(parts->GetCount(), 2);
    EXPECT_EQ(parts->GetTail(), second);
    EXPECT_EQ(conductor->GetMeasureAt(2)->HasSystemBreak(second), 1);
    EXPECT_EQ(second->CountStaffDescriptions(/*skipHidden=*/false, /*skipConductor=*/false), 1);
}

TEST_F(PartTest, FontSizesScaleAndFontsComeAcrossFromAnotherSong) {
    CSongFontManager* table = song.GetFontManager();
    ASSERT_NE(table, nullptr);
    table->SetFont(nullptr, part, kFontSlotLyrics, CFontDescription(nullptr, 0, "Arial", 100, 400, 0));
    // Scales by the ratio of the two sizes: 100 times 180 / 90 gives 200.
    part->ScaleFonts(nullptr, table, 90, 180);
    EXPECT_EQ(table->GetPurposeFontDescription(part, kFontSlotLyrics).m_size, 200);

    CSong other(nullptr, nullptr, nullptr, 1);
    CStaffArrangement* template_ = other.GetCurrentStaffArrangement();
    other.GetFontManager()->SetFont(nullptr, template_, kFontSlotChordNames,
                                    CFontDescription(nullptr, 0, "Courier New", 120, 700, 0));
    template_->SetVerticalSpacing(nullptr, 70, 110);
    // Font slots refer to the font table of a song, so the source song is passed along: the font
    // itself has to be brought into this song's table, where the next line looks it up.
    edit("Apply Template to Part", [&] { part->CopyFormat(undo(), template_, &other); });
    CFontDescription chords = table->GetPurposeFontDescription(part, kFontSlotChordNames);
    EXPECT_EQ(chords.m_face, "Courier New");
    EXPECT_EQ(chords.m_size, 120);
    EXPECT_EQ(part->GetStaffGap(), 70);
    EXPECT_EQ(part->GetName(), "<new part>");
}

TEST_F(PartTest, SilentStavesAreHiddenInTheCurrentPartOnly) {
    CTrack* playing = add("Playing", true);
    CTrack* silent = add("Silent");
    // Gives the song's first part a staff for both tracks, which are shown until the edit below.
    song.EnsurePartsShowAllTracks(nullptr);
    CStaffArrangement* other = parts->CreatePartForTrack(nullptr, silent);
    edit("Import", [&] { song.HideSilentStaves(undo()); });
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(playing)->IsShown());
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(silent)->IsHidden());
    // The conductor has no notes here either but is left out of the hiding.
    EXPECT_TRUE(part->FindStaffDescriptionOfTrack(conductor)->IsShown());
    // The other part is not current, so its silent staff stays visible; hiding it would leave a
    // part made for that very track without it.
    EXPECT_TRUE(other->FindStaffDescriptionOfTrack(silent)->IsShown());
}
