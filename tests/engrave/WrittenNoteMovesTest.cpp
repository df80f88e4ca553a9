// Moving a note's written attack or the whole note through its drawn head on
// a laid-out score: the written and performed times that result, and the
// selection following the note to its new place.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PagedScore.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE::test {
namespace {

// Written and performed times of a note, in song ticks.
struct SMovedTimes {
    LONG writtenAttack = 0, writtenRelease = 0, performedAttack = 0, performedRelease = 0;
    bool operator==(const SMovedTimes&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SMovedTimes& t) {
    return out << "written " << t.writtenAttack << ".." << t.writtenRelease << ", performed " << t.performedAttack
               << ".." << t.performedRelease;
}

class MovedNoteScore : public PagedScoreFixture {
protected:
    // Quarter notes C D E F in the first measure, G A B C in the second.
    void SetUp() override {
        PagedScoreFixture::SetUp();
        const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
        for (int i = 0; i < 8; ++i) {
            SNewNote note;
            note.start = L(i / 4, (i % 4) * 480);
            note.length = 480;
            note.pitch = pitches[i];
            ASSERT_TRUE(CTrackNoteEditing::AddNoteToTrack(*track, note, false));
        }
        LayOut();
    }
    void LayOut() {
        const auto failure = LayOutPages(song, *score);
        ASSERT_FALSE(failure) << *failure;
    }
    CNoteHead* Head(LONG tick, int pitch) {
        const CLocation at = song.GetConductor()->GetLocationOfTick(tick);
        CNoteHeadPtr ptr(score.get(), track, at.m_measure, at.m_slice, 0, pitch);
        return dynamic_cast<CNoteHead*>(ptr.Resolve(false));
    }
    // The written times as the song holds them (a drawn chord may show the
    // length of a later note that the note overlaps), and the played ones.
    SMovedTimes TimesOf(const CNoteHead& head) {
        SMovedTimes t;
        CEngraveNoteLink* first = head.GetFirstOfSeries()->GetEngraveNote();
        if (!first) return t;
        CEngraveNoteLink* last = first;
        while (last->GetNextPiece()) last = last->GetNextPiece();
        CLocation start;
        EXPECT_TRUE(first->GetSliceLocation(start));
        t.writtenAttack = Tick(start);
        t.writtenRelease = Tick(last->GetEndLocation());
        t.performedAttack = head.GetPerformedAttackTick();
        t.performedRelease = head.GetPerformedReleaseTick();
        return t;
    }
    // The played length the song's duration table gives a written one.
    LONG Played(LONG written) {
        CNoteDurationAdjustmentTable* table = song.GetNoteDurationTable();
        return table ? std::max<LONG>(1, written + table->GetOffset(written)) : written;
    }
    std::vector<CNoteHead*> Selected() {
        std::vector<CNoteHead*> out;
        POSITION pos = nullptr;
        for (COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
            if (auto* h = dynamic_cast<CNoteHead*>(o)) out.push_back(h);
        return out;
    }
};

struct SMoveCase {
    const char* name;
    LONG tick;
    int pitch;
    LONG ticks;
    int presses;
    bool whole, shiftPerformed;
    // A whole note's release is played as the table plays its written length.
    bool tableRelease;
    SMovedTimes expected;
};

class NoteMoveTable : public MovedNoteScore, public ::testing::WithParamInterface<SMoveCase> {};

TEST_P(NoteMoveTable, TheMovedNoteKeepsItsLengthsAndStaysSelected) {
    const SMoveCase& c = GetParam();
    CNoteHead* head = Head(c.tick, c.pitch);
    ASSERT_NE(head, nullptr);
    score->SelectObject(head, 0);
    for (int press = 0; press < c.presses; ++press) {
        const bool moved = c.whole ? head->MoveWholeNote(c.ticks, 0, c.shiftPerformed, false, true, true, true)
                                   : head->MoveNoteAttack(c.ticks, c.shiftPerformed, false, true, true);
        ASSERT_TRUE(moved) << "press " << press;
        LayOut();
        const std::vector<CNoteHead*> selected = Selected();
        ASSERT_EQ(selected.size(), 1u) << "the selection follows the note, press " << press;
        head = selected[0];
        EXPECT_EQ(head->GetPitch(), c.pitch);
    }
    SMovedTimes expected = c.expected;
    if (c.tableRelease)
        expected.performedRelease = expected.performedAttack + Played(expected.writtenRelease - expected.writtenAttack);
    EXPECT_EQ(TimesOf(*head), expected);
}

// Quarter notes on every beat: a later shift overlaps the next note.
INSTANTIATE_TEST_SUITE_P(
    Moves, NoteMoveTable,
    ::testing::Values(
        SMoveCase{"AttackLaterAsNotated", 480, 62, 120, 1, false, false, false, {600, 960, 480, 960}},
        SMoveCase{"AttackLaterBoth", 480, 62, 120, 1, false, true, false, {600, 960, 600, 960}},
        SMoveCase{"AttackTwiceIntoTheNextBeat", 480, 62, 120, 2, false, false, false, {720, 960, 480, 960}},
        SMoveCase{"WholeLaterAsNotated", 480, 62, 120, 1, true, false, true, {600, 1080, 480, 0}},
        SMoveCase{"WholeLaterBoth", 480, 62, 120, 1, true, true, true, {600, 1080, 600, 0}},
        SMoveCase{"WholeTwiceOverTheNextNote", 480, 62, 120, 2, true, false, true, {720, 1200, 480, 0}},
        SMoveCase{"WholeEarlierAsNotated", 480, 62, -120, 1, true, false, true, {360, 840, 480, 0}},
        SMoveCase{"WholeAcrossTheBarline", 1440, 65, 240, 1, true, true, true, {1680, 2160, 1680, 0}},
        SMoveCase{"WholeBackAcrossTheBarline", 1920, 67, -240, 2, true, true, true, {1440, 1920, 1440, 0}}),
    [](const ::testing::TestParamInfo<SMoveCase>& info) { return std::string(info.param.name); });

TEST_F(MovedNoteScore, TheMovedEntryKeepsItsPlaceInTheSelection) {
    CNoteHead* d = Head(480, 62);
    CNoteHead* f = Head(1440, 65);
    ASSERT_TRUE(d && f);
    score->SelectObject(d, 0);
    score->SelectObject(f, 0);
    ASSERT_TRUE(d->MoveWholeNote(120, 0, true, false, true, true, true));
    LayOut();
    const std::vector<CNoteHead*> selected = Selected();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->GetPitch(), 62);
    EXPECT_EQ(TimesOf(*selected[0]).writtenAttack, 600);
    EXPECT_EQ(selected[1]->GetPitch(), 65);
}

}  // namespace
}  // namespace KE::test
