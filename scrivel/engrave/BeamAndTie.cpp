/*
 * Gives the chords of a measure their written values, beams them, and splits off with ties what
 * one value cannot hold. The walk goes voice by voice in time order; PlainZone or TupletZone sets
 * flags, dots and written duration, feeds the running beam and may call SplitWithTie, whose new
 * chord the same walk then reaches. Close trims, divides and finishes a beam once nothing more can
 * join it. What crosses the barline is put in the measure's carried list, so BeamAndTie must have
 * run on a measure before ContinueFromMeasureBefore takes that list into the next one. CanBeamWith
 * answers from the resulting values and beams.
 */
#include "scrivel/engrave/BeamAndTie.h"

#include <algorithm>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/engrave/WrittenValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Slice.h"

namespace KE {

namespace {

// A remainder this short (a 64th is 30 ticks) is not written.
constexpr LONG kLongestUnwrittenRemainder = 29;
// The tremolo on one chord goes on in a chord's tied continuation.
constexpr int kTremoloOnOneChord = 10;

bool IsSingleVoice(int voice) { return voice == 0; }

int MaxRight(const SBeamNode& n) { return std::max(n.rightInner, n.rightOuter); }
int MaxLeft(const SBeamNode& n) { return std::max(n.leftInner, n.leftOuter); }

// The walk keeps chords and beams as indices, not references, because splitting a chord or a beam
// can grow either list and move its elements.
class CBeamer {
public:
    CBeamer(SWrittenMeasure& measure, const SBeamAndTieContext&) : m(measure) {}

    // The order is taken anew for each voice, and its size is read at every step because
    // SplitWithTie inserts into it behind m_at.
    void BeamVoice(int voice) {
        m_order = m.TimeOrder();
        m_running = -1;
        m_previous = -1;
        m_previousOfVoice = -1;
        m_neighbour = -1;
        // A chord at position -1 compares equal to this start value and so does not count as first
        // in its cell; BeamAndTie's early return makes the same exception.
        LONG cellPosition = -1;
        for (m_at = 0; m_at < m_order.size(); ++m_at) {
            const int c = m_order[m_at];
            const bool firstInCell = m.chords[size_t(c)].position != cellPosition;
            cellPosition = m.chords[size_t(c)].position;
            const SWrittenChord& chord = m.chords[size_t(c)];
            // Passed over without closing the beam or becoming the voice's last chord; only
            // m_previous notes it.
            if (chord.wholeMeasureRest && firstInCell) {
                m_previous = c;
                continue;
            }
            if (chord.voice == voice) {
                // Small chords get no value here and do not interrupt the beam, though they still
                // become m_neighbour below.
                if (!chord.IsSmall()) {
                    if (chord.tuplet > 0)
                        TupletZone(c);
                    else
                        PlainZone(c);
                    m_previousOfVoice = c;
                }
            } else if (m_running >= 0 && m_previous >= 0 &&
                       IsSingleVoice(m.chords[size_t(m_previous)].voice) != IsSingleVoice(voice)) {
                // Voice 0 counts as one side, voices 1 and 2 as the other. Walking voice 1, two
                // voice 0 chords in a row end its beam, while voice 2 chords between its own do
                // not.
                CloseBeam();
            }
            m_previous = c;
            // The walk may have grown the chord list: `chord` is read again.
            if (m.chords[size_t(c)].voice == voice) m_neighbour = c;
        }
        CloseBeam();
    }

private:
    // No note of the voice ends where the chord starts: a rest, another voice or nothing lies before it.
    bool OpensAfterNoNote(int c) const {
        if (m_previousOfVoice < 0) return true;
        const SWrittenChord& before = m.chords[size_t(m_previousOfVoice)];
        return before.rest || EndOf(m_previousOfVoice) != WrittenStartOf(c);
    }

