#pragma once
// The ornaments over a measure as the engraving of its notes and the drawing
// of its signs both read them: each engraved ornament or grace-note group
// whose range reaches into the measure, once.
#include <map>
#include <tuple>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CEngraveNote;
class CEngraveOrnament;
class CTrack;
class CTrackMeasure;

// The voice an ornament's note belongs to: the upper or lower voice, or the single one.
int OrnamentVoiceOf(int voice);
// One ornament over the measure: an engraved ornament or a grace-note group.
struct SOrnamentSpan {
    CEngraveOrnament* ornament = nullptr;
    CEngraveGraceNoteGroup* group = nullptr;
    CLocation start, end;
    bool inclusive = false;
    int type = 0;

    bool Covers(const CLocation& at) const { return start <= at && (at < end || (inclusive && at == end)); }
    bool IsLaterMeasureStart(const CLocation& at) const {
        return at.m_measure > start.m_measure && at.m_slice.ToTicks() == 0;
    }
    // Grace notes before the beat of a main note that starts the measure
    // after `index`: they are written after that measure's barline.
    bool LeadsIntoMeasureAfter(int index) const {
        return group && group->GetGraceKind() == kGraceBeforeBeat && start.m_measure == index &&
               end.m_measure == index + 1 && end.m_slice == CSlice(0, kSliceDenominator);
    }
};

// The ornaments whose range reaches into measure `index` of the track.
std::vector<SOrnamentSpan> OrnamentsOver(CTrack& track, int index);
// An engraving run on this thread that changes no track's ornaments: which
// measures hold none is remembered, so the look-back of each measure's
// OrnamentsOver skips them instead of walking their slices again. Runs may
// nest; the memory goes when the outermost ends.
class COrnamentScanScope {
public:
    COrnamentScanScope();
    ~COrnamentScanScope();
    COrnamentScanScope(const COrnamentScanScope&) = delete;
    COrnamentScanScope& operator=(const COrnamentScanScope&) = delete;
};
// The grace-note group, or the ornament with a written figure, covering a place.
const SOrnamentSpan* GroupAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at);
const SOrnamentSpan* OrnamentAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at);

// The engraved notes of the track measure by position, voice and pitch.
using OrnamentNoteKey = std::tuple<LONG, int, int>;
std::map<OrnamentNoteKey, CEngraveNote*> EngravedNotesOf(CTrackMeasure& measure);

}  // namespace KE
