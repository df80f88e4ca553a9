// The MIDI message builder: note pairing, repeated notes, 14-bit pairs,
// parameter numbers and lyric joining.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace message_builder_test {
class BuilderTest : public ::testing::Test {
protected:
    CEventStream stream{nullptr, nullptr};
    CMidiMessageBuilder builder{&stream, 1, 1.0};

    // "on..off/release" of every note.
    std::string Notes() const {
        std::string text;
        for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
            if (!p->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(p);
            if (!text.empty()) text += " ";
            text += std::to_string(on->GetTick()) + ".." + std::to_string(on->GetEndTime()) + "/" +
                    std::to_string(on->GetOffVelocity());
        }
        return text;
    }
    std::vector<std::string> Lyrics() const {
        std::vector<std::string> texts;
        for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext())
            if (p->IsLyric()) texts.push_back(static_cast<CEventLyric*>(p)->GetText());
        return texts;
    }
};

TEST_F(BuilderTest, OverlappingNotesOfOnePitchAreCutAndTheFirstNoteOffAbsorbed) {
    builder.AddNoteOn(0, 60, 100);
    builder.AddNoteOn(480, 60, 100);
    builder.AddNoteOff(500, 60, 0);
    builder.AddNoteOff(960, 60, 0);
    EXPECT_EQ(Notes(), "0..479/96 480..960/64");
    ExpectConsistent(stream);
}

TEST_F(BuilderTest, StringStruckAgainWithoutNoteOffsKeepsItsLastStrike) {
    // Picked strings: three strikes of one pitch and a single note-off. The
    // stacking absorbs that note-off; the last strike ends there rather than
    // being dropped as unpaired.
    builder.AddNoteOn(0, 57, 80);
    builder.AddNoteOn(480, 57, 80);
    builder.AddNoteOn(1200, 57, 80);
    builder.AddNoteOff(1680, 57, 0);
    builder.AddNoteOn(1680, 62, 80);  // still waiting: no note-off of its pitch came
    builder.CloseAbsorbedNotes();
    EXPECT_EQ(Notes().substr(0, Notes().rfind(' ')), "0..479/96 480..1199/96 1200..1680/64");
    EXPECT_EQ(builder.GetOpenNotes().open[57], nullptr);
    EXPECT_EQ(builder.GetOpenNotes().count[57], 0);
    EXPECT_NE(builder.GetOpenNotes().open[62], nullptr);
}

TEST_F(BuilderTest, AbsorbedNoteOffBeforeTheLastStrikeDoesNotEndIt) {
    // A note-off absorbed before the pitch is struck again belongs to the
    // earlier strikes: the open one keeps waiting.
    builder.AddNoteOn(0, 60, 100);
    builder.AddNoteOn(480, 60, 100);
    builder.AddNoteOff(500, 60, 0);
    builder.AddNoteOn(960, 60, 100);
    builder.CloseAbsorbedNotes();
    EXPECT_NE(builder.GetOpenNotes().open[60], nullptr);
    EXPECT_EQ(builder.GetOpenNotes().count[60], 2);
}

TEST_F(BuilderTest, NoteCases) {
    {
        CEventStream s(nullptr, nullptr);
        CMidiMessageBuilder b(&s, 1, 1.0);
        b.AddNoteOn(100, 60, 90);
        b.AddNoteOn(100, 60, 90);  // the first would last less than one tick
        b.AddNoteOff(200, 60, 0);
        EXPECT_EQ(Describe(s), "100:on60 200:off");
    }
    {
        CEventStream s(nullptr, nullptr);
        CMidiMessageBuilder b(&s, 1, 1.0);
        b.AddNoteOn(100, 60, 90);
        b.AddNoteOff(100, 60, 0);  // a zero-length note lasts one tick
        EXPECT_EQ(Describe(s), "100:on60 101:off");
    }
    {
        CEventStream s(nullptr, nullptr);
        CMidiMessageBuilder b(&s, 1, 1.0);
        b.AddNoteOn(100, 60, 90);
        b.AddNoteOff(50, 60, 0);  // out of order: the note goes
        EXPECT_EQ(Describe(s), "");
    }
    {
        CEventStream s(nullptr, nullptr);
        CMidiMessageBuilder b(&s, 1, 1.0);
        b.AddShortMessage(0, 0x403C90);
        b.AddShortMessage(240, 0x003C90);  // velocity 0 ends the note
        b.AddNoteOn(0, 128, 90);           // no such key
        b.AddNoteOff(0, 61, 64);           // no open note
        EXPECT_EQ(Describe(s), "0:on60 240:off");
    }
}

