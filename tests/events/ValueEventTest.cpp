// Controllers, pitch bend, pressure and parameter-number events: the table,
// 14-bit pairs, playback and file output, creation of a kind.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"

using namespace KE;
using namespace KE::test;

namespace {
// Plays a single event into a fresh queue, so the result holds only that event's messages, as hex
// text in the order they were sent.
std::vector<std::string> Played(CMidiEvent* event, int channel = 0) {
    CRecordingQueue queue;
    event->Play(nullptr, 0, queue, channel);
    return queue.Messages();
}
}  // namespace

TEST(ControllerTable, RowsAndPairs) {
    EXPECT_EQ(GetControllerCount(), 55);
    ASSERT_NE(FindControllerInfo(92), nullptr);
    EXPECT_STREQ(FindControllerInfo(92)->name, "Tremulo Level");
    EXPECT_EQ(FindControllerInfo(9), nullptr);
    EXPECT_EQ(FindControllerInfo(11)->defaultValue, 16383);
    int low = 0;
    bool seven = false;
    EXPECT_TRUE(IsHighHalfOfPair(1, &low, &seven));
    // The low half of controllers such as 1 lies 32 higher, so 1 pairs with 33. Parameter numbers
    // run the other way: 101 is the high half and 100 the low one, and likewise 99 and 98.
    EXPECT_EQ(low, 33);
    EXPECT_FALSE(seven);
    EXPECT_TRUE(IsHighHalfOfPair(7, &low, &seven));
    // Controller 7 has a low half by number, but its values are handled as 7 bits, and the flag
    // tells callers so.
    EXPECT_TRUE(seven);
    EXPECT_TRUE(IsHighHalfOfPair(101, &low));
    EXPECT_EQ(low, 100);
    int high = 0;
    bool ignored = false;
    EXPECT_TRUE(IsLowHalfOfPair(42, &high, &ignored));
    // 42 is the low half of 10, whose values also have only 7 bits, so this half is to be ignored.
    EXPECT_TRUE(ignored);
    EXPECT_TRUE(IsLowHalfOfPair(98, &high));
    EXPECT_EQ(high, 99);
    EXPECT_FALSE(IsLowHalfOfPair(64));
}

// A 14-bit value is split into value / 128 and the remainder: 12805 is 100 * 128 + 5, which gives
// 64h on controller 1 and 05h on controller 33 (21h). For 12800 the low half is 0 and its message
// is left out. Controllers 7 and 10 send their value as it stands.
TEST(ControlChange, PlaysFourteenBitPairsAsTwoMessages) {
    CEventStream stream(nullptr, nullptr);
    struct Case {
        int controller, value, channel;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 12800, 0, {"B0 01 64"}}, {1, 12805, 0, {"B0 01 64", "B0 21 05"}},
        {7, 100, 0, {"B0 07 64"}},   {10, 64, 3, {"B3 0A 40"}},
        {64, 127, 20, {"B0 40 7F"}},  // a channel outside 0..15 plays on 0
    };
    for (const Case& c : cases) {
        auto* e = new CEventControlChange(nullptr, &stream, 0, c.controller, c.value, true);
        EXPECT_EQ(Played(e, c.channel), c.expected) << c.controller << "=" << c.value;
    }
}

TEST(ControlChange, WritesPairsToMidiFiles) {
    CEventStream stream(nullptr, nullptr);
    auto* mod = new CEventControlChange(nullptr, &stream, 0, 1, 12805, true);
    auto* vol = new CEventControlChange(nullptr, &stream, 0, 7, 100, true);
    CCapturingFile file;
    mod->WriteToMidiFile(file, 2, nullptr);
    vol->WriteToMidiFile(file, 2, nullptr);
    // With a low half of 0 the file gets one controller message, just as playback does.
    auto* plain = new CEventControlChange(nullptr, &stream, 0, 1, 12800, true);
    plain->WriteToMidiFile(file, 2, nullptr);
    // The same as the writer's own pair and single controller calls.
    CCapturingFile expected;
    expected.WriteControlChangePair(0, 2, 1, 33, 100, 5);
    expected.WriteControlChange(0, 2, 7, 100);
    expected.WriteControlChange(0, 2, 1, 100);
    EXPECT_EQ(file.bytes, expected.bytes);
}