    // Writes a chord outside a tuplet: finds its value, fits its left lines to the chord before,
    // lets it continue, open or end the running beam, and splits off the rest last, since `chord`
    // may dangle after that.
    void PlainZone(int c) {
        SWrittenChord& chord = m.chords[size_t(c)];
        const LONG position = chord.position + chord.startOffset;
        const LONG length = chord.duration - chord.startOffset;
        const LONG withOrnaments = chord.durationWithOrnaments;
        // When the length with ornaments covers the chord, that length is written instead, and the
        // chord stays out of any beam. The running beam is closed before the split adds chords.
        if (withOrnaments > 0 && withOrnaments >= length) {
            const SPlainValue plain = ComputeValueOfLength(withOrnaments);
            chord.flagCount = plain.flagCount;
            chord.dots = plain.dots;
            chord.writtenDuration = withOrnaments - plain.remainderTicks;
            CloseBeam();
            if (plain.remainderTicks > 0) SplitWithTie(c, plain.remainderTicks);
            return;
        }
        if (withOrnaments > 0) chord.ornamentsRemoved = true;

        // Start and length go in as 256ths, 7.5 ticks each, so a quarter of 480 ticks is 64; the
        // remainder comes back in the same unit.
        SWrittenValue v = ComputeWrittenValue(chord.rest, TicksTo256ths(position), TicksTo256ths(length), m.grouping);
        if (v.remainder < 0) KE_INTERNAL_ERROR();
        if (m_neighbour >= 0) {
            if (SBeamNode* before = m.NodeOf(m_neighbour)) {
                // A note with fewer left lines than the chord before has on its left cuts that
                // chord's right outer lines to match: 2 before and 1 here leave 1. Otherwise, if
                // its lines grow to the right, its left count drops to what the chord before
                // offers: left 2, right 3 after a right count of 1 becomes left 1.
                if (!chord.rest) {
                    if (v.left < MaxLeft(*before))
                        before->rightOuter = v.left;
                    else if (v.left < v.right && MaxRight(*before) < v.left)
                        v.left = MaxRight(*before);
                } else if (v.left < v.right && MaxRight(*before) < v.left) {
                    v.left = MaxRight(*before);
                }
            }
        }
        const LONG remainder = Ticks256thsToTicks(v.remainder);
        chord.writtenDuration = length - remainder;
        // Taken after the fitting, so a lowered left count does not hide flags that the right side
        // still shows.
        chord.flagCount = std::max(v.left, v.right);
        chord.dots = v.dots;

        // The beam goes on only if this chord has a line to its left and the beam does not end in
        // a rest. A quarter, with no lines, closes it.
        if (m_running >= 0 && !(v.left > 0 && !m.chords[size_t(m.LastChordOf(m_running))].rest)) CloseBeam();
        if (!chord.rest) {
            // With no beam running, a note whose lines point mainly left keeps its flags, unless
            // OpensAfterNoNote holds.
            if (v.right > 0) {
                if (m_running >= 0) {
                    m.AddToBeam(m_running, c, v.left, v.right);
                } else if (v.right >= v.left || OpensAfterNoNote(c)) {
                    // After a rest a note opens the beat's beam even where its lines point left.
                    m_running = m.NewBeam();
                    m.AddToBeam(m_running, c, v.left, v.right);
                }
            } else if (m_running >= 0) {
                // No lines to the right: the note is the beam's last, and it is added before
                // closing so that Close sees it.
                m.AddToBeam(m_running, c, v.left, 0);
                CloseBeam();
            }
        } else if (m_running >= 0) {
            // A plain rest joins only for the time being. The next plain chord closes the beam
            // behind it, and Close drops the rest from the end; a tuplet note may still go on past
            // it.
            if (m.chords[size_t(m.LastChordOf(m_running))].rest || v.right < 1)
                CloseBeam();
            else
                m.AddToBeam(m_running, c, v.left, std::max(v.right, 0));
        }
        if (remainder > kLongestUnwrittenRemainder) SplitWithTie(c, remainder);
    }

