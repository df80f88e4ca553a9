#include "scrivel/engrave/MeasureEngravingPass.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "scrivel/engrave/ApplyBeamGroup.h"
#include "scrivel/engrave/BeamAndTie.h"
#include "scrivel/engrave/BeamStemEnds.h"
#include "scrivel/engrave/DrumPositions.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/HiddenRests.h"
#include "scrivel/engrave/MidMeasureClefs.h"
#include "scrivel/engrave/NoteHeads.h"
#include "scrivel/engrave/OctaveLinesInForce.h"
#include "scrivel/engrave/OrnamentSpans.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/engrave/RestPositions.h"
#include "scrivel/engrave/ShownOrnaments.h"
#include "scrivel/engrave/Stems.h"
#include "scrivel/engrave/TieDirections.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LookBackIndex.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

// Re-pagination requests are ignored while the pass runs; the count is
// lowered exactly once per raise.
class CEngravingHold {
public:
    explicit CEngravingHold(CScore* score) : m_score(score) {
        if (m_score) m_score->SuspendLayout(true);
    }
    ~CEngravingHold() {
        if (m_score) m_score->SuspendLayout(false);
    }
    CEngravingHold(const CEngravingHold&) = delete;
    CEngravingHold& operator=(const CEngravingHold&) = delete;

private:
    CScore* m_score;
};

// The tracks of the part's shown staves, the conductor's first when shown.
// With `only`, that track alone when a shown staff holds it: a reader that
// takes the staves one by one pays for one staff each time, not for all.
std::vector<CTrack*> ShownTracks(CSong& song, const CTrack* only) {
    std::vector<CTrack*> tracks;
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    if (!part) return tracks;
    std::unordered_set<const CTrack*> seen;
    POSITION pos = nullptr;
    for (CStaffDescription* staff = part->GetFirstStaffDescription(pos, 0); staff;
         staff = part->GetNextStaffDescription(pos, 0)) {
        CTrack* track = staff->GetTrack();
        if (staff->IsHidden() || !track || (only && track != only)) continue;
        if (seen.insert(track).second) tracks.push_back(track);
        if (only) break;
    }
    return tracks;
}

}  // namespace

bool CMeasureEngravingPass::NeedsEngraving(CTrackMeasure& measure) {
    if (!measure.IsDirty()) measure.FlushDirty(&measure);
    if (measure.IsDirty()) return true;
    CConductorMeasure* cm = measure.GetConductorMeasure();
    if (!cm || static_cast<CTrackMeasure*>(cm) == &measure) return false;
    return IsConductorMeasureDirty(*cm);
}

bool CMeasureEngravingPass::IsConductorMeasureDirty(CConductorMeasure& cm) {
    if (!cm.IsDirty()) cm.FlushDirty(&cm);
    return cm.IsDirty() != 0;
}

bool CMeasureEngravingPass::SameBlankState(const SBlankMeasureState& a, const SBlankMeasureState& b) {
    // The marks that ask for engraving say nothing of what is written.
    SBlankMeasureState x = a, y = b;
    x.dirty = y.dirty = x.dirtyMark = y.dirtyMark = x.zoneDirtyMark = y.zoneDirtyMark = 0;
    return x == y;
}

bool CMeasureEngravingPass::BlankNeedsEngraving(CTrack& track, int index, const SBlankMeasureState& state) {
    if (state.dirty || state.dirtyMark || state.zoneDirtyMark) return true;
    CConductor* conductor = track.GetConductor();
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(index) : nullptr;
    return !cm || IsConductorMeasureDirty(*cm);
}

SEngravingPassResult CMeasureEngravingPass::EngraveViewRange(CSong& song, CScore* score,
                                                             const CEngravingFilter* filter) {
    return EngraveMeasureRange(song, score, song.GetViewRangeStart(), song.GetViewRangeEnd(), filter);
}

void CEngravedMeasureSet::insert(const std::pair<const CTrack*, int>& measure) {
    if (measure.second < 0) KE_INTERNAL_ERROR();
    std::vector<bool>& flags = m_byTrack[measure.first];
    if (flags.size() <= size_t(measure.second)) flags.resize(size_t(measure.second) + 1, false);
    flags[size_t(measure.second)] = true;
}

