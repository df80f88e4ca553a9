// Track measures: creation on demand, slices and their notes, voice records,
// mid-measure clefs, keys under a transposition, and the dirty marks.
#include <gtest/gtest.h>

#include <string>

#include "MeasureFixture.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMidMeasureClef.h"

using namespace KE;
using namespace KE::test;

namespace track_measure_test {

// Adds nothing to the fixture but a suite name. Each test starts with a fresh song of four
// measures, each 1920 ticks long.
class TrackMeasures : public MeasureFixture {};

// Lists pitches in the order of the slice's own chain, so a test sees both the sorting and any
// pitch that occurs twice.
std::vector<int> pitchesOf(CTrackMeasureSlice* s) {
    std::vector<int> out;
    for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) out.push_back(n->GetPitch());
    return out;
}

// Without accidentals the kind is ignored, since zero sharps and zero flats are one key. Otherwise
// the spelling counts: six sharps and six flats differ here although they sound alike.
bool sameKey(const CKeySigDef& a, const CKeySigDef& b) {
    return a.m_count == b.m_count && (a.m_count == 0 || a.m_kind == b.m_kind);
}

TEST_F(TrackMeasures, MissingMeasuresAreMadeOnDemandCarryingClefAndKey) {
    CTrackMeasure* first = M(0);
    EXPECT_EQ(first->GetClef(), 1377);
    EXPECT_EQ(first->GetWrittenKey().m_count, 0);
    EXPECT_EQ(first->GetKeyChangeFlag(), 1);

    M(3)->SetClef(nullptr, 1377);
    // The starting clef is 1377 and the later one 354, so the new measures show which of the two
    // they inherit.
    M(3)->SetMidMeasureClef(T(960), 354);
    M(3)->SetKeySignature(nullptr, 3, kKeyFlats, /*givenIsWritten=*/true);

    // Without permission to create, a missing index answers null and the track does not grow.
    EXPECT_EQ(track->GetMeasure(5, nullptr, CreateMissing::No), nullptr);
    EXPECT_EQ(track->GetMeasureCount(), 4);

    // Index 5 is two past the last measure, so measure 4 has to be made as well. The conductor
    // grows to six measures along with the track.
    CTrackMeasure* fifth = track->GetMeasure(5, nullptr, CreateMissing::Yes);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(track->GetMeasureCount(), 6);
    for (int i = 4; i <= 5; ++i) {
        CTrackMeasure* m = M(i);
        EXPECT_EQ(m->GetIndex(), i);
        EXPECT_EQ(m->GetClef(), 354) << "the end clef of the measure before";
        EXPECT_TRUE(sameKey(m->GetWrittenKey(), CKeySigDef(3, kKeyFlats)));
        ASSERT_NE(m->GetConductorMeasure(), nullptr);
        EXPECT_EQ(m->GetConductorMeasure()->GetIndex(), i);
    }
    EXPECT_EQ(song.GetConductor()->GetMeasureCount(), 6);
}

TEST_F(TrackMeasures, NewMeasureHasOneSinglePlainZoneOverTheWholeMeasure) {
    CTrackMeasure* m = M(1);
    CTrackMeasureZone* zone = m->GetFirstZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetNext(), nullptr);
    EXPECT_EQ(zone->GetVoiceGroup(), kVoiceSingle);
    EXPECT_EQ(zone->GetTupletNumber(), 0);
    EXPECT_EQ(zone->GetStart(), T(0));
    EXPECT_EQ(zone->GetEndSlice(), T(1920));
    EXPECT_EQ(m->FindZoneAt(kVoiceAny, T(1920)), zone) << "the measure end belongs to the last zone";
    // A single-voice zone does not answer for the upper voice, although kVoiceAny finds it.
    EXPECT_EQ(m->FindZoneAt(kVoiceUpper, T(100)), nullptr);
}

