// Damaged and crafted records: each ends in an engine error or the archive's
// own error, never in a crash, a hang or a huge allocation; chains that name
// themselves or nest without end are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "StorageFixture.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE::test {
namespace {

// A conductor measure and a track measure with a bit of everything.
std::vector<std::uint8_t> FullRecord() {
    // The pair deletes both measures when this function returns; what outlives it is the byte
    // vector that Save built.
    MeasurePair pair;
    CConductorMeasure* c = pair.conductor;
    CTrackMeasure* t = pair.track;
    c->SetRepeatEnd(nullptr, true, /*recompile=*/false);
    c->AddHorzSpace(nullptr, 30, T(0), T(1920));
    c->AddHorzSpace(nullptr, 10, T(0), T(960));
    c->FindLayoutItem(nullptr, CreateMissing::Yes, nullptr)->SetSystemBreak(nullptr, true, /*frozen=*/false);
    c->AppendBranchInstruction(nullptr, kActiveChain, 0, 1, "Repeat #1", 0, 0);
    c->AppendBranchInstruction(nullptr, kActiveChain, 0, 2, "Repeat #2", 1, 1);
    c->AppendBranchInstruction(nullptr, kCompiledChain, 0, 16001, "Final Ending", 0, 0);
    // The pointer is dropped because the constructor hooks the barline into the measure passed to
    // it; the zone below is made the same way.
    new CEngraveAdjustmentBarline(nullptr, c, T(0), 1, 0);
    new CEngraveAdjustmentBarline(nullptr, c, T(960), 0, 0);
    t->SetMidMeasureClef(T(480), 354);
    t->SetMidMeasureClef(T(960), 1377);
    new CTrackMeasureZone(nullptr, t, T(960), kVoiceSingle, 3);
    for (LONG at : {0, 480, 960}) {
        CTrackMeasureSlice* s = t->FindOrCreateSlice(T(at), nullptr, CreateMissing::Yes);
        for (int pitch : {60, 64}) {
            auto* n = new StoredNote;
            n->pitch = pitch;
            s->AddEngraveObject(nullptr, n);
        }
        s->GetVoiceRecord(kVoiceLower, nullptr, CreateMissing::Yes)->SetRestMark(1);
        // The slice at 480 gets a style mark and those at 0 and 960 a text cell, which puts both
        // classes into the record.
        auto* cell = at == 480 ? new StoredStyleMark : new StoredTextCell;
        cell->slice = s;
        s->AddEngraveObject(nullptr, cell);
        auto* o = new StoredOrnament;
        o->slice = s;
        s->AddEngraveObject(nullptr, o);
    }
    auto* text = new StoredFreeText;
    text->measure = t;
    t->AddEngraveObject(nullptr, text);
    t->FindLayoutItem(nullptr, CreateMissing::Yes, nullptr)->SetStaffOffset(nullptr, 12);
    // Just the track measure is written as a top object; the conductor measure gets in through the
    // reference to it. The later passes run over c and then t, and ReadFull must walk them in that
    // same order to stay in step with the stream.
    return Save({t}, {c, t});
}

// Reads the record of FullRecord and uses what came back: the checks after
// a load, and a second write.
void ReadFull(Loaded& in) {
    auto* t = in.Read<CTrackMeasure>();
    if (!t) return;
    CConductorMeasure* c = t->GetConductorMeasure();
    std::vector<CTrackMeasure*> measures;
    // A missing conductor measure is left out of the list, since SerializeLaterPasses calls
    // through each pointer in it.
    if (c) measures.push_back(c);
    measures.push_back(t);
    in.ReadLaterPasses(measures);
    for (CTrackMeasure* m : measures) m->CheckLoadedContents();
    Save({t}, measures);
}

TEST(DamagedRecords, EveryTruncationEndsInAnError) {
    const std::vector<std::uint8_t> full = FullRecord();
    {
        // The undamaged record has to read first: if it failed too, the loop below would pass at
        // every length and prove nothing.
        Loaded in(full);
        ASSERT_EQ(TryRead([&] { ReadFull(in); }), ReadResult::ok);
    }
    // Tries each proper prefix, from 0 bytes to one byte short of the whole, so the record can
    // have no trailing byte that the reader does without.
    for (size_t n = 0; n < full.size(); ++n) {
        Loaded in(std::vector<std::uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(n)));
        EXPECT_NE(TryRead([&] { ReadFull(in); }), ReadResult::ok) << "cut after " << n << " bytes";
    }
}