size_t CEngravedMeasureSet::count(const std::pair<const CTrack*, int>& measure) const {
    const std::vector<bool>* flags = FindTrack(measure.first);
    return flags && measure.second >= 0 && size_t(measure.second) < flags->size() && (*flags)[size_t(measure.second)];
}

size_t CMeasureEngravingPass::STrackResults::runAt(int index) const {
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](int i, const SRun& run) { return i < run.start; });
    return size_t(after - runs.begin()) - 1;
}

const CMeasureEngravingPass::CSharedEngravedMeasure& CMeasureEngravingPass::STrackResults::At(int index) const {
    static const CSharedEngravedMeasure none;
    if (index < first || index >= end) return none;
    // Engraving goes on at the end.
    if (index >= runs.back().start) return runs.back().measure;
    return runs[runAt(index)].measure;
}

void CMeasureEngravingPass::STrackResults::Extend(int newEnd) {
    if (newEnd <= end) return;
    if (runs.empty() || runs.back().measure) runs.push_back(SRun{end, nullptr});
    end = newEnd;
}

void CMeasureEngravingPass::STrackResults::StartAt(int newFirst) {
    if (newFirst < first) {
        if (runs.empty())
            end = newFirst;
        else if (!runs.front().measure)
            runs.front().start = newFirst;
        else
            runs.insert(runs.begin(), SRun{newFirst, nullptr});
    } else if (newFirst >= end) {
        runs.clear();
        end = newFirst;
    } else if (newFirst > first) {
        const size_t k = runAt(newFirst);
        runs.erase(runs.begin(), runs.begin() + ptrdiff_t(k));
        runs.front().start = newFirst;
    }
    first = newFirst;
}

void CMeasureEngravingPass::STrackResults::Set(int index, CSharedEngravedMeasure measure) {
    if (index < first) KE_INTERNAL_ERROR();
    Extend(index + 1);
    const size_t k = index >= runs.back().start ? runs.size() - 1 : runAt(index);
    if (runs[k].measure == measure) return;
    const auto at = [this](size_t n) { return runs.begin() + ptrdiff_t(n); };
    const int runEnd = k + 1 < runs.size() ? runs[k + 1].start : end;
    const bool joinsBefore = runs[k].start == index && k > 0 && runs[k - 1].measure == measure;
    const bool joinsAfter = index + 1 == runEnd && k + 1 < runs.size() && runs[k + 1].measure == measure;
    // A neighbour of the same result takes the measure in (engraving again
    // from a run's start goes measure by measure without splitting it).
    if (runs[k].start == index && index + 1 == runEnd) {
        if (joinsBefore) {
            runs.erase(at(k), at(joinsAfter ? k + 2 : k + 1));
        } else if (joinsAfter) {
            runs[k + 1].start = index;
            runs.erase(at(k));
        } else {
            runs[k].measure = std::move(measure);
        }
        return;
    }
    if (joinsBefore) {
        runs[k].start = index + 1;
        return;
    }
    if (joinsAfter) {
        runs[k + 1].start = index;
        return;
    }
    if (index + 1 < runEnd) runs.insert(at(k + 1), SRun{index + 1, runs[k].measure});
    if (runs[k].start < index)
        runs.insert(at(k + 1), SRun{index, std::move(measure)});
    else
        runs[k].measure = std::move(measure);
}

const SEngravedMeasure* CMeasureEngravingPass::FindMeasure(const CTrack* track, int index) const {
    const STrackResults* results = FindTrackResults(track);
    return results ? results->Find(index) : nullptr;
}

SEngravingPassResult CMeasureEngravingPass::EngraveMeasureRange(CSong& song, CScore* score, int first, int last,
                                                                const CEngravingFilter* filter) {
    return engraveRange(song, score, first, last, filter, 0, nullptr);
}

SEngravingPassResult CMeasureEngravingPass::EngraveInSlices(CSong& song, CScore* score, int first, int last,
                                                            const CEngravingFilter* filter, size_t staffMeasures,
                                                            const std::function<void(int, int)>& sliceDone) {
    return engraveRange(song, score, first, last, filter, staffMeasures, &sliceDone);
}

