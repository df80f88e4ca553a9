// The note-head record: its 13 stored bytes, the old forms, and the flag rules.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveNoteHead.h"
#include "scrivel/engrave/EngraveUpbeat.h"

using namespace KE;
using namespace KE::test;

namespace {

// A record of the class at the schema: flags, spelling, [old word], spare byte,
// fingers, spare words, [shape].
std::vector<std::uint8_t> OldRecord(int schema, bool oldWord, bool shape) {
    // Both switches follow the schema: the old word sits between the spelling and the spare byte,
    // the shape at the very end. The caller has to choose the pair that fits the schema, as
    // nothing here checks it.
    Bytes b;
    b.newClass("CEngraveNoteHead", schema).w(0x84).w(-2);
    if (oldWord) b.w(0x7777);
    // The spare byte and spare words are nonzero so that a reader off by one field shows up:
    // taking the shape one word too early would give 9 instead of 0x1234.
    b.b(5).b(3).b(4).w(-7).w(9);
    if (shape) b.w(0x1234);
    return b.Take();
}

}  // namespace

TEST(NoteHeadRecord, StoresThirteenBytesAndReadsThemBack) {
    CEngraveNoteHead head;
    head.SetSpellingLetter(nullptr, 3);
    head.SetCourtesyAccidental(nullptr, 1);
    head.SetFingerPosition(nullptr, 2, 5);
    head.MarkUserTie(nullptr);
    head.SetShape(nullptr, 0xABCD);
    const std::vector<std::uint8_t> bytes = Save(&head);
    // Class record (2 tag + 2 schema + 2 length + 16 name), then the 13 record bytes.
    const std::vector<std::uint8_t> record(bytes.end() - 13, bytes.end());
    // Words are stored low byte first: flags 0x00E4, spelling 3, a spare zero, fingers 2 and 5,
    // two zero words, then shape 0xABCD as CD AB. That is 2 + 2 + 1 + 2 + 4 + 2 = 13 bytes.
    const std::vector<std::uint8_t> expected = {0xE4, 0x00, 3, 0, 0, 2, 5, 0, 0, 0, 0, 0xCD, 0xAB};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(bytes.size(), 6 + std::string("CEngraveNoteHead").size() + 13);

    Loaded in(bytes);
    CEngraveNoteHead* back = in.Read<CEngraveNoteHead>();
    int value = 0, first = 0, second = 0;
    bool isExplicit = false;
    ASSERT_TRUE(back->GetSpelling(value, isExplicit));
    EXPECT_TRUE(isExplicit);
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(back->GetFingerPosition(first, second));
    // Packing the two numbers as tens and units checks both and their order at once; swapped
    // fingers would give 52.
    EXPECT_EQ(first * 10 + second, 25);
    EXPECT_EQ(back->GetShape(), 0xABCD);
    EXPECT_EQ(back->GetFlags(), 0xE4);
}

TEST(NoteHeadRecord, OlderSchemasCarryAnOldWordAndNoShape) {
    struct Case {
        int schema;
        bool oldWord;
        bool shape;
        int expectedShape;
    };
    // The rows stand on both sides of each change of form. The old word is there at 444, missing
    // at 445, back at 446 and gone again at 481; the shape starts between 455 and 456.
    const Case cases[] = {
        // clang-format off
        {444, true, false, kNoteHeadDefaultShape}, {445, false, false, kNoteHeadDefaultShape},
        {446, true, false, kNoteHeadDefaultShape}, {455, true, false, kNoteHeadDefaultShape},
        {456, true, true, 0x1234},                 {480, true, true, 0x1234},
        {481, false, true, 0x1234},                {600, false, true, 0x1234},
        // clang-format on
    };
    for (const Case& c : cases) {
        Loaded in(OldRecord(c.schema, c.oldWord, c.shape));
        CEngraveNoteHead* head = in.Read<CEngraveNoteHead>();
        EXPECT_EQ(head->GetSpellingValue(), -2) << c.schema;
        int first = 0, second = 0;
        ASSERT_TRUE(head->GetFingerPosition(first, second)) << c.schema;
        // This is where a wrong choice about the old word shows: left unskipped, 0x7777 would fill
        // the spare byte and the first finger, giving fingers 0x77 and 5 instead of 3 and 4.
        EXPECT_EQ(first * 10 + second, 34) << c.schema;
        EXPECT_EQ(head->GetShape(), c.expectedShape) << c.schema;
        // A reader that expects too little would pass the value checks but leave bytes behind, for
        // example the shape word at 456.
        EXPECT_EQ(in.BytesLeft(), 0u) << c.schema;
    }
}

