// The stored forms of the stream and of every event kind: round trips, old
// schemas, and damaged data refused with an archive error.
#include <gtest/gtest.h>

#include <cstring>

#include "MidiTestSupport.h"
#include "platform/core/Archive.h"
#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventComment.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventMarker.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/EventTypeNotYetKnown.h"
#include "scrivel/events/NamedSysEx.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"

using namespace KE;
using namespace KE::test;

namespace {

// The class name and schema travel with the object, so these bytes have the same form as the
// hand-made records that start with NewClass.
std::vector<std::uint8_t> Store(const CObject* object) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    ar.WriteObject(object);
    return bytes;
}

// The caller owns the result and must delete it. Use this for data that should load: the archive
// is gone on return, so data expected to fail goes through ExpectRefused, which keeps it to free
// what was read.
template <class T>
T* Load(const std::vector<std::uint8_t>& bytes) {
    CArchive ar(bytes.data(), bytes.size());
    return ar.ReadObjectAs<T>();
}

// Hand-made records of older files.
struct Bytes {
    std::vector<std::uint8_t> v;
    // Opens a record of a class not yet met in the data: the tag 0xFFFF, the schema, the name's
    // length and the name without its ending zero. NewClass(401, "CEventStream") gives FF FF 91 01
    // 0C 00 and then 12 letters, 18 bytes in all.
    Bytes& NewClass(std::uint16_t schema, const char* name) {
        Word(0xFFFF).Word(schema).Word(std::uint16_t(std::strlen(name)));
        for (const char* c = name; *c; ++c) v.push_back(std::uint8_t(*c));
        return *this;
    }
    Bytes& Byte(std::uint8_t b) {
        v.push_back(b);
        return *this;
    }
    // Low byte first, so 0x8003 becomes 03 80.
    Bytes& Word(std::uint16_t w) { return Byte(std::uint8_t(w)).Byte(std::uint8_t(w >> 8)); }
    // Low word first: 480 becomes E0 01 00 00. The shift is done on the unsigned value, so a
    // negative number is split by its bit pattern.
    Bytes& Long(std::int32_t l) { return Word(std::uint16_t(l)).Word(std::uint16_t(std::uint32_t(l) >> 16)); }
};

// The one thing each kind stores beyond the tick, as text, for comparisons.
std::string Value(const CMidiEvent* p) {
    if (p->IsNoteOn()) {
        auto* on = static_cast<const CEventNoteOn*>(p);
        // End time and release velocity come from the partner note-off, so a broken pairing shows
        // up in the note-on's text. The note in EveryKindRoundTrips gives "on64/99-490/33".
        return "on" + std::to_string(on->GetPitch()) + "/" + std::to_string(on->GetVelocity()) + "-" +
               std::to_string(on->GetEndTime()) + "/" + std::to_string(on->GetOffVelocity());
    }
    // The casts are tried from the top and the first match wins, so a class that derives from
    // another one listed here has to be tested before its base.
    if (auto* e = dynamic_cast<const CEventRPNorNRPN*>(p))
        return "rpn" + std::to_string(e->GetController()) + ":" + std::to_string(e->GetParameter()) + "=" +
               std::to_string(e->GetDataValue());
    if (auto* e = dynamic_cast<const CEventControlChange*>(p))
        return "cc" + std::to_string(e->GetController()) + "=" + std::to_string(e->GetValue());
    if (auto* e = dynamic_cast<const CEventPitchBend*>(p)) return "bend" + std::to_string(e->GetValue());
    if (auto* e = dynamic_cast<const CEventPressure*>(p))
        return "press" + std::to_string(e->GetKind()) + ":" + std::to_string(e->GetKey()) + "=" +
               std::to_string(e->GetValue());
    if (auto* e = dynamic_cast<const CEventTempo*>(p)) return "tempo" + std::to_string(e->GetTempo());
    if (auto* e = dynamic_cast<const CEventProgramChange*>(p)) return "prog" + std::to_string(e->GetProgram());
    if (auto* e = dynamic_cast<const CEventKeySig*>(p))
        return "key" + std::to_string(e->GetCount()) + ":" + std::to_string(e->GetKind());
    if (auto* e = dynamic_cast<const CEventLyric*>(p)) return "lyric:" + e->GetText();
    if (auto* e = dynamic_cast<const CEventChordName*>(p)) return "chord:" + e->GetText();
    if (auto* e = dynamic_cast<const CEventMarker*>(p))
        return "marker:" + e->GetText() + std::to_string(e->GetSetting(0)) + std::to_string(e->GetSetting(4));
    if (auto* e = dynamic_cast<const CEventInstrumentSoundChange*>(p))
        return "sound" + std::to_string(e->GetType()) + ":" + std::to_string(e->GetBank()) + "/" +
               std::to_string(e->GetProgram()) + ":" + e->GetName();
    if (auto* e = dynamic_cast<const CEventPassThrough*>(p))
        return "pass" + std::to_string(e->GetType()) + ":" + std::string(e->GetData().begin(), e->GetData().end());
    // Gives just the number of bytes and the batch name. A change in the bytes themselves does not
    // show here; the byte comparison at the end of EveryKindRoundTrips has to catch it.
    if (auto* e = dynamic_cast<const CEventSysEx*>(p))
        return "sysex" + std::to_string(e->GetBytes().size()) + (e->GetBatch() ? ":" + e->GetBatch()->GetName() : "");
    // An event that matches none of the casts is told apart by its class name alone.
    return p->GetRuntimeClass()->m_lpszClassName;
}

