/*
 * Each Add call makes, changes or deletes events in the stream straight away, handing the undo
 * manager along, and AddShortMessage splits packed messages into those calls. A note-on waits in
 * the per-key table until a note-off, a new strike of its key or one of the Close calls ends it.
 * Controller halves instead find their partner by looking back through the stream itself. When
 * times are not final, note starts and ends are also set in milliseconds from the tempo context.
 * After the last message CloseAbsorbedNotes has to run before CloseAllNotes, which uses up the
 * open counts that the former reads.
 */
#include "scrivel/events/MidiMessageBuilder.h"

#include <algorithm>

#include "scrivel/events/ControllerTable.h"
#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/TempoContext.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"

namespace KE {

CMidiMessageBuilder::CMidiMessageBuilder(CEventStream* stream, int timesAreFinal, double tempoScale, CUndoManager* undo)
    : m_pStream(stream), m_pNotes(std::make_unique<COpenNoteTable>()), m_timesAreFinal(timesAreFinal), m_pUndo(undo) {
    // Read before the builder makes any event, because the MayHold answers depend on what the
    // stream held at this moment.
    m_startedEmpty = !stream || stream->IsEmpty();
    m_pArena = stream ? &stream->GetArena() : nullptr;
    CTrack* owner = stream ? stream->GetOwner() : nullptr;
    CConductor* conductor = owner ? owner->GetConductor() : nullptr;
    m_pConductorStream = conductor && conductor->GetEventStream() ? conductor->GetEventStream() : stream;
    if (m_pConductorStream) m_pTempoContext = std::make_unique<CTempoContext>(m_pConductorStream, tempoScale);
}

// Defined here rather than in the header, where CTempoContext is only declared: unique_ptr needs
// the complete type to delete it.
CMidiMessageBuilder::~CMidiMessageBuilder() = default;

CEventNoteOn* CMidiMessageBuilder::AddNoteOn(std::int32_t tick, int key, int velocity) {
    // The scope comes first so that it covers each event made below. Velocity 0 goes on to
    // AddNoteOff, which opens a second scope inside this one.
    CEventArena::CScope scope(m_pArena);
    if (key < 0 || key >= 128 || !m_pStream) return nullptr;
    if (velocity == 0) {
        AddNoteOff(tick, key, 64);
        return nullptr;
    }
    const bool timed = !m_timesAreFinal && m_pTempoContext;
    const std::int32_t t = timed ? m_pTempoContext->TicksToMs(tick) : tick;
    COpenNoteTable& notes = *m_pNotes;
    // The count goes up before the earlier note is dealt with. With strikes at 0 and 100 the first
    // note ends at 99 and the count stays 2, so the next note-off is absorbed and the one after it
    // ends the note begun at 100.
    if (++notes.count[key] > 1) {
        if (CEventNoteOn* earlier = notes.open[key]) {
            if (earlier->GetTick() < tick - 1) {
                const std::int32_t end = std::max(tick - 1, 0);
                if (earlier->GetNoteOff())
                    earlier->SetNoteOffTime(m_pUndo, end, true);
                else
                    new CEventNoteOff(m_pUndo, earlier, m_pStream, end, true, 96);
                if (timed) earlier->SetWorkEnd(t - 1);
            } else {
                // An earlier strike at 99 or 100 has no room to end at 99 before one at 100, so it
                // is removed and gives its count back. The next note-off then ends the new note
                // instead of being absorbed.
                earlier->Delete(m_pUndo);
                notes.open[key] = nullptr;
                --notes.count[key];
            }
        }
    }
    auto* on = new CEventNoteOn(m_pUndo, m_pStream, nullptr, m_pStream->GetOwner(), key, tick, velocity, true);
    if (timed) on->SetWorkStart(t);
    notes.open[key] = on;
    // An absorbed end belongs to the note that was open at the time, so a new note starts without
    // one.
    notes.absorbedEnd[key] = -1;
    return on;
}

// Returns the note-off that now ends the open note. The result is null when the message is
// absorbed, finds no open note, or lies before the note's start, in which case the note is
// deleted.
CEventNoteOff* CMidiMessageBuilder::AddNoteOff(std::int32_t tick, int key, int) {
    CEventArena::CScope scope(m_pArena);
    if (key < 0 || key >= 128 || !m_pStream) return nullptr;
    const bool timed = !m_timesAreFinal && m_pTempoContext;
    COpenNoteTable& notes = *m_pNotes;
    if (notes.count[key] == 0) return nullptr;
    // Of two overlapping notes the later note-on already ended the earlier one.
    if (notes.count[key]-- >= 2) {
        // A later absorbed note-off overwrites an earlier one. The milliseconds are worked out
        // now, so CloseAbsorbedNotes can use them without another conversion.
        notes.absorbedEnd[key] = tick;
        if (timed) notes.absorbedEndMs[key] = m_pTempoContext->TicksToMs(tick);
        return nullptr;
    }
    CEventNoteOn* on = notes.open[key];
    notes.open[key] = nullptr;
    if (!on) return nullptr;
    if (tick < on->GetTick()) {
        on->Delete(m_pUndo);
        notes.count[key] = 0;
        return nullptr;
    }
    // A note has to last at least one tick: on and off both at 480 give an end of 481.
    const std::int32_t end = tick == on->GetTick() ? tick + 1 : tick;
    CEventNoteOff* off = on->GetNoteOff();
    if (off)
        off->SetTime(m_pUndo, end, true);
    else
        off = new CEventNoteOff(m_pUndo, on, m_pStream, end, true, 64);
    if (timed) on->SetWorkEnd(m_pTempoContext->TicksToMs(end));
    return off;
}

void CMidiMessageBuilder::AddControlChange(std::int32_t tick, int controller, int value) {
    CEventArena::CScope scope(m_pArena);
    if (!m_pStream || controller < 0 || controller > 127) return;
    value &= 0x7f;
    // Data entry completes the parameter-number event just made.
    if ((controller == 6 || controller == 38) && m_pStream->GetTail() &&
        m_pStream->GetTail()->IsKindOf(RUNTIME_CLASS(CEventRPNorNRPN))) {
        auto* rpn = static_cast<CEventRPNorNRPN*>(m_pStream->GetTail());
        // Starting from data 0, controller 6 with 2 gives 256 and controller 38 with 5 then gives
        // 261. The reverse order gives the same result, since each half leaves the other's bits
        // alone.
        const int data = rpn->GetDataValue();
        // A repeated data entry replaces its half rather than adding to it.
        rpn->SetDataValue(m_pUndo, controller == 6 ? value * 128 + (data & 0x7f) : (data & ~0x7f) + value);
        return;
    }
    int highHalf = 0;
    bool ignored = false;
    if (IsLowHalfOfPair(controller, &highHalf, &ignored)) {
        if (ignored || !mayHoldController(highHalf)) return;
        CMidiEvent* found = m_pStream->FindLastOfClassAndKeyBefore(RUNTIME_CLASS(CEventControlChange), highHalf, tick);
        if (!found) return;
        if (found->IsKindOf(RUNTIME_CLASS(CEventRPNorNRPN))) {
            auto* rpn = static_cast<CEventRPNorNRPN*>(found);
            // The first low half completes the waiting event in place. A further one without a new
            // high half makes a new event from the old high bits: after 130, a low half of 3 gives
            // 131, and the earlier event keeps its own number and data.
            if (rpn->IsAwaitingLowHalf()) {
                rpn->SetAwaitingLowHalf(m_pUndo, false);
                rpn->SetValue(m_pUndo, (rpn->GetValue() & ~0x7f) + value);
            } else {
                new CEventRPNorNRPN(m_pUndo, m_pStream, tick, highHalf, (rpn->GetValue() & ~0x7f) + value, 0, false,
                                    true);
                noteController(highHalf);
            }
            return;
        }
        auto* cc = static_cast<CEventControlChange*>(found);
        // A repeated low half replaces the low seven bits rather than adding to them.
        cc->SetValue(m_pUndo, (cc->GetValue() & ~0x7f) + value);
        return;
    }
    bool sevenBit = false;
    // The high half is stored seven bits up to leave room for the low one: 64 becomes 8192, and a
    // low half of 5 later makes it 8197. Controllers reported as seven-bit keep their 0..127.
    if (IsHighHalfOfPair(controller, nullptr, &sevenBit) && !sevenBit) value *= 128;
    if (controller == 99 || controller == 101)
        new CEventRPNorNRPN(m_pUndo, m_pStream, tick, controller, value, 0, true, true);
    else
        new CEventControlChange(m_pUndo, m_pStream, tick, controller, value, true);
    noteController(controller);
    if (controller == 0) m_lastBankOrProgramTick = std::max(m_lastBankOrProgramTick, tick);
}

// Reads the stream once and adds to the bits already set by events made here. Bits are not cleared
// when an event goes, so true means "perhaps" while false is certain. The stream must not be null,
// which AddControlChange has checked by then.
bool CMidiMessageBuilder::mayHoldController(int controller) {
    if (!m_controllersRead) {
        for (CMidiEvent* p = m_pStream->GetHead(); p; p = p->GetNext())
            if (p->IsKindOf(RUNTIME_CLASS(CEventControlChange)))
                noteController(static_cast<CEventControlChange*>(p)->GetKey());
        m_controllersRead = true;
    }
    return m_controllers.test(size_t(controller & 0xff));
}

void CMidiMessageBuilder::AddProgramChange(std::int32_t tick, int program) {
    CEventArena::CScope scope(m_pArena);
    if (!m_pStream) return;
    new CEventProgramChange(m_pUndo, m_pStream, tick, program & 0x7f, true);
    m_programSeen = true;
    m_lastBankOrProgramTick = std::max(m_lastBankOrProgramTick, tick);
}

bool CMidiMessageBuilder::MayHoldUnpairedNotes() const {
    if (!m_startedEmpty) return true;
    for (int count : m_pNotes->count)
        if (count) return true;
    return false;
}

// For a stream that began empty, the bits set as controllers came in are enough, so nothing is
// read from the stream here.
bool CMidiMessageBuilder::MayHoldBankOrProgram() const {
    return !m_startedEmpty || m_programSeen || m_controllers.test(0) || m_controllers.test(32);
}

void CMidiMessageBuilder::AddPitchBend(std::int32_t tick, int lsb, int msb) {
    CEventArena::CScope scope(m_pArena);
    if (m_pStream) new CEventPitchBend(m_pUndo, m_pStream, tick, lsb, msb, true);
}

void CMidiMessageBuilder::AddSysEx(std::int32_t tick, std::int32_t length, const BYTE* bytes) {
    CEventArena::CScope scope(m_pArena);
    if (!m_pStream) return;
    auto* e = new CEventSysEx(m_pUndo, m_pStream, tick, true);
    e->SetData(m_pUndo, bytes, length);
}

void CMidiMessageBuilder::AddSysExMessage(std::int32_t tick, std::vector<BYTE> bytes) {
    AddSysEx(tick, std::int32_t(bytes.size()), bytes.data());
}

CEventLyric* CMidiMessageBuilder::AddLyric(std::int32_t tick, const std::string& input, CMidiEvent* hint) {
    CEventArena::CScope scope(m_pArena);
    if (input.empty() || !m_pStream) return nullptr;
    std::string text = input;
    auto lineEnd = [](char c) { return c == '\n' ? '/' : '\\'; };
    const char last = text.back();
    // The ending decides how the syllable is marked: a line end becomes '/' or '\' and counts as
    // neither word end nor hyphen, a space is stripped and counts as a word end, and any other
    // ending gets a hyphen.
    if (last == '\n' || last == '\r') {
        text.back() = lineEnd(last);
        // A two-character line end has both characters turned into marks, so carriage return plus
        // line feed leaves "\/" at the end of the text.
        if (text.size() > 1) {
            char& before = text[text.size() - 2];
            if (before == '\r' || before == '\n') before = lineEnd(before);
        }
    } else if (last == ' ') {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        ++m_wordEndCount;
    } else {
        text += '-';
        ++m_hyphenCount;
    }
    CMidiEvent* found = m_pStream->FindOfClassAt(RUNTIME_CLASS(CEventLyric), tick, hint);
    if (found) {
        auto* lyric = static_cast<CEventLyric*>(found);
        lyric->AppendText(m_pUndo, text);
        return lyric;
    }
    return new CEventLyric(m_pUndo, m_pStream, tick, text, true);
}

// The channel in the low four status bits is dropped, and kinds without a case are ignored. For
// 0x643C90 the status is 0x90, the key 60 and the velocity 100, so AddNoteOn is called.
void CMidiMessageBuilder::AddShortMessage(std::int32_t tick, DWORD message) {
    const int status = int(message & 0xff);
    const int data1 = int((message >> 8) & 0x7f);
    const int data2 = int((message >> 16) & 0x7f);
    switch (status & 0xf0) {
    case 0x80:
        AddNoteOff(tick, data1, data2);
        break;
    case 0x90:
        AddNoteOn(tick, data1, data2);
        break;
    case 0xB0:
        AddControlChange(tick, data1, data2);
        break;
    case 0xC0:
        AddProgramChange(tick, data1);
        break;
    case 0xE0:
        AddPitchBend(tick, data1, data2);
        break;
    default:
        break;
    }
}

// Each AddNoteOff lowers the count by one, so the inner loop ends. With a count of 2 the first
// call is absorbed and the second ends the open note at this tick, or deletes it if it starts
// later.
void CMidiMessageBuilder::CloseAllNotes(std::int32_t tick) {
    for (int key = 0; key < 128; ++key)
        while (m_pNotes->count[key] > 0) AddNoteOff(tick, key, 64);
}

void CMidiMessageBuilder::CloseAbsorbedNotes() {
    CEventArena::CScope scope(m_pArena);
    COpenNoteTable& notes = *m_pNotes;
    for (int key = 0; key < 128; ++key) {
        CEventNoteOn* on = notes.open[key];
        const std::int32_t end = notes.absorbedEnd[key];
        // With strikes at 0 and 100 and a single note-off at 150, the count is still 1 and the
        // absorbed end is 150, so the second note ends there. Without an absorbed end past its
        // start, a note stays open for CloseAllNotes.
        if (!on || notes.count[key] == 0 || end <= on->GetTick()) continue;
        if (CEventNoteOff* off = on->GetNoteOff())
            off->SetTime(m_pUndo, end, true);
        else
            new CEventNoteOff(m_pUndo, on, m_pStream, end, true, 64);
        if (!m_timesAreFinal && m_pTempoContext) on->SetWorkEnd(notes.absorbedEndMs[key]);
        notes.open[key] = nullptr;
        notes.count[key] = 0;
        notes.absorbedEnd[key] = -1;
    }
}

// True when fewer than a quarter of the counted syllables ended in a space. The division drops the
// fraction: 6 word ends among 25 give 24 and pass, 6 among 24 give 25 and do not. With nothing
// counted the answer is false.
bool CMidiMessageBuilder::LyricsUseHyphens() const {
    const int total = m_wordEndCount + m_hyphenCount;
    return total > 0 && m_wordEndCount * 100 / total <= 24;
}

}  // namespace KE