SEngravingPassResult CMeasureEngravingPass::engraveRange(CSong& song, CScore* score, int first, int last,
                                                         const CEngravingFilter* filter, size_t sliceStaffMeasures,
                                                         const std::function<void(int, int)>* sliceDone) {
    CEngravingHold hold(score);
    // The octave lines in force are looked up measure after measure.
    CLookBackIndex::CRunScope lookBacks;
    // Each measure's ornaments are looked for some measures back.
    COrnamentScanScope ornamentScan;
    SEngravingPassResult result;
    CConductor* conductor = song.GetConductor();
    if (!conductor) KE_INTERNAL_ERROR();
    const int count = conductor->GetMeasureCount();
    // Results of tracks that left the song go (a fresh pass, as a reader
    // that takes the staves one by one makes for each, has none).
    POSITION pos = nullptr;
    if (!m_measures.empty()) {
        std::unordered_set<const CTrack*> inSong;
        for (CTrack* t = song.GetFirstTrack(pos, 0); t; t = song.GetNextTrack(pos)) inSong.insert(t);
        for (auto it = m_measures.begin(); it != m_measures.end();)
            it = inSong.count(it->first) ? std::next(it) : m_measures.erase(it);
    }
    // Cheap, and barline styles, measure counts or the first number may
    // have changed anywhere in the song, not only in the range.
    CMeasureNumbering::Rebuild(song);
    if (count <= 0) return result;
    first = std::clamp(first, 0, count - 1);
    if (last < 0 || last >= count) last = count - 1;
    if (last < first) return result;
    result.first = first;
    result.last = last;

    const CEngravingFilter defaultFilter;
    const CEngravingFilter& f = filter ? *filter : defaultFilter;
    // Where the score ends: a region over whole staves runs up to here.
    if (score) score->SetCurrentLocation(f.m_bHasEnd ? f.m_end : CLocation(last + 1, g_sliceZero));
    // The drawn twins of what is engraved now follow the same filter.
    m_filter = f;
    CUndoManager* undo = song.GetActiveUndoManager();
    if (undo && !undo->IsTransactionOpen()) undo = nullptr;
    std::vector<char> engravedNow(size_t(count), 0);

    // Each staff's run carries the meter last shown and whether the measure
    // after the last one engraved takes something from it.
    struct SStaffRun {
        CTrack* track;
        STrackResults* results;
        CMeterDef meterState;
        bool tieIntoNext = false;
        // The last measure engraved from a measure of nothing the track keeps
        // as its state, with the meter last shown before it.
        int blankIndex = -1;
        SBlankMeasureState blank{};
        CMeterDef blankMeterBefore{};
    };
    std::vector<SStaffRun> runs;
    for (CTrack* track : ShownTracks(song, m_options.onlyTrack)) {
        STrackResults& results = m_measures[track];
        // In slices a track holds the slice's measures only, else all.
        const int from = sliceDone ? first : 0;
        if (results.first > from) results.StartAt(from);
        // Up to the range's end: a window's first page asks for a few measures of a long song.
        if (!sliceDone) results.Extend(last + 1);
        SStaffRun run{track, &results, CMeterDef()};
        run.meterState.m_den = 0;
        runs.push_back(run);
    }
    const auto slotOf = [](const STrackResults& results, int j) -> const CSharedEngravedMeasure& {
        if (j < results.first) KE_INTERNAL_ERROR();
        return results.At(j);
    };

    // What measure j, a measure of nothing in that state, is written as: the
    // measure before, when that was engraved from the same state after the
    // same meter, under a conductor measure of the same meter, and nothing
    // reaches over j; else null.
    const auto blankWrittenBefore = [&](const SStaffRun& run, int j,
                                        const SBlankMeasureState& state) -> const SEngravedMeasure* {
        if (run.blankIndex != j - 1 || j - 1 < run.results->first || run.tieIntoNext) return nullptr;
        if (!SameBlankState(run.blank, state) || !(run.blankMeterBefore == run.meterState)) return nullptr;
        const SEngravedMeasure* before = slotOf(*run.results, j - 1).get();
        if (!before || !before->written.carried.empty() || before->graceNotesIntoNext || before->showMeter)
            return nullptr;
        CConductor* conductor = run.track->GetConductor();
        const CConductorMeasure* a = conductor ? conductor->GetMeasureAt(j - 1) : nullptr;
        const CConductorMeasure* b = conductor ? conductor->GetMeasureAt(j) : nullptr;
        if (!a || !b || a->IsUpbeat() || b->IsUpbeat() || a->GetMeterVisibility() != b->GetMeterVisibility())
            return nullptr;
        if (!(a->GetMeter() == b->GetMeter()) || !(a->GetDisplayedMeter() == b->GetDisplayedMeter()) ||
            !(a->GetBeatGrouping() == b->GetBeatGrouping()))
            return nullptr;
        return OrnamentsOver(*run.track, j).empty() ? before : nullptr;
    };
    // Measures of nothing of different staves often engrave alike (the first
    // measure of a thousand resting tracks): those of one measure that are
    // equal share one result. Results are never changed, only replaced, so
    // an edit of one staff leaves the others' as they are.
    constexpr size_t kAlikeKinds = 4;
    std::vector<std::vector<CSharedEngravedMeasure>> alike;
    int alikeFrom = 0, alikeTo = -1;
    const auto shareAlike = [&](int j, std::unique_ptr<SEngravedMeasure> engraved) -> CSharedEngravedMeasure {
        if (alike.empty()) alike.resize(size_t(alikeTo - alikeFrom) + 1);
        std::vector<CSharedEngravedMeasure>& kinds = alike[size_t(j - alikeFrom)];
        for (const CSharedEngravedMeasure& kind : kinds)
            if (*kind == *engraved) return kind;
        CSharedEngravedMeasure shared = std::move(engraved);
        if (kinds.size() < kAlikeKinds) kinds.push_back(shared);
        return shared;
    };
    const auto engraveMeasures = [&](int from, int to) {
        alike.clear();
        alikeFrom = from;
        alikeTo = to;
        for (SStaffRun& run : runs) {
            CTrack* track = run.track;
            STrackResults& results = *run.results;
            CMeterDef& meterState = run.meterState;
            // The measure after one engraved now takes what reaches into it:
            // ties, and grace notes written before its first beat (also when
            // they have just gone).
            bool& tieIntoNext = run.tieIntoNext;
            CTrackMeasureArray* kept = undo ? nullptr : track->GetMeasureArray();
            for (int j = from; j <= to; ++j) {
                // A measure of nothing kept as its state, after one of the same
                // state and meter, is written as that one was: its copy needs
                // neither the measure made again nor the engraving steps.
                const SBlankMeasureState* blank = kept ? kept->GetState(j) : nullptr;
                // One engraved before and clean stays as it is, without being
                // made again to be asked (slices of the window start at one).
                if (blank && slotOf(results, j) && !tieIntoNext && !BlankNeedsEngraving(*track, j, *blank)) {
                    const SEngravedMeasure& slot = *slotOf(results, j);
                    if (CConductorMeasure* cm = conductor->GetMeasureAt(j)) meterState = cm->GetMeter();
                    if (slot.showMeter) meterState = slot.shownMeter;
                    run.blankIndex = slot.showMeter ? -1 : j;
                    run.blank = *blank;
                    run.blankMeterBefore = meterState;
                    continue;
                }
                // Engraved again, it is written as the one before when that
                // one allows (grace notes it led into the next no longer do).
                const SEngravedMeasure* old = blank ? slotOf(results, j).get() : nullptr;
                if (const SEngravedMeasure* before = blank && !(old && old->graceNotesIntoNext)
                                                         ? blankWrittenBefore(run, j, *blank)
                                                         : nullptr) {
                    // A pass that keeps its results (the window's) shares the
                    // one before rather than copy it: a song of many resting
                    // staves would hold a copy per staff measure.
                    if (sliceDone) {
                        auto copy = std::make_unique<SEngravedMeasure>(*before);
                        copy->written.index = j;
                        results.Set(j, std::move(copy));
                    } else {
                        results.Set(j, slotOf(results, j - 1));
                    }
                    run.blankIndex = j;
                    m_engravedNow.insert({track, j});
                    engravedNow[size_t(j)] = 1;
                    ++result.engraved;
                    continue;
                }
                const SBlankMeasureState blankState = blank ? *blank : SBlankMeasureState();
                CTrackMeasure* measure = track->GetMeasure(j, undo, CreateMissing::Yes);
                if (!measure) KE_INTERNAL_ERROR();
                CSharedEngravedMeasure slot = slotOf(results, j);
                if (!slot || tieIntoNext || NeedsEngraving(*measure)) {
                    const bool graceBefore = slot && slot->graceNotesIntoNext;
                    auto engraved = std::make_unique<SEngravedMeasure>();
                    const SEngravedMeasure* previous = j > results.first ? slotOf(results, j - 1).get() : nullptr;
                    const CMeterDef meterBefore = meterState;
                    run.blankIndex = -1;
                    if (blank && !tieIntoNext) {
                        run.blankIndex = j;
                        run.blank = blankState;
                        run.blankMeterBefore = meterBefore;
                    }
                    engraveTrackMeasure(*track, *measure, meterState, f, *engraved, previous);
                    // Kept for every staff measure, the order would outweigh most measures' chords.
                    engraved->written.ReleaseOrder();
                    slot = blank ? shareAlike(j, std::move(engraved)) : std::move(engraved);
                    results.Set(j, slot);
                    m_engravedNow.insert({track, j});
                    engravedNow[size_t(j)] = 1;
                    ++result.engraved;
                    tieIntoNext = graceBefore || slot->graceNotesIntoNext;
                    for (const SWrittenChord& c : slot->written.chords)
                        for (const SWrittenHead& h : c.heads) tieIntoNext = tieIntoNext || h.tiedToNextMeasure;
                } else {
                    tieIntoNext = false;
                    if (CConductorMeasure* cm = measure->GetConductorMeasure()) meterState = cm->GetMeter();
                    if (slot->showMeter) meterState = slot->shownMeter;
                }
                // Made from its state only to be engraved, a measure of nothing
                // goes back to it: a song of many resting tracks would hold a
                // made measure per track.
                if (blank && kept->GetHeldMeasure(j) == measure) kept->StandInBlankMeasures(j, j);
            }
        }
    };
    const auto finishMeasures = [&](int from, int to) {
        // Chord symbols take the song's style, and new ones their root spelling.
        std::vector<int> chordMeasures;
        for (int j = from; j <= to; ++j)
            if (engravedNow[size_t(j)]) chordMeasures.push_back(j);
        CEngraveChordName::RunAfterEngraving(*this, song, undo, chordMeasures);

        // What was engraved is clean; measures outside the range stay as they are.
        for (CTrack* t = song.GetFirstTrack(pos, 0); t; t = song.GetNextTrack(pos)) {
            if (m_options.onlyTrack && t != m_options.onlyTrack) continue;
            CTrackMeasureArray* measures = t->GetMeasureArray();
            for (int j = from; j <= to && j < t->GetMeasureCount(); ++j) {
                // A measure kept as its state is marked clean there, not made again.
                if (const SBlankMeasureState* state = measures ? measures->GetState(j) : nullptr) {
                    if (state->dirty) {
                        SBlankMeasureState clean = *state;
                        clean.dirty = 0;
                        measures->SetState(j, clean);
                    }
                    continue;
                }
                if (CTrackMeasure* m = t->GetMeasure(j, nullptr, CreateMissing::No)) m->SetDirtyFlag(false);
            }
        }
    };

    if (!sliceDone) {
        engraveMeasures(first, last);
        finishMeasures(first, last);
        return result;
    }
    const int perSlice = int(std::clamp<size_t>(sliceStaffMeasures / std::max<size_t>(runs.size(), 1), 1, INT_MAX));
    const auto tiesOver = [&](int j) {
        for (SStaffRun& run : runs)
            if (const SEngravedMeasure* m = slotOf(*run.results, j).get())
                for (const SWrittenChord& c : m->written.chords)
                    for (const SWrittenHead& h : c.heads)
                        if (h.tiedToNextMeasure) return true;
        return false;
    };
    for (int from = first; from <= last;) {
        int to = from + std::min(perSlice - 1, last - from);
        engraveMeasures(from, to);
        // The chord symbols of the slice follow their tied notes to the end.
        while (to < last && tiesOver(to)) {
            engraveMeasures(to + 1, to + 1);
            ++to;
        }
        finishMeasures(from, to);
        (*sliceDone)(from, to);
        // The slice's last measure stays while the next slice engraves on from it.
        const int keep = to < last ? to : to + 1;
        for (SStaffRun& run : runs)
            if (run.results->first < keep) run.results->StartAt(keep);
        from = to + 1;
    }
    return result;
}

