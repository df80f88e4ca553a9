#include "scrivel/transcribe/TranscriptionDriver.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "scrivel/engrave/OrnamentRecognition.h"
#include "scrivel/engrave/SoundChangeCells.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasureArray.h"
#include "scrivel/song/CopyRegionOptions.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/DrumVoices.h"
#include "scrivel/transcribe/EventTimesToMilliseconds.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/KeySignaturePlan.h"
#include "scrivel/transcribe/MeasureGrid.h"
#include "scrivel/transcribe/MeterInference.h"
#include "scrivel/transcribe/TextEventCells.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"
#include "scrivel/transcribe/WrittenTrackWriter.h"

namespace KE {

namespace {

// Lyrics further than this from a note slice stay where they are.
constexpr LONG kStrayLyricWindow = 120;

// What re-transcription raises when the caller's progress callback stops it.
constexpr std::int32_t kRetranscriptionAborted = 10780;
constexpr std::int32_t kSongTooLarge = 10785;
// Every track gets a measure for each of the song's measures, and each costs
// about a kilobyte through the engraving and the layout: a short file with
// many tracks and a note far off would otherwise ask for gigabytes.
constexpr std::int64_t kMaxTrackMeasures = 500000;

void refuseTooLarge(CSong& song) {
    std::vector<CTrack*> all;
    song.GetTrackList()->CollectTracks(all, 0);
    const int measures = song.GetConductor()->GetMeasureCount();
    if (std::int64_t(all.size()) * measures > kMaxTrackMeasures)
        RaiseEngineError(kSongTooLarge, "The song is too large: " + std::to_string(all.size()) + " tracks of " +
                                            std::to_string(measures) + " measures each; at most " +
                                            std::to_string(kMaxTrackMeasures) +
                                            " measures in all tracks together are allowed.");
}

void reportProgress(const TranscriptionProgress& progress, int percent) {
    if (progress && !progress(percent))
        RaiseEngineError(kRetranscriptionAborted, "Re-Transcription aborted at user request");
}

// Grows the region by whole measures until no played note crosses one of its
// edges: the region's clear and copy take a note whole or not at all, so a
// crossing note would be lost. True when the region now reaches the song's end.
bool widenToWholeNotes(const CTrack& track, const CConductor& conductor, CLocation& start, CLocation& to,
                       bool toTheEnd) {
    const CEventStream* stream = track.GetEventStream();
    const CLocation songEnd(conductor.GetMeasureCount(), g_sliceZero);
    for (bool changed = true; changed && stream;) {
        changed = false;
        const std::int32_t startTick = conductor.GetTickOfLocation(start);
        const std::int32_t endTick = toTheEnd ? INT32_MAX : conductor.GetTickOfLocation(to);
        std::int32_t earliest = startTick, latest = endTick;
        for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn()) continue;
            const std::int32_t on = e->GetTick(), off = static_cast<CEventNoteOn*>(e)->GetEndTime();
            if (on < startTick && off > startTick) earliest = std::min(earliest, on);
            if (on >= startTick && on < endTick && off > endTick) latest = std::max(latest, off);
        }
        if (earliest < startTick) {
            start = CLocation(conductor.GetLocationOfTick(earliest).m_measure, g_sliceZero);
            changed = true;
        }
        if (latest > endTick) {
            const CLocation at = conductor.GetLocationOfTick(latest);
            to = CLocation(at.m_measure + (at.m_slice.IsZero() ? 0 : 1), g_sliceZero);
            toTheEnd = !(to < songEnd);
            changed = true;
        }
    }
    return toTheEnd;
}