// Changed bytes anywhere: read or refused, but never a crash or a leak
// (the sanitizers watch), and whatever reads can be used and written again.
TEST(DamagedRecords, ChangedBytesAreReadOrRefused) {
    const std::vector<std::uint8_t> full = FullRecord();
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = full;
        const int changes = 1 + int(random() % 4);
        // One to four bytes get the low 8 bits of a random number. Positions may repeat and a new
        // value may equal the old one, so a round can leave the record intact; a successful read
        // is therefore accepted.
        for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = std::uint8_t(random());
        Loaded in(std::move(bytes));
        // An exception of a type other than the two that TryRead catches passes through and fails
        // the test.
        if (TryRead([&] { ReadFull(in); }) != ReadResult::ok) ++refused;
    }
    EXPECT_GT(refused, 0);
}

// Hand-made records that must be refused.
struct CraftedCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    const CRuntimeClass* (*cls)();
    ReadResult expected;
};

std::vector<std::uint8_t> InstructionNamingItselfNext() {
    Bytes b;
    // The class takes index 1 and the object index 2, so ref(2) in the place of the next link
    // names the object that is still being read. The same numbering makes ref(2) a self-reference
    // in the other cases of this kind.
    b.newClass("CBranchInstruction", 600).ref(2).w(1).text("x");
    return b.Take();
}
std::vector<std::uint8_t> SpaceRecordNamingItselfNext() {
    Bytes b;
    b.newClass("CConductorMeasureHorzSpace", 600).w(5).slice(0).slice(480).ref(2);
    return b.Take();
}
std::vector<std::uint8_t> SpaceRecordsOutOfOrder() {
    Bytes b;
    // The first record covers 480 to 960. In the place of its next link stands a whole second
    // record, covering 0 to 480 and ending in null, so the chain runs backwards: 480, then 0.
    b.newClass("CConductorMeasureHorzSpace", 600).w(5).slice(480).slice(960);
    b.newObject(1).w(5).slice(0).slice(480).null();
    return b.Take();
}
std::vector<std::uint8_t> AdjustmentBarlineNamingItselfNext() {
    Bytes b;
    b.newClass("CEngraveAdjustmentBarline", 600).null().slice(0).ref(2);
    return b.Take();
}
std::vector<std::uint8_t> ClefNamingItselfNext() {
    Bytes b;
    b.newClass("CTrackMidMeasureClef", 600).null().slice(0, 1920, -10001).w(354).ref(2);
    return b.Take();
}
// Nested far deeper than the archive allows.
std::vector<std::uint8_t> InstructionChainWithoutEnd() {
    Bytes b;
    // The next link comes first in an instruction, so 2000 objects open inside one another before
    // one is finished: one from newClass and 1999 from newObject. After the null, the last loop
    // supplies their remaining fields, innermost first. The bytes are consistent and just the
    // depth is at fault, hence archiveError in the table.
    b.newClass("CBranchInstruction", 600);
    const int depth = 2000;
    for (int i = 1; i < depth; ++i) b.newObject(1);
    b.null();
    for (int i = 0; i < depth; ++i) b.w(0).text("");
    return b.Take();
}
std::vector<std::uint8_t> VoiceOfKind3() {
    Bytes b;
    b.newClass("CTrackMeasureSliceVoice", 600).null().w(3).null().null().b(0).b(0).w(0);
    return b.Take();
}
std::vector<std::uint8_t> ZoneOfGroup5() {
    Bytes b;
    // After the null parent and the start at 0 come the group, here 5, and the tuplet number, here
    // 0. The next two cases keep this layout and spoil the tuplet number and the start instead.
    b.newClass("CTrackMeasureZone", 600).null().slice(0).w(5).w(0).b(0).b(0);
    return b.Take();
}
std::vector<std::uint8_t> ZoneOfNegativeTuplet() {
    Bytes b;
    b.newClass("CTrackMeasureZone", 600).null().slice(0).w(0).w(-3).b(0).b(0);
    return b.Take();
}
std::vector<std::uint8_t> ZoneWithZeroDenominator() {
    Bytes b;
    b.newClass("CTrackMeasureZone", 600).null().slice(1, 0).w(0).w(0).b(0).b(0);
    return b.Take();
}
std::vector<std::uint8_t> SliceInsideAZone() {
    Bytes b;
    b.newClass("CTrackMeasureZone", 600).null().slice(0).w(0).w(0).b(0).b(0);
    // The zone took indices 1 and 2, so ref(2) gives the slice a zone for its parent. The two
    // objects stand side by side, not nested, so the test needs its second ReadObject to reach the
    // slice.
    b.newClass("CTrackMeasureSlice", 600).ref(2).null().slice(0).null().null().null().null().null();
    return b.Take();
}
std::vector<std::uint8_t> BarlineOwnedByAZone() {
    Bytes b;
    b.newClass("CEngraveBarline", 600);
    // The zone (class 3, object 4) is written in full in the owner's place; the closing
    // w(2).b(0).b(0) belongs to the barline again.
    b.newClass("CTrackMeasureZone", 600).null().slice(0).w(0).w(0).b(0).b(0).w(2).b(0).b(0);
    return b.Take();
}

