// The event list: every kind's column texts and the edits typed into them,
// with their messages, inside a song so that locations and undo are real.
#include <gtest/gtest.h>

#include "MidiTestSupport.h"
#include "scrivel/events/EventComment.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/EventTypeChooser.h"
#include "scrivel/events/EventTypeNotYetKnown.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace event_list_test {

// Builds a song of eight 4/4 measures with one track, then works the event list's cells as a user
// would: a test creates an event on a stream, reads a column's text, types a new text and reads
// the event back. One helper does the reading and the other the typing, and both pass a cell
// setting that chooses the number form. Edits go through the song's own undo manager, so a test
// can also take them back or ask for their undo name. The same text can be right in one form and
// mean something else in another, so the setting matters as much as the text.
class EventListTest : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    // These three are fetched from the song in SetUp and not deleted here. The test framework
    // makes a new fixture for each test, so no events or undo steps carry over.
    CTrack* track = nullptr;
    CEventStream* stream = nullptr;
    CUndoManager* undo = nullptr;
    SEventListCell decimal, hex, semitones;

    void SetUp() override {
        undo = song.GetUndoManager();
        CConductor* conductor = song.GetConductor();
        // A measure is 4 x 480 = 1920 ticks, so the song ends at tick 15360. The location tests
        // rely on that end.
        conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 8, FinalBarline::MovesToEnd);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        // A fatal failure here ends SetUp and keeps the test body from running, so the lines below
        // never use a null track.
        ASSERT_NE(track, nullptr);
        track->SetName(nullptr, "Piano");
        stream = track->GetEventStream();
        // decimal keeps the default mode. The semitones mode is used only for pitch bends here.
        hex.mode = 1;
        semitones.mode = 2;
    }
    // The cell is taken by value because GetColumnText may write into it, for example a colour;
    // the fixture's shared cells stay as they were.
    std::string Text(CMidiEvent* e, int column, SEventListCell cell) {
        std::string text;
        e->GetColumnText(column, cell, text);
        return text;
    }
    // Applies an edit; returns the error text ("" when accepted).
    std::string Edit(CMidiEvent* e, int column, const std::string& text, SEventListCell cell) {
        std::string error;
        bool ok = e->SetColumnText(&song, undo, column, cell, text, error);
        // A refusal without a message would also come out as "", so tests that must know whether
        // an edit took effect read the event back.
        return ok ? std::string() : error;
    }
};

TEST_F(EventListTest, CommonColumnsShowTrackLocationAndType) {
    // Measures and beats count from 1 and ticks from 0: one measure, one beat and 10 ticks give 2
    // / 2 / 10.
    auto* cc = new CEventControlChange(nullptr, stream, 1920 + 480 + 10, 7, 100, true);
    EXPECT_EQ(Text(cc, 1, decimal), "Piano");
    EXPECT_EQ(Text(cc, 3, decimal), "2 / 2 / 10");
    auto* tempo = new CEventTempo(nullptr, song.GetConductor()->GetEventStream(), 0, 500000, true);
    EXPECT_EQ(Text(tempo, 1, decimal), "Conductor");
    EXPECT_EQ(Text(new CEventTypeNotYetKnown(nullptr, stream, 0, true), 4, decimal), "Enter Type");
}

TEST_F(EventListTest, MovingAnEventThroughTheLocationColumn) {
    auto* cc = new CEventControlChange(nullptr, stream, 0, 7, 100, true);
    EXPECT_EQ(Edit(cc, 3, "3 / 1 / 0", decimal), "");
    // Measure 3 starts after two full measures, 2 x 1920.
    EXPECT_EQ(cc->GetTick(), 3840);
    EXPECT_EQ(Edit(cc, 3, "99 / 1 / 0", decimal), "Cannot move event past end of song.");
    // A text that is no location gives no message, and the event stays where it was.
    EXPECT_EQ(Edit(cc, 3, "nonsense", decimal), "");
    EXPECT_EQ(cc->GetTick(), 3840);
    // One undo must lead from 3840 straight back to 0, so the two edits that moved nothing may not
    // have left a step of their own on top.
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(cc->GetTick(), 0);
}

