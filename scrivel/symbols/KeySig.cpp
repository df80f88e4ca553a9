/*
 * Puts a key signature into a staff measure, draws and measures it, and carries key edits into the
 * track's measures. The cell holds just the key it draws and the key it cancels; SetKey writes to
 * the song's track measures and leaves the cell's own two keys as they were. Removal goes through
 * the same SetKey, with the key of the measure before. The handle stores track and measure index
 * instead of the cell, and looks the cell up again from those.
 */
#include "scrivel/symbols/KeySig.h"

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CKeySig, CCell)

namespace {

// A key as stored in a song file may hold anything; one that names no key draws
// as none.
CKeySigDef Checked(const CKeySigDef& key) {
    const bool kind = key.m_kind == kKeySharps || key.m_kind == kKeyFlats;
    // A count of 0 passes with any kind, since there is nothing to draw; a count of 3 with a kind
    // that is neither sharps nor flats becomes the default key, as does a count of 8.
    if (key.m_count < 0 || key.m_count > 7 || (key.m_count > 0 && !kind)) return CKeySigDef();
    return key;
}

bool ShowsTransposed(const COndrel* object) {
    CStaffArrangement* part = object->GetStaffArrangement();
    return part && part->GetShowTransposedPitches();
}

CKeySigDef KeyOf(const CTrackMeasure* tm, bool concert) { return concert ? tm->GetSoundingKey() : tm->GetWrittenKey(); }

// The clef whose line positions place the signs; a clef code no song should
// hold places them as in the treble clef.
LONG KeyClef(const CMeasure* measure) {
    const LONG code = measure ? measure->GetClef() : kClefTreble;
    switch (code) {
    case kClefNone:
    case kClefPercussion:
    case kClefBass:
    case kClefTenor:
    case kClefAlto:
    case kClefTreble:
    case kClefTreble8va:
    case kClefTreble8vb:
        return code;
    default:
        return kClefTreble;
    }
}

}  // namespace

// Both keys start out equal, so the cell has no different key to cancel until SetCancelledKey is
// called. The cell is entered twice, in the vertical slice for its column and in the measure.
CKeySig::CKeySig(CMeasure* measure, const CKeySigDef& key) : m_key(key), m_cancelled(key) {
    CVerticalMeasure* vm = measure ? measure->GetVerticalMeasure() : nullptr;
    if (!vm) KE_INTERNAL_ERROR();
    vm->GetVerticalSlice(CSlice(kSliceBeforeStart, kOrderKeySignature), true)->PushVerticalObject(this);
    measure->InsertCell(this);
}

CKeySigDef CKeySig::GetShownCancelKey() const {
    CMeasure* measure = GetMeasure();
    // A measure with a kept state answers from that state alone; the track measure's flag is asked
    // only without one.
    if (const SBlankMeasureState* state = measure ? measure->GetKeptState() : nullptr)
        return state->keyChange ? m_cancelled : m_key;
    CTrackMeasure* tm = measure ? measure->GetTrackMeasureCached() : nullptr;
    return tm && tm->GetKeyChangeFlag() ? m_cancelled : m_key;
}

// If measures 4 to 6 hold the key and 7 another, the answer from 4 is 6. It is -1 without a
// measure or track, and the cell's own measure when the track has none stored there.
LONG CKeySig::GetKeyRangeEnd(bool concert) const {
    CMeasure* measure = GetMeasure();
    CTrack* track = GetTrack();
    if (!measure || !track) return -1;
    const LONG first = measure->GetMeasureIndex();
    CTrackMeasure* own = track->GetMeasure(first, nullptr, CreateMissing::No);
    if (!own) return first;
    const CKeySigDef key = KeyOf(own, concert);
    LONG last = first;
    for (LONG i = first + 1; i < track->GetMeasureCount(); ++i) {
        CTrackMeasure* tm = track->GetMeasure(i, nullptr, CreateMissing::No);
        if (!tm || KeyOf(tm, concert) != key) break;
        last = i;
    }
    return last;
}

