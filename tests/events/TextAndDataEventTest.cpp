// Pass-through and SysEx events with named batches, the event type chooser,
// key-signature events from measures, and the note-duration table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventMarker.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/EventTypeChooser.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

// Transposing works in place on the event's own bytes, so the second call starts from the root
// that the first one left: C up 9 is A, and only from there does a step of 2 give B.
TEST(PassThrough, XfChordRootsAreTransposedAndSpelled) {
    CEventStream stream(nullptr, nullptr);
    const BYTE chord[] = {0x43, 0x7B, 0x01, 0x31, 0x00, 0x31, 0x00};
    auto* e = new CEventPassThrough(nullptr, &stream, 0, 0x7F, 7, chord, true);
    ASSERT_TRUE(e->IsXfChord());
    const CKeySigDef cMajor(0, 1);
    e->TransposeXfChord(nullptr, 9, cMajor);
    // The low digit of this byte is the letter of the root, counted from C as 1, so A is 6 and B
    // is 7. The high digit stays 3 because neither root takes an accidental in this key.
    EXPECT_EQ(e->GetData()[3], 0x36);
    e->TransposeXfChord(nullptr, 2, cMajor);  // A up 2 is B
    EXPECT_EQ(e->GetData()[3], 0x37);
}

TEST(PassThrough, StateKindsAndFileOutput) {
    CEventStream stream(nullptr, nullptr);
    const char* line = "XFln:L1:abc";
    auto* a = new CEventPassThrough(nullptr, &stream, 0, 0x7F, 11, reinterpret_cast<const BYTE*>(line), true);
    auto* b = new CEventPassThrough(nullptr, &stream, 0, 0x7F, 11, reinterpret_cast<const BYTE*>(line), true);
    const BYTE cue[] = {'c', 'u', 'e'};
    // This event differs from the other two in its type byte, 7 against 0x7F, as well as in tick
    // and text.
    auto* c = new CEventPassThrough(nullptr, &stream, 10, 7, 3, cue, true);
    EXPECT_TRUE(a->IsSameStateKind(b));
    EXPECT_FALSE(a->IsSameStateKind(c));
    EXPECT_EQ(a->GetData(), b->GetData());
    CCapturingFile file;
    c->WriteToMidiFile(file, 0, nullptr);
    // A meta event goes out as delta time, 0xFF, type, length and data. The delta is 0x0A because
    // the event lies at tick 10 and nothing was written to this file before it.
    EXPECT_EQ(file.bytes, (std::vector<BYTE>{0x0A, 0xFF, 0x07, 0x03, 'c', 'u', 'e'}));
}

// The constructor links an event into its stream, so the length has to be refused before that
// happens. When a constructor throws, C++ frees the object's memory, and an event already linked
// would leave the stream pointing at freed memory.
TEST(PassThrough, DataTooLongForTheSongFileIsRefused) {
    CEventStream stream(nullptr, nullptr);
    std::vector<BYTE> big(40000, 1);
    try {
        new CEventPassThrough(nullptr, &stream, 0, 0x7F, std::int32_t(big.size()), big.data(), true);
        ADD_FAILURE();
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kPassThroughTooLongError);
    }
    EXPECT_TRUE(stream.IsEmpty());
}