TEST_F(EventListTest, NoteColumnsAndEdits) {
    auto* on = new CEventNoteOn(nullptr, stream, nullptr, track, 60, 0, 100, true);
    // Passing the note-on ties the two events together; the end at 480 and the release velocity 64
    // then show up in the note-on's own columns 10 and 8.
    new CEventNoteOff(nullptr, on, stream, 480, true, 64);
    SEventListCell cell;
    EXPECT_EQ(Text(on, 4, cell), "Note");
    EXPECT_EQ(Text(on, 5, decimal), "Pitch (mid-C=60) ");
    EXPECT_EQ(Text(on, 5, hex), "Pitch (mid-C=3Ch)");
    // The octave is the pitch divided by 12, so 60 is C5 here, and 36 further down is C3.
    EXPECT_EQ(Text(on, 6, decimal), "60 (C5)");
    EXPECT_EQ(Text(on, 6, hex), "3Ch (C5)");
    EXPECT_EQ(Text(on, 8, decimal), "100, 64");
    EXPECT_EQ(Text(on, 10, decimal), "1 / 2 / 0");
    cell.rowFlag = true;
    std::string ignored;
    // Called directly rather than through Text, whose copy of the cell would lose the colour.
    on->GetColumnText(4, cell, ignored);
    EXPECT_EQ(cell.colour, 0xFFD9C4u);

    EXPECT_EQ(Edit(on, 8, "90,70", decimal), "");
    EXPECT_EQ(on->GetVelocity(), 90);
    EXPECT_EQ(on->GetOffVelocity(), 70);
    // Messages are compared character for character, so a change of wording in the program needs
    // the same change here.
    const std::string velocityError =
        "Execting: 'velocity,velocity' for the note-on and note-off velocities (loudness), separate by a comma.  "
        "The velocity values must be between 0 and 127.";
    // A number out of range and a text without numbers share one message, and one bad velocity
    // refuses the whole pair.
    EXPECT_EQ(Edit(on, 8, "100,200", decimal), velocityError);
    EXPECT_EQ(Edit(on, 8, "loud", decimal), velocityError);
    // 64h is 100 and 40h is 64, which differ from the 90 and 70 set before, so the edit is seen to
    // take effect.
    EXPECT_EQ(Edit(on, 8, "64h,40h", hex), "");
    EXPECT_EQ(on->GetVelocity(), 100);
    EXPECT_EQ(on->GetOffVelocity(), 64);
    // The text is typed back in the form the cell shows it, with the note name after the number.
    EXPECT_EQ(Edit(on, 6, "62 (D5)", decimal), "");
    EXPECT_EQ(on->GetPitch(), 62);
    EXPECT_EQ(Edit(on, 4, "Tempo", decimal),
              "The event type of a note cannot be changed.  You can insert a new event at the same location as the "
              "note by clicking the Ins button.");
    // Tick 0 is the note's own start, so an end equal to the start is refused as well.
    EXPECT_EQ(Edit(on, 10, "1 / 1 / 0", decimal), "Cannot move end of note before beginning of note.");
    EXPECT_EQ(Edit(on, 10, "2 / 1 / 0", decimal), "");
    EXPECT_EQ(on->GetEndTime(), 1920);
    // The note now ends at 1920 and measure 3 starts at 3840. Moving the start does not carry the
    // end along, so the move is refused.
    EXPECT_EQ(Edit(on, 3, "3 / 1 / 0", decimal), "Cannot move start of note past end of note.");
    // The note-off has moved from 480 to 1920 by now, so the stream is checked as a whole too.
    ExpectConsistent(*stream);
}

TEST_F(EventListTest, TempoColumn) {
    // The event holds microseconds per quarter note while the cell shows quarters per minute:
    // 60,000,000 / 500,000 = 120.
    auto* tempo = new CEventTempo(nullptr, song.GetConductor()->GetEventStream(), 0, 500000, true);
    EXPECT_EQ(Text(tempo, 5, decimal), "qtr notes per minute ");
    EXPECT_EQ(Text(tempo, 6, decimal), "120");
    for (const char* bad : {"0", "fast", "-5"})
        EXPECT_EQ(Edit(tempo, 6, bad, decimal), "Expecting tempo value (qtr notes per minuteond) > 0.");
    // None of the three refused texts may have changed the stored tempo.
    EXPECT_EQ(tempo->GetTempo(), 500000);
    EXPECT_EQ(Edit(tempo, 6, "60", decimal), "");
    EXPECT_EQ(tempo->GetTempo(), 1000000);
    std::string error;
    // The check for continuous values is asked directly; it has a message of its own, different
    // from the one the cell gives.
    EXPECT_FALSE(tempo->ValidateContinuousEventValue(0, error));
    EXPECT_EQ(error, "Tempo value must be more than 0 (qtr notes per minuteond).");
}