void CKeySig::SetKey(const CKeySigDef& key, bool cancel) {
    CMeasure* measure = GetMeasure();
    CTrack* track = GetTrack();
    if (!measure || !track) return;
    CUndoManager* undo = GetSongUndoManager();
    const bool written = ShowsTransposed(this);
    const LONG first = measure->GetMeasureIndex();
    CSystem* system = measure->GetStaff() ? measure->GetStaff()->GetSystem() : nullptr;
    // Without a system the range shrinks to the cell's own measure.
    const LONG systemEnd = system ? system->GetLastMeasure() : first;
    CTrackMeasure* own = track->GetMeasure(first, undo, CreateMissing::No);
    if (!own) return;
    // Taken before the loop, which overwrites this very measure; later measures are compared with
    // the old key, in the same written or sounding view that is then set.
    const CKeySigDef shown = KeyOf(own, !written);
    LONG i = first;
    for (; i <= systemEnd && i < track->GetMeasureCount(); ++i) {
        CTrackMeasure* tm = track->GetMeasure(i, undo, CreateMissing::No);
        if (!tm || (i > first && KeyOf(tm, !written) != shown)) break;
        tm->SetKeySignature(undo, key.m_count, key.m_kind, written ? 1 : 0);
        // Only the first measure of the run can ask for cancelling signs, and never measure 0,
        // which has no key before it.
        tm->SetKeyChangeFlag(undo, i == first && first != 0 ? (cancel ? 1 : 0) : 0);
    }
    // Here i is the first measure left unchanged, so the key may change there now. With 5 and 6
    // rewritten and 7 in another key, 7 keeps its key and gets just the flag.
    if (i < track->GetMeasureCount())
        if (CTrackMeasure* after = track->GetMeasure(i, undo, CreateMissing::No))
            after->SetKeyChangeFlag(undo, cancel ? 1 : 0);
}

COndrelPtr* CKeySig::CreatePtr() { return new CKeySigPtr(this); }

void CKeySig::OnRemoved() {
    CMeasure* measure = GetMeasure();
    CTrack* track = GetTrack();
    if (measure && track) {
        CKeySigDef key;
        const LONG index = measure->GetMeasureIndex();
        // For measure 0, or when the measure before is not stored, the default key is written
        // instead.
        if (index > 0)
            if (CTrackMeasure* before = track->GetMeasure(index - 1, nullptr, CreateMissing::No))
                key = KeyOf(before, !ShowsTransposed(this));
        SetKey(key, false);
    }
    COndrel::OnRemoved();
}

void CKeySig::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const DWORD state = m_state;
    const CKeySigDef key = Checked(m_key), cancel = Checked(GetShownCancelKey());
    CMeasure* measure = GetMeasure();
    dc.DrawKeySignature(key.m_count, key.m_kind, cancel.m_count, cancel.m_kind, KeyClef(measure), &state);
}

void CKeySig::AccumulateSides(CAccumulateSide& info) {
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    const CKeySigDef key = Checked(m_key), cancel = Checked(m_cancelled);
    CMeasure* measure = GetMeasure();
    CRect r = dc.GetKeySignatureBounds(key.m_count, key.m_kind, cancel.m_count, cancel.m_kind, KeyClef(measure));
    // Tested before the bottom is extended by 32, so a signature without extent claims no room.
    if (r.IsRectEmpty()) return;
    r.bottom += 32;
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- handle ----

CKeySigPtr::CKeySigPtr(CKeySig* key) : COndrelPtr(key), m_track(key->GetTrack()) {
    m_measure = key->GetMeasure() ? key->GetMeasure()->GetMeasureIndex() : 0;
}

CKeySigPtr::CKeySigPtr(CScore* score, CTrack* track, LONG measure)
    : COndrelPtr(score), m_track(track), m_measure(measure) {}

const CRuntimeClass* CKeySigPtr::GetTargetClass() const { return RUNTIME_CLASS(CKeySig); }

// Track and measure index decide; two handles to different cell objects at the same place are
// equal.
bool CKeySigPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CKeySigPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure;
}

COndrel* CKeySigPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindKeySig(*score, m_track, m_measure) : nullptr;
}

}  // namespace KE
