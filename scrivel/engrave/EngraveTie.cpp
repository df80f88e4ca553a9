/*
 * Keeps a stored arc direction per pitch for the ties of a slice, as one bit in either an up set
 * or a down set. Setting a pitch in one set clears it in the other, and a pitch in neither has no
 * stored direction. Edits call PrepareModify before they touch the bits. Saving writes both sets
 * raw, while loading also takes an older list of entries and converts it.
 */
#include "scrivel/engrave/EngraveTie.h"

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTie, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

namespace {

bool IsPitch(int pitch) { return pitch >= 0 && pitch < 128; }
// Pitch 60 is bit 4 of byte 7. Has and Put do no range check, so callers test IsPitch first; pitch
// 128 would index past the 16 bytes.
bool Has(const TieDirectionSet& set, int pitch) { return (set[size_t(pitch / 8)] >> (pitch % 8)) & 1; }
void Put(TieDirectionSet& set, int pitch, bool on) {
    const BYTE bit = BYTE(1u << (pitch % 8));
    if (on)
        set[size_t(pitch / 8)] |= bit;
    else
        set[size_t(pitch / 8)] &= BYTE(~bit);
}

}  // namespace

CEngraveTie::CEngraveTie(CUndoManager* undo, CTrackMeasureSlice* slice) : CTrackMeasureSliceEngrave(undo) {
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveTie::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar.Write(m_up.data(), m_up.size());
        ar.Write(m_down.data(), m_down.size());
        return;
    }
    m_up.fill(0);
    m_down.fill(0);
    if (schema >= 447) {
        ar.Read(m_up.data(), m_up.size());
        ar.Read(m_down.data(), m_down.size());
        return;
    }
    // Before schema 447 the low byte of an entry is the pitch and the next byte the direction,
    // non-zero for up: 0x013C puts pitch 60 in the up set. A later entry for the same pitch
    // replaces an earlier one.
    const WORD count = ar.ReadWord();
    if (size_t(count) * 4 > ar.BytesLeft()) RaiseDamagedSongData(&ar, "a tie record longer than the data left");
    for (WORD i = 0; i < count; ++i) {
        const DWORD entry = ar.ReadDWord();
        const int pitch = int(entry & 0xFF);
        // The sets hold pitches 0..127 only.
        if (!IsPitch(pitch)) continue;
        const bool up = (entry & 0xFF00u) != 0;
        Put(up ? m_up : m_down, pitch, true);
        Put(up ? m_down : m_up, pitch, false);
    }
}

CTrackMeasureSliceEngrave* CEngraveTie::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveTie(undo, slice);
    copy->m_up = m_up;
    copy->m_down = m_down;
    return copy;
}

void CEngraveTie::SetDirection(CUndoManager* undo, int pitch, int up) {
    if (!IsPitch(pitch)) return;
    PrepareModify(undo);
    Put(m_up, pitch, up != 0);
    Put(m_down, pitch, up == 0);
    InvalidateSlice();
}

void CEngraveTie::ClearDirection(CUndoManager* undo, int pitch, int deleteWhenEmpty) {
    if (IsPitch(pitch)) {
        PrepareModify(undo);
        Put(m_up, pitch, false);
        Put(m_down, pitch, false);
    }
    // Runs for an out-of-range pitch too, so such a call can still remove a record that is already
    // empty.
    if (deleteWhenEmpty && IsEmpty()) Delete(undo, 1);
}

// Leaves up untouched when it returns false, so callers must test the result first.
bool CEngraveTie::GetDirection(int pitch, int& up) const {
    if (!IsPitch(pitch)) return false;
    if (Has(m_up, pitch)) {
        up = 1;
        return true;
    }
    if (Has(m_down, pitch)) {
        up = 0;
        return true;
    }
    return false;
}

bool CEngraveTie::IsEmpty() const {
    for (size_t i = 0; i < m_up.size(); ++i)
        if (m_up[i] || m_down[i]) return false;
    return true;
}

void CEngraveTie::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveTieUndoSnapshot&>(*snapshot));
}

}  // namespace KE