    // A chord of a triplet or quintuplet zone, judged in the zone's nominal lengths.
    void TupletZone(int c) {
        SWrittenChord& chord = m.chords[size_t(c)];
        const int t = chord.tuplet;
        if (t != 3 && t != 5) KE_INTERNAL_ERROR();
        const LONG zoneStart = chord.tupletStart;
        const LONG zoneLength = chord.tupletLength;
        if (chord.position < zoneStart || chord.position >= zoneStart + zoneLength) KE_INTERNAL_ERROR();
        const int n = NormalCount(t);
        // Turns sounding ticks into nominal 256ths. A triplet in a quarter: 480 ticks give 3 * 480
        // * 2 / 30 = 96, so the unit is 32, an eighth, and a chord of 160 ticks also gives 32.
        const auto nominal = [&](LONG ticks) { return LONG(t) * ticks * 2 / (n * 15); };
        const LONG zone = nominal(zoneLength);
        const LONG unit = zone / t;
        const LONG x = nominal(chord.position - zoneStart);
        LONG w = nominal(chord.duration);
        SWrittenValue v;
        // What runs past the zone's end cannot be written in the zone's lengths and goes to the
        // remainder.
        if (x + w > zone) {
            v.remainder = x + w - zone;
            w -= v.remainder;
        }
        const LONG half = std::max<LONG>(unit / 2, 1);
        int left = 0, right = 0, dots = 0;
        bool known = true;
        // The counts are relative to the unit: 1 is the unit's own line count, 2 half a unit, 0
        // two units and -1 four. They are made absolute below.
        if (unit > 0 && x % unit == 0) {
            if (w == unit)
                left = right = 1;
            else if (w == half)
                left = 1, right = 2;
            else if (w == 2 * unit)
                left = right = 0;
            else if (t == 3 && (x == 0 || x == 3 * half) && w == 3 * half)
                left = 0, right = 1, dots = 1;
            else if (w == 4 * unit)
                left = right = -1;
            else
                known = false;
        } else if (x % half == 0) {
            // Off the unit but on its half, the larger count turns to the left, towards the half
            // that the chord completes.
            if (w == unit)
                left = right = chord.rest ? 2 : 1;
            else if (w == half)
                left = 2, right = 1;
            else if (w == 2 * unit)
                left = right = 0;
            else if (t == 3 && 2 * w == 3 * unit && chord.durationWithOrnaments > 0)
                left = 1, right = 0, dots = 1;
            else
                known = false;
        } else {
            known = false;
        }
        const int log2Unit = Log2(unit);
        if (known) {
            // An eighth is 32, whose log2 is 5, so a relative 1 stays 1. A sixteenth unit of 16
            // gives 1 + 5 - 4 = 2, a quarter unit of 64 gives 0.
            v.left = left + 5 - log2Unit;
            v.right = right + 5 - log2Unit;
            v.dots = dots;
        } else {
            // Any other length is written as a subdivision of the one unit it starts in. With a
            // unit of 32, a length of 40 from the unit's start leaves 8 beyond it, which join the
            // remainder. The counts do not fall below the unit's own, 6 - log2Unit.
            const LONG inUnit = unit > 0 ? x % unit : 0;
            const LONG beyond = std::max<LONG>(inUnit + w - unit, 0);
            v.remainder += beyond;
            const SWrittenValue sub = WriteSubdivisionValue(chord.rest, inUnit, w - beyond);
            v.left = std::max(sub.left, 6 - log2Unit);
            v.right = std::max(sub.right, 6 - log2Unit);
            v.dots = sub.dots;
            v.remainder += sub.remainder;
        }
        if (v.remainder < 0) KE_INTERNAL_ERROR();
        // The inverse of `nominal`: in a triplet, 32 becomes 32 * 2 * 15 / 6 = 160 ticks.
        const LONG remainder = v.remainder * n * 15 / (2 * t);
        const LONG zone256 = TicksTo256ths(zoneLength);
        bool closed = false;
        // The chord that completes the zone takes the right count of a value as long as the whole
        // zone, so the beam leaves the zone as it would leave such a value.
        if (chord.position != zoneStart && chord.position + chord.duration - remainder == zoneStart + zoneLength)
            v.right = ComputeWrittenValue(chord.rest, TicksTo256ths(zoneStart), zone256, m.grouping).right;
        if (chord.position == zoneStart && m_running >= 0) {
            // Any note shorter than the zone joins the beat's beam, as one unit of it does.
            if (!chord.rest && chord.duration < zoneLength) {
                v.left = ComputeWrittenValue(chord.rest, TicksTo256ths(chord.position), zone256, m.grouping).left;
            } else {
                CloseBeam();
                closed = true;
            }
        }
        if (m_neighbour >= 0)
            if (SBeamNode* before = m.NodeOf(m_neighbour))
                if (v.left < v.right && MaxRight(*before) < v.left) v.left = MaxRight(*before);
        chord.writtenDuration = chord.duration - remainder;
        chord.flagCount = std::max(v.left, v.right);
        chord.dots = v.dots;

        if (!closed && v.left < 1) CloseBeam();
        // Unlike in PlainZone, a rest may open a beam here, and it may stay at the beam's end. Two
        // rests in a row close it, and the second is not added.
        if (chord.rest) {
            if (m_running >= 0 && m.chords[size_t(m.LastChordOf(m_running))].rest) {
                CloseBeam();
            } else {
                if (m_running < 0) m_running = m.NewBeam();
                m.AddToBeam(m_running, c, v.left, std::max(v.right, 0));
            }
        } else if (v.right > 0) {
            if (m_running < 0) m_running = m.NewBeam();
            m.AddToBeam(m_running, c, v.left, v.right);
        } else if (m_running >= 0) {
            m.AddToBeam(m_running, c, v.left, 0);
            CloseBeam();
        }
        // The same limit as in PlainZone, at least a 64th; the split comes last because it can
        // move the chords.
        if (remainder >= 30) SplitWithTie(c, remainder);
    }

