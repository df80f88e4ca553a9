/*
 * Turns the played lengths of transcribed notes into written ends and tied pieces, one measure at
 * a time. AssignDurations walks the measures; in each, measureStep takes one cluster position
 * after another, first carrying held notes to that position, then choosing ends for the notes
 * struck there. Those notes join m_list, the shared list of notes still sounding, and leave it
 * once their end is reached. m_cursor moves only forward over the clusters, so they must be in
 * order of location and an object serves for one pass.
 */
#include "scrivel/transcribe/DurationAssigner.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/transcribe/DropShortTiedContinuations.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/StrongestPosition.h"
#include "scrivel/transcribe/UnifyHeldOverChordEnds.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Releases of a chord's notes this close (ms), or within this share of the
// chord's held length, are one release; a chord whose notes really end apart
// (a quarter over a half, a dotted note beside a plain one) differs more.
constexpr std::int64_t kTogetherMs = 40;
constexpr std::int64_t kTogetherPercent = 30;

}  // namespace

CDurationAssigner::CDurationAssigner(CNoteClusterArray& clusters, CWrittenTrack& written, std::int32_t tempoAtStart,
                                     int measureCount)
    : m_clusters(clusters), m_written(written), m_tempoAtStart(tempoAtStart), m_measureCount(measureCount) {}

void CDurationAssigner::AssignDurations() {
    const int n = m_measureCount;
    int m = 0;
    int extra = 0;
    CScratchVector<CWrittenSegment*> done;
    do {
        if (m >= n) ++extra;
        // A run of measures of nothing is passed over one check a measure.
        if (m < n && nothingIn(m)) {
            // The jump goes to the loop's own test, so an empty stretch at the end of the track
            // finishes the pass as soon as m reaches n, the list being empty.
            ++m;
            continue;
        }
        // The last extra measure carries nothing further.
        measureStep(m, extra < kExtraMeasures);
        const SMeasurePos next(m + 1, 0);
        // Collected first and removed afterwards, because removal changes the list being walked.
        // An end exactly on the next barline counts as reached, so such a note gets no piece
        // there.
        done->clear();
        for (CWrittenSegment* p : m_list.GetEntries())
            if (p->note->end.IsDefined() && p->note->end <= next) done->push_back(p);
        for (CWrittenSegment* p : *done) m_list.Remove(p);
        ++m;
    } while (extra < kExtraMeasures && (m < n || !m_list.IsEmpty()));

    // Notes that never got an end are not written.
    for (const auto& note : m_written.GetNotes())
        if (!note->deleted && !note->end.IsDefined() && note->GetStart().measure < n)
            m_written.DeleteNote(note.get(), &m_list);
}

bool CDurationAssigner::nothingIn(int m) const {
    if (!m_list.IsEmpty()) return false;
    // The cursor stands on the first cluster not yet assigned, so looking at that one is enough.
    if (m_cursor < m_clusters.GetSize() && m_clusters[m_cursor].location.measure <= m) return false;
    const CWrittenMeasure* measure = m_written.GetMeasure(m);
    return !measure || std::all_of(measure->GetSlices().begin(), measure->GetSlices().end(),
                                   [](const std::unique_ptr<CWrittenSlice>& s) { return s->IsEmpty(); });
}

void CDurationAssigner::measureStep(int m, bool continueIntoNext) {
    const int count = m_clusters.GetSize();
    while (m_cursor < count) {
        const SMeasurePos at = m_clusters[m_cursor].location;
        // Clusters of earlier measures are stepped over without an end being chosen; otherwise the
        // cursor would stay on them and the loop would not finish.
        if (at.measure < m) {
            ++m_cursor;
            continue;
        }
        if (at.measure > m) break;
        // Tick 0 needs no carry here: the step of the measure before has already continued the
        // held notes to this barline.
        if (at.tick != 0) continueIncomplete(at);
        int j = m_cursor;
        for (; j < count && m_clusters[j].location == at; ++j) assignCluster(j);
        m_cursor = j;
    }
    CWrittenMeasure* measure = m_written.GetMeasure(m);
    if (measure) {
        // Both run once the measure's clusters have their ends and before the carry into the next
        // measure, so a note whose end is set back here gets no piece beyond it.
        DropShortTiedContinuations(m_written, *measure, &m_list, kWrittenVoiceAny);
        UnifyHeldOverChordEnds(m_written, *measure, &m_list);
    }
    if (continueIntoNext) continueIncomplete(SMeasurePos(m + 1, 0));
}