// Writes one line per event in list order, so two streams compare equal only if order, ticks and
// values all agree. Note-offs get no line because Value puts their data into the note-on's.
std::string Contents(const CEventStream& stream) {
    std::string text;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext())
        if (!p->IsNoteOff()) text += std::to_string(p->GetTick()) + " " + Value(p) + "\n";
    return text;
}

// Loading must fail with an archive error, and leave nothing half-owned.
void ExpectRefused(const std::vector<std::uint8_t>& bytes, CArchiveException::Cause cause) {
    // The archive is declared outside the try block because its list of loaded objects is still
    // needed after the exception.
    CArchive ar(bytes.data(), bytes.size());
    try {
        ar.ReadObjectAs<CEventStream>();
        ADD_FAILURE() << "loaded";
    } catch (const CArchiveException& e) {
        // Checking the cause keeps a test from passing when the data is refused for a different
        // reason than the one it was built for.
        EXPECT_EQ(e.m_cause, cause) << e.what();
    }
    // Each object read before the refusal is deleted on its own, so none of them may still own
    // another one in the list, or it would be deleted twice.
    for (CObject* o : ar.LoadedObjects()) delete o;
}

}  // namespace

TEST(EventStore, EveryKindRoundTrips) {
    CEventStream stream(nullptr, nullptr);
    new CEventTempo(nullptr, &stream, 0, 512345, true);
    new CEventKeySig(nullptr, &stream, 0, 3, 4, true);
    // 12805 is 100 * 128 + 5, so both halves of the controller value are non-zero and losing
    // either one changes the text.
    new CEventControlChange(nullptr, &stream, 0, 1, 12805, true);
    new CEventRPNorNRPN(nullptr, &stream, 0, 101, 0, 1536, false, true);
    new CEventProgramChange(nullptr, &stream, 0, 42, true);
    auto* sound = new CEventInstrumentSoundChange(nullptr, &stream, 0, 1, 36, 0, nullptr, nullptr);
    sound->SetName(nullptr, "Staccato");
    new CEventInstrumentSoundChange(nullptr, &stream, 0, 0, 131, 5, nullptr, nullptr);
    new CEventInstrumentSoundChange(nullptr, &stream, 0, 2, 9, 0, nullptr, nullptr);
    auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 64, 10, 99, true);
    // Passing the note-on links the pair. This event at 490 is created before those at ticks 20 to
    // 90, so the stream must place events by tick and not simply append them: a list out of tick
    // order is refused on loading.
    new CEventNoteOff(nullptr, on, &stream, 490, true, 33);
    new CEventPitchBend(nullptr, &stream, 20, 3, 70, true);
    new CEventPressure(nullptr, &stream, 30, CEventPressure::kKeyPressure, 61, 77, true);
    new CEventLyric(nullptr, &stream, 40, "Hap-", true);
    new CEventChordName(nullptr, &stream, 40, "Cmaj7", true);
    auto* marker = new CEventMarker(nullptr, &stream, 50, "Verse", true);
    marker->SetFirstSettings(nullptr, 1, 2, 3);
    // Value prints settings 0 and 4, here 1 and 5, so the text is "marker:Verse15". The three in
    // between are covered by the byte comparison.
    marker->SetLastSettings(nullptr, 4, 5);
    const BYTE cue[] = {'c', 'u', 'e'};
    new CEventPassThrough(nullptr, &stream, 60, 7, 3, cue, true);
    auto* sysex = new CEventSysEx(nullptr, &stream, 70, true);
    const BYTE gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    sysex->SetData(nullptr, gmOn, 6);
    new CEventTypeNotYetKnown(nullptr, &stream, 80, true);
    auto* comment = new CEventComment(nullptr, &stream, 90, true);
    comment->SetTexts(nullptr, {"a", "b", "c", "d", "e", "f"});

    const std::vector<std::uint8_t> bytes = Store(&stream);
    CEventStream* loaded = Load<CEventStream>(bytes);
    ASSERT_NE(loaded, nullptr);
    ExpectConsistent(*loaded);
    EXPECT_EQ(Contents(*loaded), Contents(stream));
    // The comment's texts are not saved with the song.
    auto* loadedComment = static_cast<CEventComment*>(loaded->FindFirstOfClass(RUNTIME_CLASS(CEventComment)));
    ASSERT_NE(loadedComment, nullptr);
    EXPECT_EQ(loadedComment->GetTexts()[0], "");
    // Writing the loaded stream again gives the same bytes.
    EXPECT_EQ(Store(loaded), bytes);
    delete loaded;
}