// The start of a track measure record (version 600) up to its lists.
Bytes MeasureHead(int keyCount = 0) {
    Bytes b;
    // The class takes index 1 and the measure index 2, so callers count their own classes from 3
    // and write ref(2) for this measure.
    b.newClass("CTrackMeasure", 600).null().w(0).null().null().w(1377).w(keyCount).w(kKeySharps).w(0).w(16).b(1);
    return b;
}
std::vector<std::uint8_t> MeasureWithKeyOf9() {
    Bytes b = MeasureHead(9);
    return b.Take();
}
std::vector<std::uint8_t> MeasureWithHugeCount() {
    Bytes b = MeasureHead();
    b.null().null().null().null();
    b.newClass("CTrackMeasureZone", 600).ref(2).slice(0).w(0).w(0).b(0).b(0);
    // The first list claims 2147483647 entries and none follow. A reader that reserved room for
    // them before checking the count would ask for a huge block.
    b.null().w(0).d(0x7FFFFFFF);
    return b.Take();
}
// A slice whose parent is not the measure that lists it.
std::vector<std::uint8_t> MeasureListingAStraySlice() {
    Bytes b = MeasureHead();
    // The slice's parent is null, while the measure is object 2. The zone below does name the
    // measure, so the slice is what fails.
    b.newClass("CTrackMeasureSlice", 600).null().null().slice(0).null().null().null().null().null();  // 3, 4
    b.ref(4).null();
    b.null();
    b.newClass("CTrackMeasureZone", 600).ref(2).slice(0).w(0).w(0).b(0).b(0);  // 5, 6
    b.null().w(0).d(1).ref(6).d(1).ref(4).d(0).d(0).b(0);
    return b.Take();
}
// The same slice twice in the list.
std::vector<std::uint8_t> MeasureListingASliceTwice() {
    Bytes b = MeasureHead();
    b.newClass("CTrackMeasureSlice", 600).ref(2).null().slice(0).null().null().null().null().null();  // 3, 4
    b.ref(4).null();
    b.newClass("CTrackMeasureZone", 600).ref(2).slice(0).w(0).w(0).b(0).b(0);  // 5, 6
    b.null().w(0).d(1).ref(6).d(2).ref(4).ref(4).d(0).d(0).b(0);
    return b.Take();
}
// A note list whose second note names the first as its next.
std::vector<std::uint8_t> SliceWithCircularNotes() {
    Bytes b;
    b.newClass("CTrackMeasureSlice", 600).null().null().slice(0).null().null();  // 1, 2
    b.newClass("StoredNote", 600).ref(2).d(60);                                  // 3, 4
    b.newObject(3).ref(2).d(64);                                                 // 5
    b.null().ref(5);                                                             // note 4: prev null, next 5
    // Following the next links gives 4, 5, 4, 5 and so on, so a walk that waits for null would not
    // end.
    b.ref(4).ref(4);                                                             // note 5: prev 4, next 4
    b.ref(4).null();                                                             // (never reached)
    b.null();
    return b.Take();
}
// Two slices sharing one list of attached objects.
std::vector<std::uint8_t> SlicesSharingTheirList() {
    Bytes b;
    b.newClass("CTrackMeasureSlice", 600).null();  // 1, 2
    b.newClass("CUndoableObList", 600).w(0);       // 3, 4
    b.slice(0).null().null().null().null().null();
    // This slice gets index 5, and its ref(4) names the empty list that slice 2 already holds.
    b.newObject(1).null().ref(4).slice(480).null().null().null().null().null();
    return b.Take();
}
// The conductor's clock needs a measure at every index.
std::vector<std::uint8_t> ConductorMeasuresWithAGap() {
    Bytes b;
    b.newClass("CConductorMeasureArray", 600).w(1).null().null();
    return b.Take();
}

