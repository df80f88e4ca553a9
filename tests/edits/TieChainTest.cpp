// Ties recorded from drawn note heads and made again after their notes moved
// to another track.
#include <vector>

#include "EditFixture.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListTieReConnect.h"
#include "scrivel/song/TiedNoteHead.h"
#include "scrivel/song/Track.h"

namespace KE::test {
namespace {

// A drawn note head of a chain of tied heads.
class ChainHead : public CTiedNoteHead {
public:
    // Left at its defaults, a head has no track and no neighbours, so it is a chain of one. Tests
    // that need ties set both links by hand, next on one head and previous on the other.
    CTrack* track = nullptr;
    CLocation at;
    int voice = 0;
    int pitch = 60;
    ChainHead* previous = nullptr;
    ChainHead* next = nullptr;

    CTrack* GetTrack() const override { return track; }
    CLocation GetLocation() const override { return at; }
    int GetSliceVoice() const override { return voice; }
    int GetPitch() const override { return pitch; }
    CTiedNoteHead* GetPreviousTiedNoteHead() const override { return previous; }
    // Follows next to the end of the chain and gives the head itself when nothing follows. The
    // links must not form a ring, or the walk never ends.
    CTiedNoteHead* GetLastTiedNoteHead() const override {
        const ChainHead* h = this;
        while (h->next) h = h->next;
        return const_cast<ChainHead*>(h);
    }
};

using TieChainTest = EditFixture;

TEST_F(TieChainTest, AChainRecordsEveryTiedIntoHeadOnceFromWhereverItIsTaken) {
    AddMeasures(2, CMeterDef(4, 4));
    CTrack* track = AddTrack("Flute");
    ChainHead heads[3];
    const LONG at[3] = {0, 960, 1920};
    for (int i = 0; i < 3; ++i) {
        heads[i].track = track;
        heads[i].at = Conductor()->GetLocationOfTick(at[i]);
        if (i > 0) heads[i].previous = &heads[i - 1];
        if (i < 2) heads[i].next = &heads[i + 1];
    }
    CListTieReConnect ties;
    // Taken from the middle, then from the start, then the last head alone: the three calls
    // overlap, yet only two records may remain. Head 0 has no previous head and gives none. The
    // later tick comes first, 1920 before 960.
    ties.AddTieChain(heads[1]);
    ties.AddTieChain(heads[0]);
    ties.AddTiedNoteHead(heads[2]);
    std::vector<std::int32_t> ticks;
    for (const CTieReConnect& r : ties.GetRecords()) ticks.push_back(r.tick);
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{1920, 960}));

    CListTieReConnect alone;
    alone.AddTieChain(ChainHead{});
    EXPECT_TRUE(alone.IsEmpty()) << "a head without ties records nothing";
}

TEST_F(TieChainTest, AHalfTiedToAQuarterMovedAsTwoNotesBecomesOneNoteAgain) {
    AddMeasures(2, CMeterDef(4, 4));
    CTrack* from = AddTrack("Flute");
    CTrack* to = AddTrack("Oboe");
    ChainHead half, quarter;
    half.track = quarter.track = from;
    half.at = L(0, 0);
    quarter.at = L(0, 960);
    half.next = &quarter;
    quarter.previous = &half;
    CListTieReConnect ties;
    ties.AddTieChain(half);
    ASSERT_EQ(ties.GetRecords().size(), 1u);

    // Moved as two separate notes, then tied again in their new track.
    AddNote(to, 0, 960, 60);
    AddNote(to, 960, 1440, 60);
    // The record was made in the Flute track while the notes now stand in Oboe, so it must be
    // pointed there before Reconnect looks for them.
    ties.ReplaceTrackAndVoice(from, to, 0, 0);
    Begin("Move Note to Another Track");
    ties.Reconnect(Undo());
    ASSERT_EQ(End(), 1);
    // 0 to 960 and 960 to 1440 have become one note from 0 to 1440.
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{2, 0, 1440, 60, 80}}));
}

}  // namespace
}  // namespace KE::test
