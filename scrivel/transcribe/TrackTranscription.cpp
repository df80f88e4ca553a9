/*
 * Builds a track's written form in memory from its played notes. The notes are grouped into
 * clusters, the clusters get their written positions, and only then are notes and tuplet zones
 * created from them, so a step that moves clusters must come before that point. The later steps
 * refine the written form: durations, carried notes, clefs, voices, rests and octave lines.
 * Several of them rely on what earlier ones left, so their order matters.
 */
#include "scrivel/transcribe/TrackTranscription.h"

#include <algorithm>

#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/ClefChooser.h"
#include "scrivel/transcribe/CutSameVoiceOverlaps.h"
#include "scrivel/transcribe/DropShortTiedContinuations.h"
#include "scrivel/transcribe/DrumVoices.h"
#include "scrivel/transcribe/DurationAssigner.h"
#include "scrivel/transcribe/HeldNoteContinuation.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/OctaveLineChooser.h"
#include "scrivel/transcribe/RemoveEmptyNotes.h"
#include "scrivel/transcribe/RemoveRestsAndOverlaps.h"
#include "scrivel/transcribe/RhythmQuantiser.h"
#include "scrivel/transcribe/SamePitchCollisions.h"
#include "scrivel/transcribe/SoloStagger.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/TupletZoneCreation.h"
#include "scrivel/transcribe/VoiceSplitter.h"
#include "scrivel/transcribe/WrittenNoteCreation.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

// For a single track: makes a grid of its own and hands it to the overload below, which does the
// work.
std::unique_ptr<CWrittenTrack> TranscribeTrackToWritten(const CTrack& track, const CTranscriptionOptions& options) {
    return TranscribeTrackToWritten(track, options, std::make_shared<const CMeasureGrid>(track.GetConductor()));
}

std::unique_ptr<CWrittenTrack> TranscribeTrackToWritten(const CTrack& track, const CTranscriptionOptions& options,
                                                        const std::shared_ptr<const CMeasureGrid>& sharedGrid) {
    const CConductor* conductor = track.GetConductor();
    const CMeasureGrid& grid = *sharedGrid;
    auto written = std::make_unique<CWrittenTrack>(&track, sharedGrid);

    CNoteClusterArray clusters;
    // True asks for work times through the tempo map, so that they follow real time rather than
    // ticks when there is a conductor stream.
    clusters.GetNotes().GatherTrackNotes(&track, true);
    clusters.BuildClusters(options.soloMode != 0);
    clusters.ComputeTimes();

    // A track without notes skips this block but still gets its clefs and as many measures as the
    // grid stores.
    if (clusters.GetSize() > 0) {
        CRhythmQuantiser(clusters, options, grid).QuantiseRhythm();
        // This step and the next move clusters, so they follow the quantiser that sets the
        // positions and precede the notes made from them.
        if (options.soloMode) StaggerSoloClusters(clusters, grid);
        SeparateSamePitchCollisions(clusters, grid);
        CreateWrittenNotes(clusters, *written);
        CreateTupletZones(clusters, *written);
        // 500000 microseconds a quarter note, or 120 quarter notes a minute, is MIDI's tempo when
        // none is given.
        const std::int32_t tempo = conductor ? conductor->GetTempoAtTick(0, 0, nullptr, nullptr) : 500000;
        const int measures = std::max(written->GetMeasureCount(), track.GetMeasureCount());
        CDurationAssigner(clusters, *written, tempo, measures).AssignDurations();
        for (int i = 0; i < written->GetMeasureCount(); ++i) {
            CWrittenMeasure& m = *written->GetMeasure(i);
            // A run of measures of nothing is passed over: nothing sounds into them.
            if (written->NothingReaches(i)) continue;
            // Measures are taken from first to last, so when notes are carried in, the measure
            // before has already been dealt with.
            RemoveEmptyNotes(*written, m);
            CarryFromPreviousMeasure(*written, m);
            CutSameVoiceOverlaps(*written, m);
        }
    }
    // As many measures as the song has.
    if (grid.GetStoredCount() > 0) written->GetOrCreateMeasure(grid.GetStoredCount() - 1);

    ChooseClefs(*written, SClefSettings::FromTrack(track));

    // A drum kit's voices follow its hands and feet, not the pitches.
    const bool drumKit = IsWrittenAsDrumKit(track);

    for (int i = 0; i < written->GetMeasureCount(); ++i) {
        CWrittenMeasure& m = *written->GetMeasure(i);
        if (written->NothingReaches(i)) continue;
        CarryIntoSlices(*written, m, false);
        // Before the split: notes held past a tuplet zone's edge show there
        // whether the voices part or run on together after it.
        EnsureTupletZoneSlices(*written, m);
        if (options.splitVoices && !drumKit) CVoiceSplitter(*written, m).SplitVoices();
        m.NormaliseZones();
        for (int v = kWrittenVoiceSingle; v <= kWrittenVoiceLower; ++v)
            DropShortTiedContinuations(*written, m, nullptr, v);
    }

    // Rests are filled only for a limit below kNeverRemoveRests; either this or overlap removal is
    // enough to run the pass.
    const bool fillRests = options.smallestKeptRest < kNeverRemoveRests;
    if (options.removeOverlaps || fillRests)
        for (int i = 0; i < written->GetMeasureCount(); ++i)
            if (!written->GetMeasure(i)->HoldsNothing())
                RemoveRestsAndOverlaps(*written, *written->GetMeasure(i), fillRests, options.removeOverlaps != 0,
                                       options.smallestKeptRest);
    // After the clean-up, which may cut a held note away from a voice's start.
    if (options.splitVoices && !drumKit)
        for (int i = 0; i < written->GetMeasureCount(); ++i)
            if (!written->GetMeasure(i)->HoldsNothing()) CVoiceSplitter::MarkLateEntryRests(*written->GetMeasure(i));
    // Takes the place of the pitch-based split skipped above for a kit, and comes after any
    // clean-up of rests and overlaps.
    if (drumKit) WriteDrumVoices(*written, conductor);

    MarkEndsAndMergeContinuations(*written);
    written->RemoveEmptySlices();
    // Once every note has its written end, which the lines must not cut.
    ChooseOctaveLines(*written, SClefSettings::FromTrack(track).writtenShift);
    return written;
}

}  // namespace KE