    static int NormalCount(int t) {
        if (t <= 1) return 1;
        if (t <= 3) return 2;
        if (t <= 6) return 4;
        if (t <= 11) return 8;
        if (t <= 23) return 16;
        return 32;
    }

    // Rounds down: 32 gives 5 and 33 also 5, while 0 gives -1.
    static int Log2(LONG x) {
        int e = -1;
        for (; x > 0; x >>= 1) ++e;
        return e;
    }

    // Does nothing when no beam runs. m_running is cleared first, so the next chord starts afresh
    // whatever Close does with the old index.
    void CloseBeam() {
        if (m_running < 0) return;
        const int beam = m_running;
        m_running = -1;
        Close(beam);
    }

    LONG WrittenStartOf(int c) const {
        const SWrittenChord& chord = m.chords[size_t(c)];
        return chord.position + chord.startOffset;
    }

    // A chord split with a tie ends its beam where its written part ends.
    LONG EndOf(int c) const {
        const SWrittenChord& chord = m.chords[size_t(c)];
        // Cut at the barline, so a value that crosses it is not judged against beats of the next
        // measure.
        return std::min(WrittenStartOf(c) + chord.writtenDuration, m.length);
    }

    // Within a beat every short value may share the beam, whatever opens the beat.
    bool FitsOneBeam(LONG start, LONG end) const {
        return IsWithinOneBeatGroup(start, end, m.grouping) || IsWithinOneBeat(start, end, m.grouping);
    }

