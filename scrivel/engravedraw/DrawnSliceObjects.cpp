/*
 * Deletes and remakes the drawn twins of objects attached to a track measure's slices.
 * ClearDrawnSliceObjects searches every staff of the system, since a twin may stand on another
 * track's staff, and picks twins by their engraved link; BuildDrawnSliceObjects then walks the
 * slices and lets each object make its own twin. Clearing has to come first, because building
 * counts only twins that differ from the one already linked.
 */
#include "scrivel/engravedraw/DrawnSliceObjects.h"

#include <vector>

#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/BiabStyle.h"
#include "scrivel/symbols/DynamicMark.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/TextCell.h"

namespace KE {

// The clearing pass finds twins by this test alone, so a new kind of twin must match one of these
// classes or it would stay on the staff after clearing. Derived classes match too.
bool IsSliceObjectTwin(const CCell& cell) {
    return cell.IsKindOf(RUNTIME_CLASS(CTextCell)) || cell.IsKindOf(RUNTIME_CLASS(CDynamicMark)) ||
           cell.IsKindOf(RUNTIME_CLASS(CRehearsalMark)) || cell.IsKindOf(RUNTIME_CLASS(CBiabStyle)) ||
           cell.IsKindOf(RUNTIME_CLASS(CFingering));
}

bool HoldsSliceObjectTwin(const CMeasure& measure) {
    for (LONG kind = 0; kind < kCellKindCount; ++kind)
        for (const CCell* cell : measure.GetCellsOfKind(kind))
            if (IsSliceObjectTwin(*cell)) return true;
    return false;
}

int ClearDrawnSliceObjects(CScore& score, const CTrack& track, LONG measure, std::vector<bool>* twinless) {
    // A thousand staves a column, cleared for each of a thousand tracks, made an undo wait minutes.
    if (twinless && measure >= 0 && size_t(measure) < twinless->size() && (*twinless)[size_t(measure)]) return 0;
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(measure));
    if (!system) return 0;
    int deleted = 0;
    bool kept = false;
    // The conductor's twins stand on other tracks' staves; any staff may
    // hold a twin whose engraved object was deleted. A measure a staff has
    // not made yet holds none (asking for it would make every resting staff's).
    for (CStaff* staff : system->GetStaves()) {
        CMeasure* staffMeasure = staff->GetMadeMeasure(measure);
        if (!staffMeasure) continue;
        // Gathered first and deleted afterwards, because deleting a cell while its list is being
        // walked could upset the loop.
        std::vector<CCell*> doomed;
        for (LONG kind = 0; kind < kCellKindCount; ++kind)
            for (CCell* cell : staffMeasure->GetCellsOfKind(kind)) {
                if (!IsSliceObjectTwin(*cell)) continue;
                CEngraveLink* engraved = cell->GetEngrave();
                // A twin without an engraved object belongs to no track any more, so whichever
                // track is cleared first removes it. Another track's twin stays and keeps the
                // measure from being marked.
                if (!engraved || engraved->GetLinkTrack() == &track)
                    doomed.push_back(cell);
                else
                    kept = true;
            }
        for (CCell* cell : doomed) cell->DeleteHierarchy(true, true, 0, 0);
        deleted += int(doomed.size());
    }
    // Marked when nothing is left, even if this call did the deleting. For measure 7 and a list of
    // 3 entries, the list grows to 8 and the new entries before the last stay false, meaning not
    // known yet.
    if (twinless && !kept && measure >= 0) {
        if (twinless->size() <= size_t(measure)) twinless->resize(size_t(measure) + 1, false);
        (*twinless)[size_t(measure)] = true;
    }
    return deleted;
}

int BuildDrawnSliceObjects(CScore& score, CTrack& track, CTrackMeasure& measure, const CStaffDescription* staff,
                           const CEngravingFilter& filter, CUndoManager* undo) {
    CSong* song = track.GetSong();
    CTrack* conductor = song ? song->GetConductor() : nullptr;
    const int index = measure.GetIndex();
    int made = 0;
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext())
        for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
            if (!object || object->IsHidden(staff, filter)) continue;
            // The twin of a conductor kind is made in the conductor's name, though the slice comes
            // from this measure; without a conductor the track itself stands in.
            CTrack* owner = object->IsConductorKind() && conductor ? conductor : &track;
            COndrel* before = object->GetLinkedOndrel();
            object->CreateOndrel(undo, &score, owner, index, slice, filter);
            COndrel* twin = object->GetLinkedOndrel();
            // An object may make nothing or keep its old twin; neither counts as made.
            if (!twin || twin == before) continue;
            // A twin whose staff measure is not laid out has no place to stand.
            auto* cell = dynamic_cast<CCell*>(twin);
            if (cell && !cell->GetMeasure()) {
                // Deleted at once and left out of the count, so the result covers only cells that
                // have a measure.
                cell->DeleteHierarchy(false, true, 0, 0);
                continue;
            }
            ++made;
        }
    return made;
}

}  // namespace KE