// Events that carry a batch read its bytes through it, so a change to the batch shows in both. The
// events sit on a track of a real song because SetName and Remove are given only the song and must
// find the events that use the batch from there.
TEST(SysEx, NamedBatchesAreSharedAndDetachedWhenUnnamed) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    CEventStream* stream = track->GetEventStream();
    CNamedSysExList list(nullptr);
    CNamedSysEx* batch = list.AddNew(nullptr);
    const BYTE reset[] = {0xF0, 0x41, 0x10, 0x42, 0xF7};
    batch->SetData(nullptr, reset, 5);
    batch->SetName(nullptr, "Reset", &song);
    auto* a = new CEventSysEx(nullptr, stream, 0, true);
    auto* b = new CEventSysEx(nullptr, stream, 10, true);
    std::string error;
    ASSERT_TRUE(a->SetBatchName(nullptr, &list, "Reset", error));
    ASSERT_TRUE(b->SetBatchName(nullptr, &list, "Reset", error));
    const BYTE other[] = {0xF0, 0x7E, 0xF7};
    // The batch shrinks from 5 bytes to 3 after both events were attached; a size of 5 in either
    // one would mean it kept a copy from the time of naming.
    batch->SetData(nullptr, other, 3);
    EXPECT_EQ(a->GetBytes().size(), 3u);
    EXPECT_EQ(b->GetBytes().size(), 3u);
    // The name "unnamed" stands for no name: giving it to the batch releases its events. Each must
    // take over the current bytes as it is released, or it would lose its data with the batch.
    batch->SetName(nullptr, "unnamed", &song);
    EXPECT_EQ(a->GetBatch(), nullptr);
    EXPECT_EQ(b->GetBatch(), nullptr);
    EXPECT_EQ(b->GetBytes(), std::vector<BYTE>(other, other + 3));
    // A new name makes a batch of the event's own bytes.
    ASSERT_TRUE(a->SetBatchName(nullptr, &list, "Mine", error));
    ASSERT_NE(list.FindByName("Mine"), nullptr);
    // Lookup by name respects case, so "Mine" and "mine" could be two different batches.
    EXPECT_EQ(list.FindByName("mine"), nullptr);
    EXPECT_EQ(list.FindByName("Mine")->GetData().size(), 3u);
    int count = 0;
    // Removing a batch also releases its users and counts them. Only event a was given the name
    // "Mine", hence 1, and it leaves with its 3 bytes.
    list.Remove(nullptr, list.FindByName("Mine"), &song, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a->GetBatch(), nullptr);
    EXPECT_EQ(a->GetBytes().size(), 3u);
}

// Each batch carries a mark that says whether it was written. ClearWritten has to run before an
// export, since a batch still marked from an earlier one would be left out.
TEST(SysEx, AutomaticBatchesAreWrittenOncePerDevice) {
    CNamedSysExList list(nullptr);
    CNamedSysEx* batch = list.AddNew(nullptr);
    const BYTE bytes[] = {0xF0, 0x01, 0xF7};
    batch->SetData(nullptr, bytes, 3);
    batch->SetDevice(nullptr, "Synth");
    batch->SetSendAutomatically(nullptr, true);
    list.ClearWritten();
    EXPECT_EQ(list.CountUnwritten(), 1);
    CCapturingFile other, first, second;
    // The call for another device comes first on purpose: it must neither write the batch nor mark
    // it, or the matching call after it would find nothing to do.
    list.WriteBatchesForDevice(other, "Piano");
    list.WriteBatchesForDevice(first, "Synth");
    list.WriteBatchesForDevice(second, "Synth");
    EXPECT_TRUE(other.bytes.empty());
    // Delta time 0, then 0xF0, then a length that counts what follows it. The leading 0xF0 is not
    // part of that count, so the 3 stored bytes give a length of 2.
    EXPECT_EQ(first.bytes, (std::vector<BYTE>{0x00, 0xF0, 0x02, 0x01, 0xF7}));
    EXPECT_TRUE(second.bytes.empty());
    EXPECT_EQ(list.CountUnwritten(), 0);
    // An event of length 0 or 1 is not written.
    CEventStream stream(nullptr, nullptr);
    auto* tiny = new CEventSysEx(nullptr, &stream, 0, true);
    CCapturingFile none;
    tiny->WriteToMidiFile(none, 0, nullptr);
    const BYTE one[] = {0xF0};
    tiny->SetData(nullptr, one, 1);
    tiny->WriteToMidiFile(none, 0, nullptr);
    EXPECT_TRUE(none.bytes.empty());
}