template <class T>
const CRuntimeClass* ClassOf() {
    return T::GetThisClass();
}

class CraftedRecordTest : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedRecordTest, IsRefused) {
    const CraftedCase c = GetParam();
    // Declared outside TryRead so that its destructor, which frees what a failed read left behind,
    // runs after the result is known.
    Loaded in(c.make());
    const ReadResult result = TryRead([&] {
        CObject* o = in.Archive().ReadObject(c.cls());
        // A second object of the record, when there is one.
        if (o && in.BytesLeft()) in.Archive().ReadObject(c.cls());
    });
    EXPECT_EQ(result, c.expected);
}

// The class asked for is that of the record's outermost object, except in SliceInsideAZone: there
// one request must fit a zone and then a slice, so it names CTrackPosition.
INSTANTIATE_TEST_SUITE_P(
    Records, CraftedRecordTest,
    ::testing::Values(
        CraftedCase{"InstructionNamingItselfNext", InstructionNamingItselfNext, ClassOf<CBranchInstruction>,
                    ReadResult::engineError},
        CraftedCase{"SpaceRecordNamingItselfNext", SpaceRecordNamingItselfNext, ClassOf<CConductorMeasureHorzSpace>,
                    ReadResult::engineError},
        CraftedCase{"SpaceRecordsOutOfOrder", SpaceRecordsOutOfOrder, ClassOf<CConductorMeasureHorzSpace>,
                    ReadResult::engineError},
        CraftedCase{"AdjustmentBarlineNamingItselfNext", AdjustmentBarlineNamingItselfNext,
                    ClassOf<CEngraveAdjustmentBarline>, ReadResult::engineError},
        CraftedCase{"ClefNamingItselfNext", ClefNamingItselfNext, ClassOf<CTrackMidMeasureClef>,
                    ReadResult::engineError},
        CraftedCase{"InstructionChainWithoutEnd", InstructionChainWithoutEnd, ClassOf<CBranchInstruction>,
                    ReadResult::archiveError},
        CraftedCase{"VoiceOfKind3", VoiceOfKind3, ClassOf<CTrackMeasureSliceVoice>, ReadResult::engineError},
        CraftedCase{"ZoneOfGroup5", ZoneOfGroup5, ClassOf<CTrackMeasureZone>, ReadResult::engineError},
        CraftedCase{"ZoneOfNegativeTuplet", ZoneOfNegativeTuplet, ClassOf<CTrackMeasureZone>, ReadResult::engineError},
        CraftedCase{"ZoneWithZeroDenominator", ZoneWithZeroDenominator, ClassOf<CTrackMeasureZone>,
                    ReadResult::engineError},
        CraftedCase{"SliceInsideAZone", SliceInsideAZone, ClassOf<CTrackPosition>, ReadResult::engineError},
        CraftedCase{"BarlineOwnedByAZone", BarlineOwnedByAZone, ClassOf<CEngraveBarline>, ReadResult::engineError},
        CraftedCase{"MeasureWithKeyOf9", MeasureWithKeyOf9, ClassOf<CTrackMeasure>, ReadResult::engineError},
        CraftedCase{"MeasureWithHugeCount", MeasureWithHugeCount, ClassOf<CTrackMeasure>, ReadResult::engineError},
        CraftedCase{"MeasureListingAStraySlice", MeasureListingAStraySlice, ClassOf<CTrackMeasure>,
                    ReadResult::engineError},
        CraftedCase{"MeasureListingASliceTwice", MeasureListingASliceTwice, ClassOf<CTrackMeasure>,
                    ReadResult::engineError},
        CraftedCase{"SliceWithCircularNotes", SliceWithCircularNotes, ClassOf<CTrackMeasureSlice>,
                    ReadResult::engineError},
        CraftedCase{"SlicesSharingTheirList", SlicesSharingTheirList, ClassOf<CTrackMeasureSlice>,
                    ReadResult::engineError},
        CraftedCase{"ConductorMeasuresWithAGap", ConductorMeasuresWithAGap, ClassOf<CConductorMeasureArray>,
                    ReadResult::engineError}),
    [](const ::testing::TestParamInfo<CraftedCase>& info) { return std::string(info.param.name); });

