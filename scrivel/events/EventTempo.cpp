/*
 * Stores a tempo as microseconds per quarter note and converts it to quarter notes per minute for
 * the event list. Edits pass through SetTempo, which checks the value and records the event for
 * undo; construction checks it too, and loading rejects a bad one, since GetValue divides by it.
 * The free function at the end scales the tempi of a tick range, adding events at the range's
 * edges so that the scaling starts and stops there.
 */
#include "scrivel/events/EventTempo.h"

#include <cstdio>
#include <vector>

#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CEventTempo, CEventContinuous, VERSIONABLE_SCHEMA | 600)

namespace {
// Called from the initialiser list, so a tempo is checked before the constructor body links the
// event into a stream.
std::int32_t CheckedTempo(std::int32_t tempo) {
    KE_CHECK(tempo > 0);
    return tempo;
}
}  // namespace

CEventTempo::CEventTempo(CUndoManager* undo, CEventStream* stream, std::int32_t tick, std::int32_t tempo, bool fromTail)
    : CEventContinuous(undo, tick), m_tempo(CheckedTempo(tempo)) {
    InsertNew(undo, stream, fromTail);
}

// The base's data comes first and the tempo last, in both directions; changing that order would
// make saved songs unreadable.
void CEventTempo::Serialize(CArchive& ar) {
    CEventContinuous::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_tempo;
        return;
    }
    m_tempo = ar.ReadLong();
    // Every conversion divides by the tempo.
    if (m_tempo <= 0) ar.Fail(CArchiveException::badFormat, "tempo of 0 or less");
}

// Compares the tempo alone, not the tick. The IsTempo test has to precede the cast.
bool CEventTempo::IsSameValue(const CMidiEvent* other) const {
    return other && other->IsTempo() && static_cast<const CEventTempo*>(other)->m_tempo == m_tempo;
}

CMidiEvent* CEventTempo::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    // Made without a stream, because InsertClone does the insertion.
    auto* copy = new CEventTempo(undo, nullptr, GetTick() + tickOffset, m_tempo, true);
    InsertClone(undo, stream, copy);
    return copy;
}

// One second per quarter note, so a defaulted event shows 60, whereas a default-constructed one
// holds 500000, which shows 120.
void CEventTempo::SetDefaultValue(CUndoManager* undo) { SetTempo(undo, 1000000); }

bool CEventTempo::IsSameStateKind(const CMidiEvent* other) const { return other && other->IsTempo(); }

bool CEventTempo::PassesFilter(const CEventListFilter& filter) const { return filter.Shows(CEventListFilter::kTempo); }

void CEventTempo::ScaleTime(CUndoManager* undo, int divisor, int multiplier) {
    CEventContinuous::ScaleTime(undo, divisor, multiplier);
    KE_CHECK(multiplier != 0);
    // Tempo scales inversely to ticks, so the music keeps its duration: with multiplier 2 and
    // divisor 1 an event at tick 480 moves to 960 and 500000 becomes 250000. The product is formed
    // in 64 bits, and a result that truncates to 0 is raised to 1 to satisfy SetTempo.
    std::int64_t tempo = std::int64_t(divisor) * m_tempo / multiplier;
    SetTempo(undo, std::int32_t(tempo > 0 ? tempo : 1));
}

void CEventTempo::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    file.WriteTempo(GetTick(), m_tempo);
}

// Integer division drops the fraction: 500000 gives 120, while 700000 gives 85 rather than 85.7.
int CEventTempo::GetValue() const { return 60000000 / m_tempo; }

void CEventTempo::SetValue(CUndoManager* undo, int value) {
    if (value <= 0) return;
    SetTempo(undo, 60000000 / value);
}

bool CEventTempo::ValidateContinuousEventValue(int value, std::string& error) const {
    if (value > 0) return true;
    error = "Tempo value must be more than 0 (qtr notes per minuteond).";
    return false;
}