TEST(TypeChooser, NamesAndParsing) {
    const std::string& names = GetEventTypeNames();
    // Rows are separated by line breaks with none after the last, so their number is the breaks
    // plus one. The 55 in the middle are the controllers of the controller table, and the sum
    // changes whenever a row is added there.
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n') + 1, 8 + 55 + 3);
    EXPECT_EQ(names.substr(0, 14), "Comment\nTempo\n");
    EXPECT_NE(names.find("\n(7) Volume\n"), std::string::npos);
    EXPECT_EQ(names.substr(names.size() - 15), "\nNRPN\nRPN\nSysEx");
    const CRuntimeClass* cls = nullptr;
    int key = -1;
    // Parsing ignores case. On success it sets the class and a key that tells events of that class
    // apart, such as the controller number.
    ASSERT_TRUE(ParseEventType("pitch bend", cls, key));
    EXPECT_EQ(cls, RUNTIME_CLASS(CEventPitchBend));
    ASSERT_TRUE(ParseEventType("(7) Volume", cls, key));
    EXPECT_EQ(cls, RUNTIME_CLASS(CEventControlChange));
    EXPECT_EQ(key, 7);
    // The number in front of a controller name is optional, so "volume" finds the same row as "(7)
    // Volume".
    ASSERT_TRUE(ParseEventType("volume", cls, key));
    EXPECT_EQ(key, 7);
    // The table spells this controller "Tremulo Level", and a name has to match its spelling; near
    // matches are not accepted.
    EXPECT_FALSE(ParseEventType("Tremolo Level", cls, key));
    ASSERT_TRUE(ParseEventType("Tremulo Level", cls, key));
    EXPECT_EQ(key, 92);
    ASSERT_TRUE(ParseEventType("Key Switch", cls, key));
    EXPECT_EQ(cls, RUNTIME_CLASS(CEventInstrumentSoundChange));
    EXPECT_EQ(key, 1);
    ASSERT_TRUE(ParseEventType("channel pressure", cls, key));
    EXPECT_EQ(cls, RUNTIME_CLASS(CEventPressure));
    // For pressure the key selects the sort: 1 is channel pressure and 0 is key pressure.
    EXPECT_EQ(key, 1);
}

TEST(TypeChooser, CreatesEventsWithTheirDefaults) {
    CEventStream stream(nullptr, nullptr);
    auto* tempo = dynamic_cast<CEventTempo*>(
        CreateEventOfType(nullptr, &stream, 0, RUNTIME_CLASS(CEventTempo), 0, false));
    ASSERT_NE(tempo, nullptr);
    // The tempo is held in microseconds per quarter, so the default of 1000000 is 60 quarters a
    // minute.
    EXPECT_EQ(tempo->GetTempo(), 1000000);
    auto* rpn = dynamic_cast<CEventRPNorNRPN*>(
        CreateEventOfType(nullptr, &stream, 0, RUNTIME_CLASS(CEventRPNorNRPN), 101, false));
    ASSERT_NE(rpn, nullptr);
    // Key 101 asks for a registered parameter. The new event has parameter 0 and still waits for
    // its low half, as it would when only the first controller of the pair had been read.
    EXPECT_TRUE(rpn->IsRegistered());
    EXPECT_EQ(rpn->GetParameter(), 0);
    EXPECT_TRUE(rpn->IsAwaitingLowHalf());
    auto* pan = dynamic_cast<CEventControlChange*>(
        CreateEventOfType(nullptr, &stream, 0, RUNTIME_CLASS(CEventControlChange), 10, false));
    EXPECT_EQ(pan->GetValue(), 64);
    auto* bend = dynamic_cast<CEventPitchBend*>(
        CreateEventOfType(nullptr, &stream, 0, RUNTIME_CLASS(CEventPitchBend), 0, false));
    EXPECT_EQ(bend->GetValue(), 0);
    // A marker cannot be created through this function. The null result must also leave the stream
    // untouched, which the count of 4 below confirms: tempo, RPN, pan and bend.
    EXPECT_EQ(CreateEventOfType(nullptr, &stream, 0, RUNTIME_CLASS(CEventMarker), 0, false), nullptr);
    EXPECT_EQ(stream.CountEvents(), 4);
    EXPECT_EQ(GetEventTypeDisplayName(pan), "Pan");
}

