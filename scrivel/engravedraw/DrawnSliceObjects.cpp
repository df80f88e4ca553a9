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

bool IsSliceObjectTwin(const CCell& cell) {
    return cell.IsKindOf(RUNTIME_CLASS(CTextCell)) || cell.IsKindOf(RUNTIME_CLASS(CDynamicMark)) ||
           cell.IsKindOf(RUNTIME_CLASS(CRehearsalMark)) || cell.IsKindOf(RUNTIME_CLASS(CBiabStyle)) ||
           cell.IsKindOf(RUNTIME_CLASS(CFingering));
}

int ClearDrawnSliceObjects(CScore& score, const CTrack& track, LONG measure) {
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(measure));
    if (!system) return 0;
    int deleted = 0;
    // The conductor's twins stand on other tracks' staves; any staff may
    // hold a twin whose engraved object was deleted.
    for (CStaff* staff : system->GetStaves()) {
        CMeasure* staffMeasure = staff->GetMeasure(measure);
        if (!staffMeasure) continue;
        std::vector<CCell*> doomed;
        for (LONG kind = 0; kind < kCellKindCount; ++kind)
            for (CCell* cell : staffMeasure->GetCellsOfKind(kind)) {
                if (!IsSliceObjectTwin(*cell)) continue;
                CEngraveLink* engraved = cell->GetEngrave();
                if (!engraved || engraved->GetLinkTrack() == &track) doomed.push_back(cell);
            }
        for (CCell* cell : doomed) cell->DeleteHierarchy(true, true, 0, 0);
        deleted += int(doomed.size());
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
            CTrack* owner = object->IsConductorKind() && conductor ? conductor : &track;
            COndrel* before = object->GetLinkedOndrel();
            object->CreateOndrel(undo, &score, owner, index, slice, filter);
            COndrel* twin = object->GetLinkedOndrel();
            if (!twin || twin == before) continue;
            // A twin whose staff measure is not laid out has no place to stand.
            auto* cell = dynamic_cast<CCell*>(twin);
            if (cell && !cell->GetMeasure()) {
                cell->DeleteHierarchy(false, true, 0, 0);
                continue;
            }
            ++made;
        }
    return made;
}

}  // namespace KE