// The region copy makes the pieces of a note again without their ties; the
// copy's pieces take them from the pieces they were copied from.
void keepTies(CTrack& source, CTrack& target, const CLocation& from, const CLocation& to, CUndoManager* undo) {
    const int last = std::min(to.m_measure, source.GetMeasureCount() - 1);
    for (int i = from.m_measure; i <= last; ++i) {
        CTrackMeasure* measure = source.GetMeasure(i, undo, CreateMissing::No);
        for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext()) {
            const CLocation at = s->GetLocation();
            if (at < from || !(at < to)) continue;
            for (CTrackMeasureNote* n : s->GetNotes()) {
                if (!n->IsTieContinuation()) continue;
                CTrackMeasureNote* copy = target.FindNoteAt(at, n->GetPitch(), n->GetVoice());
                if (copy && copy->GetPrevPiece() && !copy->IsTieContinuation()) copy->SetTieContinuation(undo, 1);
            }
        }
    }
}

bool isLeftAlone(const CTrack* track) { return !track || track->IsConductor() || track->IsExcludedFromTranscription(); }

std::vector<CTrack*> songTracks(CSong& song, const STranscribeSongArgs& args) {
    if (!args.tracks.empty()) return args.tracks;
    std::vector<CTrack*> tracks;
    if (CTrackList* list = song.GetTrackList()) list->CollectTracks(tracks, 0);
    return tracks;
}

bool concertPitch(CSong& song) {
    const CStaffArrangement* part = song.GetCurrentStaffArrangement();
    return part && !part->GetShowTransposedPitches();
}

// The keys of the plan on every measure of every track; a fixed key of a
// recorded take only on the measures the take covers.
void applyKeys(CSong& song, const CKeySignaturePlan& plan, const STranscribeSongArgs& args, bool fixedKey,
               bool keepBlankMeasuresAsState, CTranscribedTracks& written, CUndoManager* undo) {
    std::vector<CTrack*> all;
    song.GetTrackList()->CollectTracks(all, 0);
    // A track with key events of its own keeps them on its staff.
    const CMeasureGrid grid(song.GetConductor());
    std::vector<std::pair<const CTrack*, CKeySignaturePlan>> own;
    for (CTrack* track : all)
        if (auto keys = PlanTrackKeySignatures(*track, grid, concertPitch(song))) own.emplace_back(track, *keys);
    auto keysOf = [&](const CTrack* track) -> const CKeySignaturePlan& {
        auto it = std::find_if(own.begin(), own.end(), [&](const auto& entry) { return entry.first == track; });
        return it == own.end() ? plan : it->second;
    };
    for (CTrack* track : all) {
        const int count = track->GetMeasureCount();
        int first = 0, last = count - 1;
        if (fixedKey) {
            if (args.keyFirstMeasure >= 0) first = args.keyFirstMeasure;
            if (args.keyLastMeasure >= 0) last = std::min(last, args.keyLastMeasure);
        }
        // Measures of nothing kept as their state take their keys there.
        CTrackMeasureArray* measures = song.GetActiveUndoManager() ? nullptr : track->GetMeasureArray();
        // A run of measures of one kept state and one key comes out alike:
        // worked out once per run (kept states are shared and never freed).
        const SBlankMeasureState* runKept = nullptr;
        const SWrittenKey* runKey = nullptr;
        SBlankMeasureState runState;
        for (int i = first; i <= last; ++i) {
            if (const SBlankMeasureState* kept = measures ? measures->GetState(i) : nullptr) {
                const SWrittenKey& key = keysOf(track).GetKey(i);
                if (kept != runKept || &key != runKey) {
                    runState = *kept;
                    WriteTranscribedKey(runState, track->GetTransposition(), key);
                    runKept = kept;
                    runKey = &key;
                }
                if (!(runState == *kept)) measures->SetState(i, runState);
            } else if (CTrackMeasure* m = track->GetMeasure(i, undo, CreateMissing::No)) {
                WriteTranscribedKey(*m, keysOf(track).GetKey(i), undo);
            }
        }
        track->MarkAllMeasuresDirty();
        if (keepBlankMeasuresAsState && !undo)
            if (CTrackMeasureArray* measures = track->GetMeasureArray()) measures->StandInBlankMeasures();
    }
    for (auto& [track, w] : written) {
        if (!w) continue;
        for (int i = 0; i < w->GetMeasureCount(); ++i)
            if (!fixedKey || (i >= args.keyFirstMeasure && (args.keyLastMeasure < 0 || i <= args.keyLastMeasure)))
                w->GetMeasure(i)->key = keysOf(track).GetKey(i);
    }
    // The song's keys stay on the conductor's measures too: the key events
    // consumed below are written again from there when the song becomes a
    // MIDI file.
    if (CConductor* conductor = song.GetConductor())
        for (int i = 0; i < conductor->GetMeasureCount(); ++i)
            if (!fixedKey || (i >= args.keyFirstMeasure && (args.keyLastMeasure < 0 || i <= args.keyLastMeasure)))
                if (CTrackMeasure* m = conductor->GetMeasure(i, undo, CreateMissing::No))
                    WriteTranscribedKey(*m, plan.GetKey(i), undo);
    for (CEventKeySig* e : plan.consumedEvents) e->Delete(undo);
    for (const auto& [track, keys] : own)
        for (CEventKeySig* e : keys.consumedEvents) e->Delete(undo);
}

