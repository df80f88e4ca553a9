/*
 * Chooses stem directions by comparing how far a stem would reach from the middle line each way,
 * then turns the chosen reach into a drawing position. Directions pass between the steps through
 * the chords and beams of the measure. The small-chord step must follow the general beam and chord
 * steps, which would otherwise overwrite its result, and the stem ends come after all three. Voice
 * offsets depend on heads and note lengths, not on the directions set here directly.
 */
#include "scrivel/engrave/Stems.h"

#include <algorithm>

#include "scrivel/foundation/NoteValue.h"

namespace KE {

namespace {

// Drawing units in one staff step. Positions count downwards, with 4 as the middle line.
constexpr int kStepUnits = 32;
constexpr int kVoiceGap = 8;
constexpr int kUp = 1;
constexpr int kDown = 2;

int LineCount(const SWrittenMeasure& m, const SWrittenChord& c) {
    return c.beam >= 0 ? m.beams[size_t(c.beam)].LineCount() : c.flagCount;
}

// The shortest stem, in steps, that leaves room for b beam lines or flags. Three lines need 9
// steps on a normal chord and 8 on a small one; zero or a negative count takes the plain minimum.
int BeamMinimum(int b, bool small) {
    if (b < 1) return small ? 3 : 5;
    if (b <= 2) return small ? 5 : 7;
    return small ? 2 * b + 2 : 2 * b + 3;
}

// The stem length in steps for a tremolo; returns true with the result when it is final.
bool TremoloLength(const SWrittenChord& c, int& length, int position, int& result) {
    if (c.tremoloKind != 10 && c.tremoloKind != 11) return false;
    const int s = c.tremoloStrokes;
    if (c.tremoloKind == 11 && c.flagCount <= -2) {
        result = position - s;
        return true;
    }
    // Strokes can only lengthen the stem: three of them ask for at least 10 steps.
    length = std::max(length, s + 7);
    return false;
}

// Settings 1 and 2 fix the direction, 3 follows the voice of the main note, and any other value
// means up.
int SmallChordDirection(const SWrittenChord& c) {
    if (c.graceStemSetting == kUp || c.graceStemSetting == kDown) return c.graceStemSetting;
    if (c.graceStemSetting == 3) return c.graceMainInLowerVoice ? kDown : kUp;
    return kUp;
}

LONG LengthOf(const SWrittenChord& c) { return c.writtenDuration > 0 ? c.writtenDuration : c.duration; }

}  // namespace

// Measured from the first head, which must be the highest, so the chord needs at least one head. A
// plain head at 14 gets length 10 and extent 10 - 14 + 4 = 0: far below the staff the stem is
// stretched just to the middle line.
int GetStemUpExtent(const SWrittenMeasure& m, int chord) {
    const SWrittenChord& c = m.chords[size_t(chord)];
    const int t = c.heads.front().staffPosition;
    const int b = LineCount(m, c);
    int position;
    if (c.IsSmall())
        position = t >= 5 ? 5 : t >= 3 ? 4 : 3;
    else
        position = t > 11 ? t - 4 : t >= 5 ? 7 : t >= 3 ? 6 : 5;
    int length = std::max(position, BeamMinimum(b, c.IsSmall()));
    int result = 0;
    if (TremoloLength(c, length, t, result)) return result;
    return length - t + 4;
}

// Mirror of the upward case, measured from the last and lowest head. At -6 the length is 10 and
// the extent 10 - 6 - 4 = 0, again the middle line.
int GetStemDownExtent(const SWrittenMeasure& m, int chord) {
    const SWrittenChord& c = m.chords[size_t(chord)];
    const int u = c.heads.back().staffPosition;
    const int b = LineCount(m, c);
    int position;
    if (c.IsSmall())
        position = u <= 3 ? 5 : u <= 5 ? 4 : 3;
    else
        position = u < -3 ? 4 - u : u <= 3 ? 7 : u <= 5 ? 6 : 5;
    int length = std::max(position, BeamMinimum(b, c.IsSmall()));
    int result = 0;
    if (TremoloLength(c, length, u, result)) return result;
    return length + u - 4;
}

void SetBeamDirections(SWrittenMeasure& m) {
    for (SWrittenBeam& beam : m.beams) {
        if (beam.nodes.empty()) continue;
        const SWrittenChord& first = m.chords[size_t(beam.nodes.front().chord)];
        if (first.voice == 1 || first.voice == 2) {
            beam.direction = first.voice == 1 ? kUp : kDown;
        } else {
            // Squaring lets one far-off head outweigh several near ones. Under a one-line beam,
            // heads at 0 and 7 give 11 and 4 upwards (137) but 3 and 10 downwards (109), so the
            // beam points down. Equal sums also point down.
            long up = 0, down = 0;
            for (const SBeamNode& n : beam.nodes) {
                if (!m.chords[size_t(n.chord)].HasHeads()) continue;
                const long u = GetStemUpExtent(m, n.chord);
                const long d = GetStemDownExtent(m, n.chord);
                up += u * u;
                down += d * d;
            }
            beam.direction = up < down ? kUp : kDown;
        }
        // Chords without heads had no say in the sums but still get the direction, which the stem
        // ends of rests need.
        for (const SBeamNode& n : beam.nodes) m.chords[size_t(n.chord)].stemDirection = beam.direction;
    }
}

void SetStemDirections(SWrittenMeasure& m) {
    for (size_t i = 0; i < m.chords.size(); ++i) {
        SWrittenChord& c = m.chords[i];
        if (!c.HasHeads() || c.beam >= 0) continue;
        if (c.voice == 1 || c.voice == 2) {
            c.stemDirection = c.voice == 1 ? kUp : kDown;
            continue;
        }
        const int up = GetStemUpExtent(m, int(i));
        const int down = GetStemDownExtent(m, int(i));
        if (up != down) {
            c.stemDirection = up < down ? kUp : kDown;
        } else {
            // With equal reach, the outer head farther from the middle line decides. A single head
            // on the middle line gives 0 on both sides and points down.
            const int t = c.heads.front().staffPosition;
            const int u = c.heads.back().staffPosition;
            c.stemDirection = 4 - t < u - 4 ? kUp : kDown;
        }
    }
}

void SetSmallChordStemDirections(SWrittenMeasure& m) {
    for (SWrittenBeam& beam : m.beams) {
        if (beam.nodes.empty()) continue;
        const SWrittenChord& first = m.chords[size_t(beam.nodes.front().chord)];
        // The first chord speaks for its whole beam, both in being small and in its setting.
        if (!first.IsSmall()) continue;
        beam.direction = SmallChordDirection(first);
        for (const SBeamNode& n : beam.nodes) m.chords[size_t(n.chord)].stemDirection = beam.direction;
    }
    for (SWrittenChord& c : m.chords)
        if (c.IsSmall() && c.HasHeads() && c.beam < 0) c.stemDirection = SmallChordDirection(c);
}

void SetStemEnds(SWrittenMeasure& m, const SStemContext& context) {
    for (size_t i = 0; i < m.chords.size(); ++i) {
        SWrittenChord& c = m.chords[i];
        // An upward extent of 6 becomes 32 * (4 - 6) = -64, and a downward one 32 * (6 + 4) = 320.
        // A chord with neither direction keeps its old stem end.
        if (c.HasHeads()) {
            if (c.stemDirection == kUp)
                c.stemEnd = kStepUnits * (4 - GetStemUpExtent(m, int(i)));
            else if (c.stemDirection == kDown)
                c.stemEnd = kStepUnits * (GetStemDownExtent(m, int(i)) + 4);
            continue;
        }
        int top = 0, bottom = 0;
        if (!c.rest || !context.restBox || !context.restBox(c, top, bottom)) continue;
        // Negative counts are cut to 0 so that they cannot pull the end into the rest. Each flag
        // adds two steps, or 64 units, beyond the box.
        const int flags = std::max(c.flagCount, 0);
        if (c.stemDirection == kUp)
            c.stemEnd = top - 2 * kStepUnits * flags;
        else if (c.stemDirection == kDown)
            c.stemEnd = bottom + 2 * kStepUnits * flags;
    }
}

bool CanShareNoteHead(const SWrittenChord& upper, const SWrittenChord& lower, bool drumsOnPercussionStaff) {
    if (upper.heads.size() != 1 || lower.heads.size() != 1) return false;
    // One staff place can hold two pitches, such as F and F sharp, so equal places alone are not
    // enough.
    if (!drumsOnPercussionStaff && upper.heads[0].pitch != lower.heads[0].pitch) return false;
    const LONG a = LengthOf(upper);
    const LONG b = LengthOf(lower);
    if (a >= 1920 || b >= 1920) return false;
    if (a == b) return true;
    LONG levelA = 0, dotsA = 0, tupletA = 0, levelB = 0, dotsB = 0, tupletB = 0;
    if (!FactorTupletRatio(a, levelA, dotsA, tupletA) || !FactorTupletRatio(b, levelB, dotsB, tupletB)) return false;
    // Equal lengths have already passed, so this only refuses unequal ones where one is on level 0
    // and the other on -1.
    return !((levelA == 0 && levelB == -1) || (levelA == -1 && levelB == 0));
}

void SetVoiceOffsets(SWrittenMeasure& m, const SStemContext& context) {
    for (const std::span<const int> cell : m.Cells()) {
        int upper = -1, lower = -1;
        for (int c : cell) {
            if (m.chords[size_t(c)].voice == 1) upper = c;
            if (m.chords[size_t(c)].voice == 2) lower = c;
        }
        if (upper < 0 || lower < 0) continue;
        SWrittenChord& up = m.chords[size_t(upper)];
        SWrittenChord& low = m.chords[size_t(lower)];
        if (!up.HasHeads() || !low.HasHeads()) continue;
        const int a = up.heads.back().staffPosition;
        const int b = low.heads.front().staffPosition;
        // Two or more steps between the voices need no shift: 3 above 5 stays, while 4 above 5
        // would touch.
        if (a < b - 1) continue;
        if (a == b && CanShareNoteHead(up, low, context.drumsOnPercussionStaff)) {
            low.horizontalOffset = 0;
            // The mark goes on the shorter note's head, or on the lower voice's when both are
            // equally long.
            if (LengthOf(low) > LengthOf(up))
                up.heads.back().shared = true;
            else
                low.heads.front().shared = true;
            continue;
        }
        if (!context.separation) continue;
        // Voices that touch or meet push the lower chord right; voices that cross push it left.
        // The chord order given to the callback swaps along with the side.
        if (a >= b - 1 && a <= b)
            low.horizontalOffset = context.separation(m, upper, lower) + kVoiceGap;
        else
            low.horizontalOffset = -context.separation(m, lower, upper) - kVoiceGap;
    }
}

}  // namespace KE