TEST(KeySignatures, EventsOnlyWhereTheKeyChanges) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CConductor* conductor = song.GetConductor();
    conductor->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 8, FinalBarline::MovesToEnd);
    // Sets the key from one measure to the end of the song, so each later call overwrites the tail
    // of the one before. After the three calls, measures 0 to 2 hold 0/1, 3 and 4 hold 2/1, and 5
    // to 7 hold 2/4.
    auto setKey = [&](int from, int count, int kind) {
        for (int i = from; i < 8; ++i)
            conductor->GetMeasure(i, nullptr, CreateMissing::Yes)
                ->SetKeySignature(nullptr, count, kind, /*givenIsWritten=*/true);
    };
    setKey(0, 0, 1);
    setKey(3, 2, 1);
    setKey(5, 2, 4);
    CreateKeySignatureEventsFromMeasures(nullptr, conductor);
    std::vector<std::string> keys;
    for (CMidiEvent* p = conductor->GetEventStream()->GetHead(); p; p = p->GetNext())
        if (auto* k = dynamic_cast<CEventKeySig*>(p))
            keys.push_back(std::to_string(k->GetTick()) + ":" + std::to_string(k->GetCount()) + "/" +
                           std::to_string(k->GetKind()));
    // A 4/4 measure has 1920 ticks, so measure 3 starts at 5760 and measure 5 at 9600. The opening
    // key 0/1 gets no event, while a change of kind with the same count does.
    EXPECT_EQ(keys, (std::vector<std::string>{"5760:2/1", "9600:2/4"}));
}

TEST(KeySignatures, OnlyTheConductorsReachAFileAndMinorStaysMinor) {
    CSong song(nullptr, nullptr, nullptr, 0);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    auto* onTrack = new CEventKeySig(nullptr, track->GetEventStream(), 0, 1, 4, true, CEventKeySig::kMinor);
    auto* onConductor = new CEventKeySig(nullptr, song.GetConductor()->GetEventStream(), 0, 1, 4, true,
                                         CEventKeySig::kMinor);
    CCapturingFile file;
    onTrack->WriteToMidiFile(file, 0, nullptr);
    EXPECT_TRUE(file.bytes.empty());
    onConductor->WriteToMidiFile(file, 0, nullptr);
    // Count 1 with kind 4 is one flat, written as -1 in a signed byte, which is 0xFF. The closing
    // 0x01 marks the key as minor.
    EXPECT_EQ(file.bytes, (std::vector<BYTE>{0x00, 0xFF, 0x59, 0x02, 0xFF, 0x01}));
    EXPECT_TRUE(onTrack->IsSameValue(onConductor));
    // An event built without a key must not compare equal to one that has a key.
    CEventKeySig none;
    EXPECT_FALSE(none.IsSameValue(onConductor));
}

TEST(DurationTable, ClassesAndLearning) {
    struct Case {
        // Durations beyond either end fall into the outermost class: 3840 shares class 12 with
        // 1920, and 15 shares class 0 with 30.
        int duration, cls;
    } cases[] = {{480, 8}, {720, 10}, {320, 7}, {30, 0}, {240, 6}, {160, 5}, {1920, 12}, {3840, 12}, {15, 0}};
    for (const Case& c : cases) EXPECT_EQ(CNoteDurationAdjustmentTable::ClassOf(c.duration), c.cls) << c.duration;
    CNoteDurationAdjustmentTable table;
    EXPECT_EQ(table.GetOffset(480), -15);
    std::int32_t values[14] = {};
    // SetOffset returns the class it changed. It limits the offset so that at least one tick of
    // the note remains: -300 on 240 becomes -239.
    EXPECT_EQ(table.SetOffset(240, -300, values), 6);
    EXPECT_EQ(table.GetOffset(240), -239);
    // The values copied out are shifted by one, so class 6 lands in slot 7 and classes 0 to 12
    // need an array of 14.
    EXPECT_EQ(values[7], -239);
    table.SetDefaults();
    // Each entry holds a duration, the expected end and the played end; the offset learned is the
    // mean of played minus expected.
    table.Learn({{480, 960, 940}, {480, 1920, 1909}});
    EXPECT_EQ(table.GetOffset(480), -15);  // (-20 - 11) / 2, toward zero
    // A class without samples keeps its default.
    EXPECT_EQ(table.GetOffset(960), -30);
    table.Learn({{480, 960, 941}});
    // A new call does not average with what earlier calls learned: 941 - 960 gives -19 by itself.
    EXPECT_EQ(table.GetOffset(480), -19);

    CEventStream stream(nullptr, nullptr);
    auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 0, 100, true);
    new CEventNoteOff(nullptr, on, &stream, 500, true, 64);
    table.ApplyToNote(nullptr, on, 480, 480);
    // The table still holds -19 for a quarter, so the note ends at 0 + 480 - 19 = 461. Its former
    // end at 500 plays no part.
    EXPECT_EQ(on->GetEndTime(), 461);
}