    // Finishes a beam by cases: one too short is dissolved, a plain rest at its end is removed,
    // one too wide is divided, and what remains gets its end lines. The first must come before the
    // use of back(), and the calls to itself end because each works on fewer nodes.
    void Close(int beam) {
        std::vector<SBeamNode>& nodes = m.beams[size_t(beam)].nodes;
        if (nodes.size() < 2) {
            m.DissolveBeam(beam);
            return;
        }
        const int last = nodes.back().chord;
        if (m.chords[size_t(last)].rest && m.chords[size_t(last)].tuplet == 0) {
            m.RemoveFromBeam(last);
            Close(beam);
            return;
        }
        const LONG end = TicksTo256ths(EndOf(last));
        const LONG start = TicksTo256ths(WrittenStartOf(nodes.front().chord));
        if (!FitsOneBeam(start, end)) {
            // Looks for the longest tail that fits. If the last three of six chords fit and the
            // last four do not, k is 3 and the first three become a beam of their own, which is
            // judged in turn.
            size_t k = 1;
            while (k + 1 < nodes.size() && !FitsOneBeam(TicksTo256ths(WrittenStartOf(nodes[k].chord)), end)) ++k;
            // The nodes are copied out and erased before NewBeam, which can move the beams and
            // leave `nodes` dangling.
            std::vector<SBeamNode> before(nodes.begin(), nodes.begin() + std::ptrdiff_t(k));
            nodes.erase(nodes.begin(), nodes.begin() + std::ptrdiff_t(k));
            nodes.front().leftInner = nodes.front().leftOuter = 0;
            if (before.size() >= 2) {
                const int split = m.NewBeam();
                for (const SBeamNode& n : before) m.chords[size_t(n.chord)].beam = split;
                m.beams[size_t(split)].nodes = before;
                Close(split);
            } else {
                // One chord alone makes no beam, so it goes back to its flags.
                for (const SBeamNode& n : before) m.chords[size_t(n.chord)].beam = -1;
            }
            Close(beam);
            return;
        }
        // Nothing lies beyond the two ends, so the outward counts left from the walk are cleared.
        nodes.front().leftInner = nodes.front().leftOuter = 0;
        nodes.back().rightInner = nodes.back().rightOuter = 0;
        // An end chord keeps all its value's lines, as a stub towards the beam.
        KeepFlagLines(nodes.front().chord, nodes.front().rightOuter);
        KeepFlagLines(nodes.back().chord, nodes.back().leftOuter);
        if (m.meter.m_den <= 4) JoinEqualSubgroups(beam);
    }

    // A dotted eighth before a sixteenth: the sixteenth has flag count 2 and one line from its
    // left, so leftOuter becomes 2 and leftInner stays 1. Rests have no lines to keep.
    void KeepFlagLines(int c, int& outer) const {
        const SWrittenChord& chord = m.chords[size_t(c)];
        if (!chord.rest) outer = std::max(outer, chord.flagCount);
    }

    LONG LengthOf(int c) const { return m.chords[size_t(c)].duration; }

    // Four equal short values on a grid of their group share their lines.
    void JoinEqualSubgroups(int beam) {
        std::vector<SBeamNode>& nodes = m.beams[size_t(beam)].nodes;
        size_t i = 0;
        // At least four nodes must be left, and a step of three at most then keeps `i` within the
        // list.
        while (nodes.size() - i > 3) {
            const LONG a = LengthOf(nodes[i].chord);
            const LONG at = m.chords[size_t(nodes[i].chord)].position;
            // Only values under an eighth, 240 ticks, qualify. Sixteenths of 120 ticks must start
            // on a grid of 480.
            if (!(a < 240 && a % 15 == 0 && CSlice::FromTicks(at).IsOnMeterGrid(m.meter, 4 * a))) {
                ++i;
                continue;
            }
            if (LengthOf(nodes[i + 1].chord) != a) {
                i += 1;
                continue;
            }
            // The search jumps to the chord that differs, since a group starting before it would
            // include it.
            if (LengthOf(nodes[i + 2].chord) != a) {
                i += 2;
                continue;
            }
            if (LengthOf(nodes[i + 3].chord) != a) {
                i += 3;
                continue;
            }
            const int lines = nodes[i].rightOuter;
            for (size_t j : {i + 1, i + 2})
                nodes[j].leftInner = nodes[j].leftOuter = nodes[j].rightInner = nodes[j].rightOuter = lines;
            nodes[i].rightInner = lines;
            // The fourth chord is not skipped, as it may be the first of another group.
            i += 3;
        }
    }

