/*
 * Implements one MIDI event for both channel pressure and key pressure, with m_kind deciding
 * wherever the two differ: comparison, filtering, playback and the event list's columns. The key
 * only has a meaning for key pressure. Text typed in the list is checked in SetColumnText and then
 * reaches the setters inside RunEdit. The setters call PrepareModify before they write, and the
 * snapshot methods at the end carry the fields to and from the undo state.
 */
#include "scrivel/events/EventPressure.h"

#include <cstdio>

#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/PitchName.h"

namespace KE {

IMPLEMENT_SERIAL(CEventPressure, CEventContinuous, VERSIONABLE_SCHEMA | 600)

CEventPressure::CEventPressure(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int kind, int key,
                               int value, bool fromTail)
    : CEventContinuous(undo, tick), m_kind(kind), m_key(BYTE(key)), m_value(BYTE(value)) {
    // Comes last, when the initializers have set kind, key and value, so the stream receives a
    // complete event.
    InsertNew(undo, stream, fromTail);
}

// After the base part come the kind as 16 bits, then key and value as one byte each. Nothing in
// the data marks the fields, so reading has to keep the order and widths of writing.
void CEventPressure::Serialize(CArchive& ar) {
    CEventContinuous::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_kind) << m_key << m_value;
        return;
    }
    m_kind = ar.ReadWord();
    m_key = ar.ReadByte();
    m_value = ar.ReadByte();
}

// The key counts for key pressure only: two channel pressures of value 64 are equal even if their
// stored keys are 0 and 60. The ticks are not compared here.
bool CEventPressure::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventPressure))) return false;
    auto* o = static_cast<const CEventPressure*>(other);
    return o->m_kind == m_kind && (m_kind != kKeyPressure || o->m_key == m_key) && o->m_value == m_value;
}

CMidiEvent* CEventPressure::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    // The copy is built with no stream, and InsertClone gets the real one. An event at tick 480
    // cloned with offset 960 lands on 1440.
    auto* copy = new CEventPressure(undo, nullptr, GetTick() + tickOffset, m_kind, m_key, m_value, true);
    InsertClone(undo, stream, copy);
    return copy;
}

void CEventPressure::SetDefaultValue(CUndoManager* undo) {
    PrepareModify(undo);
    m_key = 0;
    m_value = 0;
}

bool CEventPressure::IsSameStateKind(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventPressure))) return false;
    auto* o = static_cast<const CEventPressure*>(other);
    return o->m_kind == m_kind && (m_kind != kKeyPressure || o->m_key == m_key);
}

// Here kind.key holds the pressure kind, while the key number is in kind.pitch. A negative pitch
// matches every key.
bool CEventPressure::MatchesContinuousKind(const SContinuousKind& kind) const {
    if (kind.cls != GetRuntimeClass() || kind.key != m_kind) return false;
    return m_kind != kKeyPressure || kind.pitch < 0 || kind.pitch == m_key;
}

bool CEventPressure::PassesFilter(const CEventListFilter& filter) const {
    return filter.Shows(m_kind == kChannelPressure ? CEventListFilter::kChannelPressure
                                                   : CEventListFilter::kKeyPressure);
}

void CEventPressure::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    const int nibble = ChannelNibble(channel);
    // Status goes in the low byte and data bytes above it. With nibble 2 and value 64, channel
    // pressure gives 0x40D2; key pressure on key 60 gives 0x403CA2, as it has a second data byte.
    DWORD message = m_kind == kChannelPressure ? DWORD(0xD0 | nibble) | DWORD(m_value) << 8
                                               : DWORD(0xA0 | nibble) | DWORD(m_key) << 8 | DWORD(m_value) << 16;
    queue.QueueChannelMessage(track, GetTick() + tickOffset, this, message, 0);
}

void CEventPressure::GetTypeName(std::string& text) const {
    text = m_kind == kChannelPressure ? "Channel Pressure" : "Key Pressure";
}

// Keeps the low byte without a range check, so 300 would be stored as 44. Callers check first, as
// SetColumnText does.
void CEventPressure::SetValue(CUndoManager* undo, int value) {
    PrepareModify(undo);
    m_value = BYTE(value);
}

void CEventPressure::SetPressureKey(CUndoManager* undo, int key) {
    PrepareModify(undo);
    m_key = BYTE(key);
}

bool CEventPressure::ValidateContinuousEventValue(int value, std::string& error) const {
    if (value < 0 || value > 127) {
        error = "Expecting pitch bend value 0 to 127";
        return false;
    }
    return true;
}

bool CEventPressure::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    const bool hex = cell.Hex();
    char buffer[48];
    switch (column) {
    case 4:
        GetTypeName(text);
        return true;
    case 5:
        text = hex ? "Pressure (0-FFh)" : "Pressure (0-127)";
        return true;
    case 6:
        std::snprintf(buffer, sizeof buffer, hex ? "%Xh" : "%i", int(m_value));
        text = buffer;
        return true;
    case 7:
        // False tells the caller that there is no text: channel pressure has no key to show in
        // columns 7 and 8.
        if (m_kind != kKeyPressure) return false;
        text = "Pitch";
        return true;
    case 8:
        if (m_kind != kKeyPressure) return false;
        std::snprintf(buffer, sizeof buffer, hex ? "%x (%s)" : "%i (%s)", int(m_key),
                      FormatPitchName(m_key, false).c_str());
        text = buffer;
        return true;
    default:
        return CEventContinuous::GetColumnText(column, cell, text);
    }
}

bool CEventPressure::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                   const std::string& text, std::string& error) {
    const bool hex = cell.Hex();
    if (column == 6) {
        // An emptied cell is accepted and changes nothing.
        if (text.empty()) return true;
        int value = 0;
        if (!ReadTypedNumber(text, hex, 0xFFFF, value)) {
            error = hex ? "Expecting after-touch pressure number 0 to FFh.\n\n"
                        : "Expecting after-touch pressure number 0 to 127";
            return false;
        }
        // Readable numbers can still be out of range: 200 passes the reading step and is refused
        // here, before RunEdit, so no edit is started for it.
        if (value < 0 || value > 127) {
            error = "Pressure must be 0 to 127";
            return false;
        }
        RunEdit(undo, "Set After-touch Pressure", [&] { SetValue(undo, value); });
        return true;
    }
    if (column == 8 && m_kind == kKeyPressure) {
        if (text.empty()) return true;
        // Starts from the current key, which is also given to the parser. The parser's own message
        // is dropped in favour of the one below.
        int pitch = m_key;
        std::string ignored;
        if (!ParsePitchField(text, m_key, hex, pitch, ignored) || pitch < 0 || pitch > 127) {
            error = hex ? "Expecting pitch value 0 to FFh.\n\n" : "Expecting pitch value 0 to 127";
            return false;
        }
        RunEdit(undo, "Set Pitch for Key Pressure", [&] { SetPressureKey(undo, pitch); });
        return true;
    }
    return CEventContinuous::SetColumnText(song, undo, column, cell, text, error);
}

CUndoSnapshot* CEventPressure::CreateSnapshot() { return new CEventPressureUndoSnapshot; }

void CEventPressure::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on the snapshot having been made by CreateSnapshot of this same class.
    SaveOrRestoreFields(*this, save, static_cast<CEventPressureUndoSnapshot&>(*snapshot));
}

}  // namespace KE
