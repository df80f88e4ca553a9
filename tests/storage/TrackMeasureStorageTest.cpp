// Track measures, their slices, voice records, zones, mid-measure clefs and
// layout items in the song file: the current form written, read and written
// again, and the forms of older files with their defaults.
#include <gtest/gtest.h>

#include "StorageFixture.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE::test {
namespace {

template <class T>
T* Attach(CTrackPosition* owner, T* object) {
    owner->AddEngraveObject(nullptr, object);
    return object;
}

// The slice is not assigned here, unlike the ornaments and text cells below, which get their owner
// by hand before they are attached.
StoredNote* AddNote(CTrackMeasureSlice* slice, int pitch, int voice) {
    auto* n = new StoredNote;
    n->pitch = pitch;
    n->voice = voice;
    return Attach(slice, n);
}

// A measure holding something of every kind a track measure stores.
class FullTrackMeasure : public ::testing::Test {
protected:
    MeasurePair pair;
    CTrackMeasure* m = pair.track;

    // The values are chosen to differ from each other and mostly from zero, so that a field lost
    // or swapped with its neighbour shows up after reading.
    void SetUp() override {
        m->SetClef(nullptr, 354);
        m->SetKeySignature(nullptr, 3, kKeyFlats, /*givenIsWritten=*/true);
        m->SetKeyChangeFlag(nullptr, false);
        m->SetSpacingAdjustment(nullptr, -12);
        m->SetMidMeasureClef(T(480), 1377);
        m->SetMidMeasureClef(T(1440), 867);

        // The constructor links the zone into the measure, so the results are not kept. With the
        // zone already present at tick 0 the list has four entries, two of them at 960 for the two
        // voice groups.
        new CTrackMeasureZone(nullptr, m, T(960), kVoiceUpper, 3);
        new CTrackMeasureZone(nullptr, m, T(960), kVoiceLower, 0);
        new CTrackMeasureZone(nullptr, m, T(1440), kVoiceSingle, 0);
        // The flag is worked out here, before the measure has a slice or a note. The round trip
        // compares it with this measure's own flag, not with a fixed number.
        m->GetFirstZone()->UpdateEmptyFlag(nullptr);

        CTrackMeasureSlice* s0 = m->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
        // The pitches are added out of order on purpose: 60, 67, 64 must stand in the slice as 67,
        // 64, 60, and the file has to keep that order.
        AddNote(s0, 60, 0);
        AddNote(s0, 67, 0);
        AddNote(s0, 64, 0);
        CTrackMeasureSliceVoice* upper = s0->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
        upper->SetRestMark(1);
        upper->SetHiddenRest(1);
        upper->SetCollapsedTie(7);
        auto* beam = new StoredBeamGroup;
        beam->voice = upper;
        beam->value = 5;
        Attach(upper, beam);
        CTrackMeasureSliceVoice* lower = s0->GetVoiceRecord(kVoiceLower, nullptr, CreateMissing::Yes);
        auto* articulation = new StoredArticulation;
        articulation->voice = lower;
        articulation->value = 8;
        Attach(lower, articulation);

        CTrackMeasureSlice* s1 = m->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes);
        for (int kind : {1, 2}) {
            auto* o = new StoredOrnament;
            o->slice = s1;
            o->kind = kind;
            Attach(s1, o);  // pushed at the head: 2, 1
        }
        CTrackMeasureSlice* s2 = m->FindOrCreateSlice(T(960), nullptr, CreateMissing::Yes);
        // The style mark sits in the middle so that its separate pass is visible: the list is 11,
        // 22, 33 here and 11, 33, 22 after reading.
        for (int value : {11, 22, 33}) {
            StoredTextCell* cell = value == 22 ? new StoredStyleMark : new StoredTextCell;
            cell->slice = s2;
            cell->value = value;
            Attach(s2, cell);
        }
        AddNote(s2, 72, 1);
        // A slice holding only the style mark writes no list in the base pass.
        CTrackMeasureSlice* s3 = m->FindOrCreateSlice(T(1680), nullptr, CreateMissing::Yes);
        auto* mark = new StoredStyleMark;
        mark->slice = s3;
        mark->value = 44;
        Attach(s3, mark);

