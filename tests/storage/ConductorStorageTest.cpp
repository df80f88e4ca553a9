// Conductor measures in the song file with everything they hang on to:
// barline, space records, layout items, the two instruction chains and the
// adjustment barlines, with the later passes and the forms of older files.
#include <gtest/gtest.h>

#include "StorageFixture.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Layout.h"

namespace KE::test {
namespace {

// Compared as one unit, so a failing check shows which of the three numbers went wrong in which
// instruction. GoogleTest finds the two operators below by argument lookup and uses them to
// compare whole vectors and print them.
struct InstructionNumbers {
    int first, pass, count;
    bool operator==(const InstructionNumbers& o) const {
        return first == o.first && pass == o.pass && count == o.count;
    }
};
std::ostream& operator<<(std::ostream& os, const InstructionNumbers& n) {
    return os << "{" << n.first << ", " << n.pass << ", " << n.count << "}";
}

// Walks the chain from its head, so the result has the chain's own order and an empty chain gives
// an empty vector. The comparisons therefore check order and length as well as values.
std::vector<InstructionNumbers> Numbers(const CConductorMeasure* m, int chain) {
    std::vector<InstructionNumbers> out;
    for (CBranchInstruction* p = m->GetChainHead(chain); p; p = p->GetNext())
        out.push_back({p->GetFirst(), p->GetPass(), p->GetCount()});
    return out;
}

// Gives each test a fresh measure in which the stored fields mostly differ from their defaults, so
// that a field lost in the file shows up as a wrong value.
class FullConductorMeasure : public ::testing::Test {
protected:
    MeasurePair pair{CMeterDef(4, 4), 0};
    // Borrowed from the pair, which must stay declared above it: members are initialised in
    // declaration order.
    CConductorMeasure* m = pair.conductor;

