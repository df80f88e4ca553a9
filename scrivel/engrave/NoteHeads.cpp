/*
 * Decides how the heads of a written measure look and stand: their kind from flag count and
 * context, their side of the stem where seconds collide, and the column of each accidental. The
 * side step reads the stem directions, and the column step reads both stems and sides, so they
 * must run in that order. Columns are worked out cell by cell, over the heads of all chords in the
 * cell together, and the results are written back into the measure's heads.
 */
#include "scrivel/engrave/NoteHeads.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

constexpr int kUp = 1;
constexpr int kDown = 2;
// Marks a head as waiting in the current pass, in the same field that later holds its column; 0
// means not yet taken up.
constexpr int kCandidate = 100;

bool HasAccidental(const SWrittenHead& h) { return h.accidental >= 1 && h.accidental <= 15; }

// Numbers the accidentals of one cell from 1 up. The counter runs on through the three passes, so
// no two heads of the list share a number.
class CAccidentalColumns {
public:
    CAccidentalColumns(SWrittenMeasure& measure, std::vector<SHeadRef> list) : m(measure), m_list(std::move(list)) {}

    void Run() {
        for (const SHeadRef& r : m_list) m.Head(r).accidentalColumn = 0;
        for (int pass = 0; pass < 3; ++pass) Assign(pass);
    }

private:
    SWrittenHead& H(size_t i) { return m.Head(m_list[i]); }
    int Stem(size_t i) const { return m.chords[size_t(m_list[i].chord)].stemDirection; }
    int Position(size_t i) { return H(i).staffPosition; }
    // A head is flipped when it stands on the side its stem direction does not normally use: right
    // of an up stem, left of any other.
    bool Flipped(size_t i) { return Stem(i) == kUp ? H(i).leftOfStem == 0 : H(i).leftOfStem == 1; }

    // The three conditions split the heads without overlap: flipped on up stems, then unflipped,
    // then the other flipped ones. AssignColumn may still pull a head into an earlier pass.
    bool InPass(size_t i, int pass) {
        if (pass == 0) return Flipped(i) && Stem(i) == kUp;
        if (pass == 1) return !Flipped(i);
        return Flipped(i) && Stem(i) != kUp;
    }

    void Assign(int pass) {
        m_candidates = 0;
        for (size_t i = 0; i < m_list.size(); ++i)
            if (H(i).accidentalColumn == 0 && InPass(i, pass)) {
                H(i).accidentalColumn = kCandidate;
                ++m_candidates;
            }
        if (m_candidates == 0) return;
        size_t first = 0;
        while (H(first).accidentalColumn != kCandidate) ++first;
        int last = Position(first);
        AssignColumn(first, pass);
        while (m_candidates > 0) {
            int octave = -1, farAbove = -1, nearAbove = -1, nearBelow = -1, farBelow = -1;
            int dFarAbove = 0, dNearAbove = 0, dFarBelow = 0;
            int firstCandidate = -1, lastCandidate = -1;
            for (size_t i = 0; i < m_list.size(); ++i) {
                if (H(i).accidentalColumn != kCandidate) continue;
                if (firstCandidate < 0) firstCandidate = int(i);
                lastCandidate = int(i);
                // Positive when the candidate has the smaller staff position. The limit of 128 is
                // no multiple of 7, so a clamped distance can't pass for an octave.
                const int d = std::clamp(last - Position(i), -128, 128);
                // An octave from the last assigned head wins at once: after position 3, a
                // candidate at 10 gives -7 and is taken.
                if (d != 0 && d % 7 == 0) {
                    octave = int(i);
                    break;
                }
                if (d > 7) {
                    if (farAbove < 0 || d < dFarAbove) farAbove = int(i), dFarAbove = d;
                } else if (d > 0) {
                    if (nearAbove < 0 || d >= dNearAbove) nearAbove = int(i), dNearAbove = d;
                } else if (d >= -6) {
                    // Also takes distance 0, a head at the same staff position; the latest one in
                    // the list stays.
                    nearBelow = int(i);
                } else if (farBelow < 0 || d > dFarBelow) {
                    farBelow = int(i), dFarBelow = d;
                }
            }
            int chosen = octave;
            if (chosen < 0) {
                if (farAbove < 0 && farBelow < 0) {
                    chosen = nearAbove >= 0 ? nearAbove : nearBelow;
                } else if (nearAbove < 0) {
                    // Takes the closer of the two far heads, the one above on a tie: distances 9
                    // and -10 choose above.
                    chosen = farAbove >= 0 && (farBelow < 0 || -dFarBelow >= dFarAbove) ? farAbove : farBelow;
                } else if (m_candidates == 2) {
                    chosen = farBelow >= 0 ? farBelow : farAbove;
                } else {
                    const int top = Position(size_t(firstCandidate));
                    const int bottom = Position(size_t(lastCandidate));
                    if (farBelow >= 0 && nearBelow >= 0) {
                        // Weighs the candidates' spread around the octave below. With last 2 and
                        // candidates 0, 4 and 12, e is 9; 9 - 0 exceeds 12 - 9, so the near head
                        // at 4 goes next.
                        const int e = last + 7;
                        chosen = e - top > bottom - e ? nearBelow : farBelow;
                    } else if (farAbove >= 0) {
                        const int f = last - 7;
                        chosen = nearAbove >= 0 && f - top < bottom - f ? nearAbove : farAbove;
                    } else {
                        chosen = farBelow >= 0 ? farBelow : nearAbove >= 0 ? nearAbove : nearBelow;
                    }
                }
            }
            if (chosen < 0) KE_INTERNAL_ERROR();
            last = Position(size_t(chosen));
            AssignColumn(size_t(chosen), pass);
        }
    }

