// Measures of nothing kept as their state: which measures may be, that
// reading one makes the same measure again, and that saving, appending,
// undo and deleting the track see no difference.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../SongBytes.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "undo/UndoManager.h"

using namespace KE;

namespace blank_measure_state_test {

constexpr int kMeasures = 8;

class BlankMeasureState : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four, kMeasures, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, kMeasures);
        // Measures of nothing that differ from a new one in every field the state keeps.
        for (int i = 2; i < kMeasures; ++i) {
            CTrackMeasure* m = measure(i);
            m->SetClef(nullptr, kClefBass);
            m->SetKeySignature(nullptr, 3, kKeySharps, true);
            m->SetKeyChangeFlag(nullptr, i == 2);
            m->SetDirtyFlag(i % 2 == 0);
            m->GetFirstZone()->SetTupletNumber(nullptr, 3);
        }
    }
    CTrackMeasure* measure(int i) { return track->GetMeasure(i, nullptr, CreateMissing::No); }
    CTrackMeasureArray& array() { return *track->GetMeasureArray(); }
    int heldCount() {
        int held = 0;
        for (int i = 0; i < array().GetSize(); ++i) held += array().GetHeldMeasure(i) != nullptr;
        return held;
    }
};

TEST_F(BlankMeasureState, OnlyMeasuresOfNothingWithoutHistoryAreKeptAsState) {
    struct SCase {
        const char* what;
        std::function<void(CTrackMeasure&)> fill;
        bool kept;
    };
    const std::vector<SCase> cases = {
        {"nothing", [](CTrackMeasure&) {}, true},
        {"a slice", [](CTrackMeasure& m) { m.FindOrCreateSlice(CSlice::FromTicks(480), nullptr, CreateMissing::Yes); },
         false},
        {"a clef change",
         [](CTrackMeasure& m) {
             new CTrackMidMeasureClef(nullptr, CTrackMidMeasureClef::AsClefPosition(CSlice::FromTicks(960)), kClefBass,
                                      &m);
         },
         false},
        {"a second zone",
         [](CTrackMeasure& m) { new CTrackMeasureZone(nullptr, &m, CSlice::FromTicks(960), kVoiceSingle, 3); }, false},
        {"a spacing adjustment", [](CTrackMeasure& m) { m.SetSpacingAdjustment(nullptr, 5); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTrackMeasure* m = measure(4);
        c.fill(*m);
        array().StandInBlankMeasures(4, 4);
        EXPECT_EQ(array().GetHeldMeasure(4) == nullptr, c.kept);
        // The next case starts again from a measure of nothing.
        CTrackMeasure* again = measure(4);
        if (!c.kept) {
            EXPECT_EQ(again, m);
            array().SetAt(4, nullptr);
            again->Delete(nullptr, 0);
            array().SetAt(4, new CTrackMeasure(nullptr, 4, &array(), song.GetConductor()->GetMeasureAt(4)));
        }
    }

    // A measure an undo record refers to stays an object.
    song.BeginTransaction("Clef", 0);
    measure(5)->SetClef(song.GetUndoManager(), kClefTreble);
    ASSERT_EQ(song.EndTransaction(0, false), 1);
    array().StandInBlankMeasures();
    EXPECT_NE(array().GetHeldMeasure(5), nullptr);
    EXPECT_EQ(array().GetHeldMeasure(6), nullptr);
}

TEST_F(BlankMeasureState, AMeasureReadAgainIsTheMeasureThatWasThere) {
    const test::FileBytes before = test::SaveSong(song);
    std::vector<SBlankMeasureState> states(kMeasures);
    for (int i = 0; i < kMeasures; ++i) ASSERT_TRUE(measure(i)->GetBlankState(states[size_t(i)]));

    array().StandInBlankMeasures();
    EXPECT_EQ(heldCount(), 0);
    for (int i = 0; i < kMeasures; ++i) {
        CTrackMeasure* m = measure(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(array().GetHeldMeasure(i), m);
        EXPECT_EQ(m->GetIndex(), i);
        EXPECT_EQ(m->GetOwner(), &array());
        EXPECT_EQ(m->GetTrack(), track);
        EXPECT_EQ(m->GetConductorMeasure(), song.GetConductor()->GetMeasureAt(i));
        SBlankMeasureState state;
        ASSERT_TRUE(m->GetBlankState(state));
        EXPECT_TRUE(state == states[size_t(i)]) << "measure " << i;
    }
}

// Saving writes a kept measure as the measure itself and keeps it as its
// state: the same bytes as with every measure made, in any mix of kept and
// made measures (the archive's indices run on past each kept one), and the
// file reads back.
TEST_F(BlankMeasureState, SavingWritesKeptMeasuresAsMeasuresAndKeepsThem) {
    // A second track, so that records follow the kept measures.
    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    other->EnsureMeasureCount(nullptr, kMeasures);
    other->GetMeasure(3, nullptr, CreateMissing::No)
        ->FindOrCreateSlice(CSlice::FromTicks(480), nullptr, CreateMissing::Yes);
    const test::FileBytes made = test::SaveSong(song);

    struct SCase {
        const char* what;
        int first, last;
    };
    const std::vector<SCase> cases = {{"all", 0, -1}, {"the middle", 2, 5}, {"the last", kMeasures - 1, -1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        array().StandInBlankMeasures(c.first, c.last);
        other->GetMeasureArray()->StandInBlankMeasures();
        const int held = heldCount();
        ASSERT_LT(held, kMeasures);
        EXPECT_EQ(test::SaveSong(song), made);
        EXPECT_EQ(heldCount(), held);
        EXPECT_EQ(other->GetHeldMeasure(0), nullptr);
        ASSERT_NE(other->GetHeldMeasure(3), nullptr);
        // The next case starts from made measures.
        array().MakeAllMeasures();
        other->GetMeasureArray()->MakeAllMeasures();
    }

    array().StandInBlankMeasures();
    std::string error;
    std::unique_ptr<CSong> read = test::LoadSong(test::SaveSong(song), &error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(test::SaveSong(*read), made);
}

// Saving is no edit: undo after it takes the song back as before.
TEST_F(BlankMeasureState, UndoAfterASaveTakesTheEditBack) {
    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    other->EnsureMeasureCount(nullptr, kMeasures);
    const test::FileBytes withOther = test::SaveSong(song);
    array().StandInBlankMeasures();
    other->GetMeasureArray()->StandInBlankMeasures();

    song.BeginTransaction("Clef", 0);
    measure(4)->SetClef(song.GetUndoManager(), kClefTreble);
    ASSERT_EQ(song.EndTransaction(0, false), 1);
    const test::FileBytes edited = test::SaveSong(song);
    EXPECT_NE(edited, withOther);
    EXPECT_EQ(other->GetMeasureArray()->GetHeldMeasure(4), nullptr);

    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(test::SaveSong(song), withOther);
    EXPECT_EQ(measure(4)->GetClef(), kClefBass);
    ASSERT_TRUE(song.GetUndoManager()->Redo());
    EXPECT_EQ(test::SaveSong(song), edited);
}

TEST_F(BlankMeasureState, AppendedMeasuresFollowTheClefAndKeyOfAState) {
    array().StandInBlankMeasures();
    CTrackMeasure* appended = track->GetMeasure(kMeasures + 1, nullptr, CreateMissing::Yes);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->GetClef(), kClefBass);
    EXPECT_EQ(appended->GetWrittenKey().m_count, 3);
    EXPECT_EQ(appended->GetWrittenKey().m_kind, kKeySharps);
}

TEST_F(BlankMeasureState, UndoOfADeletedTrackBringsItsMeasuresBack) {
    const test::FileBytes before = test::SaveSong(song);
    array().StandInBlankMeasures();
    song.BeginTransaction("Delete", 0);
    song.GetTrackList()->DeleteTrack(song.GetUndoManager(), track);
    ASSERT_EQ(song.EndTransaction(0, false), 1);
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(test::SaveSong(song), before);
    ASSERT_TRUE(song.GetUndoManager()->Redo());
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(test::SaveSong(song), before);

    // Deleted for good with its states, nothing is left behind (the leak check).
    array().StandInBlankMeasures();
    song.GetTrackList()->DeleteTrack(nullptr, track);
}

TEST_F(BlankMeasureState, ReadersOnTwoThreadsGetTheSameMeasures) {
    array().StandInBlankMeasures();
    std::vector<CTrackMeasure*> seen[2];
    auto read = [this](std::vector<CTrackMeasure*>& out) {
        for (int i = 0; i < kMeasures; ++i) out.push_back(array().GetAt(i));
    };
    std::thread other(read, std::ref(seen[1]));
    read(seen[0]);
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(heldCount(), kMeasures);
}

// Without undo, keys and dirty marks set on a kept measure of nothing give
// the state the same measure takes when made again and set: transposed
// tracks, keys given as written or as sounding, keys that change nothing.
TEST_F(BlankMeasureState, KeysAndDirtyMarksSetOnStatesEqualThoseSetOnMeasures) {
    song.SetUndoEnabled(0);
    struct SCase {
        int transposition, count, kind;
        bool written;
    };
    const std::vector<SCase> cases = {
        {0, 3, kKeySharps, true},   {0, 0, kKeySharps, true}, {2, 2, kKeyFlats, true},
        {-3, 4, kKeySharps, false}, {7, 6, kKeyFlats, false}, {-1, 3, kKeySharps, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.transposition) + " " + std::to_string(c.count) + " " + std::to_string(c.kind) +
                     (c.written ? " written" : " sounding"));
        track->SetTransposition(nullptr, c.transposition);
        array().StandInBlankMeasures();
        for (int i = 0; i < kMeasures; ++i) {
            const SBlankMeasureState* kept = array().GetState(i);
            ASSERT_NE(kept, nullptr) << i;
            SBlankMeasureState inState = *kept;
            CTrackMeasure::SetKeySignatureOf(inState, c.transposition, c.count, c.kind, c.written);
            CTrackMeasure* made = measure(i);
            made->SetKeySignature(nullptr, c.count, c.kind, c.written);
            SBlankMeasureState ofMeasure;
            ASSERT_TRUE(made->GetBlankState(ofMeasure));
            EXPECT_TRUE(inState == ofMeasure) << i;
        }
    }

    // Marking every measure dirty leaves the kept ones kept, each marked.
    for (int i = 0; i < kMeasures; ++i) measure(i)->SetDirtyFlag(false);
    array().StandInBlankMeasures();
    track->MarkAllMeasuresDirty();
    EXPECT_EQ(heldCount(), 0);
    for (int i = 0; i < kMeasures; ++i) EXPECT_TRUE(measure(i)->IsDirty()) << i;
}

}  // namespace blank_measure_state_test