TEST(Lyrics, EngravedTextsGoBackToTheKaraokeForm) {
    using Texts = std::vector<std::string>;
    // A hyphen says that the word goes on, so it is dropped and no space follows. A syllable
    // without a mark ends its word and gets the space.
    EXPECT_EQ(MakeKaraokeLyricTexts("Hap-"), Texts{"Hap"});
    EXPECT_EQ(MakeKaraokeLyricTexts("py"), Texts{"py "});
    EXPECT_EQ(MakeKaraokeLyricTexts("day/"), Texts{"day\n"});
    EXPECT_EQ(MakeKaraokeLyricTexts("end\\"), Texts{"end\r"});
    // With both marks the line break becomes a text of its own and comes first; the syllable keeps
    // only the carriage return.
    EXPECT_EQ(MakeKaraokeLyricTexts("verse\\/"), (Texts{"\n", "verse\r"}));
}

TEST(PassThrough, OnlyTheFirstOfOneTickIsKept) {
    CEventStream stream(nullptr, nullptr);
    const BYTE a[] = {1}, b[] = {2}, c[] = {3};
    new CEventPassThrough(nullptr, &stream, 0, 0x7F, 1, a, true);
    new CEventControlChange(nullptr, &stream, 0, 7, 1, true);
    new CEventPassThrough(nullptr, &stream, 0, 0x7F, 1, b, true);
    new CEventPassThrough(nullptr, &stream, 10, 0x7F, 1, c, true);
    // The tick decides, not the data or the neighbourhood: the second event at tick 0 goes
    // although its byte differs and a controller stands between the two.
    stream.RemoveStackedPassThrough(nullptr);
    EXPECT_EQ(Describe(stream), "0:CEventPassThrough 0:cc7=1 10:CEventPassThrough");
    EXPECT_EQ(static_cast<CEventPassThrough*>(stream.GetHead())->GetData()[0], 1);
}

TEST(SysEx, TheNameColumnUsesTheSongsBatches) {
    CSong song(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(song.GetNamedSysExList(), nullptr);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    auto* e = new CEventSysEx(nullptr, track->GetEventStream(), 0, true);
    const BYTE bytes[] = {0xF0, 0x43, 0xF7};
    e->SetData(nullptr, bytes, 3);
    SEventListCell cell;
    std::string error;
    // Column 6 holds the batch name. A name the song does not know yet makes a new batch from the
    // event's bytes and attaches the event to it.
    ASSERT_TRUE(e->SetColumnText(&song, song.GetUndoManager(), 6, cell, "XG On", error));
    CNamedSysEx* batch = song.GetNamedSysExList()->FindByName("XG On");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(e->GetBatch(), batch);
    EXPECT_EQ(batch->GetData().size(), 3u);
    std::string text;
    e->GetColumnText(6, cell, text);
    EXPECT_EQ(text, "XG On");
    // Column 8 holds the bytes. While a batch is attached they belong to every event that uses it,
    // so an edit here is refused with a message.
    EXPECT_FALSE(e->SetColumnText(&song, song.GetUndoManager(), 8, cell, "F0 F7", error));
    EXPECT_EQ(error,
              "The SysEx data for a named SysEx batch can be edited only in the SysEx Batch editor.  Use the View "
              "SysEx Batches command in the View menu.");
    // One Undo takes back both the attachment and the new batch. The refused edit must therefore
    // not have left an undo step of its own on top.
    ASSERT_TRUE(song.GetUndoManager()->Undo());
    EXPECT_EQ(e->GetBatch(), nullptr);
    EXPECT_EQ(song.GetNamedSysExList()->FindByName("XG On"), nullptr);
    // Asking for no name is accepted even when the event has no batch.
    ASSERT_TRUE(e->SetColumnText(&song, song.GetUndoManager(), 6, cell, "unnamed", error));
}
