#pragma once
// CMusicXmlExporter: one export of a laid-out score as a MusicXML 1.1
// partwise document. It writes the document's header (prolog, work,
// identification, defaults, credits), then runs the fixed order of passes
// over the page tree, in which the drawn symbols write their own elements
// through the context this class extends, and finally drops the trailing
// `backup` of every measure.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/symbols/MusicXmlExportContext.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CChord;
class CEngraveBracket;
class CMeasure;
class COndrelDC;
class CPage;
class CScore;
class CSong;
class CStaff;
class CStaffArrangement;
class CSystem;
class CTrack;
class CVerticalMeasure;

// The order in which the passes run over the score (pass numbers as the
// symbols know them).
inline constexpr LONG kMusicXmlPassOrder[] = {0, 16, 1, 2, 3, 6, 7, 8, 9, 10, 11, 13, 14, 15, 17, 19, 20, 21};

// What the export tells its caller beyond success: a warning to show.
constexpr std::int32_t kMusicXmlExportError = 17240;

// The texts of the two warnings the export can end with.
extern const char kMusicXmlInternalErrorText[];
extern const char kMusicXmlLyricWarningText[];

// The chords of one chord cell by voice (rests included), in cell order.
struct SMusicXmlCellVoices {
    CChord* single = nullptr;
    CChord* upper = nullptr;
    CChord* lower = nullptr;
};

class CMusicXmlExporter : public CMusicXmlExportContext {
public:
    CMusicXmlExporter(tinyxml2::XMLDocument& document, CScore& score, COndrelDC* dc);

    // Writes the whole document into the empty document. Never throws: a
    // writer's failure ends the passes and comes back as a warning (what was
    // written is kept); a lyric that stood on no note is a warning too.
    CEngineResult Write();

    CScore& GetScore() const { return m_score; }
    CSong* GetSong() const { return m_song; }
    CStaffArrangement* GetPart() const;
    tinyxml2::XMLElement* GetRoot() const { return m_root; }
    // The height of a five-line staff in hundredths of a millimetre.
    LONG GetStaffHeight() const { return m_staffHeight; }
    LONG HundredthsMmToTenths(LONG value) const;
    // Page margins plus centring, in tenths.
    LONG GetLeftPageOffset() const { return m_leftOffset; }
    LONG GetTopPageOffset() const { return m_topOffset; }

    // ---- score parts ----
    void MapTrackToScorePart(CTrack* track, tinyxml2::XMLElement* scorePart, tinyxml2::XMLElement* part);
    tinyxml2::XMLElement* LookupScorePart(CTrack* track) const;
    tinyxml2::XMLElement* LookupPartElement(CTrack* track) const;
    // "T1", "T2" ... in the order the tracks first appear.
    std::string NewPartId();
    // Has a measure of this track already been written?
    bool HasWrittenMeasureOf(CTrack* track) const;
    void NoteMeasureWritten(CTrack* track) { m_tracksWithMeasures[track] = true; }
    // The number a staff group's `part-group` start took, so that its stop
    // takes the same; 0 when it was not started.
    void NoteGroupStarted(const CEngraveBracket* group, LONG number) { m_groupNumbers[group] = number; }
    LONG TakeGroupNumber(const CEngraveBracket* group);

    // The voices of the staff measure's chord cells. The page tree holds still
    // during the export, so every pass after the first takes them as found.
    const std::vector<SMusicXmlCellVoices>& GetCellVoices(const CMeasure& measure);

    // ---- searches the symbols use ----
    tinyxml2::XMLElement* FindMeasureNode(CTrack* track, LONG measure, COndrel* root) override;

    // The horizontal distance, in tenths, from one place of a measure to
    // another: between their time columns, or where a place has no column of
    // its own, in proportion to its time between the columns around it.
    LONG GetTenthsBetween(const CLocation& from, const CLocation& to);

    // The page tree's first visible staff of the system that holds the
    // measure, or null.
    CStaff* FirstVisibleStaffAt(LONG measure) const;

    // The file must say at least this version (11 for 1.1, 20 for 2.0).
    void NeedVersion(LONG version) override;
    // The track's part gains a score instrument and a MIDI instrument with the
    // General MIDI percussion sound of the key on first use.
    std::string DrumInstrumentId(CTrack* track, int key) override;

private:
    // The x of a place of a measure in layout units (false without columns).
    bool XOfLocation(const CLocation& at, LONG& x);
    void WriteProlog();
    void WriteHeader();
    void WriteDefaults();
    void WriteCredits();
    void RunPasses();
    void WalkPages(LONG pass);
    void WalkSystem(CSystem& system, LONG pass);
    void WalkStaff(CStaff& staff, LONG pass);
    void WalkMeasures(LONG pass);
    void WalkVerticalMeasure(CVerticalMeasure& measure, LONG pass);
    void ExportTempi();
    void RemoveTrailingBackups();
    void WriteVersion();
    // " in measure N of the part "name"" for the object being written, or empty.
    std::string DescribeAt() const;

    CScore& m_score;
    CSong* m_song = nullptr;
    tinyxml2::XMLElement* m_root = nullptr;
    LONG m_staffHeight = 0;
    LONG m_leftOffset = 0;
    LONG m_rightOffset = 0;
    LONG m_topOffset = 0;
    LONG m_bottomOffset = 0;
    LONG m_nextPartNumber = 1;
    std::map<CTrack*, std::pair<tinyxml2::XMLElement*, tinyxml2::XMLElement*>> m_parts;
    std::unordered_map<CTrack*, bool> m_tracksWithMeasures;
    std::map<const CEngraveBracket*, LONG> m_groupNumbers;
    std::unordered_map<const CMeasure*, std::vector<SMusicXmlCellVoices>> m_cellVoices;
    std::map<std::pair<CTrack*, int>, std::string> m_drumInstruments;
    LONG m_version = 11;
    // What the passes were writing, for the message of a failure.
    LONG m_atMeasure = -1;
    CTrack* m_atTrack = nullptr;
};

}  // namespace KE