        // Two of each kind are needed to check order and links. The slur values are ten times the
        // text values, 10 and 20, so the two lists cannot be confused.
        for (int value : {1, 2}) {
            auto* text = new StoredFreeText;
            text->measure = m;
            text->value = value;
            Attach(m, text);  // newest first: 2, 1
            auto* slur = new StoredSlur;
            slur->measure = m;
            slur->value = 10 * value;
            Attach(m, slur);
        }
        // The item is filed under a null key, and the test reads the offset back with the same
        // null key.
        m->FindLayoutItem(nullptr, CreateMissing::Yes, nullptr)->SetStaffOffset(nullptr, -40);
    }

    // The first list goes into the base pass, the second into the later passes. The last pass
    // number decides how far the file goes: 617 includes the style marks, 607 stops before them.
    std::vector<std::uint8_t> SaveBoth(CTrackMeasure* track, WORD lastPass = 617) {
        return Save({track}, {track->GetConductorMeasure(), track}, lastPass);
    }
    // The order of the later passes must match SaveBoth, conductor measure first. That measure is
    // reached through the track measure, so the base read has to come before it.
    CTrackMeasure* ReadBoth(Loaded& in) {
        auto* track = in.Read<CTrackMeasure>();
        in.ReadLaterPasses({track->GetConductorMeasure(), track});
        return track;
    }
};

// The cast is unchecked: it holds because the fixtures attach just StoredTextCell objects, or the
// style mark derived from it, to the slices passed in.
std::vector<int> Values(const CTrackMeasureSlice* s) {
    std::vector<int> out;
    for (CTrackMeasureSliceEngrave* o : s->GetAttachedObjects()) out.push_back(static_cast<StoredTextCell*>(o)->value);
    return out;
}

