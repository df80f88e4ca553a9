/*
 * Keeps key signatures as timed events and can build them from the written keys of the conductor's
 * measures. A signature is a count with a kind, and the kind carries no meaning while the count is
 * 0; both the comparison and the building loop follow this rule. The mode is held beside them and
 * reaches the MIDI file as a minor flag. Setters call PrepareModify before they change a field.
 */
#include "scrivel/events/EventKeySig.h"

#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEventKeySig, CMidiEvent, VERSIONABLE_SCHEMA | 600)

CEventKeySig::CEventKeySig(CUndoManager* undo, CEventStream* stream, std::int32_t tick, int count, int kind,
                           bool fromTail, int mode)
    : CMidiEvent(undo, tick), m_count(count), m_kind(kind), m_mode(mode) {
    InsertNew(undo, stream, fromTail);
}

void CEventKeySig::Serialize(CArchive& ar) {
    CMidiEvent::Serialize(ar);
    // The mode is not part of this record: the event stream writes it in a
    // later pass of the song file, where the format takes additions.
    if (ar.IsStoring()) {
        ar << std::int16_t(m_count) << std::int16_t(m_kind);
    } else {
        m_count = ar.ReadShort();
        m_kind = ar.ReadShort();
    }
}

bool CEventKeySig::IsSameValue(const CMidiEvent* other) const {
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CEventKeySig))) return false;
    auto* o = static_cast<const CEventKeySig*>(other);
    // The mode is not compared, so C major and A minor count as the same value.
    return o->m_count == m_count && (m_count == 0 || o->m_kind == m_kind);
}

CMidiEvent* CEventKeySig::Clone(CUndoManager* undo, CEventStream* stream, std::int32_t tickOffset) const {
    auto* copy = new CEventKeySig(undo, nullptr, GetTick() + tickOffset, m_count, m_kind, true, m_mode);
    InsertClone(undo, stream, copy);
    return copy;
}

bool CEventKeySig::IsSameStateKind(const CMidiEvent* other) const {
    return other && other->IsKindOf(RUNTIME_CLASS(CEventKeySig));
}

void CEventKeySig::WriteToMidiFile(CMidiFile& file, int, CTrackPlaybackState*) const {
    const CTrack* track = GetTrack();
    if (!track || !track->IsConductor()) return;
    file.WriteKeySignature(GetTick(), m_count, m_kind, m_mode == kMinor);
}

void CEventKeySig::SetKey(CUndoManager* undo, int count, int kind) {
    PrepareModify(undo);
    m_count = count;
    m_kind = kind;
}

void CEventKeySig::SetMode(CUndoManager* undo, int mode) {
    PrepareModify(undo);
    // Any number other than kMinor is stored as major.
    m_mode = mode == kMinor ? kMinor : kMajor;
}

CUndoSnapshot* CEventKeySig::CreateSnapshot() { return new CEventKeySigUndoSnapshot; }

void CEventKeySig::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEventKeySigUndoSnapshot&>(*snapshot));
}

void CreateKeySignatureEventsFromMeasures(CUndoManager* undo, CConductor* conductor) {
    KE_CHECK(conductor && conductor->GetEventStream());
    CEventStream* stream = conductor->GetEventStream();
    int count = 0;
    int kind = 0;
    const int measures = conductor->GetMeasureCount();
    for (int i = 0; i < measures; ++i) {
        const CTrackMeasure* measure = conductor->GetMeasure(i, nullptr, CreateMissing::No);
        KE_CHECK(measure);
        const CKeySigDef& key = measure->GetWrittenKey();
        // Counts of 0, 2, 2, 0 sharps in four measures give events at measures 1 and 3 only.
        if (key.m_count != count || (key.m_count != 0 && key.m_kind != kind)) {
            // The constructor inserts the event into the stream, so the pointer is not needed
            // afterwards. Measures are visited in rising order, which suits insertion from the
            // tail.
            auto* e = new CEventKeySig(undo, stream, conductor->GetMeasureStartTick(i), key.m_count, key.m_kind, true);
            (void)e;
        }
        count = key.m_count;
        kind = key.m_kind;
    }
}

}  // namespace KE