TEST_F(TrackMeasures, SlicesStayOrderedAndAreFoundByExactValue) {
    CTrackMeasure* m = M(0);
    CTrackMeasureSlice* b = m->FindOrCreateSlice(T(960), nullptr, CreateMissing::Yes);
    CTrackMeasureSlice* a = m->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
    // This is the same fraction of the measure as T(960) with 7 ticks added, so it sorts directly
    // after it.
    CTrackMeasureSlice* c = m->FindOrCreateSlice(CSlice(960, 1920, 7), nullptr, CreateMissing::Yes);
    EXPECT_NE(b, c) << "a slice differing only in its tick offset is a second slice";
    EXPECT_EQ(m->GetFirstSlice(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(m->GetLastSlice(), c);
    EXPECT_EQ(m->FindOrCreateSlice(T(960), nullptr, CreateMissing::Yes), b);
    EXPECT_EQ(m->FindOrCreateSlice(T(480), nullptr, CreateMissing::No), nullptr);
    // No slice exists at 959 or at 1, so the searches settle on the neighbours at 0 and 960.
    EXPECT_EQ(m->FindSliceAtOrBefore(T(959)), a);
    EXPECT_EQ(m->FindSliceAtOrAfter(T(1)), b);

    // The slice is built by hand because FindOrCreateSlice would return the existing one.
    // InsertSlice refuses it, so the test still holds it and must release it.
    auto* duplicate = new CTrackMeasureSlice(nullptr, T(960), nullptr);
    EXPECT_THROW(m->InsertSlice(nullptr, duplicate), COndrelException);
    duplicate->DeleteUndoable(nullptr);
}

TEST_F(TrackMeasures, NotesAreKeptHighestFirstAndASecondOfOnePitchAndVoiceIsRefused) {
    Note(0, 0, 60, L(0, 480));
    Note(0, 0, 67, L(0, 480));
    // Voice 0 and voice 2 may hold the same pitch at one position. In the chain the voice 0 note
    // comes first.
    FakeNote* first64 = Note(0, 0, 64, L(0, 480), 0);
    FakeNote* other64 = Note(0, 0, 64, L(0, 480), 2);
    CTrackMeasureSlice* s = S(0, 0);
    EXPECT_EQ(pitchesOf(s), (std::vector<int>{67, 64, 64, 60}));
    EXPECT_EQ(s->GetFirstNote()->GetNextInSlice(), first64);
    EXPECT_EQ(first64->GetNextInSlice(), other64);

    // A new note defaults to voice 0, so this one clashes with first64. The slice answers with
    // code 10700 at once, where the entry check gives 10050 with the same text at the end of an
    // edit.
    auto* again = new FakeNote(nullptr);
    again->pitch = 64;
    try {
        s->AddEngraveObject(nullptr, again);
        FAIL() << "no error";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10700);
        EXPECT_EQ(e.GetMessage(), "Cannot add note overlapping  another with the same pitch, voice, and track");
    }
    // The same note registering itself at construction is accepted.
    auto* registering = new FakeNote(nullptr);
    registering->pitch = 64;
    registering->slice = nullptr;
    s->AddNote(nullptr, registering, /*duplicateCheck=*/false);
    // Four notes were accepted and the registering one makes five. The refused note was never
    // linked in, so it does not count and has to be released by hand.
    EXPECT_EQ(s->CountNotes(nullptr), 5);
    again->DeleteUndoable(nullptr);
}

TEST_F(TrackMeasures, SplitPitchLiesBetweenTheVoices) {
    Begin();
    M(0)->EditTupletZones(undo(), T(0), T(1920), /*strictlyBelow=*/false, 60, /*assignVoices=*/false, /*tidy=*/false,
                          /*upperWanted=*/true, /*lowerWanted=*/true);
    EXPECT_EQ(End(), 1);
    CTrackMeasureSlice* empty = M(0)->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes);
    // With no notes at the position the answer is a fixed 71.
    EXPECT_EQ(empty->GetSplitPitch(), 71);
    Note(0, 0, 60, L(0, 480), kVoiceLower);
    // With a lower note alone, its own pitch is the split.
    EXPECT_EQ(S(0, 0)->GetSplitPitch(), 60);
    Note(0, 0, 72, L(0, 480), kVoiceUpper);
    // Between 60 below and 72 above the split is the midpoint, (60 + 72) / 2 = 66.
    EXPECT_EQ(S(0, 0)->GetSplitPitch(), 66);
    // Outside a split region the question is a mistake.
    CTrackMeasureSlice* plain = M(1)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
    EXPECT_THROW(plain->GetSplitPitch(), COndrelException);
}