    void SetUp() override {
        const CMeterDef sixEight(6, 8);
        // A quarter is 480 ticks here, so 6/8 lasts 6 * 240 = 1440 ticks. The space range up to
        // 1440 below spans exactly this measure.
        m->SetMeterAndGrouping(nullptr, sixEight, sixEight.GetDefaultBeatGrouping());
        m->SetDisplayedMeter(nullptr, CMeterDef(12, 8));
        m->SetMeterVisibility(nullptr, kMeterHide);
        m->SetUpbeat(nullptr, true);
        m->SetAccompanimentSection(nullptr, 3);
        m->SetRepeatStart(nullptr, true, /*recompile=*/false);
        m->SetRepeatEnd(nullptr, true, /*recompile=*/false);
        const int words[3] = {kBarlineRepeatBoth, 7, 9};
        m->GetBarline()->SetStyleWords(nullptr, words);
        // Ending n is bit n - 1: 0x8005 has bits 0, 2 and 15 set, which also exercises the top bit
        // of the 16-bit word.
        m->SetEndingMask(nullptr, 0x8005, /*recompile=*/false);  // endings 1, 3 and 16
        m->SetEndingLength(nullptr, 2);
        m->SetOpenEnding(nullptr, true);
        // Two ranges with the same start but different ends and signs, so that both the order of
        // the records and the sign of the amount are put to the test.
        m->AddHorzSpace(nullptr, 30, T(0), T(1440));
        m->AddHorzSpace(nullptr, -50, T(0), T(720));

        CConductorMeasureLayoutItem* item = m->FindLayoutItem(nullptr, CreateMissing::Yes, nullptr);
        item->SetPageBreak(nullptr, true, /*frozen=*/false);
        item->SetSpacingPercent(nullptr, 80);
        item->SetSystemExtent(nullptr, 300);
        item->SetSystemOffset(nullptr, -20);
        // A frozen mark is kept apart from the ordinary one: after reading, the plain getter gives
        // 0 and only the frozen bits hold kFrozenKeepSystem. The page break above is set unfrozen
        // and shows the other case.
        item->SetKeepSystemWithPrevious(nullptr, true, /*frozen=*/true);  // frozen

        // The last two arguments are the count and then the pass, the reverse of
        // InstructionNumbers. The third call, with 5 and 3, is expected back as {4, 3, 5}.
        m->AppendBranchInstruction(nullptr, kActiveChain, 2, 6, "Repeat #2", 1, 1);
        m->AppendBranchInstruction(nullptr, kActiveChain, 3, 16001, "Final Ending", 0, 2);
        m->AppendBranchInstruction(nullptr, kActiveChain, 4, 7, "Bridge", 5, 3);
        m->AppendBranchInstruction(nullptr, kCompiledChain, 0, 2, "Intro", 0, 0);
        m->SetHandEdited(nullptr, true);

        // The constructor hangs the mark on the measure, so no other call is needed to attach it.
        // The mark at 720 is made before the one at 0 on purpose, to show that the list is ordered
        // by position and not by creation.
        auto* late = new CEngraveAdjustmentBarline(nullptr, m, T(720), 0, 1);
        late->SetMeters(nullptr, CMeterDef(3, 8), CMeterDef(3, 8));
        new CEngraveAdjustmentBarline(nullptr, m, T(0), 1, 0);

        // A slice with one attached object checks that the slice contents common to measures
        // survive along with the conductor's own fields.
        CTrackMeasureSlice* s = m->FindOrCreateSlice(T(480), nullptr, CreateMissing::Yes);
        auto* chord = new StoredTextCell;
        chord->slice = s;
        chord->value = 7;
        s->AddEngraveObject(nullptr, chord);
    }
};

// Equal bytes alone would not prove enough: a field dropped by the writer would be missing from
// both saves and they would still match. Hence the check of each value after the comparison.
TEST_F(FullConductorMeasure, WrittenReadAndWrittenAgainIsByteIdenticalAndKeepsEveryField) {
    const std::vector<std::uint8_t> first = Save(m);
    Loaded in(first);
    auto* r = in.ReadMeasure<CConductorMeasure>();
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(Save(r), first);

    EXPECT_EQ(r->GetConductorMeasure(), r);
    EXPECT_EQ(r->GetMeter(), CMeterDef(6, 8));
    EXPECT_EQ(r->GetBeatGrouping(), m->GetBeatGrouping());
    EXPECT_EQ(r->GetDisplayedMeter(), CMeterDef(12, 8));
    EXPECT_EQ(r->GetLengthTicks(), 1440);
    EXPECT_EQ(r->GetMeterVisibility(), kMeterHide);
    EXPECT_EQ(r->IsUpbeat(), 1);
    EXPECT_EQ(r->GetAccompanimentSection(), 3);
    EXPECT_EQ(r->IsRepeatStart(), 1);
    EXPECT_EQ(r->IsRepeatEnd(), 1);
    EXPECT_EQ(r->GetEndingMask(), 0x8005);
    EXPECT_EQ(r->GetEndingLength(), 2);
    EXPECT_EQ(r->IsOpenEnding(), 1);
    // The state is not set in SetUp; a measure that comes from a file is expected to be marked as
    // changed.
    EXPECT_EQ(r->GetLayoutState(), kLayoutChanged);

    ASSERT_TRUE(r->GetBarline());
    EXPECT_EQ(r->GetBarline()->GetMeasure(), r);
    int words[3];
    r->GetBarline()->GetStyleWords(words);
    EXPECT_EQ(std::vector<int>(words, words + 3), (std::vector<int>{kBarlineRepeatBoth, 7, 9}));

    // The expected records are taken from the source measure, in its own list order, instead of
    // being spelled out. The sign check below keeps this from passing when both sides are wrong in
    // the same way.
    std::vector<std::tuple<int, LONG, LONG>> space, expectedSpace;
    for (CConductorMeasureHorzSpace* p = r->GetFirstHorzSpace(); p; p = p->GetNext())
        space.emplace_back(p->GetAmount(), p->GetFrom().ToTicks(), p->GetTo().ToTicks());
    for (CConductorMeasureHorzSpace* p = m->GetFirstHorzSpace(); p; p = p->GetNext())
        expectedSpace.emplace_back(p->GetAmount(), p->GetFrom().ToTicks(), p->GetTo().ToTicks());
    EXPECT_EQ(space, expectedSpace);
    EXPECT_LT(std::get<0>(space.front()), 0);  // a narrowed range stays narrowed

    // Frozen marks are kept when read.
    CConductorMeasureLayoutItem* item = r->FindLayoutItem(nullptr, CreateMissing::No, nullptr);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetMeasure(), r);
    EXPECT_EQ(item->GetPageBreak(), 1);
    EXPECT_EQ(item->GetSpacingPercent(), 80);
    EXPECT_EQ(item->GetSystemExtent(), 300);
    EXPECT_EQ(item->GetSystemOffset(), -20);
    EXPECT_EQ(item->GetKeepSystemWithPrevious(), 0);
    EXPECT_EQ(item->GetFrozenBreaks(), kFrozenKeepSystem);