// Controller 64 is a switch, so the value is forced to one of two states before it is stored:
// below 64 becomes 0, and 64 or more becomes 127.
TEST(ContinuousEvents, InsertNormalisesSwitchesAndReplaces) {
    CEventStream stream(nullptr, nullptr);
    struct Case {
        int given, stored;
    } cases[] = {{63, 0}, {64, 127}, {127, 127}, {0, 0}, {1, 0}, {126, 127}};
    for (const Case& c : cases) {
        CEventContinuous* e = InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventControlChange), 64, &stream, 100,
                                                    c.given, true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetValue(), c.stored) << c.given;
    }
    EXPECT_EQ(stream.CountEvents(), 1);  // each replaced the one before at that tick
    // Replacing looks at the kind of event as well as the tick, so a bend, a tempo and a pressure
    // at tick 100 join the controller there, which makes four.
    InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventPitchBend), 0, &stream, 100, -1, true);
    InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventTempo), 0, &stream, 100, 120, true);
    InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventPressure), 1, &stream, 100, 33, true);
    EXPECT_EQ(stream.CountEvents(), 4);
    // A program change is not a continuous event, so nothing is created and callers have to expect
    // null.
    EXPECT_EQ(InsertContinuousEvent(nullptr, RUNTIME_CLASS(CEventProgramChange), 0, &stream, 0, 1, false), nullptr);
    auto* bend = static_cast<CEventPitchBend*>(stream.FindFirstOfClass(RUNTIME_CLASS(CEventPitchBend)));
    EXPECT_EQ(bend->GetValue(), -1);
    // The bend is stored around a centre of 8192: -1 becomes 8191, which is 63 * 128 + 127.
    EXPECT_EQ(bend->GetMsb(), 63);
    EXPECT_EQ(bend->GetLsb(), 127);
    auto* tempo = static_cast<CEventTempo*>(stream.FindFirstOfClass(RUNTIME_CLASS(CEventTempo)));
    // The value given for a tempo is in beats per minute and is converted on the way in:
    // 60,000,000 / 120 = 500000 microseconds per quarter.
    EXPECT_EQ(tempo->GetTempo(), 500000);
}

TEST(ContinuousEvents, TypeInfo) {
    SContinuousTypeInfo mod = GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventControlChange), 1, nullptr);
    EXPECT_EQ(mod.maximum, 16383);
    EXPECT_EQ(mod.step, 64);
    EXPECT_EQ(mod.name, "Modulation Wheel");
    SContinuousTypeInfo sustain = GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventControlChange), 64, nullptr);
    EXPECT_TRUE(sustain.isSwitch);
    EXPECT_EQ(sustain.maximum, 127);
    // Controller 9 has no row in the table, so its name is made from the number instead of the
    // lookup failing.
    SContinuousTypeInfo unknown = GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventControlChange), 9, nullptr);
    EXPECT_EQ(unknown.name, "Controller #9");
    SContinuousTypeInfo bend = GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventPitchBend), 0, nullptr);
    EXPECT_EQ(bend.minimum, -8192);
    EXPECT_EQ(bend.maximum, 8191);
    SContinuousTypeInfo key = GetContinuousEventTypeInfo(RUNTIME_CLASS(CEventPressure), 0, nullptr);
    EXPECT_EQ(key.name, "Key Pressure");
}

TEST(ContinuousEvents, FormatTexts) {
    std::string desc, label, value;
    // The fourth argument selects how the number is shown: 0 plain, 1 hexadecimal, 2 in musical
    // terms.
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 10, 63, 2, &desc, &label, &value);
    EXPECT_EQ(desc, "Pan = 63 (balanced)");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 10, 0, 2, &desc, &label, &value);
    // In this form 63 counts as the middle, so value 0 is 63 to the left. Mode 0 below counts from
    // 64 instead and shows the same value as -64.
    EXPECT_EQ(desc, "Pan = 0 (-64 to 63) = 63 left");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 10, 0, 0, &desc, &label, &value);
    EXPECT_EQ(label, "(-64=L,0=mid,63=R)");
    EXPECT_EQ(value, "-64");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 64, 100, 1, &desc, &label, &value);
    // Any value from 64 up reads as on, so 100 does too, although inserting would have stored 127.
    EXPECT_EQ(desc, "Sustain Pedal = On");
    EXPECT_EQ(label, "(off=0-3Fh,on=40h-7Fh)");
    EXPECT_EQ(value, "64h (on)");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 8, 8192, 0, &desc, &label, &value);
    EXPECT_EQ(desc, "Balance = centered");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 11, 16383, 2, &desc, &label, &value);
    EXPECT_EQ(desc, "Expression = 100%");
    EXPECT_EQ(label, "(0 to 100%)");
    FormatContinuousValue(RUNTIME_CLASS(CEventControlChange), 7, 100, 0, &desc, &label, &value);
    EXPECT_EQ(desc, "Volume = 100 (0 to 127)");
    FormatContinuousValue(RUNTIME_CLASS(CEventTempo), 0, 120, 2, &desc, &label, &value);
    EXPECT_EQ(desc, "Tempo = 120 beats per minute");
    FormatContinuousValue(RUNTIME_CLASS(CEventPitchBend), 0, 8191, 1, &desc, &label, &value);
    // Hexadecimal shows the bend without its sign, 8191 + 8192 = 16383 = 3FFFh.
    EXPECT_EQ(value, "3FFFh");
}