// Measures at the song's end that nothing is written or played in: a release
// or an end of track a few ticks past the last barline would make one. Only
// the measures go; every event stays where it is.
void dropEmptyTrailingMeasures(CSong& song, CConductor& conductor, CTranscribedTracks& written, CUndoManager* undo) {
    std::vector<CTrack*> all;
    song.GetTrackList()->CollectTracks(all, 0);
    std::int32_t lastAttack = -1;
    // A stream is in tick order: its last attack is the first one from the tail.
    for (CTrack* track : all)
        for (CMidiEvent* e = track->GetEventStream() ? track->GetEventStream()->GetTail() : nullptr; e;
             e = e->GetPrev())
            if (e->IsNoteOn() || e->IsLyric()) {
                lastAttack = std::max(lastAttack, e->GetTick());
                break;
            }
    const int count = conductor.GetMeasureCount();
    int keep = count;
    while (keep > 1 && conductor.GetMeasureStartTick(keep - 1) > lastAttack) {
        bool empty = true;
        for (CTrack* track : all) {
            CTrackMeasure* m = track->GetMeasure(keep - 1, nullptr, CreateMissing::No);
            empty = empty && (!m || !m->GetFirstSlice());
        }
        if (!empty) break;
        --keep;
    }
    if (keep == count) return;
    const bool final = conductor.HasFinalBarline();
    for (CTrack* track : all)
        if (track->GetMeasureCount() > keep) track->RemoveMeasures(undo, keep, track->GetMeasureCount() - keep, false);
    conductor.GetConductorMeasures()->DeleteMeasures(undo, keep, count - keep);
    if (final) conductor.MoveFinalBarlineToEnd(undo, 0, 0);
    for (auto& [track, w] : written)
        if (w) w->DropTrailingEmptyMeasures(keep);
}

}  // namespace

CUndoManager* GetSongEditContext(CSong& song) {
    CUndoManager* undo = song.GetActiveUndoManager();
    return undo && undo->IsTransactionOpen() ? undo : nullptr;
}

