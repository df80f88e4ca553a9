/*
 * Gives rests their staff position, where smaller numbers lie higher. A lone plain rest takes its
 * default place directly; other measures go through CRestPlacer, which collects the rests of each
 * voice until a note or a change of voice closes the run, then lines them up with the notes on
 * either side and keeps them clear of the other voice. Head positions, stem directions, flag
 * counts and beams are read here, so they must be set beforehand.
 */
#include "scrivel/engrave/RestPositions.h"

#include <algorithm>

#include "scrivel/engrave/ScratchVector.h"

namespace KE {

namespace {

// By flag count from -3 (breve) to 8.
constexpr int kDefaultPosition[12] = {3, 3, 3, 3, 3, 3, 3, 5, 7, 7, 2, 2};
constexpr int kOneLinePosition[12] = {2, 2, 2, 2, 2, 2, 3, 5, 5, 6, 0, 0};
// Same index as the tables above; subtracted from the position of rests that are placed upwards.
constexpr int kRestHeight[12] = {0, -1, -1, 2, 2, 4, 6, 8, 10, 12, 0, 6};
constexpr int kUp = 1;
// Stands in for the position of a missing following chord. Both heights are equal in that case, so
// its value does not affect the result.
constexpr LONG kNoChordAfter = 1000;

// Counts outside the tables use the nearest end: -3 gives index 0, 0 gives 3, and 8 or more gives
// 11.
size_t TableIndex(int flagCount) { return size_t(std::clamp(flagCount, -3, 8) + 3); }

enum { kSingle = 0, kUpper = 1, kLower = 2 };

// Meant for one Run: the last notes are not reset at its end. The chord list must not grow
// meanwhile, as the cell tables are sized once.
class CRestPlacer {
public:
    explicit CRestPlacer(SWrittenMeasure& measure) : m(measure) {
        m_upperOfCell->assign(measure.chords.size(), -1);
        m_lowerOfCell->assign(measure.chords.size(), -1);
    }

    void Run() {
        const std::vector<std::span<const int>>& cells = m.Cells();
        // A run of rests closes later, often in another cell: each rest keeps
        // clear of the other voice in its own cell.
        for (const std::span<const int> cell : cells) {
            int upper = -1, lower = -1;
            for (int c : cell) {
                const int v = m.chords[size_t(c)].voice;
                if (v == kUpper) upper = c;
                if (v == kLower) lower = c;
            }
            for (int c : cell) {
                (*m_upperOfCell)[size_t(c)] = upper;
                (*m_lowerOfCell)[size_t(c)] = lower;
            }
        }
        for (const std::span<const int> cell : cells) {
            int single = -1, upper = -1, lower = -1;
            for (int c : cell) {
                const int v = m.chords[size_t(c)].voice;
                (v == kUpper ? upper : v == kLower ? lower : single) = c;
            }
            if (single >= 0) {
                SWrittenChord& chord = m.chords[size_t(single)];
                // A beamed rest waits for the next note so that it can lie between its neighbours.
                // An unbeamed one takes its default place and ends the run.
                if (chord.rest && chord.beam >= 0) {
                    m_pending[kSingle]->push_back(single);
                } else if (chord.rest) {
                    chord.restPosition = GetDefaultRestPosition(chord, m.staffLines);
                    Place(kSingle, m_last[kSingle], -1);
                    m_last[kSingle] = -1;
                } else {
                    Place(kSingle, m_last[kSingle], single);
                    m_last[kSingle] = single;
                }
                // A single-voice chord ends the runs of both other voices. Rests of a voice that
                // had no note yet stay pending for its next note or the end of the measure.
                for (int v : {kUpper, kLower})
                    if (m_last[v] >= 0) {
                        Place(v, m_last[v], -1);
                        m_last[v] = -1;
                    }
            } else if (m_last[kSingle] >= 0) {
                Place(kSingle, m_last[kSingle], -1);
                m_last[kSingle] = -1;
            }
            for (int v : {kUpper, kLower}) {
                const int c = v == kUpper ? upper : lower;
                if (c < 0) continue;
                if (m.chords[size_t(c)].rest) {
                    // Single-voice rests still waiting are closed here; with no note before them
                    // they get the default place.
                    Place(kSingle, m_last[kSingle], -1);
                    m_pending[v]->push_back(c);
                } else {
                    Place(v, m_last[v], c);
                    m_last[v] = c;
                }
            }
        }
        // Rests after the last note stay level with it; a voice without an open note uses the
        // default.
        for (int v : {kSingle, kUpper, kLower})
            if (!m_pending[v]->empty()) Place(v, m_last[v], -1);
    }

private:
    // The note the rests of the voice line up with.
    int Reference(int voice, int c) const {
        // The chord must have heads. They are sorted highest first, so the back one is the lowest.
        const SWrittenChord& chord = m.chords[size_t(c)];
        const bool lowest = voice == kUpper || (voice == kSingle && chord.stemDirection == kUp);
        return lowest ? chord.heads.back().staffPosition : chord.heads.front().staffPosition;
    }