void CDurationAssigner::continueIncomplete(const SMeasurePos& at) {
    CWrittenSlice* slice = nullptr;
    // The loop works on a copy, since it removes and replaces entries as it goes; the Contains
    // test then skips pieces that an earlier round took off the list.
    const CScratchVector<CWrittenSegment*> entries(m_list.GetEntries());
    for (CWrittenSegment* r : *entries) {
        if (!m_list.Contains(r)) continue;
        if (r->slice && r->slice->GetPos() == at) continue;
        CWrittenNote* note = r->note;
        if (!note->end.IsDefined() || note->end <= at) {
            m_list.Remove(r);
            continue;
        }
        // The slice is made only when some note really sounds on through this position, and is
        // then shared by the rest of them.
        if (!slice) slice = m_written.GetSlice(at, true);
        CWrittenSegment* same = slice->FindPiece(note->pitch, kWrittenVoiceAny);
        if (same && same->note != note) {
            // Struck again here: the held note ends where the new one starts.
            m_written.SetNoteEnd(note, at, &m_list);
            m_list.Remove(r);
        } else if (!same) {
            // The new piece takes over the old one's place in the list, so the next position
            // continues from it and keeps its voice.
            CWrittenSegment* piece = m_written.NewPiece(note, slice, r->voice);
            m_list.Replace(r, piece);
        }
    }
}

// Maps a release in ms to a written position along the line through two clusters, one struck
// before the release and one after it. With clusters at ticks 0 and 480 and onsets 0 and 500 ms, a
// release at 250 ms gives 480 * 250 / 500 = 240 ticks. It needs at least two clusters, which is
// why assignCluster handles a single one itself.
SMeasurePos CDurationAssigner::releaseEstimate(int i, std::int32_t workEnd) const {
    const int n = m_clusters.GetSize();
    int q = 0;
    for (int k = i; k >= 0; --k)
        if (m_clusters[k].onset < workEnd) {
            q = k;
            break;
        }
    int r = -1;
    for (int k = i; k < n; ++k)
        if (m_clusters[k].onset > workEnd) {
            r = k;
            break;
        }
    // No cluster follows the release: the line through the last cluster and an earlier one is
    // extended past the end.
    if (r < 0) {
        r = n - 1;
        if (q == n - 1) q = n - 2;
    }
    if (q >= r) r = q + 1;
    const CNoteCluster& cq = m_clusters[q];
    const CNoteCluster& cr = m_clusters[r];
    if (cr.onset <= cq.onset) return cq.location;
    const std::int64_t ticks = std::max<std::int64_t>(
        1,
        (std::int64_t(cr.time) - cq.time) * (std::int64_t(workEnd) - cq.onset) / (std::int64_t(cr.onset) - cq.onset));
    return m_written.Offset(cq.location, static_cast<std::int32_t>(std::min<std::int64_t>(ticks, 1 << 28)));
}