TEST_F(TrackMeasures, VoiceRecordOfTheOtherKindIsReplacedOnlyWhenAskedToCreate) {
    CTrackMeasureSlice* s = M(0)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
    CTrackMeasureSliceVoice* single = s->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
    ASSERT_NE(single, nullptr);
    // The slot for the upper voice holds a record of the single kind, which does not match. Asked
    // not to create, the slice answers null and keeps the old record.
    EXPECT_EQ(s->GetVoiceRecord(kVoiceUpper, nullptr, CreateMissing::No), nullptr);
    EXPECT_EQ(s->GetUpperRecord(), single);

    Begin();
    // The single and the upper record share one slot, so creating the upper one displaces the
    // single one. The undo manager is passed so that the displaced record can return.
    CTrackMeasureSliceVoice* upper = s->GetVoiceRecord(kVoiceUpper, undo(), CreateMissing::Yes);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetKind(), kVoiceUpper);
    EXPECT_EQ(s->GetUpperRecord(), upper);
    EXPECT_EQ(End(), 1);
    ASSERT_TRUE(undo()->Undo());
    // Undo brings back the very same record object, not an equal copy, so pointers taken before
    // the edit hold again.
    EXPECT_EQ(s->GetUpperRecord(), single);
    EXPECT_EQ(single->GetKind(), kVoiceSingle);
}

TEST_F(TrackMeasures, ClearingARestMarkWithoutARecordChangesNothing) {
    CTrackMeasureSlice* s = M(0)->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes);
    // Making the slice may have marked the measure, so the flag is reset before the calls that
    // must leave it alone.
    M(0)->SetDirtyFlag(false);
    // A missing record already means no mark. Clearing must not create a record just to store a
    // zero, nor mark the measure for engraving.
    s->SetRestMark(kVoiceSingle, 0);
    s->SetRestMark(kVoiceLower, 0);
    EXPECT_EQ(s->GetUpperRecord(), nullptr);
    EXPECT_EQ(s->GetLowerRecord(), nullptr);
    EXPECT_EQ(M(0)->IsDirty(), 0);
    s->SetRestMark(kVoiceSingle, 1);
    EXPECT_EQ(s->GetRestMark(kVoiceSingle), 1);
    EXPECT_EQ(s->GetRestMark(kVoiceUpper), 0) << "voice 1 does not fit a single-voice region";
    EXPECT_EQ(M(0)->IsDirty(), 1);
}

TEST_F(TrackMeasures, RemovingTheLastOrnamentOfAChainKeepsTheOthersLinked) {
    FakeOrnament* o[3];
    for (auto*& p : o) p = Ornament(0, 0, L(0, 0), L(0, 0), 0);
    CTrackMeasureSlice* s = S(0, 0);
    // Pushed at the head: o[2], o[1], o[0].
    EXPECT_EQ(s->GetFirstOrnament(), o[2]);
    // o[0] was added first and so is last in the chain. Removing it must end the chain at o[1] and
    // leave the head where it is.
    o[0]->Delete(nullptr, 1);
    EXPECT_EQ(s->GetFirstOrnament(), o[2]);
    EXPECT_EQ(o[2]->GetNextOrnament(), o[1]);
    EXPECT_EQ(o[1]->GetNextOrnament(), nullptr);
}

TEST_F(TrackMeasures, CopyingSlicesCopiesRecordsAndOneEventPerPlayedNote) {
    FakeNote* n = Note(0, 0, 60, L(0, 960));
    FakeNote* piece = Piece(n, 0, 480);
    // Both pieces point to one event, as they are one played note. The copy has to keep that
    // sharing with a new event.
    n->event = piece->event = track->CreateNoteOnOffEvents(nullptr, 0, 60, 100, 960, 64);
    S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes)->SetRestMark(1);
    // The lower slot gets a record of its own, so the copy with kVoiceAny has to carry over both
    // records of the slice.
    S(0, 0)->GetVoiceRecord(kVoiceLower, nullptr, CreateMissing::Yes)->SetHiddenRest(1);

    CTrack* other = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    other->EnsureMeasureCount(nullptr, 4);
    CTrackMeasure* dest = other->GetMeasure(1, nullptr, CreateMissing::No);
    // The map from old to new events is passed to both calls. The second call finds the event
    // copied by the first and reuses it, where an empty map would lead to a second copy.
    std::map<CMidiEvent*, CMidiEvent*> events;
    dest->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes)
        ->CopyContentsFrom(nullptr, S(0, 0), nullptr, 1, 1920, events, kVoiceAny, /*skipTied=*/false, -1);
    dest->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes)
        ->CopyContentsFrom(nullptr, S(0, 480), nullptr, 1, 1920, events, kVoiceAny, /*skipTied=*/false, -1);

    CTrackMeasureSlice* d0 = dest->FindOrCreateSlice(T(0), nullptr, CreateMissing::No);
    ASSERT_NE(d0->GetUpperRecord(), nullptr);
    ASSERT_NE(d0->GetLowerRecord(), nullptr);
    EXPECT_EQ(d0->GetUpperRecord()->GetRestMark(), 1);
    EXPECT_EQ(d0->GetLowerRecord()->GetHiddenRest(), 1);
    auto* c0 = static_cast<FakeNote*>(d0->GetFirstNote());
    auto* c1 = static_cast<FakeNote*>(dest->FindOrCreateSlice(T(480), nullptr, CreateMissing::No)->GetFirstNote());
    ASSERT_NE(c0, nullptr);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c0->event, nullptr);
    EXPECT_EQ(c0->event, c1->event) << "the pieces of one played note share one copied event";
    EXPECT_NE(c0->event, n->event);
    // One note-on and its note-off. Copying the event once per piece would give four.
    EXPECT_EQ(other->GetEventStream()->CountEvents(), 2);
    ASSERT_NE(c0->event->GetNoteOff(), nullptr);
    // Measure 1 starts at 1920, the shift passed to the copy: the note-on moves from 0 to 1920 and
    // the note-off from 960 to 2880.
    EXPECT_EQ(c0->event->GetTime(), 1920);
    EXPECT_EQ(c0->event->GetNoteOff()->GetTime(), 2880);
}