TEST(ParameterNumbers, RpnPlaysItsFourControllers) {
    CEventStream stream(nullptr, nullptr);
    auto* rpn = new CEventRPNorNRPN(nullptr, &stream, 0, 101, 0, 256, false, true);
    // The parameter is selected first (101, 100) and its data sent after (6, 38), since data entry
    // applies to whichever parameter is selected. Unlike a plain controller pair, a low half of 0
    // is still sent.
    EXPECT_EQ(Played(rpn), (std::vector<std::string>{"B0 65 00", "B0 64 00", "B0 06 02", "B0 26 00"}));
    EXPECT_EQ(rpn->GetParameterName(), "Pitch Bend Sensitivity");
    auto* nrpn = new CEventRPNorNRPN(nullptr, &stream, 0, 99, 300, 5, false, true);
    // Parameter 300 is 2 * 128 + 44, so 99 carries 02 and 98 carries 2Ch.
    EXPECT_EQ(Played(nrpn), (std::vector<std::string>{"B0 63 02", "B0 62 2C", "B0 06 00", "B0 26 05"}));
    EXPECT_EQ(nrpn->GetParameterName(), "NRPN param");
    EXPECT_TRUE(nrpn->IsControlChange());
    EXPECT_EQ(CEventRPNorNRPN::GetRpnNameList().substr(0, 27), "Pitch Bend Sensitivity (0)\n");
}

TEST(ParameterNumbers, SensitivityKeepsTheStoredFormAndShowsSemitones) {
    CEventStream stream(nullptr, nullptr);
    // Data entry 12 (high byte), 0 (low byte): twelve semitones.
    auto* rpn = new CEventRPNorNRPN(nullptr, &stream, 0, 101, 0, 12 * 128, false, true);
    auto* bend = new CEventPitchBend(nullptr, &stream, 10, 127, 127, true);
    SEventListCell cell;
    std::string text;
    ASSERT_TRUE(rpn->GetColumnText(8, cell, text));
    EXPECT_EQ(text, "12,0");
    // The bend holds no range of its own; it takes it from the RPN before it in the stream, where
    // 12 semitones are 1200 cents.
    EXPECT_EQ(bend->GetSensitivityCents(), 1200);
    cell.mode = 2;
    ASSERT_TRUE(bend->GetColumnText(6, cell, text));
    // The bend is at its upper end, 127 in both halves, so it shows as the whole range of 12
    // semitones.
    EXPECT_EQ(text, "12,0");
    ASSERT_TRUE(bend->GetColumnText(8, cell, text));
    EXPECT_EQ(text, "12,0");
    std::string error;
    // The number after the comma goes straight into the low byte: "2,50" is stored as 2 * 128 + 50
    // = 306 and played as 02 and 32h.
    ASSERT_TRUE(rpn->SetColumnText(nullptr, nullptr, 8, cell, "2,50", error)) << error;
    EXPECT_EQ(rpn->GetDataValue(), 2 * 128 + 50);
    EXPECT_EQ(Played(rpn)[2], "B0 06 02");
    EXPECT_EQ(Played(rpn)[3], "B0 26 32");
}

TEST(PitchBend, PlaysAndWrites) {
    CEventStream stream(nullptr, nullptr);
    auto* bend = new CEventPitchBend(nullptr, &stream, 0, 5, 70, true);
    // The constructor takes the low byte first, in the order of the message: 5, then 70 (46h).
    EXPECT_EQ(Played(bend, 1), std::vector<std::string>{"E1 05 46"});
    auto* pressure = new CEventPressure(nullptr, &stream, 0, CEventPressure::kKeyPressure, 60, 40, true);
    EXPECT_EQ(Played(pressure), std::vector<std::string>{"A0 3C 28"});
    auto* channel = new CEventPressure(nullptr, &stream, 0, CEventPressure::kChannelPressure, 0, 40, true);
    // Channel pressure has no key byte, so its message is one byte shorter than that of key
    // pressure.
    EXPECT_EQ(Played(channel), std::vector<std::string>{"D0 28"});
    CCapturingFile file;
    pressure->WriteToMidiFile(file, 0, nullptr);
    channel->WriteToMidiFile(file, 0, nullptr);
    // Pressure events are played but not written to a file, whichever sort they are.
    EXPECT_TRUE(file.bytes.empty());
}

TEST(ContinuousEvents, DeleteRepeatedValues) {
    CEventStream stream(nullptr, nullptr);
    for (int v : {10, 10, 20, 20, 20, 10})
        new CEventControlChange(nullptr, &stream, stream.CountEvents() * 10, 7, v, true);
    new CEventControlChange(nullptr, &stream, 100, 10, 10, true);
    stream.DeleteRepeatedValues(nullptr, RUNTIME_CLASS(CEventControlChange), 7);
    // The first event of each run stays. The 10 at tick 50 survives because it follows a 20, and
    // controller 10 is untouched since only controller 7 was asked for.
    EXPECT_EQ(Describe(stream), "0:cc7=10 20:cc7=20 50:cc7=10 100:cc10=10");
}
