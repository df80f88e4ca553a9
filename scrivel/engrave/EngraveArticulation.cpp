/*
 * Keeps up to two articulation codes for a slice voice, with a placement flag and an offset, and
 * carries them through files, undo and copying. A record made for a voice files itself in that
 * voice through AddEngraveObject, so callers find it there rather than keep the new pointer. The
 * editing methods call Touch before they change a field. The drawn twin is only a link: it is
 * neither stored nor copied, and it is told when the record goes away.
 */
#include "scrivel/engrave/EngraveArticulation.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveArticulation, CEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveArticulation::CEngraveArticulation(CUndoManager* undo, CTrackMeasureSliceVoice* voice)
    : CTrackMeasureArticulation(undo) {
    if (!voice) return;
    m_placement = voice->GetKind() == kVoiceSingle ? 1 : 0;
    voice->AddEngraveObject(undo, this);
    // The measure is asked for only when the voice has a parent; a detached voice just takes the
    // record.
    if (voice->GetParent()) voice->GetTrackMeasure()->MarkDirty();
}

CEngraveArticulation::~CEngraveArticulation() {
    if (m_pLinked) m_pLinked->UnlinkEngrave(true);
}

// The link to the drawn twin is left null in the copy, since that drawing still shows the source.
CEngraveArticulation::CEngraveArticulation(CUndoManager* undo, const CEngraveArticulation& source,
                                           CTrackMeasureSliceVoice* voice)
    : CTrackMeasureArticulation(undo),
      m_first(source.m_first),
      m_second(source.m_second),
      m_placement(source.m_placement),
      m_x(source.m_x),
      m_y(source.m_y) {
    if (voice) voice->AddEngraveObject(undo, this);
}

void CEngraveArticulation::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_first) << WORD(m_second) << WORD(m_placement) << std::int16_t(m_x) << std::int16_t(m_y);
        return;
    }
    // Follows the base read. A record with no owner passes; one owned by something other than a
    // slice voice is treated as file damage.
    if (GetOwner() && !DYNAMIC_DOWNCAST(CTrackMeasureSliceVoice, GetOwner()))
        RaiseDamagedSongData(&ar, "an articulation outside a slice voice");
    m_first = ar.ReadWord();
    m_second = ar.ReadWord();
    m_placement = ar.ReadWord();
    // Read as signed words, unlike the codes, because offsets may be negative.
    m_x = ar.ReadShort();
    m_y = ar.ReadShort();
    // Each code is tested once, so a stored 8 becomes 9 and a stored 9 becomes 10, with no double
    // step. The empty code 99 is not touched.
    if (schema < 477)
        for (int* code : {&m_first, &m_second})
            if (*code == 8 || *code == 9) ++*code;
}

CTrackMeasureArticulation* CEngraveArticulation::CopyForVoice(CUndoManager* undo, CTrackMeasureSliceVoice* owner) {
    return new CEngraveArticulation(undo, *this, owner);
}

void CEngraveArticulation::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CArticulation");
    m_pLinked = drawn;
}

void CEngraveArticulation::AddArticulation(CUndoManager* undo, int code, int placement) {
    // The empty record needs its own branch: 99 is larger than any real code and would otherwise
    // win the comparison below and stay in first place.
    if (m_first == kNoArticulation) {
        Touch(undo);
        m_first = code;
        m_second = kNoArticulation;
        m_placement = placement;
        return;
    }
    // Leaves early, before Touch, when the mark is already there on the same side, so no change is
    // recorded.
    if ((code == m_first || code == m_second) && placement == m_placement) return;
    Touch(undo);
    m_placement = placement;
    // A larger code pushes the first one down, a smaller one replaces the second. From 2 alone,
    // adding 5 gives 5 and 2; adding 3 then gives 5 and 3, and the 2 is dropped.
    if (m_first < code) {
        m_second = m_first;
        m_first = code;
    } else {
        m_second = code;
    }
}

// Removing the first code moves the second up, so a remaining mark is found in first place. A code
// that is not held changes nothing and does not call Touch.
void CEngraveArticulation::RemoveArticulation(CUndoManager* undo, int code) {
    if (code == m_first) {
        Touch(undo);
        m_first = m_second;
        m_second = kNoArticulation;
    } else if (code == m_second) {
        Touch(undo);
        m_second = kNoArticulation;
    }
}

void CEngraveArticulation::SetArticulation(CUndoManager* undo, int code, int placement) {
    Touch(undo);
    m_first = code;
    m_second = kNoArticulation;
    m_placement = placement;
}

void CEngraveArticulation::SetPlacement(CUndoManager* undo, int placement) {
    Touch(undo);
    m_placement = placement;
}

// Stores the code as given, without the ordering that AddArticulation applies; SetSecondKind does
// the same.
void CEngraveArticulation::SetFirstKind(CUndoManager* undo, LONG kind) {
    Touch(undo);
    m_first = kind;
}

void CEngraveArticulation::SetSecondKind(CUndoManager* undo, LONG kind) {
    Touch(undo);
    m_second = kind;
}

void CEngraveArticulation::SetOffset(CUndoManager* undo, LONG x, LONG y) {
    Touch(undo);
    m_x = x;
    m_y = y;
}

void CEngraveArticulation::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveArticulationUndoSnapshot&>(*snapshot));
}

// Returns null for a missing voice, for a missing record when create is 0, and when the slot holds
// an articulation of another class.
CEngraveArticulation* FindOrAddEngraveArticulation(CTrackMeasureSliceVoice* voice, CUndoManager* undo, int create) {
    if (!voice) return nullptr;
    if (CTrackMeasureArticulation* held = voice->GetArticulation()) return dynamic_cast<CEngraveArticulation*>(held);
    if (!create) return nullptr;
    // The constructor puts the record into the voice's slot, so the pointer is not kept and the
    // slot is read again below.
    new CEngraveArticulation(undo, voice);
    if (!voice->GetArticulation()) KE_INTERNAL_ERROR();
    return dynamic_cast<CEngraveArticulation*>(voice->GetArticulation());
}

}  // namespace KE