void CEventTempo::SetTempo(CUndoManager* undo, std::int32_t tempo) {
    KE_CHECK(tempo > 0);
    // The old tempo must be recorded before the assignment, or undo would restore the new one.
    PrepareModify(undo);
    m_tempo = tempo;
}

bool CEventTempo::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    switch (column) {
    case 4:
        text = "Tempo";
        return true;
    case 5:
        text = "qtr notes per minute ";
        return true;
    case 6:
        text = std::to_string(GetValue());
        return true;
    default:
        return CEventContinuous::GetColumnText(column, cell, text);
    }
}

bool CEventTempo::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                const std::string& text, std::string& error) {
    if (column != 6) return CEventContinuous::SetColumnText(song, undo, column, cell, text, error);
    int value = 0;
    // %i also takes hexadecimal and octal, so "0x78" reads as 120 and "010" as 8; text after the
    // number is ignored.
    if (std::sscanf(text.c_str(), "%i", &value) != 1 || value <= 0) {
        error = "Expecting tempo value (qtr notes per minuteond) > 0.";
        return false;
    }
    RunEdit(undo, "Set Tempo", [&] { SetTempo(undo, 60000000 / value); });
    return true;
}

CUndoSnapshot* CEventTempo::CreateSnapshot() { return new CEventTempoUndoSnapshot; }

void CEventTempo::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot having made this snapshot type. A new undoable field needs
    // a place in both the snapshot class and VisitSnapshotFields.
    SaveOrRestoreFields(*this, save, static_cast<CEventTempoUndoSnapshot&>(*snapshot));
}

void ScaleTempoInRange(CUndoManager* undo, CEventStream* stream, float factor, std::int32_t from, std::int32_t to) {
    if (!stream || factor == 1.0f || factor <= 0.0f) return;
    // A factor of 2 turns 500000 into 250000, twice as fast. Clamping happens in double, before
    // the cast, because converting an out-of-range double to an integer is undefined.
    auto divided = [&](std::int32_t tempo) {
        double v = double(tempo) / double(factor);
        return std::int32_t(v < 1.0 ? 1.0 : v > 2147483647.0 ? 2147483647.0 : v);
    };
    // Collected before anything is inserted, so the loop below never meets, and rescales, an event
    // it added itself.
    std::vector<CEventTempo*> tempi;
    for (CMidiEvent* p = stream->GetHead(); p; p = p->GetNext())
        if (p->IsTempo()) tempi.push_back(static_cast<CEventTempo*>(p));
    if (tempi.empty()) {
        new CEventTempo(undo, stream, 0, divided(500000), false);
        return;
    }
    std::int32_t before = 500000;  // the tempo in effect before the event being walked
    bool started = false;
    bool restored = false;
    for (CEventTempo* e : tempi) {
        // Read before SetTempo changes it, so that "before" carries unscaled tempi and the range's
        // end gets the song's own tempo back. Take 500000 at tick 0 and 400000 at 960, scaled by 2
        // from 480 to 1440: 250000 is added at 480, the event at 960 becomes 200000, and 400000 is
        // added at 1440.
        const std::int32_t original = e->GetTempo();
        if (!started && e->GetTick() >= from) {
            started = true;
            if (e->GetTick() > from) new CEventTempo(undo, stream, from, divided(before), true);
        }
        if (started) {
            // An event exactly at the end already sets the tempo from there on, so it needs no
            // extra event and stays unscaled.
            if (e->GetTick() >= to) {
                if (e->GetTick() > to) new CEventTempo(undo, stream, to, before, true);
                restored = true;
                break;
            }
            e->SetTempo(undo, divided(original));
        }
        before = original;
    }
    // Every tempo event lies before the range, so the last of them is in effect throughout it.
    if (!started) {
        new CEventTempo(undo, stream, from, divided(before), true);
        new CEventTempo(undo, stream, to, before, true);
    } else if (!restored) {
        // The rest of the song keeps the tempo it had.
        new CEventTempo(undo, stream, to, before, true);
    }
}

}  // namespace KE
