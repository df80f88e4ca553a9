/*
 * Picks a side for the ties leaving each cell, letting a stored user choice win over the computed
 * one. Stored arcs must be read into the heads first, and stem directions and the heads' sides of
 * the stem must already be settled, since the rules depend on them. Within a cell the heads are
 * taken in order, and a tie placed below influences those after it. Dot placement stands apart and
 * needs only the staff positions.
 */
#include "scrivel/engrave/TieDirections.h"

#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

constexpr int kUp = 1;
constexpr int kDown = 2;

bool HasOutgoingTie(const SWrittenHead& h) { return h.tiedTo.IsSet() || h.tiedToNextMeasure; }

// An up stem normally has its heads on the left and a down stem on the right; a flipped head sits
// on the other side to make room for a neighbour.
bool IsFlipped(const SWrittenChord& c, const SWrittenHead& h) {
    return c.stemDirection == kUp ? h.leftOfStem == 0 : h.leftOfStem == 1;
}

// Zero is free to mean "no choice" because neither side has that value.
int Stored(const SWrittenHead& h) {
    return h.storedTieDirection == 1 ? kTieAbove : h.storedTieDirection == 2 ? kTieBelow : 0;
}

// 1 up, 2 down, 0 none.
int StoredArc(CTrack& track, const CLocation& end, int pitch) {
    // A pure lookup: with no creation and no undo manager, reading the arcs leaves the track
    // unchanged.
    CTrackMeasureSlice* slice = track.FindOrCreateSliceAt(int(end.m_measure), end.m_slice, nullptr,
                                                          SliceCreation::None);
    const CEngraveTie* record = slice ? FindOrAddEngraveTie(slice, nullptr, 0) : nullptr;
    int up = 0;
    if (!record || !record->GetDirection(pitch, up)) return 0;
    return up ? 1 : 2;
}

}  // namespace

void ReadStoredTieArcs(SWrittenMeasure& m, CTrack& track) {
    for (SWrittenChord& chord : m.chords)
        for (SWrittenHead& h : chord.heads) {
            h.storedTieDirection = 0;
            if (h.tiedTo.IsSet()) {
                // The record is looked up by the end note's place and pitch, so an end chord at
                // tick 480 is sought in the slice at 480, not where the tie starts.
                const CLocation end(m.index, CSlice::FromTicks(m.chords[size_t(h.tiedTo.chord)].position));
                h.storedTieDirection = StoredArc(track, end, m.Head(h.tiedTo).pitch);
            } else if (h.tiedToNextMeasure) {
                // The tied piece opens the next measure.
                h.storedTieDirection = StoredArc(track, CLocation(m.index + 1, CSlice::FromTicks(0)), h.pitch);
            }
        }
}

void SetTieDirections(SWrittenMeasure& m) {
    for (const std::span<const int> cell : m.Cells()) {
        std::vector<SHeadRef> heads;
        for (int c : cell)
            if (m.chords[size_t(c)].HasHeads())
                for (size_t h = 0; h < m.chords[size_t(c)].heads.size(); ++h) heads.push_back({c, int(h)});
        const int n = int(heads.size());
        // t counts the outgoing ties, k those on flipped heads, and P keeps the staff position of
        // the last flipped one.
        int t = 0, k = 0, P = 0;
        bool multiVoice = false;
        int lastTied = -1;
        for (int i = 0; i < n; ++i) {
            const SWrittenChord& chord = m.chords[size_t(heads[size_t(i)].chord)];
            const SWrittenHead& h = m.Head(heads[size_t(i)]);
            if (chord.voice == 1 || chord.voice == 2) multiVoice = true;
            if (!HasOutgoingTie(h)) continue;
            ++t;
            lastTied = i;
            // A tie that runs into a two-voice stretch already follows the two-voice rule at its
            // start.
            if (h.tiedTo.IsSet()) {
                const int endVoice = m.chords[size_t(h.tiedTo.chord)].voice;
                if (endVoice == 1 || endVoice == 2) multiVoice = true;
            }
            if (IsFlipped(chord, h)) {
                ++k;
                P = h.staffPosition;
            }
        }
        if (t == 0) continue;
        bool placedDown = false;
        bool firstPlaced = true;
        for (int i = 0; i < n; ++i) {
            const SWrittenChord& chord = m.chords[size_t(heads[size_t(i)].chord)];
            SWrittenHead& h = m.Head(heads[size_t(i)]);
            if (!HasOutgoingTie(h)) continue;
            const int stored = Stored(h);
            int side;
            if (multiVoice) {
                side = stored ? stored : chord.voice == 1 ? kTieAbove : kTieBelow;
            } else if (placedDown) {
                // Once a tie has gone below, the later ones follow it unless the user chose
                // otherwise, so that arcs do not cross.
                side = stored ? stored : kTieBelow;
            } else {
                const int s = chord.stemDirection;
                const int pos = h.staffPosition;
                if (t > 1) {
                    // A lone flipped head and the neighbour it makes room for curve apart. With an
                    // up stem and the flipped head at 3, the tie at 3 goes above and the one at 4
                    // below; a down stem with the flipped head at 4 gives the same picture.
                    if (k == 1 && (pos == P || (s == kUp && pos == P + 1) || (s == kDown && P == pos + 1))) {
                        if (pos == P)
                            side = s == kUp ? kTieAbove : kTieBelow;
                        else
                            side = s == kUp ? kTieBelow : kTieAbove;
                    } else if (firstPlaced) {
                        side = kTieAbove;
                    } else {
                        // Four tied heads at 2, 4, 6 and 8 without flips give above, above, below,
                        // below: the first goes up, the last goes down, and those between split
                        // around the middle line.
                        side = i != lastTied && pos < 5 ? kTieAbove : kTieBelow;
                    }
                } else if (chord.voice == 1 || chord.voice == 2) {
                    side = chord.voice == 1 ? kTieAbove : kTieBelow;
                } else if (n >= 2 && i == 0) {
                    side = kTieAbove;
                } else if (n >= 2 && i == n - 1) {
                    side = kTieBelow;
                } else {
                    // The end chord of a tie into the next measure is not in this measure, so its
                    // stem is taken to match. Matching stems put the tie on the side away from
                    // them; differing stems leave it to the staff position.
                    const int endStem = h.tiedTo.IsSet() ? m.chords[size_t(h.tiedTo.chord)].stemDirection : s;
                    if (endStem == s)
                        side = s == kDown ? kTieAbove : kTieBelow;
                    else
                        side = pos < 5 ? kTieAbove : kTieBelow;
                }
                // Applied before placedDown is updated, so a chosen side below also carries the
                // following ties down.
                if (stored) side = stored;
                if (side == kTieBelow) placedDown = true;
            }
            h.tieSide = side;
            firstPlaced = false;
        }
    }
}

void PlaceDotsVertically(SWrittenMeasure& m) {
    for (SWrittenChord& c : m.chords) {
        if (!c.HasHeads() || c.dots <= 0) continue;
        // Even positions are lines, and -32 lifts the dot by one staff step: a head at 4 gets its
        // dot at 3.
        for (SWrittenHead& h : c.heads) h.dotOffsetY = h.staffPosition % 2 == 0 ? -32 : 0;
    }
}

}  // namespace KE