    // Inserts a head into a chord by falling pitch; references to later heads of the chord move with them.
    int InsertHead(int c, const SWrittenHead& head) {
        std::vector<SWrittenHead>& heads = m.chords[size_t(c)].heads;
        size_t at = 0;
        while (at < heads.size() && heads[at].pitch > head.pitch) ++at;
        // Done before the insertion: with a new head at 1, a reference to head 2 becomes 3 and one
        // to head 0 stays.
        for (SWrittenChord& chord : m.chords)
            for (SWrittenHead& h : chord.heads)
                for (SHeadRef* ref : {&h.tiedFrom, &h.tiedTo})
                    if (ref->chord == c && ref->head >= int(at)) ++ref->head;
        heads.insert(heads.begin() + std::ptrdiff_t(at), head);
        return int(at);
    }

    // Cuts chord `c` at the end of its written part and ties the rest on. A chord at 0 with 480
    // ticks written and 120 left is continued at 480 by one of 120 ticks. A rest has no heads to
    // tie, so it is followed by a second rest.
    void SplitWithTie(int c, LONG remainder) {
        if (remainder <= 0) KE_INTERNAL_ERROR();
        // A copy, because adding the continuation can move the chords.
        const SWrittenChord source = m.chords[size_t(c)];
        const LONG point = source.position + source.startOffset + source.writtenDuration;
        SWrittenChord continuation;
        continuation.voice = source.voice;
        continuation.kind = source.kind;
        continuation.rest = source.rest;
        continuation.clef = source.clef;
        // A continuation past its zone's end is plain.
        if (point < source.tupletStart + source.tupletLength) {
            continuation.tuplet = source.tuplet;
            continuation.tupletStart = source.tupletStart;
            continuation.tupletLength = source.tupletLength;
        }
        continuation.duration = remainder;
        continuation.continuation = true;
        if (source.tremoloKind == kTremoloOnOneChord) {
            continuation.tremoloKind = source.tremoloKind;
            continuation.tremoloStrokes = source.tremoloStrokes;
        }
        // At or past the barline nothing is added here: the part waits in `carried`, its position
        // counted from the next measure's start. Its heads note where the source stood, so that
        // their spelling can be looked up later.
        if (point >= m.length) {
            continuation.position = point - m.length;
            for (size_t h = 0; h < source.heads.size(); ++h) {
                SWrittenHead head;
                head.pitch = source.heads[h].pitch;
                head.tiedFromEarlierMeasure = true;
                head.chainStartsInEarlierMeasure = true;
                head.earlierPosition = source.position;
                continuation.heads.push_back(head);
                m.chords[size_t(c)].heads[h].tiedToNextMeasure = true;
            }
            m.carried.push_back(continuation);
            return;
        }
        int target = -1;
        for (size_t i = 0; i < m.chords.size(); ++i)
            if (m.chords[i].position == point && m.chords[i].voice == source.voice) target = int(i);
        // With no written length the point falls on the chord itself, which cannot be tied to
        // itself.
        if (target == c) return;
        if (target >= 0) {
            // A chord of the voice already at the point serves as the continuation and takes the
            // remaining length.
            m.chords[size_t(target)].duration = remainder;
            if (continuation.tremoloKind != 0) {
                m.chords[size_t(target)].tremoloKind = continuation.tremoloKind;
                m.chords[size_t(target)].tremoloStrokes = continuation.tremoloStrokes;
            }
        } else {
            continuation.position = point;
            m.chords.push_back(continuation);
            target = int(m.chords.size()) - 1;
            // The walk reaches the continuation at its place.
            size_t at = m_at + 1;
            // The place is sought only behind m_at, after earlier chords and those at the same
            // position with an equal or lower voice, so the order stays sorted.
            while (at < m_order.size() && (m.chords[size_t(m_order[at])].position < point ||
                                           (m.chords[size_t(m_order[at])].position == point &&
                                            m.chords[size_t(m_order[at])].voice <= source.voice)))
                ++at;
            m_order.insert(m_order.begin() + std::ptrdiff_t(at), target);
        }
        for (size_t h = 0; h < m.chords[size_t(c)].heads.size(); ++h) {
            const int pitch = m.chords[size_t(c)].heads[h].pitch;
            bool present = false;
            for (const SWrittenHead& t : m.chords[size_t(target)].heads) present = present || t.pitch == pitch;
            if (present) continue;
            SWrittenHead head;
            head.pitch = pitch;
            head.tiedFrom = {c, int(h)};
            const int made = InsertHead(target, head);
            SWrittenHead& from = m.chords[size_t(c)].heads[h];
            SWrittenHead& added = m.chords[size_t(target)].heads[size_t(made)];
            // A tie that went on past the point now starts at the new head.
            if (from.tiedTo.IsSet() && m.chords[size_t(from.tiedTo.chord)].position > point) {
                added.tiedTo = from.tiedTo;
                m.Head(from.tiedTo).tiedFrom = {target, made};
            } else if (from.tiedToNextMeasure) {
                added.tiedToNextMeasure = true;
                from.tiedToNextMeasure = false;
            }
            from.tiedTo = {target, made};
        }
    }

