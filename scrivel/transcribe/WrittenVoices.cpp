/*
 * Cuts one written measure into a gapless run of chords and rests for each zone and voice. The
 * pieces of a voice are clipped to the zone, their starts and ends become cut points, and every
 * stretch between two neighbouring cuts yields one event with whatever sounds through it. Events
 * come out zone by zone; within a split zone the whole upper voice precedes the lower one.
 */
#include "scrivel/transcribe/WrittenVoices.h"

#include <algorithm>
#include <set>

#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Where a piece sounds in its measure: to its note's next piece or end, at most the measure's end.
std::int32_t pieceEnd(const CWrittenSegment* p, const CWrittenMeasure& m) {
    std::int32_t end = m.GetLength();
    if (const CWrittenSegment* next = p->GetNextPiece())
        if (next->slice->GetMeasure() == &m) end = std::min(end, next->slice->GetTick());
    const SMeasurePos e = p->note->end;
    if (e.IsDefined() && e.measure == m.GetIndex()) end = std::min(end, e.tick);
    return end;
}

}  // namespace

std::vector<SWrittenVoiceEvent> GetWrittenVoices(const CWrittenTrack& written, const CWrittenMeasure& measure) {
    (void)written;
    std::vector<SWrittenVoiceEvent> out;
    for (const CWrittenZone& z : measure.GetZones()) {
        const int voices[2] = {z.split ? kWrittenVoiceUpper : kWrittenVoiceSingle, kWrittenVoiceLower};
        for (int k = 0; k < (z.split ? 2 : 1); ++k) {
            const int v = voices[k];
            struct SSpan {
                std::int32_t from, to;
                const CWrittenSegment* piece;
            };
            std::vector<SSpan> spans;
            // The zone's own edges are cuts from the outset, so a voice without pieces still
            // yields one rest over the whole zone.
            std::set<std::int32_t> cuts = {z.start, z.end};
            for (const auto& s : measure.GetSlices())
                for (const CWrittenSegment* p : s->GetPieces()) {
                    if (p->voice != v) continue;
                    const std::int32_t from = std::max(s->GetTick(), z.start);
                    const std::int32_t to = std::min(pieceEnd(p, measure), z.end);
                    if (to <= from) continue;
                    spans.push_back({from, to, p});
                    cuts.insert(from);
                    cuts.insert(to);
                }
            std::int32_t previous = -1;
            for (std::int32_t c : cuts) {
                if (previous >= 0 && c > previous) {
                    SWrittenVoiceEvent e;
                    e.voice = v;
                    e.start = previous;
                    e.length = c - previous;
                    e.tuplet = z.tuplet;
                    for (const SSpan& sp : spans)
                        if (sp.from <= previous && sp.to > previous) {
                            e.rest = false;
                            e.pitches.push_back(sp.piece->GetPitch());
                            // A stretch that begins inside a span was cut off by another note, so
                            // it counts as tied in even when its piece does not; one such note
                            // marks the whole chord.
                            if (sp.from < previous || sp.piece->IsTied()) e.tiedIn = true;
                        }
                    std::sort(e.pitches.rbegin(), e.pitches.rend());
                    out.push_back(e);
                }
                previous = c;
            }
        }
    }
    return out;
}

}  // namespace KE
