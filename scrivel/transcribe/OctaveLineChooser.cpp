#include "scrivel/transcribe/OctaveLineChooser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "scrivel/foundation/Clef.h"
#include "scrivel/transcribe/StaffReach.h"
#include "scrivel/transcribe/WrittenNote.h"
#include "scrivel/transcribe/WrittenSegment.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Two ledger lines: notes this far off still belong to a passage under a line.
constexpr int kTwoLinesAboveTreble = 84;
constexpr int kTwoLinesBelowBass = 36;
// The outer lines of the staves (F5, G2).
constexpr int kTopOfTreble = 77;
constexpr int kBottomOfBass = 43;
// Under a line no note may fall further than one ledger line off the other
// side of the staff (C4 below the treble staff, C4 above the bass staff).
constexpr int kLowestUnderTrebleLine = 60;
constexpr int kHighestUnderBassLine = 60;
// A line stands over at least this many notes that need it, and over half a
// measure or more.
constexpr int kFewestNeedingNotes = 3;
// Over less than half a measure, these many.
constexpr int kNeedingNotesOfAFigure = 4;

// The notes struck at one written position.
struct SOnset {
    std::int64_t tick = 0;
    int measure = 0;
    std::int32_t at = 0;
    int clef = kClefTreble;
    int top = 0;
    int bottom = 0;
    // The latest written end of the notes struck here.
    std::int64_t end = 0;
};

// A line of `octaves` above a treble staff (a negative count: below a bass staff).
struct SDirection {
    int clef;
    int octaves;
    int kind;
};

class CLineFinder {
public:
    // `continuations`: where a held note is written again (tick), and where it was struck.
    CLineFinder(CWrittenTrack& written, std::vector<SOnset> onsets,
                std::vector<std::pair<std::int64_t, std::int64_t>> continuations)
        : m_written(written),
          m_onsets(std::move(onsets)),
          m_taken(m_onsets.size(), false),
          m_continuations(std::move(continuations)) {
        std::int64_t reach = 0;
        for (const SOnset& o : m_onsets) {
            m_heldFromBefore.push_back(reach);
            reach = std::max(reach, o.end);
        }
    }

    void Find(const SDirection& d) {
        const int n = int(m_onsets.size());
        for (int i = 0; i < n;) {
            if (!usable(d, i) || !needs(d, i)) {
                ++i;
                continue;
            }
            // Needing notes share one line when they are close to each other
            // or the notes between them stay off the staff.
            int last = i;
            bool offStaff = true;
            for (int j = i + 1; j < n && usable(d, j) && !longSilenceBefore(j); ++j) {
                if (!needs(d, j)) {
                    offStaff = offStaff && beyondStaff(d, j);
                    continue;
                }
                if (!offStaff && at(j).tick - at(last).tick > joinGap(last)) break;
                last = j;
                offStaff = true;
            }
            int a = i, b = last;
            // The passage's other high notes go under the line too.
            while (a > 0 && usable(d, a - 1) && belongs(d, a - 1) && !longSilenceBefore(a)) --a;
            while (b + 1 < n && usable(d, b + 1) && belongs(d, b + 1) && !longSilenceBefore(b + 1)) ++b;
            // No note may sound across either end of the line. Once the end
            // has to come back it never grows again: growing and shrinking
            // by turns would never settle.
            while (a <= b && heldIntoLine(a, b)) ++a;
            bool shrinking = false;
            while (a <= b && b + 1 < n && reach(a, b) > at(b + 1).tick) {
                if (!shrinking && usable(d, b + 1)) {
                    ++b;
                } else {
                    shrinking = true;
                    --b;
                }
            }
            if (a <= b && qualifies(d, a, b)) {
                std::fill(m_taken.begin() + a, m_taken.begin() + b + 1, true);
                const SOnset& first = m_onsets[size_t(a)];
                const std::int64_t length = reach(a, b) - 1 - first.tick;
                m_written.GetMeasure(first.measure)
                    ->octaveLines.push_back({first.at, std::int32_t(std::max<std::int64_t>(length, 1)), d.kind});
            }
            i = std::max(last, b) + 1;
        }
    }

private:
    bool usable(const SDirection& d, int i) const {
        const SOnset& o = m_onsets[size_t(i)];
        if (m_taken[size_t(i)] || o.clef != d.clef) return false;
        return d.octaves > 0 ? o.bottom - kOctave * d.octaves >= kLowestUnderTrebleLine
                             : o.top - kOctave * d.octaves <= kHighestUnderBassLine;
    }
    // Four ledger lines or more even under a line one octave less.
    bool needs(const SDirection& d, int i) const {
        const SOnset& o = m_onsets[size_t(i)];
        return d.octaves > 0 ? o.top - kOctave * (d.octaves - 1) >= kFourLinesAboveTreble
                             : o.bottom <= kFourLinesBelowBass;
    }
    bool belongs(const SDirection& d, int i) const {
        const SOnset& o = m_onsets[size_t(i)];
        return d.octaves > 0 ? o.top - kOctave * (d.octaves - 1) >= kTwoLinesAboveTreble
                             : o.bottom <= kTwoLinesBelowBass;
    }
    bool beyondStaff(const SDirection& d, int i) const {
        const SOnset& o = at(i);
        return d.octaves > 0 ? o.bottom - kOctave * (d.octaves - 1) > kTopOfTreble : o.top < kBottomOfBass;
    }
    std::int64_t joinGap(int i) const { return m_written.GetGrid().GetLength(at(i).measure); }
    // More than two measures of rests end a passage: a line over them would
    // stand over an empty staff, or over no staff where systems leave it out.
    bool longSilenceBefore(int i) const {
        return i > 0 && at(i).tick - m_heldFromBefore[size_t(i)] > 2 * joinGap(i - 1);
    }
    const SOnset& at(int i) const { return m_onsets[size_t(i)]; }
    // A note struck before the line that is written again under it (a bass
    // held into the next measure); one held on without a new note head, as
    // under a run above it, is no part of the line.
    bool heldIntoLine(int a, int b) const {
        if (m_heldFromBefore[size_t(a)] <= at(a).tick) return false;
        const std::int64_t start = at(a).tick, end = reach(a, b);
        return std::any_of(m_continuations.begin(), m_continuations.end(),
                           [&](const auto& c) { return c.second < start && c.first > start && c.first < end; });
    }
    std::int64_t reach(int a, int b) const {
        std::int64_t end = 0;
        for (int k = a; k <= b; ++k) end = std::max(end, at(k).end);
        return end;
    }
    // A passage of some length, not a note or two.
    bool qualifies(const SDirection& d, int a, int b) const {
        int needing = 0;
        for (int k = a; k <= b; ++k) needing += needs(d, k) ? 1 : 0;
        if (needing < kFewestNeedingNotes) return false;
        // A quick figure of that many high notes is a passage of its own; a
        // short stretch right beside another line carries that one on.
        if (needing >= kNeedingNotesOfAFigure) return true;
        const int n = int(m_onsets.size());
        if ((a > 0 && m_taken[size_t(a - 1)]) || (b + 1 < n && m_taken[size_t(b + 1)])) return true;
        const std::int64_t halfMeasure = m_written.GetGrid().GetLength(at(a).measure) / 2;
        return reach(a, b) - at(a).tick >= halfMeasure;
    }