TEST_F(EventListTest, ControllerColumnsChoicesAndRanges) {
    auto* volume = new CEventControlChange(nullptr, stream, 0, 7, 100, true);
    EXPECT_EQ(Text(volume, 4, decimal), "Volume");
    EXPECT_EQ(Text(volume, 5, decimal), "(0 to 127) ");
    EXPECT_EQ(Text(volume, 6, hex), "64h");
    // A number above 127 and a text that is no number get different messages here, unlike the
    // velocity pair of a note.
    EXPECT_EQ(Edit(volume, 6, "200", decimal), "Controller value is out of range.");
    EXPECT_EQ(Edit(volume, 6, "x", decimal), "Expecting a number.");
    EXPECT_EQ(Edit(volume, 6, "7Fh", hex), "");
    EXPECT_EQ(volume->GetValue(), 127);

    auto* pan = new CEventControlChange(nullptr, stream, 0, 10, 64, true);
    // In decimal a pan is shown as its distance from the centre: the stored 64 shows as 0, and the
    // range is -64 to 63.
    EXPECT_EQ(Text(pan, 6, decimal), "0");
    EXPECT_TRUE(pan->HasValueChoices());
    std::string choices;
    ASSERT_TRUE(pan->GetValueChoicesText(5, false, choices));
    EXPECT_EQ(choices, "left (-64)\nbalanced (0)\nright (63)");
    EXPECT_EQ(Edit(pan, 5, "left (-64)", decimal), "");
    EXPECT_EQ(pan->GetValue(), 0);
    // Hexadecimal choices carry the stored value without that shift, so 40h is 64 and 0h is hard
    // left.
    EXPECT_EQ(Edit(pan, 5, "balanced (40h)", hex), "");
    EXPECT_EQ(pan->GetValue(), 64);
    EXPECT_EQ(Edit(pan, 5, "left (0h)", hex), "");
    EXPECT_EQ(pan->GetValue(), 0);
    // Column 5 takes only the listed choices; free numbers belong in column 6.
    EXPECT_EQ(Edit(pan, 5, "somewhere", decimal),
              "Either select a choice for the list, or else enter the value in the next cell rather than this cell.");
    EXPECT_EQ(Edit(pan, 6, "-1", decimal), "");
    // -1 + 64 = 63.
    EXPECT_EQ(pan->GetValue(), 63);
    EXPECT_EQ(pan->GetCentreValue(6, false), 64);

    auto* unknown = new CEventControlChange(nullptr, stream, 0, 9, 3, true);
    EXPECT_EQ(Text(unknown, 4, decimal), "Ctlr type 9");

    CEventListFilter filter;
    // A new filter lets everything checked here through. An unnamed controller is switched off by
    // its number, while volume has a flag of its own, which leaves pan untouched.
    EXPECT_TRUE(unknown->PassesFilter(filter));
    filter.SetController(9, false);
    EXPECT_FALSE(unknown->PassesFilter(filter));
    filter.SetFlag(CEventListFilter::kVolume, false);
    EXPECT_FALSE(volume->PassesFilter(filter));
    EXPECT_TRUE(pan->PassesFilter(filter));
}

