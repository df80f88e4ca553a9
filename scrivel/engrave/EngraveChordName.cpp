/*
 * Puts a chord symbol's text cell into the song and connects it with its drawn twin, which
 * CDrawnTextMakers builds on request. It also holds one process-wide callback through which a
 * higher layer can work on measures after an engraving pass. That layer registers the callback,
 * and RunAfterEngraving passes its arguments on unchanged.
 */
#include "scrivel/engrave/EngraveChordName.h"

#include <atomic>

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveChordName, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

namespace {
std::atomic<CEngraveChordName::AfterEngravingFn>& AfterEngravingStep() {
    // A local static is built on first use, so a registration during program start works whatever
    // the order of static initialisation.
    static std::atomic<CEngraveChordName::AfterEngravingFn> step{nullptr};
    return step;
}
}  // namespace

// There is one slot: a second registration replaces the first, and null switches the step off.
void CEngraveChordName::RegisterAfterEngraving(AfterEngravingFn step) { AfterEngravingStep().store(step); }

void CEngraveChordName::RunAfterEngraving(CMeasureEngravingPass& pass, CSong& song, CUndoManager* undo,
                                          const std::vector<int>& measures) {
    // Loaded once into a local, so the test and the call use the same pointer even if another
    // thread registers meanwhile.
    if (const AfterEngravingFn step = AfterEngravingStep().load()) step(pass, song, undo, measures);
}

CEngraveChordName::~CEngraveChordName() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveChordName::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveChordName(undo, slice);
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveChordName::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    (void)staff;
    return (filter.m_bHideChordNames) ? 1 : 0;
}

void CEngraveChordName::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                     CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::ChordName, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveChordName::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CChordName");
    m_pLinked = drawn;
}

void CEngraveChordName::Serialize(CArchive& ar) {
    CEngraveTextCell::Serialize(ar);
    // The flag has no place in the record, so it is set here to keep the respelling pass from
    // changing the root spelling that came from the file.
    if (ar.IsLoading()) m_bSpellingFixed = 1;
}

void CEngraveChordName::SetSpellingFixed(CUndoManager* undo, int flag) {
    // Has to come before the write, so that the snapshot holds the old flag.
    PrepareModify(undo);
    m_bSpellingFixed = flag;
}

void CEngraveChordName::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveChordNameUndoSnapshot&>(*snapshot));
}

}  // namespace KE