TEST(MessageBuilder, NoteTimesHoursIntoTheSongStayExact) {
    // Without a conductor the stream's own tempo events time the notes: nine
    // hours after the tempo change the milliseconds are still exact.
    CEventStream stream(nullptr, nullptr);
    new CEventTempo(nullptr, &stream, 0, 500000, true);
    new CEventTempo(nullptr, &stream, 960, 16777215, true);
    CMidiMessageBuilder builder(&stream, 0, 1.0);
    CEventNoteOn* on = builder.AddNoteOn(960960, 60, 100);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->GetWorkStart(), 33555430);
    builder.AddNoteOff(961440, 60, 0);
    EXPECT_EQ(on->GetWorkEnd(), 33572207);
}

TEST_F(BuilderTest, CloseAllNotesEndsEveryOpenNote) {
    builder.AddNoteOn(0, 60, 100);
    builder.AddNoteOn(10, 64, 100);
    builder.AddNoteOn(20, 64, 100);
    builder.CloseAllNotes(1000);
    EXPECT_EQ(Notes(), "0..1000/64 10..19/96 20..1000/64");
    for (int key = 0; key < 128; ++key) EXPECT_EQ(builder.GetOpenNotes().open[key], nullptr);
}

TEST_F(BuilderTest, FourteenBitControllersJoinTheirHalves) {
    builder.AddControlChange(0, 7, 100);
    builder.AddControlChange(0, 1, 100);
    EXPECT_EQ(Describe(stream), "0:cc7=100 0:cc1=12800");
    builder.AddControlChange(0, 33, 5);
    EXPECT_EQ(Describe(stream), "0:cc7=100 0:cc1=12805");
    // A repeated low half replaces the low seven bits.
    builder.AddControlChange(0, 33, 7);
    EXPECT_EQ(Describe(stream), "0:cc7=100 0:cc1=12807");
    builder.AddControlChange(0, 39, 1);  // volume's low half is ignored
    builder.AddControlChange(0, 40, 1);  // balance's low half with no high half: nothing
    EXPECT_EQ(stream.CountEvents(), 2);
}

TEST(MessageBuilder, LowHalvesJoinHighHalvesTheStreamHadBefore) {
    CEventStream s(nullptr, nullptr);
    new CEventControlChange(nullptr, &s, 0, 1, 100 * 128, true);
    new CEventRPNorNRPN(nullptr, &s, 0, 99, 5 * 128, 0, true, true);
    CMidiMessageBuilder b(&s, 1, 1.0);
    b.AddControlChange(10, 2, 1);   // another controller's high half first
    b.AddControlChange(20, 33, 5);  // joins the older modulation
    b.AddControlChange(20, 98, 3);  // completes the older parameter number
    EXPECT_EQ(Describe(s), "0:cc1=12805 0:cc99=643 10:cc2=128");
}