    SWrittenMeasure& m;
    // The walk's own copy of the time order, which it grows as it splits.
    CScratchVector<int> m_orderBuffer;
    // Bound to the buffer declared above it, which must stay first since members are initialized
    // in order of declaration.
    std::vector<int>& m_order = *m_orderBuffer;
    size_t m_at = 0;
    // The beam still open to further chords, or -1.
    int m_running = -1;
    // The chord walked last, of whatever voice, which decides when another voice ends the beam.
    int m_previous = -1;
    int m_previousOfVoice = -1;  // the chord of the voice walked last
    // The counts are fitted to the chord before in the same voice: another
    // voice's beam says nothing about this one's.
    int m_neighbour = -1;
};

// A beamed chord answers with its node's outer lines, which groups or fitting may have changed;
// others with their flags.
int BeamCount(const SWrittenMeasure& measure, int c) {
    const SWrittenChord& chord = measure.chords[size_t(c)];
    if (chord.beam >= 0)
        for (const SBeamNode& n : measure.beams[size_t(chord.beam)].nodes)
            if (n.chord == c) return std::max(n.leftOuter, n.rightOuter);
    return chord.flagCount;
}

}  // namespace

void BeamAndTie(SWrittenMeasure& measure, const SBeamAndTieContext& context) {
    // The grouping must be one the written values can follow.
    LONG d = measure.grouping.m_den;
    while (d > 1 && d % 2 == 0) d /= 2;
    // Only powers of two pass: 8 comes down to 1, but 12 stops at 3.
    if (d != 1) KE_INTERNAL_ERROR();
    // A measure rest alone is passed over by every voice's walk, and leaves no beam to compact.
    if (measure.chords.size() == 1 && measure.beams.empty()) {
        const SWrittenChord& only = measure.chords.front();
        if (only.wholeMeasureRest && only.position != -1) return;
    }
    CBeamer beamer(measure, context);
    for (int voice = 0; voice <= 2; ++voice) beamer.BeamVoice(voice);
    // Left until the voices are done, since the walk holds beam indices that compacting could
    // change.
    measure.CompactBeams();
}

// Merges the parts carried over the barline into this measure, by adding to a chord of the voice
// at the same position or making a new one.
void ContinueFromMeasureBefore(const SWrittenMeasure& before, SWrittenMeasure& measure, const ZonesFitVoice& fits) {
    for (const SWrittenChord& part : before.carried) {
        // An empty `fits` accepts every part.
        if (part.position >= measure.length || (fits && !fits(part.voice, part.position))) continue;
        int target = -1;
        for (size_t i = 0; i < measure.chords.size(); ++i) {
            const SWrittenChord& c = measure.chords[i];
            if (c.position == part.position && c.voice == part.voice && !c.IsSmall()) target = int(i);
        }
        if (target >= 0 && measure.chords[size_t(target)].rest && !part.rest) {
            // The rest keeps what is left of its time, after the part.
            SWrittenChord& rest = measure.chords[size_t(target)];
            rest.wholeMeasureRest = false;
            // A rest of 480 ticks at 0 and a part of 120: the rest moves to 120 with 360 left, and
            // the part gets a chord of its own. A rest no longer than the part becomes that chord.
            if (rest.duration > part.duration) {
                rest.position += part.duration;
                rest.duration -= part.duration;
                target = -1;
            } else {
                rest.rest = false;
            }
        }
        if (target < 0) {
            SWrittenChord made = part;
            // The heads are added one by one below, where they get their spelling.
            made.heads.clear();
            made.tuplet = 0;
            // The clef in force here.
            LONG latest = -1;
            // The latest chord at or before the part decides; if there is none, the clef that came
            // with the part stays.
            for (const SWrittenChord& c : measure.chords)
                if (c.position <= made.position && c.position > latest) {
                    latest = c.position;
                    made.clef = c.clef;
                }
            measure.chords.push_back(made);
            target = int(measure.chords.size()) - 1;
        }
        SWrittenChord& chord = measure.chords[size_t(target)];
        chord.duration = part.duration;
        // A chord with heads of its own also starts something new here, so it is not marked.
        if (chord.heads.empty()) chord.continuation = true;
        if (part.tremoloKind != 0) {
            chord.tremoloKind = part.tremoloKind;
            chord.tremoloStrokes = part.tremoloStrokes;
        }
        for (const SWrittenHead& carried : part.heads) {
            if (std::any_of(chord.heads.begin(), chord.heads.end(),
                            [&](const SWrittenHead& h) { return h.pitch == carried.pitch; }))
                continue;
            SWrittenHead head = carried;
            // Spelled as the head it continues.
            for (const SWrittenChord& c : before.chords)
                if (c.position == carried.earlierPosition && c.voice == part.voice)
                    for (const SWrittenHead& h : c.heads)
                        if (h.pitch == carried.pitch) {
                            head.earlierStaffPosition = h.staffPosition;
                            head.earlierAccidental = h.accidental;
                            head.earlierClef = c.clef;
                        }
            // Heads stand by falling pitch, so the new one goes before the first lower head. The
            // iterator stays good through the renumbering, which changes no list's size.
            auto at = std::find_if(chord.heads.begin(), chord.heads.end(),
                                   [&](const SWrittenHead& h) { return h.pitch < head.pitch; });
            const int index = int(at - chord.heads.begin());
            // References to later heads of the chord move with them.
            for (SWrittenChord& c : measure.chords)
                for (SWrittenHead& h : c.heads)
                    for (SHeadRef* ref : {&h.tiedFrom, &h.tiedTo})
                        if (ref->chord == target && ref->head >= index) ++ref->head;
            chord.heads.insert(at, head);
        }
    }
}

// For a note as `other`, the first chord must end in writing exactly where it starts: 0 plus 240
// meets 240. A first chord without heads needs no lines of its own.
bool CanBeamWith(const SWrittenMeasure& measure, int chord, int other) {
    const SWrittenChord& a = measure.chords[size_t(chord)];
    const SWrittenChord& b = measure.chords[size_t(other)];
    if (!b.rest) {
        if ((a.HasHeads() && BeamCount(measure, chord) < 1) || BeamCount(measure, other) < 1) return false;
        return a.position + a.writtenDuration == b.position;
    }
    // A rest can follow only inside tuplets of the same count, after a chord that has a line.
    if (BeamCount(measure, chord) < 1) return false;
    return a.tuplet > 0 && a.tuplet == b.tuplet;
}

}  // namespace KE
