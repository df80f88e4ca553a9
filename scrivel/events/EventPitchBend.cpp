/*
 * Holds a pitch bend as two 7-bit halves and converts between them and the forms used elsewhere: a
 * signed value around 0, a raw value of 0 to 16383, and semitones with cents. The last form
 * depends on the bend sensitivity, which is looked up backwards through the stream each time and
 * not stored here, so moving or editing an earlier sensitivity event changes the text shown but
 * not the bytes. Edits, typed or numeric, end in SetBytes, which records undo state before
 * writing.
 */
#include "scrivel/events/EventPitchBend.h"

#include <cstdio>

#include "scrivel/events/EventListFilter.h"
#include "scrivel/events/EventListText.h"
#include "scrivel/events/EventLocationText.h"
#include "scrivel/events/EventOutputQueue.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"

namespace KE {

IMPLEMENT_SERIAL(CEventPitchBend, CEventContinuous, VERSIONABLE_SCHEMA | 600)

namespace {
const char* const kRangeExplanation =
    "The full pitch bend range normally is two semi-tones down\nto two semi-tones up; but the pitch bend range can be\n"
    "specified in a preceding RPN Pitch Sensitivy event.";
}  // namespace

CEventPitchBend::CEventPitchBend(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int lsb, int msb,
                                 bool fromTail)
    : CEventContinuous(undo, tick), m_lsb(BYTE(lsb & 0x7f)), m_msb(BYTE(msb & 0x7f)) {
    InsertNew(undo, stream, fromTail);
}

void CEventPitchBend::Serialize(CArchive& ar) {
    // The schema is fetched before the base class reads its part, and is needed only after the two
    // bytes.
    const UINT schema = ar.IsLoading() ? PeekSchema(ar) : 600;
    CEventContinuous::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_lsb << m_msb;
        return;
    }
    m_lsb = ar.ReadByte();
    m_msb = ar.ReadByte();
    // Archives below schema 440 have one more byte here; it must be passed over or whatever is
    // read next would be off by one.
    if (schema < 440) ar.Skip(1);
}

bool CEventPitchBend::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventPitchBend))) return false;
    auto* o = static_cast<const CEventPitchBend*>(other);
    return o->m_lsb == m_lsb && o->m_msb == m_msb;
}

CMidiEvent* CEventPitchBend::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventPitchBend(undo, nullptr, GetTick() + tickOffset, m_lsb, m_msb, true);
    InsertClone(undo, stream, copy);
    return copy;
}

// 64 × 128 + 0 is 8192, the centre, so the default is no bend.
void CEventPitchBend::SetDefaultValue(CUndoManager* undo) { SetBytes(undo, 0, 64); }

// Any two pitch bends set the same state, whatever their values.
bool CEventPitchBend::IsSameStateKind(const CMidiEvent* other) const {
    return other && other->IsKindOf(RUNTIME_CLASS(CEventPitchBend));
}

bool CEventPitchBend::PassesFilter(const CEventListFilter& filter) const {
    return filter.Shows(CEventListFilter::kPitchBend);
}

void CEventPitchBend::SetBytes(CUndoManager* undo, int lsb, int msb) {
    PrepareModify(undo);
    m_lsb = BYTE(lsb & 0x7f);
    m_msb = BYTE(msb & 0x7f);
}

void CEventPitchBend::SetValue(CUndoManager* undo, int value) {
    // Values out of range are clamped, not refused. After the shift by 8192 the value splits into
    // 7-bit halves: -1 becomes 8191, which is lsb 127 and msb 63.
    if (value < -8192) value = -8192;
    if (value > 8191) value = 8191;
    int raw = value + 8192;
    SetBytes(undo, raw % 128, raw / 128);
}

bool CEventPitchBend::ValidateContinuousEventValue(int value, std::string& error) const {
    // The value tested here is the raw one with its centre at 8192, not the signed value that
    // GetValue returns.
    if (value < 0 || value > 16383) {
        error = "Pitch bend value is out of range.";
        return false;
    }
    return true;
}

const CEventRPNorNRPN* CEventPitchBend::GetSensitivityEvent() const {
    // The search starts at the previous event and stops at the first match, so the nearest earlier
    // setting wins. Its cost grows with the distance to that event.
    for (const CMidiEvent* p = GetPrev(); p; p = p->GetPrev())
        if (p->IsKindOf(RUNTIME_CLASS(CEventRPNorNRPN))) {
            auto* rpn = static_cast<const CEventRPNorNRPN*>(p);
            if (rpn->IsRegistered() && rpn->GetParameter() == 0) return rpn;
        }
    return nullptr;
}

int CEventPitchBend::GetSensitivityCents() const {
    const CEventRPNorNRPN* rpn = GetSensitivityEvent();
    return rpn ? rpn->GetSensitivityCents() : 200;
}

void CEventPitchBend::Play(CTrack* track, std::int32_t tickOffset, CEventOutputQueue& queue, int channel) {
    // The bytes are packed with the status lowest: a centred bend on channel 0 is 0x4000E0.
    queue.QueueChannelMessage(track, GetTick() + tickOffset, this,
                              DWORD(0xE0 | ChannelNibble(channel)) | DWORD(m_lsb) << 8 | DWORD(m_msb) << 16, 0);
}

