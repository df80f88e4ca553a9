/*
 * Puts off building rests that equal a set already met in the same measure, and builds them later
 * where a system shows the staff. Each measure index has a column with copies of the distinct sets
 * met and a byte per staff naming the set it waits for. Wait fills both; BuildShown turns the
 * bytes into drawn rests and resets them to 0. Staves are known by their description, so a mark
 * set through one staff object is found through another that shares it.
 */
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
    // What is refused here needs no comparing in SameRests, so a field that changes how rests are
    // built belongs in one of the two. A measure with no chords at all passes.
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

// Defined here because SEngravedMeasure is only declared in the header, and destroying the
// columns' unique_ptrs needs the whole type.
CWaitingRests::CWaitingRests() = default;
CWaitingRests::~CWaitingRests() = default;

std::int64_t CWaitingRests::numberOf(const CStaff& staff) const {
    const CStaffDescription* description = staff.GetStaffDescription();
    // A null description must miss the cache, which starts out null with number 0 and would
    // otherwise answer 0 for a staff never numbered.
    if (description == m_lastStaff && description) return m_lastNumber;
    const auto found = m_staffNumbers.find(description);
    if (found == m_staffNumbers.end()) return -1;
    m_lastStaff = description;
    m_lastNumber = found->second;
    return found->second;
}

std::uint32_t CWaitingRests::numberFor(const CStaffDescription* description) {
    if (description == m_lastStaff && description) return m_lastNumber;
    // The size is read before the insertion, so staves get 0, 1, 2 and so on in order of first
    // use, and one already listed keeps its number.
    const auto [at, added] = m_staffNumbers.try_emplace(description, std::uint32_t(m_staffNumbers.size()));
    m_lastStaff = description;
    m_lastNumber = at->second;
    return at->second;
}

size_t CWaitingRests::patternOf(LONG index, const SEngravedMeasure& engraved) {
    if (m_columns.size() <= size_t(index)) m_columns.resize(size_t(index) + 1);
    SColumn& column = m_columns[size_t(index)];
    for (size_t k = 0; k < column.patterns.size(); ++k)
        if (SameRests(*column.patterns[k], engraved)) return k + 1;
    // The first set noted returns 0 and later equal ones 1. Once 255 are held, a new set is not
    // kept and returns 0 each time, so it is built at once.
    if (column.patterns.size() < kMostPatterns) column.patterns.push_back(std::make_unique<SEngravedMeasure>(engraved));
    return 0;
}

bool CWaitingRests::Wait(const CMeasure& measure, const SEngravedMeasure& engraved) {
    const LONG index = measure.GetMeasureIndex();
    const CStaff* staff = measure.GetStaff();
    if (index < 0 || !staff || !OnlyRests(engraved)) return false;
    const size_t pattern = patternOf(index, engraved);
    if (pattern == 0) return false;
    // Taken only after patternOf, which may resize m_columns and move its elements.
    SColumn& column = m_columns[size_t(index)];
    const std::uint32_t number = numberFor(staff->GetStaffDescription());
    // The marks grow only to the highest staff number that has waited here, so readers check the
    // length before indexing.
    if (column.marks.size() <= number) column.marks.resize(size_t(number) + 1, 0);
    column.marks[number] = std::uint8_t(pattern);
    return true;
}

bool CWaitingRests::RepeatsInColumn(LONG index, const SEngravedMeasure& engraved) {
    return index >= 0 && OnlyRests(engraved) && patternOf(index, engraved) != 0;
}

bool CWaitingRests::IsWaiting(const CMeasure& measure) const {
    const LONG index = measure.GetMeasureIndex();
    const std::int64_t number = measure.GetStaff() ? numberOf(*measure.GetStaff()) : -1;
    if (index < 0 || size_t(index) >= m_columns.size() || number < 0) return false;
    const std::vector<std::uint8_t>& marks = m_columns[size_t(index)].marks;
    return size_t(number) < marks.size() && marks[size_t(number)] != 0;
}

void CWaitingRests::BuildShown(CSystem& system, COndrelDC* dc) {
    for (CStaff* staff : system.GetStaves()) {
        if (staff->HasFlags(kOndrelLeftOutByLayout)) continue;
        const std::int64_t number = numberOf(*staff);
        if (number < 0) continue;
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot) {
            CMeasure* measure = staff->GetMeasureAtSlot(slot);
            const LONG index = measure ? measure->GetMeasureIndex() : -1;
            if (index < 0 || size_t(index) >= m_columns.size()) continue;
            SColumn& column = m_columns[size_t(index)];
            if (size_t(number) >= column.marks.size() || column.marks[size_t(number)] == 0) continue;
            // Mark 2 means patterns[1]. Clearing it before the build keeps a second call from
            // drawing the same rests again; the pattern stays for other staves.
            const SEngravedMeasure& rests = *column.patterns[column.marks[size_t(number)] - 1u];
            column.marks[size_t(number)] = 0;
            BuildDrawnRests(*measure, rests, dc);
            rests.written.ReleaseOrder();
        }
    }
}

}  // namespace KE