TEST_F(EventListTest, PitchBendShowsAndTakesItsThreeForms) {
    // The low seven bits come before the high seven: 64 x 128 + 0 = 8192 is the centre, shown as
    // 2000h in hexadecimal and as 0 in decimal.
    auto* centre = new CEventPitchBend(nullptr, stream, 0, 0, 64, true);
    auto* top = new CEventPitchBend(nullptr, stream, 0, 127, 127, true);
    EXPECT_EQ(Text(centre, 6, decimal), "0");
    EXPECT_EQ(Text(centre, 6, hex), "2000h");
    EXPECT_EQ(Text(centre, 6, semitones), "0,0");
    EXPECT_EQ(Text(top, 6, decimal), "8191");
    EXPECT_EQ(Text(top, 6, hex), "3FFFh");
    // 8191 of 8192 steps is a hair under two semitones, and the text rounds it to 2,0. The range
    // of two is the default, as column 10 says.
    EXPECT_EQ(Text(top, 6, semitones), "2,0");
    EXPECT_EQ(Text(top, 8, decimal), "2,0");
    EXPECT_EQ(Text(top, 10, decimal), "default");
    EXPECT_EQ(Text(top, 5, semitones), "semitones, cents ");

    EXPECT_EQ(Edit(centre, 6, "1,0", semitones), "");
    // One semitone is half of the range of two: 8192 + 4096 = 12288 = 96 x 128 + 0.
    EXPECT_EQ(centre->GetMsb(), 96);
    EXPECT_EQ(centre->GetLsb(), 0);
    // Three semitones lie beyond the default range of two, though the text itself is well formed.
    EXPECT_EQ(Edit(centre, 6, "3,0", semitones), "Pitch bend value is out of range.");
    EXPECT_EQ(Edit(centre, 6, "up", semitones),
              "Expecting pitch bend as semitones and cents (1/100th of semitone), separated by a comma.");
    // The real range is edited: 0..16383 in hexadecimal, -8192..8191 in decimal.
    EXPECT_EQ(Edit(centre, 6, "3FFF", hex), "");
    // 3FFFh is 16383, and 16383 - 8192 = 8191. The h mark may be left out when typing.
    EXPECT_EQ(centre->GetValue(), 8191);
    EXPECT_EQ(Edit(centre, 6, "-8192", decimal), "");
    EXPECT_EQ(centre->GetValue(), -8192);
    EXPECT_EQ(Edit(centre, 6, "8192", decimal), "Pitch bend value is out of range.");
    // Only the first line of the message is compared; its newline is the 39th character.
    EXPECT_EQ(Edit(centre, 6, "?", hex).substr(0, 39), "Expecting pitch bend value 0 to 3FFFh.\n");
}

TEST_F(EventListTest, PressureAndParameterNumbers) {
    auto* key = new CEventPressure(nullptr, stream, 0, CEventPressure::kKeyPressure, 60, 40, true);
    EXPECT_EQ(Text(key, 4, decimal), "Key Pressure");
    EXPECT_EQ(Text(key, 8, decimal), "60 (C5)");
    EXPECT_EQ(Edit(key, 6, "128", decimal), "Pressure must be 0 to 127");
    EXPECT_EQ(Edit(key, 6, "soft", decimal), "Expecting after-touch pressure number 0 to 127");
    EXPECT_EQ(Edit(key, 6, "7F", hex), "");
    EXPECT_EQ(key->GetValue(), 127);

    // The data value holds semitones in the high part and cents in the low seven bits, so 2 x 128
    // reads as 2,0.
    auto* rpn = new CEventRPNorNRPN(nullptr, stream, 0, 101, 0, 2 * 128, false, true);
    EXPECT_EQ(Text(rpn, 4, decimal), "RPN");
    EXPECT_EQ(Text(rpn, 5, decimal), "Pitch Bend Sensitivity (0) ");
    EXPECT_EQ(Text(rpn, 7, decimal), "Semitones, cents");
    EXPECT_EQ(Text(rpn, 8, decimal), "2,0");
    EXPECT_EQ(Edit(rpn, 5, "Fine Tuning (1)", decimal), "");
    EXPECT_EQ(rpn->GetParameter(), 1);
    // Back to parameter 0, because column 8 is read according to the parameter: semitones and
    // cents for 0, a signed number for 1.
    EXPECT_EQ(Edit(rpn, 5, "Pitch Bend Sensitivity (0)", decimal), "");
    EXPECT_EQ(rpn->GetParameter(), 0);
    EXPECT_EQ(Edit(rpn, 5, "Volume", decimal), "Expecting RPN parameter type selected from list.");
    EXPECT_EQ(Edit(rpn, 6, "5", decimal), "Expecting an RPN (registered parameter number) value 0 to 4.");
    EXPECT_EQ(Edit(rpn, 8, "a,b", decimal),
              "Expecting pitch sensitivity as 'semitones,cents' where the semitone and cent values are >= 0.  There "
              "are 100 cents per semitone.");
    EXPECT_EQ(Edit(rpn, 6, "1", decimal), "");
    EXPECT_EQ(Edit(rpn, 8, "9000", decimal),
              "Expecting fine tuning value in range -8192 to 8191. One unit is equal to 1/8192 of a semitone.");
    EXPECT_EQ(Edit(rpn, 8, "-100", decimal), "");
    EXPECT_EQ(Text(rpn, 8, decimal), "-100");
    // Fine tuning is stored with 8192 as its zero: 8192 - 100 = 8092.
    EXPECT_EQ(rpn->GetDataValue(), 8092);
}