void CDurationAssigner::assignCluster(int i) {
    const int n = m_clusters.GetSize();
    const CNoteCluster& c = m_clusters[i];
    const SMeasurePos at = c.location;

    // The local tempo: the step to the next cluster (the previous one for the last).
    std::int64_t ms, ticks;
    if (n == 1) {
        ms = std::max<std::int64_t>(m_tempoAtStart / 1000, 80);
        ticks = 480;
    } else {
        // Both differences come from the same pair of clusters, so ticks / ms is the playing speed
        // there. Either may be 0, which the divisions further down have to allow for.
        const CNoteCluster& a = i + 1 < n ? c : m_clusters[i - 1];
        const CNoteCluster& b = i + 1 < n ? m_clusters[i + 1] : c;
        ticks = std::int64_t(b.time) - a.time;
        ms = std::int64_t(b.onset) - a.onset;
    }

    struct SChosen {
        CWrittenNote* note;
        SMeasurePos unclipped, end;
    };
    CScratchVector<SChosen> chosenStore;
    std::vector<SChosen>& chosen = *chosenStore;
    for (int k = 0; k < c.noteCount; ++k) {
        CWrittenNote* note = m_written.GetNoteOfIndex(c.firstNote + k);
        if (!note || note->deleted) continue;
        // The window in ms, measured from the note's own onset. At 480 ticks in 500 ms, a note
        // held 400 ms has earliest 250; its margin of 200 grows to 239 * 500 / 480 = 248, so
        // chooseEnd is given 250 to 648.
        const std::int64_t dur = std::int64_t(note->workEnd) - note->workStart;
        const std::int64_t earliest = std::max<std::int64_t>(1, dur - 150);
        std::int64_t margin = std::min<std::int64_t>(200, 2 * dur);
        // Taken before the margin is widened, so a following onset can cap the note at most 200 ms
        // after its release, however slow the tempo.
        std::int64_t latestRelease = note->workEnd + margin;
        const std::int64_t allowance = ticks != 0 ? 239 * ms / ticks : (ms != 0 ? ms : 239);
        margin = std::max(margin, allowance);

        SMeasurePos release;
        if (n == 1) {
            // A lone cluster has no neighbour to measure against, so the starting tempo converts
            // its span: at 500000 microseconds a quarter, 250 ms become 240 ticks. The floor of 80
            // ms a quarter keeps the divisor above zero.
            const std::int64_t perQuarter = std::max<std::int32_t>(m_tempoAtStart, 80000) / 1000;
            release = m_written.Offset(at, static_cast<std::int32_t>(std::int64_t(c.span) * 480 / perQuarter));
        } else {
            release = releaseEstimate(i, note->workEnd);
        }

        // One tick past the onset, so that the chosen end cannot fall on the onset and leave a
        // note of no length.
        const SMeasurePos start = m_written.Offset(at, 1);
        SMeasurePos end = chooseEnd(start, c, release, ms, ticks, earliest, dur + margin);
        KE_CHECK(end > at);
        const SMeasurePos unclipped = end;

        // Cap at the next onset that falls inside the release window.
        bool passedOver = false;
        bool capped = false;
        SMeasurePos cap;
        for (int j = i + 1; j < n; ++j) {
            const CNoteCluster& o = m_clusters[j];
            if (o.location == at) continue;
            if (o.onset < note->workStart + earliest) {
                passedOver = true;
                continue;
            }
            if (o.onset > latestRelease) break;
            if (!capped) {
                cap = o.location > at ? o.location : m_written.Offset(at, 1);
                capped = true;
                // After the first cap the limit shrinks to about a third of the way from the
                // cluster's onset to the release (210 ms for 640), unless onsets before the window
                // were passed over.
                if (!passedOver) latestRelease = c.onset + (std::int64_t(note->workEnd) - c.onset) * 21 / 64;
            } else {
                const CMeterDef& meter = m_written.GetGrid().GetMeter(o.location.measure);
                if (CSlice::FromTicks(o.location.tick).CompareMetricLevel(CSlice::FromTicks(cap.tick), meter) != 0)
                    cap = o.location;
            }
        }
        // The cap replaces the chosen end whether it lies before or after it; unclipped keeps the
        // choice made without it.
        if (capped) end = cap;
        chosen.push_back({note, unclipped, end});
    }

    // Notes struck together and released nearly together are one chord of
    // one length: the player's uneven release of its notes is no rhythm.
    if (chosen.size() > 1) {
        CScratchVector<size_t> byReleaseStore;
        std::vector<size_t>& byRelease = *byReleaseStore;
        for (size_t k = 0; k < chosen.size(); ++k) byRelease.push_back(k);
        std::sort(byRelease.begin(), byRelease.end(),
                  [&](size_t a, size_t b) { return chosen[a].note->workEnd < chosen[b].note->workEnd; });
        // The note in the middle by release sets the length, so one finger lifted very early or
        // late does not decide it; of two notes it is the later. It is copied because the loop
        // below writes into chosen.
        const SChosen middle = chosen[byRelease[byRelease.size() / 2]];
        const std::int64_t held = std::int64_t(middle.note->workEnd) - middle.note->workStart;
        // A chord held 1000 ms allows 300 ms either way, one held 100 ms the minimum of 40.
        const std::int64_t together = std::max<std::int64_t>(kTogetherMs, held * kTogetherPercent / 100);
        // Never from or to a later stroke of the note's own pitch: the stroke
        // that ends one of the two ends decides the note's end.
        auto struckBetween = [&](int pitch, const SMeasurePos& a, const SMeasurePos& b) {
            for (int j = i + 1; j < n && m_clusters[j].location <= b; ++j) {
                const CNoteCluster& o = m_clusters[j];
                if (o.location < a || !(at < o.location)) continue;
                for (int q = 0; q < o.noteCount; ++q)
                    if (const CWrittenNote* other = m_written.GetNoteOfIndex(o.firstNote + q))
                        if (!other->deleted && other->pitch == pitch) return true;
            }
            return false;
        };
        for (SChosen& k : chosen) {
            if (std::abs(std::int64_t(k.note->workEnd) - middle.note->workEnd) > together) continue;
            const bool later = k.end < middle.end;
            if (struckBetween(k.note->pitch, later ? k.end : middle.end, later ? middle.end : k.end)) continue;
            k.unclipped = middle.unclipped;
            k.end = middle.end;
        }
    }

    // Ends are written only now, since the chord's common length needs the choice for each of its
    // notes first.
    for (const SChosen& k : chosen) {
        k.note->unclippedEnd = k.unclipped;
        m_written.SetNoteEnd(k.note, k.end, &m_list);
        CWrittenSegment* first = k.note->GetFirstPiece();
        CWrittenSegment* returned = m_list.Add(first);
        if (returned != first) m_written.DeleteNote(returned->note, &m_list);
    }
}