TEST_F(TrackMeasures, ScalingKeepsSlicesWithAttacksAndRescalesZones) {
    CTrackMeasure* m = M(0);
    m->ClipTupletZones(nullptr, kVoiceSingle, 3, T(480), T(960), /*makeSlices=*/false, /*fitAllNotes=*/false);
    Note(0, 480, 60, L(0, 640));
    // A slice with no note in it, to contrast with the one at 480 that holds an attack.
    m->FindOrCreateSlice(T(1200), nullptr, CreateMissing::Yes);
    // The arguments 1 and 2 double each position: 480 becomes 960, and 1200 would become 2400.
    m->ScaleBy(nullptr, 1, 2);
    EXPECT_NE(S(0, 960), nullptr);
    EXPECT_EQ(S(0, 2400), nullptr) << "a slice without an attack goes";
    // The triplet does not survive scaling; each zone left is a plain one.
    for (CTrackMeasureZone* z = m->GetFirstZone(); z; z = z->GetNext()) EXPECT_EQ(z->GetTupletNumber(), 0);
    // A ratio with zero as its second number is refused with an exception.
    EXPECT_THROW(m->ScaleBy(nullptr, 1, 0), COndrelException);
}

// ---------------------------------------------------------------------------
// Mid-measure clefs

TEST_F(TrackMeasures, AClefSortsBeforeTheNotesAtItsPositionAndAppliesToThem) {
    CTrackMeasure* m = M(0);
    m->SetMidMeasureClef(T(960), 354);
    CTrackMidMeasureClef* clef = m->GetFirstMidMeasureClef();
    ASSERT_NE(clef, nullptr);
    EXPECT_LT(clef->GetPosition(), T(960)) << "offset -10001 sorts before the note slice";
    EXPECT_EQ(m->GetClefAt(T(960), /*orBefore=*/true), 354);
    EXPECT_EQ(m->GetClefAt(T(1440), /*orBefore=*/true), 354);
    EXPECT_EQ(m->GetClefAt(T(480), /*orBefore=*/true), 1377);
    EXPECT_EQ(m->GetClefAt(T(1440), /*orBefore=*/false), 1377)
        << "without or-before only a clef at the position counts";
    EXPECT_EQ(m->GetEndClef(), 354);

    // Setting a clef where one already stands changes its code in place. The object stays the same
    // and the chain does not grow.
    m->SetMidMeasureClef(T(960), 867);
    EXPECT_EQ(m->GetFirstMidMeasureClef(), clef);
    EXPECT_EQ(clef->GetNext(), nullptr);
    EXPECT_EQ(clef->GetClef(), 867);
}