TEST(EventStore, EmptyStreamKeepsNullEnds) {
    CEventStream stream(nullptr, nullptr);
    CEventStream* loaded = Load<CEventStream>(Store(&stream));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetHead(), nullptr);
    EXPECT_EQ(loaded->GetTail(), nullptr);
    delete loaded;
}

TEST(EventStore, StreamsOfSchema400AndBelowAreRefused) {
    for (std::uint16_t schema : {400, 300}) {
        Bytes b;
        // After the first word come the references to head and tail, both null here, then the
        // number of events and, if there are any, a reference to each.
        b.NewClass(schema, "CEventStream").Word(0).Word(0).Word(0).Long(0);
        ExpectRefused(b.v, CArchiveException::badSchema);
    }
    Bytes ok;
    // The same body loads under 401, so it is the schema number alone that gets the two others
    // refused.
    ok.NewClass(401, "CEventStream").Word(0).Word(0).Word(0).Long(0);
    delete Load<CEventStream>(ok.v);
}

TEST(EventStore, NoteOnBefore453HasTwoMoreBytes) {
    for (std::uint16_t schema : {452, 453}) {
        Bytes b;
        b.NewClass(schema, "CEventNoteOn").Word(0).Long(480).Long(480).Word(0).Word(0).Word(0).Byte(60);
        // The old bytes sit between pitch and velocity. They are not zero so that a reader that
        // fails to skip them shows it: velocity would come out as 0xAA, 170, and not 90.
        if (schema < 453) b.Byte(0xAA).Byte(0xBB);
        b.Byte(90);
        CArchive ar(b.v.data(), b.v.size());
        auto* on = ar.ReadObjectAs<CEventNoteOn>();
        EXPECT_EQ(on->GetTick(), 480);
        EXPECT_EQ(on->GetPitch(), 60);
        EXPECT_EQ(on->GetVelocity(), 90) << schema;
        // Nothing may be left over. In a whole song, an unread byte would shift everything stored
        // after this event.
        EXPECT_EQ(ar.BytesLeft(), 0u);
        delete on;
    }
}

TEST(EventStore, OldControllerForms) {
    struct Case {
        std::uint16_t schema;
        // The first two go into the record; value and legacy are what the loaded event must
        // report.
        int controller, storedByte, value, legacy;
        bool extraByte;
    } cases[] = {
        {447, 1, 100, 12800, 0, false},  // a high half is scaled up
        {447, 33, 5, 5, 1, false},       // a low half on its own is marked
        {447, 7, 100, 100, 0, false},
        {439, 1, 2, 256, 0, true},  // and one more byte before 440
    };
    for (const Case& c : cases) {
        Bytes b;
        b.NewClass(c.schema, "CEventControlChange").Word(0).Long(0).Byte(std::uint8_t(c.controller));
        // These schemas hold the value in one byte, while the schema 600 records further down use
        // a word. Controller 1 with byte 100 becomes 100 * 128 = 12800. Controller 33 is the low
        // half that belongs to controller 1, so its 5 stays 5 and is marked. Controller 7 stays at
        // 100.
        b.Byte(std::uint8_t(c.storedByte));
        if (c.extraByte) b.Byte(0);
        CArchive ar(b.v.data(), b.v.size());
        auto* cc = ar.ReadObjectAs<CEventControlChange>();
        EXPECT_EQ(cc->GetValue(), c.value) << c.schema << " " << c.controller;
        EXPECT_EQ(cc->GetLegacyLowHalf(), c.legacy);
        EXPECT_EQ(ar.BytesLeft(), 0u);
        delete cc;
    }
}

