#include "scrivel/symbols/MusicXmlExportContext.h"

#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

void CMusicXmlExportContext::RegisterNode(const COndrel* object, tinyxml2::XMLElement* element) {
    m_nodes[object] = element;
}

tinyxml2::XMLElement* CMusicXmlExportContext::FindNodeOf(const COndrel* object) const {
    auto it = m_nodes.find(object);
    return it == m_nodes.end() ? nullptr : it->second;
}

LONG CMusicXmlExportContext::GetTimeCursor(const CMeasure* measure) const {
    auto it = m_cursors.find(measure);
    return it == m_cursors.end() ? 0 : it->second;
}

void CMusicXmlExportContext::SetTimeCursor(const CMeasure* measure, LONG ticks) { m_cursors[measure] = ticks; }

tinyxml2::XMLElement* CMusicXmlExportContext::FindChordNodeFrom(CTrack* track, const CLocation& location,
                                                                CLocation& found, COndrel* root) {
    CScore* score = root ? root->FindScore() : nullptr;
    CVerticalMeasure* vm = score ? FindVerticalMeasure(*score, location.m_measure) : nullptr;
    if (!vm) return nullptr;
    for (CVerticalSlice* slice : vm->GetSlices()) {
        if (!slice->IsRealPosition() || slice->GetPosition() < location.m_slice) continue;
        auto* cell = dynamic_cast<CChordCell*>(slice->FindChordCell(track));
        CChord* chord = cell ? cell->GetFirstChord() : nullptr;
        if (!chord) continue;
        const COndrel* object = chord->IsRest() ? static_cast<COndrel*>(chord) : chord->GetFirstNoteHead();
        if (tinyxml2::XMLElement* node = object ? FindNodeOf(object) : nullptr) {
            found = CLocation(location.m_measure, slice->GetPosition());
            return node;
        }
    }
    return nullptr;
}

tinyxml2::XMLElement* CMusicXmlExportContext::FindMeasureNode(CTrack* track, LONG measure, COndrel* root) {
    CScore* score = root ? root->FindScore() : nullptr;
    CMeasure* m = score ? FindStaffMeasure(*score, track, measure) : nullptr;
    return m ? FindNodeOf(m) : nullptr;
}

}  // namespace KE
