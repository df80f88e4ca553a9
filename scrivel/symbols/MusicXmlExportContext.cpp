/*
 * Keeps what exporting symbols share between passes: a hash table from drawn objects to their XML
 * elements, and for a staff measure its time cursor and grace start. An element can be found only
 * after RegisterNode has stored it, so notes and measures must be registered before marks are
 * attached to them. The chord searches walk a measure's vertical slices in either direction and
 * stop at the first chord or rest of the track that has an element.
 */
#include "scrivel/symbols/MusicXmlExportContext.h"

#include <cstdint>

#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

// The table starts with 4096 slots; its size has to stay a power of two because FindSlot masks the
// hash with size minus one.
CMusicXmlExportContext::CMusicXmlExportContext(tinyxml2::XMLDocument& document)
    : m_document(document), m_nodes(size_t(1) << 12) {
    m_cursors.reserve(1024);
}

// Returns the object's slot or, if it has none, the free slot where it belongs; the slot's object
// tells which.
size_t CMusicXmlExportContext::FindSlot(const COndrel* object) const {
    // The table's size is a power of two and never full.
    const size_t mask = m_nodes.size() - 1;
    // Aligned pointers share their low bits, so they are multiplied and the high half is folded in
    // before masking; otherwise neighbouring objects would crowd into the same slots.
    std::uint64_t hash = std::uint64_t(std::uintptr_t(object)) * 0x9E3779B97F4A7C15ull;
    size_t at = size_t(hash ^ (hash >> 32)) & mask;
    while (m_nodes[at].object && m_nodes[at].object != object) at = (at + 1) & mask;
    return at;
}

void CMusicXmlExportContext::RegisterNode(const COndrel* object, tinyxml2::XMLElement* element) {
    if (!object) return;
    // Keeps the table at most half full: 2048 objects still fit in 4096 slots, and the next
    // registration doubles it.
    if ((m_nodeCount + 1) * 2 > m_nodes.size()) {
        std::vector<SNodeSlot> old(m_nodes.size() * 2);
        // After the swap FindSlot works on the larger empty table, and each entry must be placed
        // again because the mask has changed.
        old.swap(m_nodes);
        for (const SNodeSlot& slot : old)
            if (slot.object) m_nodes[FindSlot(slot.object)] = slot;
    }
    SNodeSlot& slot = m_nodes[FindSlot(object)];
    if (!slot.object) ++m_nodeCount;
    slot = {object, element};
}

tinyxml2::XMLElement* CMusicXmlExportContext::FindNodeOf(const COndrel* object) const {
    if (!object) return nullptr;
    // An object that was not registered leads to a free slot, whose element is null.
    return m_nodes[FindSlot(object)].element;
}

LONG CMusicXmlExportContext::GetTimeCursor(const CMeasure* measure) const {
    auto it = m_cursors.find(measure);
    return it == m_cursors.end() ? 0 : it->second;
}

void CMusicXmlExportContext::SetTimeCursor(const CMeasure* measure, LONG ticks) { m_cursors[measure] = ticks; }

LONG CMusicXmlExportContext::GetGraceStart(const CMeasure* measure) const {
    auto it = m_graceStarts.find(measure);
    return it == m_graceStarts.end() ? -1 : it->second;
}

void CMusicXmlExportContext::SetGraceStart(const CMeasure* measure, LONG ticks) {
    // Erasing the entry makes GetGraceStart return -1 again.
    if (ticks < 0)
        m_graceStarts.erase(measure);
    else
        m_graceStarts[measure] = ticks;
}

tinyxml2::XMLElement* CMusicXmlExportContext::FindChordNodeFrom(CTrack* track, const CLocation& location,
                                                                CLocation& found, COndrel* root) {
    return findChordNode(track, location, found, root, true);
}

tinyxml2::XMLElement* CMusicXmlExportContext::FindChordNodeUpTo(CTrack* track, const CLocation& location,
                                                                CLocation& found, COndrel* root) {
    return findChordNode(track, location, found, root, false);
}

tinyxml2::XMLElement* CMusicXmlExportContext::findChordNode(CTrack* track, const CLocation& location, CLocation& found,
                                                            COndrel* root, bool forward) {
    CScore* score = root ? root->FindScore() : nullptr;
    CVerticalMeasure* vm = score ? FindVerticalMeasure(*score, location.m_measure) : nullptr;
    if (!vm) return nullptr;
    const auto& slices = vm->GetSlices();
    for (size_t i = 0; i < slices.size(); ++i) {
        CVerticalSlice* slice = slices[forward ? i : slices.size() - 1 - i];
        if (!slice->IsRealPosition()) continue;
        if (forward ? slice->GetPosition() < location.m_slice : location.m_slice < slice->GetPosition()) continue;
        auto* cell = dynamic_cast<CChordCell*>(slice->FindChordCell(track));
        CChord* chord = cell ? cell->GetFirstChord() : nullptr;
        if (!chord) continue;
        const COndrel* object = chord->IsRest() ? static_cast<COndrel*>(chord) : chord->GetFirstNoteHead();
        // A chord without an element does not end the search, and found is written only when an
        // element is returned.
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