TEST_F(FullTrackMeasure, WrittenReadAndWrittenAgainIsByteIdenticalAndKeepsEveryField) {
    // Equal bytes alone would not reveal a field that is neither written nor read, so the checks
    // after the second save look at the fields one by one.
    const std::vector<std::uint8_t> first = SaveBoth(m);
    Loaded in(first);
    CTrackMeasure* r = ReadBoth(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(SaveBoth(r), first);

    EXPECT_EQ(r->GetIndex(), 0);
    EXPECT_EQ(r->GetClef(), 354);
    EXPECT_EQ(r->GetWrittenKey(), m->GetWrittenKey());
    EXPECT_EQ(r->GetSoundingKey(), m->GetSoundingKey());
    EXPECT_EQ(r->GetKeyChangeFlag(), 0);
    EXPECT_EQ(r->GetSpacingAdjustment(), -12);
    EXPECT_EQ(r->IsDirty(), 1);
    ASSERT_TRUE(r->GetConductorMeasure());
    // A conductor measure names itself as its conductor measure, and this self reference has to
    // survive loading.
    EXPECT_EQ(r->GetConductorMeasure()->GetConductorMeasure(), r->GetConductorMeasure());

    // Zones in list order with their links.
    std::vector<std::tuple<LONG, int, int>> zones;
    const CTrackMeasureZone* prev = nullptr;
    // The step expression stores the current zone in prev before moving on, so each back link is
    // compared with the zone just visited, and the first with null.
    for (CTrackMeasureZone* z = r->GetFirstZone(); z; prev = z, z = z->GetNext()) {
        EXPECT_EQ(z->GetPrev(), prev);
        EXPECT_EQ(z->GetParent(), r);
        zones.emplace_back(z->GetStart().ToTicks(), z->GetVoiceGroup(), z->GetTupletNumber());
    }
    EXPECT_EQ(zones, (std::vector<std::tuple<LONG, int, int>>{
                         {0, kVoiceSingle, 0}, {960, kVoiceUpper, 3}, {960, kVoiceLower, 0}, {1440, kVoiceSingle, 0}}));
    EXPECT_EQ(r->GetFirstZone()->GetEmptyFlag(), m->GetFirstZone()->GetEmptyFlag());

    // Slices with their links, notes, voice records, ornaments and attached objects.
    std::vector<LONG> at;
    const CTrackMeasureSlice* before = nullptr;
    for (CTrackMeasureSlice* s = r->GetFirstSlice(); s; before = s, s = s->GetNext()) {
        EXPECT_EQ(s->GetPrev(), before);
        at.push_back(s->GetValue().ToTicks());
    }
    // After the loop, before holds the slice visited last, which proves that the stored end of the
    // list agrees with its forward links.
    EXPECT_EQ(before, r->GetLastSlice());
    EXPECT_EQ(at, (std::vector<LONG>{0, 480, 960, 1680}));
    CTrackMeasureSlice* s0 = r->GetFirstSlice();
    std::vector<int> pitches;
    for (CTrackMeasureNote* n : s0->GetNotes()) {
        EXPECT_EQ(n->GetSlice(), s0);
        pitches.push_back(n->GetPitch());
    }
    EXPECT_EQ(pitches, (std::vector<int>{67, 64, 60}));
    EXPECT_EQ(s0->GetLastNote()->GetPitch(), 60);
    CTrackMeasureSliceVoice* upper = s0->GetUpperRecord();
    ASSERT_TRUE(upper && s0->GetLowerRecord());
    EXPECT_EQ(upper->GetParent(), s0);
    EXPECT_EQ(upper->GetKind(), kVoiceSingle);
    EXPECT_EQ(upper->GetRestMark(), 1);
    EXPECT_EQ(upper->GetHiddenRest(), 1);
    EXPECT_EQ(upper->GetCollapsedTie(), 7);
    EXPECT_EQ(static_cast<StoredBeamGroup*>(upper->GetBeamGroup())->value, 5);
    EXPECT_EQ(static_cast<StoredArticulation*>(s0->GetLowerRecord()->GetArticulation())->value, 8);
    CTrackMeasureSlice* s1 = s0->GetNext();
    ASSERT_TRUE(s1->GetFirstOrnament() && s1->GetFirstOrnament()->GetNextOrnament());
    EXPECT_EQ(static_cast<StoredOrnament*>(s1->GetFirstOrnament())->kind, 2);
    EXPECT_EQ(static_cast<StoredOrnament*>(s1->GetFirstOrnament()->GetNextOrnament())->kind, 1);
    // The style mark comes back from its own pass, after the other members.
    EXPECT_EQ(Values(s1->GetNext()), (std::vector<int>{11, 33, 22}));
    EXPECT_EQ(Values(r->GetLastSlice()), (std::vector<int>{44}));

    // Clefs, free texts and spanning objects in their orders.
    std::vector<std::pair<LONG, int>> clefs;
    for (CTrackMidMeasureClef* c = r->GetFirstMidMeasureClef(); c; c = c->GetNext())
        clefs.emplace_back(c->GetPosition().ToTicks(), c->GetClef());
    EXPECT_EQ(clefs, (std::vector<std::pair<LONG, int>>{{480, 1377}, {1440, 867}}));
    // The offset is checked apart from the ticks, since comparing ticks alone would not show that
    // it was lost.
    EXPECT_EQ(r->GetFirstMidMeasureClef()->GetPosition().m_offset, kMidMeasureClefOffset);
    auto* text = static_cast<StoredFreeText*>(r->GetFirstFreeText());
    ASSERT_TRUE(text && text->next);
    EXPECT_EQ(text->value, 2);
    EXPECT_EQ(static_cast<StoredFreeText*>(text->next)->value, 1);
    EXPECT_EQ(text->next->GetPrevInMeasure(), text);
    auto* slur = static_cast<StoredSlur*>(r->GetFirstSpanningObject());
    ASSERT_TRUE(slur && slur->next);
    EXPECT_EQ(slur->value, 20);
    EXPECT_EQ(r->GetLayoutItemValue(nullptr), -40);

    r->CheckLoadedContents();
}

// Without the late pass the style marks stay away: they are not in the base pass.
TEST_F(FullTrackMeasure, StyleMarksLiveInTheirOwnPass) {
    // The reader is told the same last pass, 607, that the file was written with; otherwise it
    // would look for data that is not there.
    Loaded in(SaveBoth(m, 607), 600, 607);
    CTrackMeasure* r = ReadBoth(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(Values(r->GetFirstSlice()->GetNext()->GetNext()), (std::vector<int>{11, 33}));
    EXPECT_TRUE(Values(r->GetLastSlice()).empty());
}

// Saving leaves the measure's own list as it was: its undo records name its nodes.
TEST_F(FullTrackMeasure, SavingDoesNotReorderTheAttachedList) {
    SaveBoth(m);
    EXPECT_EQ(Values(m->FindSliceAtOrAfter(T(960))), (std::vector<int>{11, 22, 33}));
}

// ---------------------------------------------------------------------------
// Older files

// A track measure with one zone and nothing else, as a file of version v holds it.
std::vector<std::uint8_t> OlderTrackMeasure(int v, int olderKeyCount) {
    // The calls follow the file byte by byte, so their order is the format. References count
    // classes and objects together: the measure's class is 1 and the measure 2, the zone's class 3
    // and the zone 4. Hence ref(2) is the zone's parent and ref(4) names the zone again.
    Bytes b;
    b.newClass("CTrackMeasure", v).null().w(3).null().null().w(354).w(2).w(kKeySharps);
    // From 499 on, a second key is stored with its own flag byte. Before that there is an older
    // key record, whose count the test cases vary.
    if (v >= 499)
        b.w(1).w(kKeySharps).b(1);
    else
        b.w(olderKeyCount).w(kKeySharps);
    b.null().null().null();
    if (v >= 408) b.null();
    b.newClass("CTrackMeasureZone", v).ref(2).slice(0).w(0).w(0);
    // Each flag byte has its own starting version, so a 475 file has one and a 476 file both. They
    // belong to the zone and must come before the measure continues.
    if (v >= 475) b.b(0);
    if (v >= 476) b.b(1);
    b.null();
    if (v >= 405) b.w(-7);
    b.d(1).ref(4).d(0).d(0);
    if (v >= 408) b.d(0);
    // A layout list with one item: a null key and the offset 25, which the test expects back from
    // version 461 on.
    if (v >= 461) b.b(1).w(1).null().w(25);
    return b.Take();
}

struct OlderMeasureCase {
    int version;
    int olderKeyCount;
    int spacing;
    int keyChange;
    bool layout;
};

class OlderTrackMeasureTest : public ::testing::TestWithParam<OlderMeasureCase> {};

TEST_P(OlderTrackMeasureTest, ReadsWithTheDefaultsOfItsVersion) {
    const OlderMeasureCase c = GetParam();
    // The last pass is 0 because these files hold just the base record; nothing is read after it.
    Loaded in(OlderTrackMeasure(c.version, c.olderKeyCount), c.version, 0);
    CTrackMeasure* r = in.Read<CTrackMeasure>();
    ASSERT_TRUE(r);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(r->GetIndex(), 3);
    EXPECT_EQ(r->GetClef(), 354);
    EXPECT_EQ(r->GetWrittenKey(), CKeySigDef(2, kKeySharps));
    // The older key record does not supply the sounding key, so files before 499 get a default
    // one.
    EXPECT_EQ(r->GetSoundingKey(), c.version >= 499 ? CKeySigDef(1, kKeySharps) : CKeySigDef());
    EXPECT_EQ(r->GetKeyChangeFlag(), c.keyChange);
    EXPECT_EQ(r->GetSpacingAdjustment(), c.spacing);
    EXPECT_EQ(r->GetFirstFreeText(), nullptr);
    EXPECT_EQ(r->GetLayoutList() != nullptr, c.layout);
    if (c.layout) {
        EXPECT_EQ(r->GetLayoutItemValue(nullptr), 25);
    }
    ASSERT_TRUE(r->GetFirstZone());
    EXPECT_EQ(r->GetFirstZone()->GetEmptyFlag(), c.version >= 476 ? 1 : 0);
}

// The versions sit on the edges of the format steps: 404 is just below the spacing at 405, 407
// below the free texts at 408, 460 below the layout list at 461, 498 below the new keys at 499. In
// the older files the key change flag depends on the older count: 2 equals the written key and
// gives 1, while 5 differs and gives 0. From 499 the count is not written, so it is 0.
INSTANTIATE_TEST_SUITE_P(Versions, OlderTrackMeasureTest,
                         ::testing::Values(OlderMeasureCase{404, 2, 0, 1, false},   // no spacing
                                           OlderMeasureCase{407, 5, -7, 0, false},  // no free texts
                                           OlderMeasureCase{460, 2, -7, 1, false},  // no layout list
                                           OlderMeasureCase{498, 2, -7, 1, true},   // older key record
                                           OlderMeasureCase{499, 0, -7, 1, true},
                                           OlderMeasureCase{600, 0, -7, 1, true}));

TEST(OlderSliceRecords, Schema423HoldsTheListBodyAndNoOrnaments) {
    for (int schema : {423, 473, 474}) {
        SCOPED_TRACE(schema);
        Bytes b;
        b.newClass("CTrackMeasureSlice", schema).null();
        // Schema 423 has the list inside the slice record: a count of one and then the object,
        // whose ref(2) points back to the slice. From 424 a single null reference takes its place.
        if (schema < 424)
            b.w(1).newClass("StoredTextCell", 600).ref(2).d(9);
        else
            b.null();
        b.slice(480).null().null().null().null();
        // Schema 474 adds one more reference. With 473 it must not be asked for, or the read would
        // run past the end of the record.
        if (schema >= 474) b.null();
        Loaded in(b.Take(), schema, 0);
        auto* s = in.Read<CTrackMeasureSlice>();
        ASSERT_TRUE(s);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(s->GetValue().ToTicks(), 480);
        EXPECT_EQ(Values(s), schema < 424 ? std::vector<int>{9} : std::vector<int>{});
        EXPECT_EQ(s->GetFirstOrnament(), nullptr);
    }
}

TEST(OlderSliceRecords, VoiceRecordsBeforeRestMarksAndCollapsedTies) {
    struct Case {
        int schema, restMark, collapsed;
    };
    // Schema 468 separates the two steps: it has the two flag bytes that start at 412 but not yet
    // the tie word of 469, so the tie must be 0 there and 5 one schema later.
    for (Case c : {Case{411, 0, 0}, Case{468, 1, 0}, Case{469, 1, 5}}) {
        SCOPED_TRACE(c.schema);
        Bytes b;
        b.newClass("CTrackMeasureSliceVoice", c.schema).null().w(kVoiceUpper).null().null();
        if (c.schema >= 412) b.b(1).b(1);
        if (c.schema >= 469) b.w(5);
        Loaded in(b.Take(), c.schema, 0);
        auto* v = in.Read<CTrackMeasureSliceVoice>();
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(v->GetKind(), kVoiceUpper);
        EXPECT_EQ(v->GetRestMark(), c.restMark);
        // Both flags arrive with the same schema and are written as 1, so one expected value
        // serves for the two.
        EXPECT_EQ(v->GetHiddenRest(), c.restMark);
        EXPECT_EQ(v->GetCollapsedTie(), c.collapsed);
    }
}

TEST(OlderSliceRecords, ZoneFlagsArriveWithTheirSchemas) {
    struct Case {
        int schema, ornamentOnly, empty;
    };
    // Three neighbouring schemas show that the bytes come in one at a time, first the
    // ornament-only flag and then the empty flag; an absent one reads as 0.
    for (Case c : {Case{474, 0, 0}, Case{475, 1, 0}, Case{476, 1, 1}}) {
        SCOPED_TRACE(c.schema);
        Bytes b;
        b.newClass("CTrackMeasureZone", c.schema).null().slice(960).w(kVoiceLower).w(5);
        if (c.schema >= 475) b.b(1);
        if (c.schema >= 476) b.b(1);
        Loaded in(b.Take(), c.schema, 0);
        auto* z = in.Read<CTrackMeasureZone>();
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_EQ(z->GetStart().ToTicks(), 960);
        EXPECT_EQ(z->GetVoiceGroup(), kVoiceLower);
        EXPECT_EQ(z->GetTupletNumber(), 5);
        EXPECT_EQ(z->GetOrnamentOnlyFlag(), c.ornamentOnly);
        EXPECT_EQ(z->GetEmptyFlag(), c.empty);
    }
}

TEST(OlderSliceRecords, BarlinesBefore421HaveNoFurtherBytes) {
    for (int schema : {420, 421}) {
        SCOPED_TRACE(schema);
        Bytes b;
        b.newClass("CEngraveBarline", schema).null().w(kBarlineFinal);
        // The two extra bytes differ, 3 and 4, so that swapping them would fail. At 420 they are
        // absent and the second and third style words must be 0, while the first is read in both
        // schemas.
        if (schema >= 421) b.b(3).b(4);
        Loaded in(b.Take(), schema, 0);
        auto* barline = in.Read<CEngraveBarline>();
        EXPECT_EQ(in.BytesLeft(), 0u);
        int words[3];
        barline->GetStyleWords(words);
        EXPECT_EQ(words[0], kBarlineFinal);
        EXPECT_EQ(words[1], schema >= 421 ? 3 : 0);
        EXPECT_EQ(words[2], schema >= 421 ? 4 : 0);
    }
}

}  // namespace
}  // namespace KE::test