TEST_F(TrackMeasures, SettingTheStartingClefRemovesLeadingClefsOfThatCode) {
    CTrackMeasure* m = M(0);
    // The clefs at 480 and 960 say 354, the code about to become the starting clef, so both turn
    // redundant. The 1377 at 1440 ends the run, and the 354 at 1680 is a real change back.
    m->SetMidMeasureClef(T(480), 354);
    m->SetMidMeasureClef(T(960), 354);
    m->SetMidMeasureClef(T(1440), 1377);
    m->SetMidMeasureClef(T(1680), 354);
    Begin();
    m->SetClef(undo(), 354);
    EXPECT_EQ(End(), 1);
    ASSERT_NE(m->GetFirstMidMeasureClef(), nullptr);
    EXPECT_EQ(m->GetFirstMidMeasureClef()->GetClef(), 1377);
    ASSERT_NE(m->GetFirstMidMeasureClef()->GetNext(), nullptr);
    EXPECT_EQ(m->GetFirstMidMeasureClef()->GetNext()->GetClef(), 354) << "a later clef after another code stays";
    // The remaining 1377 differs from the code asked about, so the answer is true.
    EXPECT_TRUE(m->HasMidMeasureClefOtherThan(354));

    // One undo has to restore the starting clef and the removed clefs together; the first in the
    // chain is again the one at 480.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(m->GetClef(), 1377);
    ASSERT_NE(m->GetFirstMidMeasureClef(), nullptr);
    EXPECT_EQ(m->GetFirstMidMeasureClef()->GetPosition().m_num, 480);
}

// ---------------------------------------------------------------------------
// Keys: sounding = written + t

TEST_F(TrackMeasures, WrittenAndSoundingKeysRoundTripUnderTheTransposition) {
    // For each transposition, measure 0 goes from written to sounding, and measure 1 starts from
    // that sounding key and goes back. Both directions are thus checked against each other.
    for (int t : {-2, -9, -12}) {
        track->SetTransposition(nullptr, t);
        for (int kind : {kKeySharps, kKeyFlats}) {
            for (int count = 0; count <= 5; ++count) {
                // A count of zero is stored with the kind for no accidentals, whichever kind the
                // loop is at.
                const CKeySigDef written(count, count ? kind : kKeyNoAccidentals);
                CTrackMeasure* a = M(0);
                a->SetKeySignature(nullptr, written.m_count, written.m_kind, /*givenIsWritten=*/true);
                const CKeySigDef sounding = a->GetSoundingKey();
                CKeySigDef expected = written;
                expected.Transpose(t);
                EXPECT_TRUE(sameKey(sounding, expected)) << "t " << t << " count " << count;

                CTrackMeasure* b = M(1);
                b->SetKeySignature(nullptr, sounding.m_count, sounding.m_kind, /*givenIsWritten=*/false);
                EXPECT_TRUE(sameKey(b->GetSoundingKey(), sounding));
                const CKeySigDef back = b->GetWrittenKey();
                // The way back may choose the other spelling of the same key, such as seven sharps
                // for five flats, so an equivalent pair also passes.
                EXPECT_TRUE(sameKey(back, written) || back.IsEquivalentPair(written))
                    << "t " << t << " count " << count << " kind " << kind << " back " << back.m_count << "/"
                    << back.m_kind;
            }
        }
    }
}

TEST_F(TrackMeasures, BFlatTrumpetWrittenCSoundsBFlat) {
    track->SetTransposition(nullptr, -2);
    M(0)->SetKeySignature(nullptr, 0, kKeyNoAccidentals, /*givenIsWritten=*/true);
    M(0)->SetKeySignature(nullptr, 1, kKeySharps, /*givenIsWritten=*/true);  // written G
    EXPECT_TRUE(sameKey(M(0)->GetSoundingKey(), CKeySigDef(1, kKeyFlats))) << "G - 2 semitones = F";
    // Written is sounding minus t, so B flat goes up two semitones to C.
    M(1)->SetKeySignature(nullptr, 2, kKeyFlats, /*givenIsWritten=*/false);  // sounding B flat
    EXPECT_TRUE(sameKey(M(1)->GetWrittenKey(), CKeySigDef(0, kKeyNoAccidentals))) << "written C";
}

TEST_F(TrackMeasures, SettingTheSameKeyRecordsNothing) {
    CTrackMeasure* m = M(0);
    m->SetKeySignature(nullptr, 2, kKeySharps, /*givenIsWritten=*/true);
    // The first call changed the key and may have marked the measure. With the flag reset, a mark
    // found later can come from nothing but the repeated call.
    m->SetDirtyFlag(false);
    Begin();
    m->SetKeySignature(undo(), 2, kKeySharps, /*givenIsWritten=*/true);
    // An edit that sets the same key must leave the measure out of the undo record as well as
    // unmarked.
    EXPECT_FALSE(m->IsRecordedIn(undo()));
    EXPECT_EQ(m->IsDirty(), 0);
    End();
}