SMeasurePos CDurationAssigner::chooseEnd(const SMeasurePos& start, const CNoteCluster& cluster,
                                         const SMeasurePos& release, std::int64_t ms, std::int64_t ticks,
                                         std::int64_t e, std::int64_t l) const {
    const CMeasureGrid& grid = m_written.GetGrid();
    std::int64_t h, g;
    if (ms == 0) {
        h = e != 0 ? e : ticks;
        g = l != 0 ? l : ticks;
    } else {
        // The window becomes ticks at the local speed: 250 to 648 ms at 480 ticks in 500 ms gives
        // 240 to 622 ticks after the cluster.
        h = ticks * e / ms;
        if (e > 0 && h < 1) h = 1;
        g = ticks * l / ms;
    }
    g = std::max(g, h);
    const std::int64_t latestTick = std::min<std::int64_t>(std::int64_t(cluster.time) + g, INT32_MAX);
    const SMeasurePos latestPos = grid.GetPosOfTick(static_cast<std::int32_t>(latestTick));
    int measure = latestPos.measure;
    std::int64_t latest = latestPos.tick;
    // The search stays in the measure where the window closes, so a window opening before that
    // barline is cut off at tick 0.
    std::int64_t earliest = std::max<std::int64_t>(0, latest - (g - h));

    bool sameMeasure = measure == start.measure;
    if (measure > start.measure) {
        // Crossing a barline: a release just past it ends the note at the barline.
        if (release.measure < measure || (release.measure == measure && release.tick < 240))
            return SMeasurePos(measure, 0);
        // Here t is the length from start to release, and the note crosses the barline only if
        // about a third of it lies beyond. With a measure of 1920 ticks and a release at tick 240
        // of the next, a note from 960 has t = 1199 and stops at the barline, while one from 1440
        // has t = 719 and goes on.
        std::int64_t t = std::int64_t(grid.GetLength(release.measure - 1)) + release.tick;
        if (start.measure == release.measure - 1) t -= start.tick;
        if (std::int64_t(release.tick) * 64 < t * 21) return SMeasurePos(measure, 0);
    } else if (measure < start.measure) {
        // The window lies before the written start (a late cluster moved
        // forward): look for the end in the start's own measure instead.
        measure = start.measure;
        latest = start.tick;
        earliest = start.tick;
        sameMeasure = true;
    }
    if (sameMeasure) {
        // The end must come after the start, and the window reaches at least 15 ticks past it. As
        // both limits are only raised, earliest stays at or below latest.
        earliest = std::max<std::int64_t>(earliest, start.tick + 1);
        latest = std::max<std::int64_t>(latest, start.tick + 15);
    }
    KE_CHECK(earliest <= latest);
    const CMeterDef& meter = grid.GetMeter(measure);
    const std::int32_t length = grid.GetLength(measure);
    SMeasurePos end(measure, GetStrongestPositionBetween(meter, length, static_cast<std::int32_t>(earliest),
                                                         static_cast<std::int32_t>(latest)));

    // Inside a tuplet zone the end falls on the tuplet's grid.
    if (end.tick < length) {
        const CWrittenMeasure* m = m_written.GetMeasure(measure);
        if (m) {
            const CWrittenZone& zone = m->GetZoneAt(end.tick);
            if (zone.tuplet > 0 && end.tick >= zone.start && end.tick < zone.end) {
                const std::int64_t a = std::max<std::int64_t>(earliest, zone.start);
                const std::int64_t b = std::min<std::int64_t>(latest, zone.end);
                const std::int64_t span = zone.end - zone.start;
                const std::int64_t step = span / zone.tuplet;
                if (step > 0) {
                    // Takes the first grid line after the middle of the window's part inside the
                    // zone. In a triplet zone from 0 to 480 the step is 160; a window from 100 to
                    // 300 has its middle at 200, so k = 2 and the end is 320, which may lie past
                    // the window.
                    const std::int64_t k = ((a + b) / 2 - zone.start) / step + 1;
                    end.tick = static_cast<std::int32_t>(k < zone.tuplet ? zone.start + step * k : zone.end);
                }
            }
        }
    }
    end = grid.Normalise(end);
    KE_CHECK(!(end < start));
    return end;
}

}  // namespace KE
