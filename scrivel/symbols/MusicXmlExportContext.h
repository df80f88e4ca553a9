#pragma once
// CMusicXmlExportContext: what a drawn symbol needs while it writes its
// MusicXML: the document, the number of the pass being written, the element
// written for each drawn object (a staff measure's `measure`, a chord's or
// rest's `note`), each staff measure's time cursor (ticks written so far) and
// the barline element of the barline passes. The MusicXML exporter drives the
// passes and fills the measure elements; it may derive from this class.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CMeasure;
class COndrel;
class COndrelDC;
class CTrack;

class CMusicXmlExportContext {
public:
    // Durations are written in divisions of a quarter note.
    static constexpr LONG kDivisions = 480;

    explicit CMusicXmlExportContext(tinyxml2::XMLDocument& document);
    virtual ~CMusicXmlExportContext() = default;
    CMusicXmlExportContext(const CMusicXmlExportContext&) = delete;
    CMusicXmlExportContext& operator=(const CMusicXmlExportContext&) = delete;

    tinyxml2::XMLDocument& GetDocument() { return m_document; }
    // The measuring context the symbols take their extents from (none: their origins).
    COndrelDC* GetDC() const { return m_dc; }
    void SetDC(COndrelDC* dc) { m_dc = dc; }
    LONG GetPass() const { return m_pass; }
    void SetPass(LONG pass) { m_pass = pass; }

    // ---- elements of drawn objects ----
    void RegisterNode(const COndrel* object, tinyxml2::XMLElement* element);
    tinyxml2::XMLElement* FindNodeOf(const COndrel* object) const;

    // ---- the time cursor of a staff measure (ticks from its start) ----
    LONG GetTimeCursor(const CMeasure* measure) const;
    void SetTimeCursor(const CMeasure* measure, LONG ticks);
    // Where the grace notes written since the measure's last note stand, or
    // -1: they take no time, and the note they lead to starts there.
    LONG GetGraceStart(const CMeasure* measure) const;
    void SetGraceStart(const CMeasure* measure, LONG ticks);

    // ---- barline passes ----
    tinyxml2::XMLElement* GetCurrentBarline() const { return m_barline; }
    void SetCurrentBarline(tinyxml2::XMLElement* barline) { m_barline = barline; }

    // ---- lyrics that stand where their staff has no note ----
    void SetLyricWithoutNote() { m_lyricWithoutNote = true; }
    bool HasLyricWithoutNote() const { return m_lyricWithoutNote; }

    // ---- the version the file must say: an element 1.1 lacks raises it ----
    virtual void NeedVersion(LONG) {}

    // ---- the id of the score instrument that plays a drum key in the track's
    // part (empty: none) ----
    virtual std::string DrumInstrumentId(CTrack*, int) { return {}; }

    // ---- searches over the laid-out score ----
    // The element of the first chord or rest of the track at or after the
    // location in its measure (a rest's own, a chord's top note head's) and
    // its location; null when none.
    virtual tinyxml2::XMLElement* FindChordNodeFrom(CTrack* track, const CLocation& location, CLocation& found,
                                                    COndrel* root);
    // The same for the last chord or rest at or before the location.
    tinyxml2::XMLElement* FindChordNodeUpTo(CTrack* track, const CLocation& location, CLocation& found, COndrel* root);
    // The element written for the staff measure of the track at a measure, or
    // null.
    virtual tinyxml2::XMLElement* FindMeasureNode(CTrack* track, LONG measure, COndrel* root);

private:
    tinyxml2::XMLElement* findChordNode(CTrack* track, const CLocation& location, CLocation& found, COndrel* root,
                                        bool forward);

    // The elements of drawn objects, in an open-addressed table: every note of
    // the score enters it and every mark of the later passes looks it up.
    struct SNodeSlot {
        const COndrel* object = nullptr;
        tinyxml2::XMLElement* element = nullptr;
    };
    size_t FindSlot(const COndrel* object) const;

    tinyxml2::XMLDocument& m_document;
    LONG m_pass = 0;
    std::vector<SNodeSlot> m_nodes;
    size_t m_nodeCount = 0;
    std::unordered_map<const CMeasure*, LONG> m_cursors;
    std::unordered_map<const CMeasure*, LONG> m_graceStarts;
    tinyxml2::XMLElement* m_barline = nullptr;
    bool m_lyricWithoutNote = false;
    COndrelDC* m_dc = nullptr;
};

}  // namespace KE