void CEventPitchBend::WriteToMidiFile(CMidiFile& file, int channel, CTrackPlaybackState*) const {
    file.WritePitchBend(GetTick(), channel, m_lsb, m_msb);
}

bool CEventPitchBend::GetColumnText(int column, SEventListCell& cell, std::string& text) const {
    // This is the signed value, 0 at the centre, the same as GetValue gives.
    const int d = (m_msb - 64) * 128 + m_lsb;
    const bool hex = cell.Hex();
    switch (column) {
    case 4:
        text = "Pitch Bend";
        return true;
    case 5:
        text = cell.mode == 0 ? "(-8192 to 8191)" : cell.mode == 1 ? "(0 to 3FFFh)" : "semitones, cents ";
        return true;
    case 6: {
        if (cell.mode == 0) {
            text = std::to_string(d);
        } else if (cell.mode == 1) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%Xh", d + 8192);
            text = buffer;
        } else {
            const int s = GetSensitivityCents();
            // The division below truncates toward zero, so about half a cent, in bend units, is
            // first added away from zero. With a sensitivity of 200, one typed cent is stored as
            // 40 units; 4096 / 200 adds 20, and 60 × 200 / 8192 shows 1 again, where 40 alone
            // would show 0.
            const int lean = d > 0 ? 4096 : -4096;
            const int c = int((std::int64_t(lean / s) + d) * s / 8192);
            // Both parts carry the sign, so -150 cents reads "-1,-50". The parser adds the two
            // parts, which makes the same text valid as input.
            text = FormatListNumbers("%i,%i", c / 100, c % 100);
        }
        return true;
    }
    case 7:
        text = "Sensitivity (semitones,cents)";
        return true;
    case 8: {
        const int s = GetSensitivityCents();
        text = FormatListNumbers(hex ? "%Xh,%Xh" : "%i,%i", s / 100, s % 100);
        return true;
    }
    case 9:
        text = "Sensitivity location ";
        return true;
    case 10: {
        const CEventRPNorNRPN* rpn = GetSensitivityEvent();
        // The word "default" appears both when no sensitivity event precedes this one and when its
        // location cannot be formatted.
        if (!rpn || !FormatEventLocation(GetTrack(), rpn->GetTick(), text)) text = "default";
        return true;
    }
    default:
        return CEventContinuous::GetColumnText(column, cell, text);
    }
}

bool CEventPitchBend::SetColumnText(CSong* song, CUndoManager* undo, int column, const SEventListCell& cell,
                                    const std::string& text, std::string& error) {
    if (column != 6) return CEventContinuous::SetColumnText(song, undo, column, cell, text, error);
    // Empty text is accepted and leaves the event as it was.
    if (text.empty()) return true;
    int raw = 0;
    if (cell.mode == 2) {
        int semitones = 0, cents = 0;
        if (std::sscanf(text.c_str(), "%i,%i", &semitones, &cents) != 2) {
            error = "Expecting pitch bend as semitones and cents (1/100th of semitone), separated by a comma.";
            return false;
        }
        int s = GetSensitivityCents();
        // A sensitivity of 0 cannot be divided by, so the default range of 200 cents stands in.
        if (s == 0) s = 200;
        // Cents are scaled to bend units and moved to the raw centre. At a sensitivity of 200,
        // "1,0" gives 100 × 8192 / 200 + 8192 = 12288, stored as lsb 0 and msb 96. The product is
        // taken in 64 bits so that large input does not overflow there.
        std::int64_t v = std::int64_t(semitones * 100 + cents) * 8192 / s + 8192;
        if (v < 0 || v > 16383) {
            error = "Pitch bend value is out of range.";
            return false;
        }
        raw = int(v);
    } else {
        bool read;
        if (cell.Hex()) {
            unsigned v = 0;
            read = std::sscanf(text.c_str(), "%x", &v) == 1;
            // Very large hex input becomes 0x10000, which the range check below refuses; converted
            // directly it could turn negative or wrap.
            raw = v > 0xFFFFFu ? 0x10000 : int(v);
        } else {
            read = std::sscanf(text.c_str(), "%i", &raw) == 1;
        }
        if (!read) {
            error = std::string(cell.Hex() ? "Expecting pitch bend value 0 to 3FFFh.\n\n"
                                           : "Expecting pitch bend value -8192 to 8191.\n\n") +
                    kRangeExplanation;
            return false;
        }
        // Decimal input is signed and gains 8192, so -8192 becomes 0 and 8191 becomes 16383. Hex
        // input is already raw and gains nothing.
        raw += GetDisplayCentre(cell);
        if (!ValidateContinuousEventValue(raw, error)) return false;
    }
    // The edit starts only once the input has been accepted, so refused text leaves no undo step.
    // With raw at most 16383, both halves fit in seven bits.
    RunEdit(undo, "Set Pitch Bend", [&] { SetBytes(undo, raw % 128, raw / 128); });
    return true;
}

CUndoSnapshot* CEventPitchBend::CreateSnapshot() { return new CEventPitchBendUndoSnapshot; }

void CEventPitchBend::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventPitchBendUndoSnapshot&>(*snapshot));
}

}  // namespace KE