TEST_F(EventListTest, SoundChangeColumns) {
    // The argument after the tick picks the kind of sound change: 0 for bank and program, 1 for a
    // key switch, 2 for a channel. Bank 131 is 1 x 128 + 3, and program 5 shows as 6 because the
    // list counts programs from 1.
    auto* bank = new CEventInstrumentSoundChange(nullptr, stream, 0, 0, 131, 5, nullptr, nullptr);
    EXPECT_EQ(Text(bank, 4, decimal), "Bank / Program");
    EXPECT_EQ(Text(bank, 5, decimal), "Ctl 0 / Ctl 32 values ");
    EXPECT_EQ(Text(bank, 6, decimal), "1 / 3");
    EXPECT_EQ(Text(bank, 8, decimal), "6");
    SEventListCell byNumber;
    // This method shows the bank as one number instead of a pair, and also changes how a typed
    // text is read.
    byNumber.bankMethod = 4;
    EXPECT_EQ(Text(bank, 5, byNumber), "Bank number ");
    EXPECT_EQ(Text(bank, 6, byNumber), "131");
    EXPECT_EQ(Edit(bank, 6, "2 / 5", decimal), "");
    // 2 x 128 + 5 = 261.
    EXPECT_EQ(bank->GetBank(), 261);
    EXPECT_EQ(Edit(bank, 6, "2/200", decimal),
              "The bank selection controller #0 and controller #32 values must be between 0 and 127.");
    EXPECT_EQ(Edit(bank, 6, "two", decimal),
              "Expecting bank selection values for controller 0 and controller 32, separated by a slash (/)");
    // The highest bank is 127 x 128 + 127 = 16383.
    EXPECT_EQ(Edit(bank, 6, "20000", byNumber),
              "The bank number must be between 0 and 16383, or perhaps less than 16383, depending on the MIDI device.");
    EXPECT_EQ(Edit(bank, 8, "10", decimal), "");
    EXPECT_EQ(bank->GetProgram(), 9);
    // The location is tied to the notes at the same place in the score, so the cell explains how
    // to move it instead of taking an edit.
    EXPECT_EQ(Edit(bank, 3, "2 / 1 / 0", decimal),
              "The playback location of a Bank / Program is always one tick before the earliest of any notes at the "
              "same score location.  To change the location of the Bank / Program, select it in the score, and type "
              "Shift + RightArrow or Shift + LeftArrow.");

    auto* channel = new CEventInstrumentSoundChange(nullptr, stream, 0, 2, 3, 0, nullptr, nullptr);
    EXPECT_EQ(Text(channel, 6, decimal), "4");
    // 0 and 17 lie just outside both ends of the channel range. Channels are stored from 0, so 10
    // is kept as 9.
    EXPECT_EQ(Edit(channel, 6, "0", decimal), "Expecting channel number 1 to 16.");
    EXPECT_EQ(Edit(channel, 6, "17", decimal), "Expecting channel number 1 to 16.");
    EXPECT_EQ(Edit(channel, 6, "10", decimal), "");
    EXPECT_EQ(channel->GetChannel(), 9);
    auto* keySwitch = new CEventInstrumentSoundChange(nullptr, stream, 0, 1, 36, 0, nullptr, nullptr);
    EXPECT_EQ(Text(keySwitch, 6, decimal), "36 (C3)");
}