void CMeasureEngravingPass::engraveTrackMeasure(CTrack& track, CTrackMeasure& measure, CMeterDef& meterState,
                                                const CEngravingFilter& filter, SEngravedMeasure& out,
                                                const SEngravedMeasure* previous) {
    SPopulateContext populate;
    populate.filter = &filter;
    populate.meterState = &meterState;
    populate.previous = previous;
    PopulateWrittenMeasure(track, measure, populate, out);
    if (track.IsConductor()) return;
    // Before values, beams and stems: a figure's notes become its written note.
    ShowOrnamentsInWrittenMeasure(track, measure, out);
    SWrittenMeasure& w = out.written;
    // What the measure before wrote past its barline goes on here, where the
    // voice zones take it: a single voice where no two voices are split, an
    // upper or lower voice where they are.
    if (previous && !previous->written.carried.empty())
        ContinueFromMeasureBefore(previous->written, w, [&measure](int voice, LONG position) {
            CTrackMeasureZone *single = nullptr, *upper = nullptr, *lower = nullptr;
            measure.FindZonesAt(CSlice::FromTicks(position), &single, &upper, &lower);
            return voice == kVoiceSingle ? single || (!upper && !lower) : !single;
        });

    SBeamAndTieContext beaming;
    beaming.ornamentSymbols = filter.m_bOrnamentSymbols != 0;
    BeamAndTie(w, beaming);
    ApplyBeamGroups(w, measure);
    // Once the written values have made their parts: the clef in force at
    // each chord, and the rests the user hid.
    RebuildMidMeasureClefs(measure, out);
    AssignClefsToChords(out);
    HideMarkedRests(measure, filter, w);

    // Drum keys on a percussion staff are places of instruments, not pitches.
    const bool drumStaff = track.IsDrumTrack() && out.clef == kClefPercussion;
    const int lines = track.GetStaffLineCount() > 0 ? track.GetStaffLineCount() : 5;
    if (drumStaff) {
        PlaceDrumNotes(w, lines);
    } else {
        SSpellingContext spelling;
        spelling.key = out.key;
        // A transposing track shown as written is spelled as if under a line
        // over the whole measure that moves it by its interval, in its written
        // key, so its heads keep their sound for export.
        if (const int shift = WrittenPitchOffset(track))
            spelling.octaveLines.push_back({std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), shift});
        AddOctaveLinesInForce(track, measure.GetIndex(), spelling.octaveLines);
        SpellStaffMeasure(w, spelling);
    }

    SetBeamDirections(w);
    SetStemDirections(w);
    SetSmallChordStemDirections(w);
    SNoteHeadContext heads;
    // The track's one drum head is for the one drum key a single line shows;
    // a kit on five lines keeps plain heads (cymbals get cross heads).
    heads.drumTrack = track.IsDrumTrack() != 0 && (!drumStaff || lines == 1);
    // The current part's staff may name its pitches in the heads; switching
    // parts re-engraves every measure.
    if (!drumStaff)
        if (CStaffArrangement* part = track.GetSong() ? track.GetSong()->GetCurrentStaffArrangement() : nullptr)
            if (const CStaffDescription* staff = part->FindStaffDescriptionOfTrack(&track))
                heads.easyNotes = staff->GetPitchNamesInNoteheads() != 0;
    SetNoteHeadKinds(w, heads);
    SetSecondsSides(w);
    SetAccidentalColumns(w);
    SetRestPositions(w);
    SStemContext stems;
    stems.drumsOnPercussionStaff = drumStaff;
    if (const int head = m_options.noteHeadWidth; head > 0)
        stems.separation = [head](const SWrittenMeasure& m, int left, int right) {
            // A head flipped right of an up stem, or left of a down stem, widens its chord.
            const SWrittenChord& l = m.chords[size_t(left)];
            const SWrittenChord& r = m.chords[size_t(right)];
            int reach = head, start = 0;
            for (const SWrittenHead& h : l.heads)
                if (l.stemDirection == 1 && h.leftOfStem == 0) reach = 2 * head;
            for (const SWrittenHead& h : r.heads)
                if (r.stemDirection == 2 && h.leftOfStem == 1) start = -head;
            return reach - start;
        };
    SetStemEnds(w, stems);
    SetVoiceOffsets(w, stems);
    SBeamFitContext fit;
    fit.beamSpacing = m_options.beamSpacing;
    ComputeBeamStemEnds(w, fit);
    PlaceDotsVertically(w);
    ReadStoredTieArcs(w, track);
    SetTieDirections(w);
}

}  // namespace KE