TEST(EventStore, OldSoundChangeAndPitchBend) {
    Bytes b;
    // The program byte comes before the bank word. The values 5 and 131 differ, so a reader that
    // mixed them up would fail the checks below.
    b.NewClass(500, "CEventInstrumentSoundChange").Word(0).Long(0).Byte(5).Word(131).Word(0);
    auto* sound = Load<CEventInstrumentSoundChange>(b.v);
    EXPECT_EQ(sound->GetType(), 0);
    EXPECT_EQ(sound->GetBank(), 131);
    EXPECT_EQ(sound->GetProgram(), 5);
    delete sound;
    Bytes bend;
    // The halves 0 and 64 make 64 * 128 = 8192, the middle of the 14-bit range, which the event
    // reports as 0. All three data bytes must be consumed, as the check on BytesLeft shows.
    bend.NewClass(439, "CEventPitchBend").Word(0).Long(0).Byte(0).Byte(64).Byte(0);
    CArchive ar(bend.v.data(), bend.v.size());
    auto* pb = ar.ReadObjectAs<CEventPitchBend>();
    EXPECT_EQ(pb->GetValue(), 0);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    delete pb;
}

TEST(EventStore, DamagedStreamsAreRefused) {
    CEventStream stream(nullptr, nullptr);
    new CEventControlChange(nullptr, &stream, 0, 7, 1, true);
    new CEventControlChange(nullptr, &stream, 10, 7, 2, true);
    std::vector<std::uint8_t> good = Store(&stream);
    // Every truncation fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        CArchive ar(cut.data(), cut.size());
        EXPECT_THROW(ar.ReadObjectAs<CEventStream>(), CArchiveException) << n;
        // Depending on where the cut falls, the stream and some events may already exist when the
        // read throws.
        for (CObject* o : ar.LoadedObjects()) delete o;
    }
    // A huge count is refused before anything is allocated for it.
    Bytes huge;
    // Head and tail are null and no reference follows the count, the largest positive 32-bit
    // number.
    huge.NewClass(600, "CEventStream").Word(0).Word(0).Word(0).Long(0x7fffffff);
    ExpectRefused(huge.v, CArchiveException::badFormat);
    // Indices: 1 the stream's class, 2 the stream, 3 the controller class, 4 and 5 events.
    auto streamWithTwo = [](int tickA, int tickB, bool sameTwice) {
        Bytes b;
        b.NewClass(600, "CEventStream").Word(0);
        // The first event is stored in full at the place of the head reference, inside the
        // stream's own record. Its Word(2) points back to the stream that is still being read.
        b.NewClass(600, "CEventControlChange").Word(2).Long(tickA).Byte(7).Word(1);
        // Word(4) makes head and tail the same event. Otherwise 0x8003, the high bit plus class
        // index 3, starts a new object of a class already met, and that object becomes index 5.
        if (sameTwice)
            b.Word(4);
        else
            b.Word(0x8003).Word(2).Long(tickB).Byte(7).Word(2);
        b.Long(2).Word(4).Word(sameTwice ? 4 : 5);
        return b.v;
    };
    ExpectRefused(streamWithTwo(0, 0, true), CArchiveException::badFormat);
    // Both events are distinct and listed once; what is wrong is that tick 10 comes before tick 0.
    ExpectRefused(streamWithTwo(10, 0, false), CArchiveException::badFormat);
    // The first event listed again after the second.
    Bytes again;
    again.NewClass(600, "CEventStream").Word(0);
    again.NewClass(600, "CEventControlChange").Word(2).Long(0).Byte(7).Word(1);
    again.Word(0x8003).Word(2).Long(0).Byte(7).Word(2);
    // The list reads 4, 5, 4, so comparing neighbours would not find the repeat. All ticks are 0,
    // which means tick order is not what gets it refused.
    again.Long(3).Word(4).Word(5).Word(4);
    ExpectRefused(again.v, CArchiveException::badFormat);
    // The same builder with ticks in order must load. This shows that the hand-made layout is
    // right and that the refusals above come from the damage.
    std::vector<std::uint8_t> fine = streamWithTwo(0, 10, false);
    CEventStream* loaded = Load<CEventStream>(fine);
    EXPECT_EQ(Describe(*loaded), "0:cc7=1 10:cc7=2");
    delete loaded;
}