    // The head takes the next column; a head of a second right of the stem
    // below it may have to follow at once.
    void AssignColumn(size_t i, int pass) {
        H(i).accidentalColumn = m_counter++;
        --m_candidates;
        SWrittenHead& h = H(i);
        const int stem = Stem(i);
        const bool leftOfStem = h.leftOfStem != 0;
        // The rest of the list, without the assigned head.
        size_t next = i + 1;
        while (next < m_list.size() && H(next).accidentalColumn != 0 && H(next).accidentalColumn != kCandidate) ++next;
        if (leftOfStem || next >= m_list.size()) return;
        SWrittenHead& s = H(next);
        // A following head left of the stem passes this test at any distance; one on the right
        // must sit exactly one position before this head.
        if (s.leftOfStem == 0 && h.staffPosition != s.staffPosition + 1) return;
        if (pass == 2 || (pass == 0 && stem != kUp) || (pass == 1 && stem != kDown)) return;
        // Counts the head only if it wasn't waiting already, since the loop in Assign runs until
        // the count is 0. For an up-stem second at 3 and 4, the head at 3 takes column 1 and pulls
        // in the one at 4, which takes column 2.
        if (s.accidentalColumn != kCandidate) {
            s.accidentalColumn = kCandidate;
            ++m_candidates;
        }
    }

    SWrittenMeasure& m;
    std::vector<SHeadRef> m_list;
    int m_counter = 1;
    int m_candidates = 0;
};

}  // namespace

void SetNoteHeadKinds(SWrittenMeasure& m, const SNoteHeadContext& context) {
    for (SWrittenChord& c : m.chords) {
        const int f = c.flagCount;
        const bool isLong = f < 0;
        if (context.easyNotes) {
            c.noteHeadKind = isLong ? 229 : 230;
        } else if (!context.drumTrack) {
            c.noteHeadKind = f >= 0 ? 4 : f == -1 ? 3 : f == -2 ? 2 : 1;
        } else {
            // Short notes use the drum code as it is. Long ones need a counterpart: 224 becomes
            // 223, and a code not listed here falls back to 220.
            const int code = context.drumNoteHead;
            if (!isLong)
                c.noteHeadKind = code;
            else if (code == 4)
                c.noteHeadKind = f == -3 ? 1 : f == -2 ? 2 : 3;
            else if (code == 220 || code == 222 || code == 224 || code == 226 || code == 228)
                c.noteHeadKind = code - 1;
            else
                c.noteHeadKind = 220;
        }
    }
}

void SetSecondsSides(SWrittenMeasure& m) {
    for (SWrittenChord& c : m.chords) {
        if (!c.HasHeads()) continue;
        const int normal = c.stemDirection == kUp ? 1 : 0;
        std::vector<SWrittenHead>& heads = c.heads;
        for (size_t i = 0; i < heads.size(); ++i) {
            const int position = heads[i].staffPosition;
            // Expects heads in ascending staff position. A head within one step of the previous
            // one, or level with it, takes the opposite side, so clusters alternate.
            if (i > 0 && heads[i - 1].staffPosition >= position - 1) {
                heads[i].leftOfStem = heads[i - 1].leftOfStem ? 0 : 1;
            } else if (i + 1 == heads.size() || position + 1 < heads[i + 1].staffPosition ||
                       (i + 2 < heads.size() && position + 2 >= heads[i + 2].staffPosition)) {
                // A lone head or the start of a cluster of three takes the normal side: 3, 4, 5 on
                // an up stem become left, right, left.
                heads[i].leftOfStem = normal;
            } else {
                // The first head of a plain second goes right whatever the stem, which leaves the
                // other one on the left.
                heads[i].leftOfStem = 0;
            }
        }
    }
}

void SetAccidentalColumns(SWrittenMeasure& m) {
    for (const std::span<const int> cell : m.Cells()) {
        std::vector<SHeadRef> list;
        for (int c : cell) {
            const SWrittenChord& chord = m.chords[size_t(c)];
            if (chord.rest) continue;
            // The list runs chord by chord, not by position across the cell. Heads without an
            // accidental stay out and keep their column value.
            for (size_t h = 0; h < chord.heads.size(); ++h)
                if (HasAccidental(chord.heads[h])) list.push_back({c, int(h)});
        }
        if (!list.empty()) CAccidentalColumns(m, std::move(list)).Run();
    }
}

}  // namespace KE