void FinishTrackTranscription(const CTranscriptionOptions& options, CTrack& track, CWrittenTrack& written,
                              CUndoManager* undo) {
    WriteTranscribedTrack(track, written, undo, options.keepBlankMeasuresAsState);
    // The grace-note pass below replaces note-on events; the written form,
    // which the hand split and key detection read later, keeps only values.
    written.ForgetEvents();
    // Ornaments of an earlier transcription go; runs of the new notes may become new ones.
    const CLocation start(0, g_sliceZero);
    const CLocation end = track.GetEndLocation();
    RemoveEngraveOrnamentsInRange(undo, track, start, end, SRemoveOrnamentsOptions());
    // A drum hit close before another is no grace of it when the two lie in
    // different voices (a hi-hat before a kick); the kit keeps its hits.
    if (options.graceNotes && !IsWrittenAsDrumKit(track))
        CTrackGraceNotes::ConvertToAppoggiatura(undo, track, start, end);
    if (options.trills || options.tremolos)
        RecognizeOrnaments(undo, track, start, end, options.trills != 0, options.tremolos != 0);
    track.SetTranscribed(1);
    if (ConvertLyricEventsToEngraved(track, options.longestShownLyric, undo))
        track.ReattachStrayLyrics(undo, kStrayLyricWindow, kStrayLyricWindow, false);
    CreateSoundChangeCells(&track, undo);
    track.MarkAllMeasuresDirty();
    if (options.keepBlankMeasuresAsState && !undo)
        if (CTrackMeasureArray* measures = track.GetMeasureArray()) measures->StandInBlankMeasures();
}

int TranscribeTrack(const CTranscriptionOptions& options, const TranscriptionProgress& progress, CTrack& track,
                    CUndoManager* undo, std::unique_ptr<CWrittenTrack>* written) {
    (void)progress;
    std::unique_ptr<CWrittenTrack> w = TranscribeTrackToWritten(track, options);
    FinishTrackTranscription(options, track, *w, undo);
    if (written) *written = std::move(w);
    return 1;
}

void RetranscribeTrack(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options,
                       const TranscriptionProgress& progress, const CLocation& start, const CLocation& end,
                       LONG lyricTolerance) {
    CSong* song = track.GetSong();
    CConductor* conductor = track.GetConductor();
    if (!song || !song->GetTrackList() || !conductor || track.IsConductor() || !(start < end)) KE_INTERNAL_ERROR();
    reportProgress(progress, 0);
    // Lyrics go back to events at their ticks so that they can find the new
    // note slices; without a tolerance too, or the region's would be cleared away.
    ConvertEngravedLyricsToEvents(track, undo);

    // A region that reaches the song's end takes every event after its start,
    // wherever the measures end; no played note may cross an edge.
    const CLocation songEnd(conductor->GetMeasureCount(), g_sliceZero);
    CLocation from = start, to = end;
    const bool toTheEnd = widenToWholeNotes(track, *conductor, from, to, !(end < songEnd));
    if (toTheEnd) to = CLocation(std::max(track.GetMeasureCount(), conductor->GetMeasureCount()), g_sliceZero);

    // The old ornaments go first: their performed notes are events of the track.
    RemoveEngraveOrnamentsInRange(undo, track, from, to, SRemoveOrnamentsOptions());
    track.SplitNotesAt(undo, from, nullptr, nullptr);
    if (!toTheEnd) track.SplitNotesAt(undo, to, nullptr, nullptr);

    CTrack* scratch = song->GetTrackList()->AddTrack(undo, Placement::After, nullptr);
    if (!scratch) KE_INTERNAL_ERROR();
    scratch->CopyAllSettingsFrom(&track);
    const std::int32_t startTick = conductor->GetTickOfLocation(from);
    std::int32_t endTick = conductor->GetTickOfLocation(to);
    if (toTheEnd && track.GetEventStream()->GetTail())
        endTick = std::max(endTick, track.GetEventStream()->GetTail()->GetTick() + 1);
    scratch->GetEventStream()->CopyRange(undo, nullptr, track.GetEventStream(), false, startTick, endTick, startTick,
                                         nullptr);
    TranscribeTrack(options, progress, *scratch, undo);
    reportProgress(progress, 50);

    if (toTheEnd) to = CLocation(std::max(to.m_measure, scratch->GetMeasureCount()), g_sliceZero);
    CEventCopyFilter everything;
    track.ClearRegion(undo, &everything, from, to, false);
    SCopyRegionOptions copy;
    // The keys of the measures are the song's; the scratch track has none.
    copy.copyKeys = false;
    track.CopyRegion(undo, &everything, scratch, copy, from, to, from);
    keepTies(*scratch, track, from, to, undo);
    song->GetTrackList()->DeleteTrack(undo, scratch);
    track.MarkAllMeasuresDirty();

    if (ConvertLyricEventsToEngraved(track, options.longestShownLyric, undo) && lyricTolerance > 0)
        track.ReattachStrayLyrics(undo, lyricTolerance, lyricTolerance, false);
    reportProgress(progress, 100);
}