TEST(NoteHeadRecord, FlagRules) {
    CEngraveNoteHead head;
    head.SetCourtesyAccidental(nullptr, 1);
    head.SetCourtesyAccidental(nullptr, 2);  // only the lowest bit counts
    EXPECT_FALSE(head.HasFlag(kNoteHeadCourtesyAccidental));

    head.SetCourtesyAccidental(nullptr, 1);
    head.SetSpellingLetter(nullptr, 4);
    head.ClearSpelling(nullptr);
    EXPECT_FALSE(head.IsEmpty()) << "the courtesy accidental keeps the record";
    // The value starts at 0, so the 4 found below must come from GetSpelling, which fills it in
    // even when it returns false.
    int value = 0;
    bool isExplicit = true;
    EXPECT_FALSE(head.GetSpelling(value, isExplicit));
    EXPECT_EQ(value, 4) << "clearing keeps the value";

    CEngraveNoteHead shapeOnly;
    shapeOnly.SetShape(nullptr, 7);
    EXPECT_FALSE(shapeOnly.IsEmpty()) << "a user's shape alone keeps the record";
}

TEST(NoteHeadRecord, RelativeSpellingFromAFileIsNotExplicit) {
    Bytes b;
    // With flag word 0x01 the spelling counts as present but not explicit. Schema 600 has no old
    // word, so the spare byte follows the 2 directly.
    b.newClass("CEngraveNoteHead", 600).w(0x01).w(2).b(0).b(0).b(0).w(0).w(0).w(kNoteHeadDefaultShape);
    Loaded in(b.Take());
    CEngraveNoteHead* head = in.Read<CEngraveNoteHead>();
    int value = 0;
    bool isExplicit = true;
    ASSERT_TRUE(head->GetSpelling(value, isExplicit));
    EXPECT_FALSE(isExplicit);
    EXPECT_EQ(value, 2);
}

TEST(NoteHeadRecord, TruncatedRecordsEndInTheArchiveError) {
    // The temporary head lives until the end of this full expression, so the raw pointer stays
    // valid while Save uses it.
    const std::vector<std::uint8_t> full = Save(std::make_unique<CEngraveNoteHead>().get());
    // Cuts run from the empty file to one byte short, so they fall in the class header as well as
    // in the record. The full length is left out because it reads well.
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        Loaded in(cut);
        EXPECT_NE(TryRead([&] { in.Read<CEngraveNoteHead>(); }), ReadResult::ok) << n;
    }
}

TEST(UpbeatRecord, KeepsBothLocations) {
    Bytes b;
    // A signed word would turn 40000 into -25536. The second location pairs measure 3 with the
    // slice 30003 over 0, which reads back as undefined, and the measure must survive saving next
    // to it.
    b.newClass("CEngraveUpbeat", 600).null().w(40000).slice(480).w(3).slice(30003, 0);
    Loaded in(b.Take());
    CEngraveUpbeat* upbeat = in.Read<CEngraveUpbeat>();
    EXPECT_EQ(upbeat->GetFirst().m_measure, 40000) << "the measure word is unsigned";
    EXPECT_EQ(upbeat->GetFirst().m_slice.m_num, 480);
    EXPECT_FALSE(upbeat->GetSecond().m_slice.IsDefined());
    const std::vector<std::uint8_t> again = Save(upbeat);
    Loaded in2(again);
    EXPECT_EQ(in2.Read<CEngraveUpbeat>()->GetSecond().m_measure, 3);
}