// A measure refers to the conductor measure as its own conductor measure.
TEST(DamagedRecords, AConductorMeasureMustBeItsOwnConductorMeasure) {
    MeasurePair pair;
    MeasurePair other;
    // Write the conductor measure, then patch its conductor-measure reference
    // to name the measure written before it.
    const std::vector<std::uint8_t> bytes = Save({other.conductor, pair.conductor}, {});
    Loaded in(bytes);
    EXPECT_EQ(TryRead([&] {
                  in.Read<CConductorMeasure>();
                  in.Read<CConductorMeasure>();
              }),
              ReadResult::ok);
    std::vector<std::uint8_t> patched = bytes;
    // The second record: a new object of the first class, parent null, index
    // 0, owner null, then its own reference; point that at the first measure.
    const std::uint8_t own[] = {0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The bytes 0x01 0x80 are the word 0x8001, a new object of class 1. The first measure is
    // introduced by a class header instead, so this finds the second.
    auto at = std::search(patched.begin() + 8, patched.end(), std::begin(own), std::end(own));
    ASSERT_NE(at, patched.end());
    // The two bytes after the pattern are the reference, low byte first. Index 1 is the class and
    // 2 the first measure, so the second measure now names the first as its conductor measure.
    at[8] = 2;
    at[9] = 0;
    Loaded damaged(patched);
    EXPECT_EQ(TryRead([&] {
                  damaged.Read<CConductorMeasure>();
                  damaged.Read<CConductorMeasure>();
              }),
              ReadResult::engineError);
}

TEST(DamagedRecords, AMeasureWithoutAMeterIsRefused) {
    MeasurePair pair;
    std::vector<std::uint8_t> bytes = Save(pair.conductor);
    // The meter follows the start tick; find the 4/4 meter bytes and clear the denominator.
    const std::uint8_t meter[] = {4, 0, 0, 0, 0, 4, 0};
    // The pattern is what Bytes::meter(4, 4) writes: numerator, four zero bytes, denominator,
    // zero. Byte 5 is thus the denominator, and clearing it leaves 4/0.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(meter), std::end(meter));
    ASSERT_NE(at, bytes.end());
    at[5] = 0;
    Loaded in(bytes);
    EXPECT_EQ(TryRead([&] { in.ReadMeasure<CConductorMeasure>(); }), ReadResult::engineError);
}

}  // namespace
}  // namespace KE::test