TEST_F(TrackMeasures, AnEquivalentSoundingSpellingIsKept) {
    // With t = 2 the written key lies two semitones below the sounding one: G flat is written E,
    // four sharps.
    track->SetTransposition(nullptr, 2);
    CTrackMeasure* m = M(0);
    m->SetKeySignature(nullptr, 6, kKeyFlats, /*givenIsWritten=*/false);  // sounding G flat
    EXPECT_TRUE(sameKey(m->GetWrittenKey(), CKeySigDef(4, kKeySharps))) << "written E";
    // Written E sounds F sharp, the same sound as G flat: G flat stays.
    m->SetKeySignature(nullptr, 4, kKeySharps, /*givenIsWritten=*/true);
    EXPECT_TRUE(sameKey(m->GetSoundingKey(), CKeySigDef(6, kKeyFlats)));
    // A sounding key always rewrites the written one.
    m->SetKeySignature(nullptr, 6, kKeySharps, /*givenIsWritten=*/false);
    // This time the sounding key was given directly, so the new spelling with six sharps replaces
    // G flat. The written key is E again.
    EXPECT_TRUE(sameKey(m->GetSoundingKey(), CKeySigDef(6, kKeySharps)));
    EXPECT_TRUE(sameKey(m->GetWrittenKey(), CKeySigDef(4, kKeySharps)));
}

// ---------------------------------------------------------------------------
// Dirty marks

TEST_F(TrackMeasures, DirtyMarksReachANeighbourOnlyThroughGraceNotesInATransaction) {
    // The group is attached at the start of measure 1 but spans 1800 of measure 0 to the barline,
    // so the engraving of the two measures depends on each other.
    FakeOrnament* group = Ornament(1, 0, L(0, 1800), L(1, 0));
    for (int i = 0; i < 4; ++i) M(i)->SetDirtyFlag(false);

    M(0)->MarkDirty();
    EXPECT_EQ(M(0)->IsDirty(), 1);
    EXPECT_EQ(M(1)->IsDirty(), 0) << "outside a transaction only the measure itself";

    M(0)->SetDirtyFlag(false);
    Begin();
    M(0)->MarkDirty();
    // The same call as before now reaches measure 1, because a transaction is open.
    EXPECT_EQ(M(1)->IsDirty(), 1) << "the group at the next measure's start reaches back";
    End();

    // A group hanging on its anchor note is written before the barline.
    for (int i = 0; i < 4; ++i) M(i)->SetDirtyFlag(false);
    // The dependence is now tested from the other side: marking measure 1 has to mark measure 0,
    // where the group is drawn.
    group->ownPosition = 0;
    Begin();
    M(1)->MarkDirty();
    End();
    EXPECT_EQ(M(0)->IsDirty(), 1);
    // No grace notes link measure 1 to measure 2, so the mark does not spread forward.
    EXPECT_EQ(M(2)->IsDirty(), 0);
}

TEST_F(TrackMeasures, UndoMarksTheRestoredMeasureDirty) {
    CTrackMeasure* m = M(2);
    Begin();
    m->SetSpacingAdjustment(undo(), 12);
    End();
    m->SetDirtyFlag(false);
    // NeedsEngraving looks at both marks, so both are cleared to show that undo alone sets the
    // measure's mark again.
    m->GetConductorMeasure()->SetDirtyFlag(false);
    EXPECT_FALSE(m->NeedsEngraving());
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(m->GetSpacingAdjustment(), 0);
    EXPECT_TRUE(m->NeedsEngraving());

    m->SetDirtyFlag(false);
    m->GetConductorMeasure()->SetDirtyFlag(true);
    EXPECT_TRUE(m->NeedsEngraving()) << "the conductor measure's mark counts too";
}

TEST_F(TrackMeasures, ShiftingTheIndexMovesTheNoteEnds) {
    FakeNote* n = Note(1, 0, 60, L(2, 480));
    Begin();
    // Shifting by 2 turns index 1 into 3, and the note's end moves along from measure 2 to measure
    // 4. An end left behind would lie before the note's own start.
    M(1)->ShiftIndex(undo(), 2);
    // The shift changes the stored index and not the place in the track's array, so M(1) still
    // finds this measure.
    EXPECT_EQ(M(1)->GetIndex(), 3);
    EXPECT_EQ(n->end, L(4, 480));
    End();
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(1)->GetIndex(), 1);
    // The note is recorded for undo along with the measure, so index and end return together.
    EXPECT_EQ(n->end, L(2, 480));
}

TEST_F(TrackMeasures, DumpNamesTheMeasure) {
    std::string text;
    M(3)->Dump(text);
    // The line carries the zero-based index, and an empty measure adds nothing after it.
    EXPECT_EQ(text, "  measure no 3\n");
}

}  // namespace track_measure_test