TEST_F(BuilderTest, ParameterNumbersAndDataEntryMakeOneEvent) {
    builder.AddControlChange(0, 101, 0);
    builder.AddControlChange(0, 100, 0);
    builder.AddControlChange(0, 6, 2);
    builder.AddControlChange(0, 38, 0);
    ASSERT_EQ(stream.CountEvents(), 1);
    auto* rpn = static_cast<CEventRPNorNRPN*>(stream.GetHead());
    ASSERT_TRUE(rpn->IsKindOf(RUNTIME_CLASS(CEventRPNorNRPN)));
    EXPECT_TRUE(rpn->IsRegistered());
    EXPECT_EQ(rpn->GetParameter(), 0);
    EXPECT_EQ(rpn->GetDataValue(), 256);
    EXPECT_FALSE(rpn->IsAwaitingLowHalf());
    // Repeated data entry replaces rather than adds.
    builder.AddControlChange(0, 38, 3);
    builder.AddControlChange(0, 38, 3);
    EXPECT_EQ(rpn->GetDataValue(), 259);
    // A second low half makes a new parameter event.
    builder.AddControlChange(10, 100, 1);
    ASSERT_EQ(stream.CountEvents(), 2);
    auto* second = static_cast<CEventRPNorNRPN*>(stream.GetTail());
    EXPECT_EQ(second->GetParameter(), 1);
    EXPECT_EQ(second->GetDataValue(), 0);
}

TEST_F(BuilderTest, ProgramChangeMessageMakesOneEvent) {
    builder.AddShortMessage(5, 0x07C3);
    builder.AddShortMessage(5, 0x4040A0);  // key pressure is not built
    EXPECT_EQ(Describe(stream), "5:CEventProgramChange");
}

TEST_F(BuilderTest, LyricSyllablesGetTheirWordAndLineMarks) {
    builder.AddLyric(0, "Hap", nullptr);
    builder.AddLyric(240, "py ", nullptr);
    builder.AddLyric(480, "day\r\n", nullptr);
    EXPECT_EQ(Lyrics(), (std::vector<std::string>{"Hap-", "py", "day\\/"}));
    EXPECT_EQ(builder.GetWordEndCount(), 1);
    EXPECT_EQ(builder.GetHyphenCount(), 1);
    EXPECT_EQ(builder.AddLyric(600, "", nullptr), nullptr);
    builder.AddLyric(720, "a", nullptr);
    builder.AddLyric(720, "b ", nullptr);
    EXPECT_EQ(Lyrics().back(), "a-b");
    builder.AddLyric(800, "x\r", nullptr);
    EXPECT_EQ(Lyrics().back(), "x\\");
}

TEST_F(BuilderTest, ManySyllablesAtOneTickJoinIntoOneText) {
    // As a file with 50,000 lyric or text events at one tick gives them, each
    // passing the previous syllable as its hint.
    constexpr int kSyllables = 50000;
    CUndoManager undo;
    CMidiMessageBuilder recording(&stream, 1, 1.0, &undo);
    new CEventLyric(nullptr, &stream, 480, "start ", true);
    undo.BeginTransaction("Lyrics");
    CMidiEvent* last = nullptr;
    for (int i = 0; i < kSyllables; ++i)
        if (CMidiEvent* lyric = recording.AddLyric(480, i % 2 ? "di " : "la", last)) last = lyric;
    recording.AddLyric(480, "end\r\n", last);
    undo.EndTransaction();
    std::string expected = "start ";
    for (int i = 0; i < kSyllables / 2; ++i) expected += "la-di";
    expected += "end\\/";
    ASSERT_EQ(Lyrics().size(), 1u);
    EXPECT_EQ(Lyrics()[0], expected);
    EXPECT_EQ(recording.GetHyphenCount(), kSyllables / 2);
    EXPECT_EQ(recording.GetWordEndCount(), kSyllables / 2);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(Lyrics(), std::vector<std::string>{"start "});
}

TEST_F(BuilderTest, HyphenRule) {
    EXPECT_FALSE(builder.LyricsUseHyphens());
    for (int i = 0; i < 3; ++i) builder.AddLyric(i * 10, "la", nullptr);
    builder.AddLyric(100, "end ", nullptr);
    EXPECT_FALSE(builder.LyricsUseHyphens());  // 1 of 4 word ends: 25 %
    builder.AddLyric(200, "la", nullptr);
    EXPECT_TRUE(builder.LyricsUseHyphens());  // 1 of 5: 20 %
}

}  // namespace message_builder_test