    CWrittenTrack& m_written;
    std::vector<SOnset> m_onsets;
    std::vector<bool> m_taken;
    // The latest end of the notes struck before each onset.
    std::vector<std::int64_t> m_heldFromBefore;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_continuations;
};

}  // namespace

void ChooseOctaveLines(CWrittenTrack& written, int writtenShift) {
    const CMeasureGrid& grid = written.GetGrid();
    std::vector<SOnset> onsets;
    std::vector<std::pair<std::int64_t, std::int64_t>> continuations;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        CWrittenMeasure& m = *written.GetMeasure(i);
        m.octaveLines.clear();
        for (const auto& s : m.GetSlices()) {
            SOnset o;
            bool struck = false;
            for (const CWrittenSegment* p : s->GetPieces()) {
                if (p->IsTied()) {
                    continuations.emplace_back(grid.GetTickOfPos(SMeasurePos(i, s->GetTick())),
                                               grid.GetTickOfPos(p->note->GetStart()));
                    continue;
                }
                const int pitch = p->GetPitch() + writtenShift;
                o.top = struck ? std::max(o.top, pitch) : pitch;
                o.bottom = struck ? std::min(o.bottom, pitch) : pitch;
                const SMeasurePos end = p->note->end.IsDefined() ? p->note->end : SMeasurePos(i, s->GetTick());
                o.end = std::max(o.end, grid.GetTickOfPos(end));
                struck = true;
            }
            if (!struck) continue;
            o.tick = grid.GetTickOfPos(SMeasurePos(i, s->GetTick()));
            o.end = std::max(o.end, o.tick + 1);
            o.measure = i;
            o.at = s->GetTick();
            o.clef = ClefAt(m, s->GetTick());
            onsets.push_back(o);
        }
    }
    CLineFinder finder(written, std::move(onsets), std::move(continuations));
    // The widest line first, so that "8va" takes what "15ma" leaves.
    finder.Find({kClefTreble, 2, kOctaveLine15ma});
    finder.Find({kClefTreble, 1, kOctaveLine8va});
    finder.Find({kClefBass, -1, kOctaveLine8vb});
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        auto& lines = written.GetMeasure(i)->octaveLines;
        std::sort(lines.begin(), lines.end(), [](const auto& x, const auto& y) { return x.tick < y.tick; });
    }
}

}  // namespace KE