    EXPECT_EQ(Numbers(r, kActiveChain), (std::vector<InstructionNumbers>{{2, 1, 1}, {3, 2, 0}, {4, 3, 5}}));
    EXPECT_EQ(Numbers(r, kCompiledChain), (std::vector<InstructionNumbers>{{0, 0, 0}}));
    EXPECT_EQ(r->GetChainHead(kActiveChain)->GetNext()->GetContinuation(), 16001);
    EXPECT_EQ(r->GetChainHead(kActiveChain)->GetNext()->GetNext()->GetLabel(), "Bridge");
    EXPECT_EQ(r->IsHandEdited(), 1);

    std::vector<std::tuple<LONG, int, int>> marks;
    for (CEngraveAdjustmentBarline* p = r->GetFirstAdjustmentBarline(); p; p = p->GetNext()) {
        EXPECT_EQ(p->GetMeasure(), r);
        marks.emplace_back(p->GetPosition().ToTicks(), p->IsActive(), p->GetMeter().GetMeasureTicks());
    }
    // The mark at 720 carries its own 3/8, which is 3 * 240 = 720 ticks. The one at 0 was given no
    // meters and reports the measure's 6/8, 1440 ticks.
    EXPECT_EQ(marks, (std::vector<std::tuple<LONG, int, int>>{{0, 1, 1440}, {720, 0, 720}}));