TEST(EventListText, TypedNumbersInDecimalAndHexadecimal) {
    struct Case {
        const char* text;
        bool hex;
        // The limit holds for hexadecimal only: the decimal row 0x1F reads as 31 though its limit
        // is 16.
        unsigned hexLimit;
        bool read;
        int value;
    };
    // A hexadecimal number too large comes back as the limit plus one, so FFFFFFFF with limit
    // 3FFFh gives 4000h. The value cannot overflow, yet a range check in the caller still sees it
    // as too high.
    const Case cases[] = {
        {"12", false, 16, true, 12},
        {"0x1F", false, 16, true, 31},  // decimal cells take the C prefixes
        {"-5", false, 16, true, -5},
        {"A", true, 16, true, 10},
        {"7f", true, 0xFF, true, 127},
        {"11", true, 16, true, 17},  // above the limit: one past it
        {"FFFFFFFF", true, 0x3FFF, true, 0x4000},
        {"soft", false, 16, false, 0},
        {"?", true, 16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows that cannot be read expect 0 afterwards.
        int value = 0;
        EXPECT_EQ(ReadTypedNumber(c.text, c.hex, c.hexLimit, value), c.read);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(FormatListNumbers("%Xh, %Xh", 127, 64), "7Fh, 40h");
    // The mark is dropped in either case, h or H, and the rest of the text is kept.
    EXPECT_EQ(WithoutHexMarks("7Fh, 40H"), "7F, 40");
}

TEST_F(EventListTest, SysExAndCommentColumns) {
    auto* sysex = new CEventSysEx(nullptr, stream, 0, true);
    EXPECT_EQ(Text(sysex, 6, decimal), "unnamed");
    // Empty data and data without the F0 and F7 frame are refused with different messages.
    EXPECT_EQ(Edit(sysex, 8, "", decimal), "Missing SysEx data.");
    EXPECT_EQ(Edit(sysex, 8, "41 10 42", decimal), "SysEx data must begin with F0 and end with F7.");
    EXPECT_EQ(Edit(sysex, 8, "F0 41 10 F7", decimal), "");
    // Only the four bytes are compared, 11 characters with their spaces; the cell may show more
    // after them.
    EXPECT_EQ(Text(sysex, 8, decimal).substr(0, 11), "F0 41 10 F7");
    // The length counts the F0 and F7 bytes too.
    EXPECT_EQ(Text(sysex, 10, decimal), "4");

    auto* comment = new CEventComment(nullptr, stream, 0, true);
    EXPECT_EQ(Text(comment, 4, decimal), "Comment");
    EXPECT_EQ(Edit(comment, 7, "remember", decimal), "");
    EXPECT_EQ(Text(comment, 7, decimal), "remember");
    char name[64];
    // The step is named after the kind of event that was edited.
    undo->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "Edit Event Comment");
}

TEST_F(EventListTest, ChangingTheTypeReplacesTheEvent) {
    auto* placeholder = new CEventTypeNotYetKnown(nullptr, stream, 480, true);
    EXPECT_EQ(Edit(placeholder, 4, "nonsense", decimal), "Choose type of event from list.");
    ASSERT_EQ(Edit(placeholder, 4, "Tempo", decimal), "");
    // Still one event: the new one takes the placeholder's place rather than joining it.
    ASSERT_EQ(stream->CountEvents(), 1);
    // The edit makes a new object of another class, so it is fetched from the stream and not
    // through the old pointer.
    auto* tempo = dynamic_cast<CEventTempo*>(stream->GetHead());
    ASSERT_NE(tempo, nullptr);
    // A tempo made this way starts at 60 quarters per minute and keeps the placeholder's tick.
    EXPECT_EQ(tempo->GetTempo(), 1000000);
    EXPECT_EQ(tempo->GetTick(), 480);
    char name[64];
    undo->GetUndoName(name, sizeof name);
    EXPECT_STREQ(name, "Change Type to Tempo");
    ASSERT_TRUE(undo->Undo());
    ASSERT_EQ(stream->CountEvents(), 1);
    // Undo must bring back an event of the placeholder's class; a count of one alone would also
    // fit a tempo left in the stream.
    EXPECT_NE(dynamic_cast<CEventTypeNotYetKnown*>(stream->GetHead()), nullptr);
}

}  // namespace event_list_test