int TranscribeSong(CSong& song, const CTranscriptionOptions& options, const STranscribeSongArgs& args,
                   CTranscribedTracks* written) {
    CTranscribedTracks local;
    CTranscribedTracks& out = written ? *written : local;
    try {
        CUndoManager* undo = GetSongEditContext(song);
        const std::vector<CTrack*> tracks = songTracks(song, args);
        if (std::all_of(tracks.begin(), tracks.end(), isLeftAlone)) return 1;
        CConductor* conductor = song.GetConductor();
        if (!conductor) KE_INTERNAL_ERROR();

        if (!args.keepMeters) {
            if (!args.skipTempoConversion) ConvertEventTimesToMilliseconds(*song.GetTrackList(), undo);
            InferMeterAndPulse(*song.GetTrackList(), undo);
        }

        // Transcribing a track writes it out to the song's end.
        refuseTooLarge(song);
        const CWrittenTrack* before = nullptr;
        // One grid of the song's measures for the tracks: a track whose
        // notes sound past the end appends measures, and the grid is made again.
        std::shared_ptr<const CMeasureGrid> trackGrid;
        for (CTrack* track : tracks) {
            if (isLeftAlone(track) || track->IsTranscribed()) continue;
            if (!trackGrid || trackGrid->GetStoredCount() != conductor->GetMeasureCount())
                trackGrid = std::make_shared<const CMeasureGrid>(conductor);
            std::unique_ptr<CWrittenTrack> w = TranscribeTrackToWritten(*track, options, trackGrid);
            FinishTrackTranscription(options, *track, *w, undo);
            // Kept for key detection: the forms share the song's one grid.
            if (w && before) w->ShareGridOf(*before);
            if (w) before = w.get();
            // Hand splitting writes its hands over the whole written form;
            // the others' forms serve key detection alone from here on.
            if (w) w->SetSplitsHands(ShouldSplitHands(*w));
            if (w && !w->SplitsHands()) {
                w->DropTrailingBareMeasures();
                w->ReleaseBareMeasures();
            }
            out[track] = std::move(w);
        }

        ConvertChordNameEventsToEngraved(*conductor, undo);
        if (args.dropEmptyEnd) dropEmptyTrailingMeasures(song, *conductor, out, undo);

        // Every track as long as the conductor.
        const int measures = conductor->GetMeasureCount();
        std::vector<CTrack*> all;
        song.GetTrackList()->CollectTracks(all, 0);
        refuseTooLarge(song);
        for (CTrack* track : all) track->EnsureMeasureCount(undo, measures);

        // Drum notes name sounds, not pitches: a closed hi-hat would count as an F sharp.
        std::vector<const CWrittenTrack*> forDetection;
        for (const auto& [track, w] : out)
            if (w && !track->IsDrumTrack() && track->GetMidiChannel() != kDrumChannel) forDetection.push_back(w.get());
        const CMeasureGrid grid(conductor);
        const bool fixedKey = !conductor->GetKeyFromFile() && args.keyCount >= 0;
        const CKeySignaturePlan plan = PlanSongKeySignatures(*conductor, grid, forDetection, args.keyCount,
                                                             args.keyKind, args.keyChangeFlag, concertPitch(song));
        applyKeys(song, plan, args, fixedKey, options.keepBlankMeasuresAsState, out, undo);

        conductor->MarkAllLayoutsChanged(undo);
        return 1;
    } catch (const COndrelException& e) {
        SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
        return 0;
    }
}

}  // namespace KE
