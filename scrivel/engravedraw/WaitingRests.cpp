#include "scrivel/engravedraw/WaitingRests.h"

#include <algorithm>

#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engravedraw/BuildDrawnMeasure.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

namespace {

// At most this many kinds of rests per column (the mark is a byte).
constexpr size_t kMostPatterns = 255;

// Only rests: no meter, clef change, beam, note or carried part.
bool OnlyRests(const SEngravedMeasure& e) {
    const SWrittenMeasure& w = e.written;
    if (e.showMeter || !e.clefChanges.empty() || e.graceNotesIntoNext || !w.beams.empty() || !w.carried.empty())
        return false;
    return std::all_of(w.chords.begin(), w.chords.end(), [](const SWrittenChord& c) {
        return c.rest && c.heads.empty() && c.kind == kChordNormal && c.tuplet == 0 && c.tremoloKind == 0;
    });
}

// Everything of two rests-only measures that building them reads.
bool SameRests(const SEngravedMeasure& a, const SEngravedMeasure& b) {
    const SWrittenMeasure &x = a.written, &y = b.written;
    if (x.staffLines != y.staffLines || x.length != y.length || x.chords.size() != y.chords.size() ||
        a.notesPresent != b.notesPresent)
        return false;
    for (size_t i = 0; i < x.chords.size(); ++i) {
        const SWrittenChord &c = x.chords[i], &d = y.chords[i];
        if (c.voice != d.voice || c.position != d.position || c.duration != d.duration ||
            c.writtenDuration != d.writtenDuration || c.clef != d.clef || c.restHiding != d.restHiding ||
            c.wholeMeasureRest != d.wholeMeasureRest || c.restPosition != d.restPosition ||
            c.flagCount != d.flagCount || c.dots != d.dots || c.stemDirection != d.stemDirection ||
            c.stemEnd != d.stemEnd || c.horizontalOffset != d.horizontalOffset ||
            c.tremoloStrokes != d.tremoloStrokes || c.noteHeadKind != d.noteHeadKind ||
            c.continuation != d.continuation)
            return false;
    }
    return true;
}

}  // namespace

CWaitingRests::CWaitingRests() = default;
CWaitingRests::~CWaitingRests() = default;

bool CWaitingRests::findMark(const CMeasure& measure, size_t& column, size_t& number) const {
    const LONG index = measure.GetMeasureIndex();
    const CStaff* staff = measure.GetStaff();
    const auto found = m_staffNumbers.find(staff ? staff->GetStaffDescription() : nullptr);
    if (index < 0 || size_t(index) >= m_marks.size() || found == m_staffNumbers.end()) return false;
    column = size_t(index);
    number = found->second;
    return number < m_marks[column].size();
}

std::uint8_t* CWaitingRests::makeMark(const CMeasure& measure) {
    const LONG index = measure.GetMeasureIndex();
    const CStaff* staff = measure.GetStaff();
    const CStaffDescription* description = staff ? staff->GetStaffDescription() : nullptr;
    if (index < 0 || !description) return nullptr;
    const std::uint32_t number =
        m_staffNumbers.emplace(description, std::uint32_t(m_staffNumbers.size())).first->second;
    if (m_marks.size() <= size_t(index)) m_marks.resize(size_t(index) + 1);
    std::vector<std::uint8_t>& column = m_marks[size_t(index)];
    if (column.size() <= number) column.resize(size_t(number) + 1, 0);
    return &column[number];
}

bool CWaitingRests::Wait(const CMeasure& measure, const CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved) {
    const LONG index = measure.GetMeasureIndex();
    SBlankMeasureState blank;
    if (index < 0 || !OnlyRests(engraved) || !trackMeasure.GetBlankState(blank)) return false;
    if (m_patterns.size() <= size_t(index)) m_patterns.resize(size_t(index) + 1);
    auto& column = m_patterns[size_t(index)];
    for (size_t k = 0; k < column.size(); ++k)
        if (SameRests(*column[k], engraved)) {
            std::uint8_t* mark = makeMark(measure);
            if (!mark) return false;
            *mark = std::uint8_t(k + 1);
            return true;
        }
    if (column.size() < kMostPatterns) column.push_back(std::make_unique<SEngravedMeasure>(engraved));
    return false;
}

bool CWaitingRests::IsWaiting(const CMeasure& measure) const {
    size_t column = 0, number = 0;
    return findMark(measure, column, number) && m_marks[column][number] != 0;
}

void CWaitingRests::BuildShown(CSystem& system, COndrelDC* dc) {
    for (CStaff* staff : system.GetStaves()) {
        if (staff->HasFlags(kOndrelLeftOutByLayout)) continue;
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
            CMeasure* measure = staff->GetMeasureAtSlot(slot);
            size_t column = 0, number = 0;
            if (!measure || !findMark(*measure, column, number) || m_marks[column][number] == 0) continue;
            const SEngravedMeasure& rests = *m_patterns.at(column).at(size_t(m_marks[column][number] - 1));
            m_marks[column][number] = 0;
            BuildDrawnRests(*measure, rests, dc);
            rests.written.ReleaseOrder();
        }
    }
}

}  // namespace KE