    void Place(int voice, int before, int after) {
        std::vector<int>& list = *m_pending[voice];
        if (m.staffLines == 1 || list.empty()) return;
        LONG x1 = 0, x2 = kNoChordAfter;
        int y1 = 0, y2 = 0;
        if (before >= 0) {
            x1 = m.chords[size_t(before)].position;
            y1 = Reference(voice, before);
        }
        if (after >= 0) {
            x2 = m.chords[size_t(after)].position;
            y2 = Reference(voice, after);
        }
        // With a note on one side only, the rests run level with it.
        if (after < 0) y2 = y1;
        if (before < 0) y1 = y2;
        for (int c : list) {
            SWrittenChord& rest = m.chords[size_t(c)];
            int y;
            if (before >= 0 || after >= 0) {
                y = y2;
                // Integer interpolation: from position 2 at tick 0 to 8 at tick 960, a rest at 480
                // gets 2 + 480 * 6 / 960 = 5. The guard avoids dividing by zero.
                if (x1 < x2) y = int(y1 + (rest.position - x1) * (y2 - y1) / (x2 - x1));
            } else {
                y = GetDefaultRestPosition(rest, m.staffLines);
            }
            const int lower = (*m_lowerOfCell)[size_t(c)];
            const int upper = (*m_upperOfCell)[size_t(c)];
            // The upper rest stays at least three positions above the top head of the lower voice,
            // and the lower rest mirrors this. A top head at 4 limits y to 1.
            if (rest.voice == kUpper && lower >= 0 && m.chords[size_t(lower)].HasHeads())
                y = std::min(y, m.chords[size_t(lower)].heads.front().staffPosition - 3);
            if (rest.voice == kLower && upper >= 0 && m.chords[size_t(upper)].HasHeads())
                y = std::max(y, m.chords[size_t(upper)].heads.back().staffPosition + 3);
            if (rest.voice == kUpper || (rest.voice == kSingle && rest.stemDirection == kUp)) {
                y -= GetRestHeight(rest.flagCount);
                // Positions end up odd, rounded up here and down below. Testing for 0 also works
                // for negative odd values, whose remainder is -1.
                if (y % 2 == 0) --y;
            } else if (y % 2 == 0) {
                ++y;
            }
            rest.restPosition = y;
        }
        list.clear();
    }

    SWrittenMeasure& m;
    CScratchVector<int> m_pending[3];
    // The last note chord of each voice, or -1 when there is none or its run was closed.
    int m_last[3] = {-1, -1, -1};
    // By chord: the upper and lower voice chord of its cell, or -1.
    CScratchVector<int> m_upperOfCell;
    CScratchVector<int> m_lowerOfCell;
};

}  // namespace

int GetRestHeight(int flagCount) { return kRestHeight[TableIndex(flagCount)]; }

// The upper voice sits four positions higher and the lower four lower: flag count 0 on five lines
// gives 3, -1 or 7.
int GetDefaultRestPosition(const SWrittenChord& rest, int staffLines) {
    const size_t i = TableIndex(rest.flagCount);
    int p = staffLines == 1 ? kOneLinePosition[i] : kDefaultPosition[i];
    if (rest.voice == kUpper) p -= 4;
    if (rest.voice == kLower) p += 4;
    return p;
}

void SetRestPositions(SWrittenMeasure& measure) {
    // Most staff measures of a large score hold one rest alone, which the
    // placer would put on its default place.
    if (measure.chords.size() == 1) {
        SWrittenChord& only = measure.chords.front();
        if (!only.rest) return;
        // An upper or lower rest needs the placer even when alone: with flag count 0 on five lines
        // it goes from -1 to -3 once its height is subtracted.
        if (only.voice != kUpper && only.voice != kLower && only.beam < 0) {
            only.restPosition = GetDefaultRestPosition(only, measure.staffLines);
            return;
        }
    }
    CRestPlacer(measure).Run();
}

}  // namespace KE