TEST(EventStore, KeySignatureModesTravelInTheirOwnPass) {
    CEventStream stream(nullptr, nullptr);
    new CEventKeySig(nullptr, &stream, 0, 0, 1, true, CEventKeySig::kMinor);
    // An event of another kind between the key signatures: the mode pass must not let it shift the
    // modes.
    new CEventTempo(nullptr, &stream, 0, 500000, true);
    new CEventKeySig(nullptr, &stream, 960, 2, 1, true, CEventKeySig::kMajor);
    new CEventKeySig(nullptr, &stream, 1920, 3, 4, true, CEventKeySig::kMinor);
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteObject(&stream);
        // Appended behind the stream in the same archive. Reading has to keep this order, since
        // the events must exist before their modes can be set.
        stream.SerializeKeySignatureModes(ar);
    }
    CArchive ar(bytes.data(), bytes.size());
    auto* loaded = ar.ReadObjectAs<CEventStream>();
    std::vector<int> modes;
    for (CMidiEvent* p = loaded->GetHead(); p; p = p->GetNext())
        if (auto* key = dynamic_cast<CEventKeySig*>(p)) modes.push_back(key->GetMode());
    EXPECT_EQ(modes, (std::vector<int>{0, 0, 0}));  // the base record holds no mode
    // Must use the archive that read the stream, because it stands just where the modes begin.
    // Minor is 1 and major 0, so the alternating result shows that each mode reached its own key
    // signature.
    loaded->SerializeKeySignatureModes(ar);
    modes.clear();
    for (CMidiEvent* p = loaded->GetHead(); p; p = p->GetNext())
        if (auto* key = dynamic_cast<CEventKeySig*>(p)) modes.push_back(key->GetMode());
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1}));
    delete loaded;
}

TEST(EventStore, EventListFilterVersions) {
    CEventListFilter filter;
    filter.ClearAll();
    filter.SetFlag(CEventListFilter::kSysEx, false);
    filter.SetFlag(CEventListFilter::kTempo, true);
    filter.SetController(20, true);
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        filter.Serialize(ar);
    }
    // 14 bytes of flags, then one byte for each of the 128 controllers.
    EXPECT_EQ(bytes.size(), 14u + 128u);
    CEventListFilter back;
    {
        CArchive ar(bytes.data(), bytes.size());
        back.Serialize(ar);
    }
    EXPECT_TRUE(back.Shows(CEventListFilter::kTempo));
    EXPECT_FALSE(back.Shows(CEventListFilter::kSysEx));
    EXPECT_TRUE(back.ShowsController(20));
    // The neighbour of the controller that was set, to catch a table read back one place off.
    EXPECT_FALSE(back.ShowsController(21));
    // A version-506 song has neither the SysEx flag nor the pressure flags: SysEx shows.
    std::vector<std::uint8_t> old(11 + 128, 0);
    CEventListFilter fromOld;
    CArchive ar(old.data(), old.size());
    // The old form has 11 flag bytes, three fewer than now. All stored bytes are zero, so notes
    // come out hidden, while flags the old form lacks must come out as shown.
    fromOld.SerializeForVersion(ar, 506);
    EXPECT_TRUE(fromOld.Shows(CEventListFilter::kSysEx));
    EXPECT_TRUE(fromOld.Shows(CEventListFilter::kKeyPressure));
    EXPECT_FALSE(fromOld.Shows(CEventListFilter::kNotes));
    // Exactly 139 bytes are taken; reading the present 142 would run past the end.
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(EventStore, DurationTableIsFiftyTwoRawBytes) {
    CNoteDurationAdjustmentTable table;
    table.SetOffset(480, -20);
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        table.Serialize(ar);
    }
    // 13 entries of four bytes each, with no count or version in front.
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes[0], 0xFD);  // -3, little-endian
    // Entry 8 is the one for 480 ticks. The low byte of -20 is 256 - 20 = 236, or 0xEC.
    EXPECT_EQ(bytes[8 * 4], 0xEC);
    CNoteDurationAdjustmentTable back;
    // With the defaults filled in first, reading has to overwrite what is already in the table.
    back.SetDefaults();
    CArchive ar(bytes.data(), bytes.size());
    back.Serialize(ar);
    EXPECT_EQ(back.GetOffset(480), -20);
}