    ASSERT_TRUE(r->GetFirstSlice());
    EXPECT_EQ(r->GetFirstSlice()->GetAttachedObjects().size(), 1u);
}

// The length word cannot hold a long measure; the meter gives it back.
TEST(ConductorMeasureLength, ComesFromTheMeterNotTheStoredWord) {
    // 32 whole notes of 1920 ticks make 61440, beyond the 32767 that a signed 16-bit word can
    // hold.
    MeasurePair pair{CMeterDef(32, 1)};
    ASSERT_EQ(pair.conductor->GetLengthTicks(), 61440);
    const std::vector<std::uint8_t> first = Save(pair.conductor);
    Loaded in(first);
    auto* r = in.ReadMeasure<CConductorMeasure>();
    EXPECT_EQ(r->GetLengthTicks(), 61440);
    EXPECT_EQ(Save(r), first);
}

// ---------------------------------------------------------------------------
// Later passes of older files

// The file ends after `lastPass`: what it does not hold takes its default.
struct LastPassCase {
    // The last pass goes both to the writer, which stops after it, and to the reader, which must
    // expect no more. The other fields are what the reader should then report.
    WORD lastPass;
    std::vector<InstructionNumbers> active;
    int section;
    int markActive;
};

class ConductorLastPassTest : public ::testing::TestWithParam<LastPassCase> {};

TEST_P(ConductorLastPassTest, PassesTheFileDoesNotHoldKeepTheirDefaults) {
    const LastPassCase c = GetParam();
    MeasurePair pair;
    CConductorMeasure* m = pair.conductor;
    // Every number differs from its default, so a default in the result can only mean that the
    // pass was not there. With count 1 and pass 4 the head reads back as {2, 4, 1} once its pass
    // is present.
    m->AppendBranchInstruction(nullptr, kActiveChain, 2, 6, "Repeat #1", 1, 4);
    m->AppendBranchInstruction(nullptr, kActiveChain, 3, 7, "Repeat #2", 2, 5);
    m->SetAccompanimentSection(nullptr, 2);
    // Made inactive because the default is active: a file without the flag turns it back to 1.
    new CEngraveAdjustmentBarline(nullptr, m, T(960), 0, 0);
    Loaded in(Save(m, c.lastPass), 600, c.lastPass);
    auto* r = in.ReadMeasure<CConductorMeasure>();
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(Numbers(r, kActiveChain), c.active);
    EXPECT_EQ(r->GetAccompanimentSection(), c.section);
    EXPECT_EQ(r->GetFirstAdjustmentBarline()->IsActive(), c.markActive);
}

// Each row adds something to the one before: by 613 the head's numbers arrive, at 614 the section,
// by 616 the mark's active flag, and at 617 the numbers of the instructions after the head.
INSTANTIATE_TEST_SUITE_P(LastPasses, ConductorLastPassTest,
                         ::testing::Values(LastPassCase{606, {{0, kOldChainHeadPass, 0}, {0, 0, 0}}, 0, 1},
                                           LastPassCase{613, {{2, 4, 1}, {0, 0, 0}}, 0, 1},
                                           LastPassCase{614, {{2, 4, 1}, {0, 0, 0}}, 2, 1},
                                           LastPassCase{616, {{2, 4, 1}, {0, 0, 0}}, 2, 0},
                                           LastPassCase{617, {{2, 4, 1}, {3, 5, 2}}, 2, 0}));

// Files of 607 to 610 carry every instruction's numbers in pass 607, the last
// member first, each after a word that is skipped (with four more bytes after
// 0x7FFF). Pass 611, which they lack, still gives the head its older pass.
TEST(ConductorPass607, ReadsTheNumbersOfTheWholeChainLastMemberFirst) {
    MeasurePair pair;
    CConductorMeasure* m = pair.conductor;
    m->AppendBranchInstruction(nullptr, kActiveChain, 0, 1, "A", 0, 0);
    m->AppendBranchInstruction(nullptr, kActiveChain, 0, 2, "B", 0, 0);
    m->AppendBranchInstruction(nullptr, kCompiledChain, 0, 3, "C", 0, 0);
    Bytes file;
    // The engine writes the file up to pass 604; the bytes of pass 607 follow by hand, since they
    // must have the older form.
    file.raw(Save(m, 604));
    // The leading word is 0x7FFF here, so four more bytes are skipped before the numbers 20, 21
    // and 22. The words 5 and 0 that lead the next two records have no such extra bytes.
    file.w(0x7FFF).d(0xEFEFEFEF).w(20).w(21).w(22);  // active chain: B
    file.w(5).w(10).w(11).w(12);                     // then A, the head
    file.w(0).w(30).w(31).w(32);                     // compiled chain: C
    Loaded in(file.Take(), 600, 608);
    auto* r = in.ReadMeasure<CConductorMeasure>();
    EXPECT_EQ(in.BytesLeft(), 0u);
    // A was stored as 10, 11, 12, but as head it ends with first 0 and the older pass, keeping
    // only the count 12. B is not a head and keeps all three numbers. C, the head of its own
    // chain, goes the way of A.
    EXPECT_EQ(Numbers(r, kActiveChain), (std::vector<InstructionNumbers>{{0, kOldChainHeadPass, 12}, {20, 21, 22}}));
    EXPECT_EQ(Numbers(r, kCompiledChain), (std::vector<InstructionNumbers>{{0, kOldChainHeadPass, 32}}));
}

// ---------------------------------------------------------------------------
// Older base passes

// A 3/4 conductor measure as a file of version v writes it: ending word 3,
// a barline of style 2, a stored length that does not matter.
std::vector<std::uint8_t> OlderConductorMeasure(int v, int endingWord = 3) {
    Bytes b;
    // Class records and objects share one numbering: the class takes 1 and this measure 2, so
    // ref(2) is the measure itself. The zone's class and object take 3 and 4, hence ref(4) below.
    // An object inserted earlier would shift these numbers.
    b.newClass("CConductorMeasure", v).null().w(0).null().ref(2).w(1377).w(0).w(16);
    if (v >= 499)
        b.w(0).w(16).b(1);
    else
        b.w(0).w(16);
    b.null().null().null();
    if (v >= 408) b.null();
    b.newClass("CTrackMeasureZone", v).ref(2).slice(0).w(0).w(0);
    if (v >= 475) b.b(0);
    if (v >= 476) b.b(0);
    b.null();
    if (v >= 405) b.w(0);
    b.d(1).ref(4).d(0).d(0);
    if (v >= 408) b.d(0);
    if (v >= 461) b.b(0);

    // The start tick, then the meter. The beat grouping is stored only from 403 on; for 402 the
    // test expects it to equal the meter.
    b.d(1920).meter(3, 4);
    if (v >= 403) b.meter(3, 4);
    // A 0/0 meter stands for no displayed meter. Files of 421 to 520 have other data in this
    // place, filled with conspicuous values that must be skipped without leaving a displayed meter
    // behind.
    if (v >= 521)
        b.meter(0, 0);
    else if (v >= 421) {
        b.w(0xAAAA);
        if (v < 425) b.w(0xBBBB).slice(1, 2, 3);
    }
    // After the length come repeat start 1, repeat end 0, the ending word, ending length 2 and the
    // open ending flag 1. The length 999 disagrees with 3/4, so using it would show.
    b.w(999).b(1).b(0).w(endingWord).w(2).b(1);
    b.newClass("CEngraveBarline", v).ref(2).w(kBarlineFinal);
    if (v >= 421) b.b(0).b(0);
    if (v < 435) b.null();  // the upbeat record
    b.null();               // brackets
    if (v >= 406) b.null();
    // Versions 425 to 428 have one byte here, which must be consumed but not taken as the
    // visibility: the result stays kMeterAuto.
    if (v >= 429)
        b.w(kMeterShow);
    else if (v >= 425)
        b.b(0xEE);
    // Takes over from the upbeat record of files before 435. That record is null above, so those
    // versions read as no upbeat.
    if (v >= 435) b.b(1);
    if (v >= 458) b.b(0);
    if (v >= 472) b.null().null().b(0);
    if (v >= 510) b.null();
    return b.Take();
}

class OlderConductorMeasureTest : public ::testing::TestWithParam<int> {};

TEST_P(OlderConductorMeasureTest, ReadsWithTheDefaultsOfItsVersion) {
    const int v = GetParam();
    // With last pass 0 nothing follows the base pass, so the section and the instruction chains
    // can only have their defaults.
    Loaded in(OlderConductorMeasure(v), v, 0);
    auto* r = in.Read<CConductorMeasure>();
    ASSERT_TRUE(r);
    // The main guard for the version gates: a field read in a version that lacks it, or missed in
    // one that has it, shifts everything after it.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(r->GetStartTick(), 1920);
    EXPECT_EQ(r->GetMeter(), CMeterDef(3, 4));
    EXPECT_EQ(r->GetBeatGrouping(), CMeterDef(3, 4));
    EXPECT_FALSE(r->HasDisplayedMeter());
    EXPECT_EQ(r->GetLengthTicks(), 1440);
    EXPECT_EQ(r->IsRepeatStart(), 1);
    // Before 472 the word is an ending's number, and 3 becomes bit 2, value 4. From 472 on it is
    // already a mask, and 3 means endings 1 and 2.
    EXPECT_EQ(r->GetEndingMask(), v < 472 ? 4 : 3);
    EXPECT_EQ(r->GetEndingLength(), 2);
    EXPECT_EQ(r->IsOpenEnding(), 1);
    ASSERT_TRUE(r->GetBarline());
    EXPECT_EQ(r->GetBarline()->GetStyle(), kBarlineFinal);
    EXPECT_EQ(r->GetMeterVisibility(), v >= 429 ? kMeterShow : kMeterAuto);
    EXPECT_EQ(r->IsUpbeat(), v >= 435 ? 1 : 0);
    EXPECT_EQ(r->GetLayout(CreateMissing::No, nullptr), nullptr);
    EXPECT_EQ(r->GetChainHead(kActiveChain), nullptr);
    EXPECT_EQ(r->GetFirstAdjustmentBarline(), nullptr);
    EXPECT_EQ(r->GetAccompanimentSection(), 0);
    EXPECT_EQ(r->GetLayoutState(), kLayoutChanged);
}

// Many of these sit on either side of a gate in OlderConductorMeasure, such as 471 and 472 or 520
// and 521. A new gate there needs a version on each side here.
INSTANTIATE_TEST_SUITE_P(Versions, OlderConductorMeasureTest,
                         ::testing::Values(402, 405, 420, 424, 426, 430, 436, 460, 471, 472, 509, 520, 521, 600));

// Older files hold an ending's number; ending 16 is the highest bit.
TEST(OlderConductorEndings, TheEndingNumberBecomesItsBit) {
    // Number n becomes bit n - 1, and 0 stays no ending. The number 17 lies past the 16 bits and
    // wraps round to bit 0.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {3, 4}, {16, 0x8000}, {17, 1}};
    for (auto [word, mask] : cases) {
        SCOPED_TRACE(word);
        Loaded in(OlderConductorMeasure(471, word), 471, 0);
        EXPECT_EQ(in.Read<CConductorMeasure>()->GetEndingMask(), mask);
    }
}

TEST(OlderLayoutItems, FrozenMarksArriveFrom524On) {
    for (int v : {523, 524}) {
        SCOPED_TRACE(v);
        // A list of one item, inline: part, measure, three words, four bytes (and the frozen byte).
        Bytes b;
        // The word 90 is the spacing percent and the second of the four bytes the system break.
        // Both nulls leave the item without a part or measure.
        b.w(1).null().null().w(90).w(0).w(0).b(0).b(1).b(0).b(0);
        if (v >= 524) b.b(kFrozenSystemBreak);
        Loaded in(b.Take(), v, 0);
        CLayout layout;
        // Inline items have no class record to tell their type, so the caller supplies the
        // function that creates them. This is also why the downcast of the head below is valid.
        layout.LoadItems(
            in.Archive(), [] { return static_cast<CLayoutItem*>(new CConductorMeasureLayoutItem); }, 14);
        EXPECT_EQ(in.BytesLeft(), 0u);
        auto* item = static_cast<CConductorMeasureLayoutItem*>(layout.GetHead());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetSpacingPercent(), 90);
        EXPECT_EQ(item->GetSystemBreak(), 1);
        // The ordinary system break is set in both versions; only 524 has the extra byte, so 523
        // must report no frozen marks.
        EXPECT_EQ(item->GetFrozenBreaks(), v >= 524 ? kFrozenSystemBreak : 0);
    }
}

}  // namespace
}  // namespace KE::test
