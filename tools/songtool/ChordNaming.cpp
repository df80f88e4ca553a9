/*
 * Resolves the style name and the optional bass track first, so a bad option fails before
 * recognition starts. Recognition then runs over the tracks that are not drums, up to the
 * conductor's end location, and the bass pass follows on the same score. Exceptions from either
 * step come back as a failed result.
 */
#include "tools/songtool/ChordNaming.h"

#include <vector>

#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordStyle.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace songtool {

namespace {

// No one watches a batch run: every progress report goes on.
int keepGoing(int code, void*) { return code == KE::CChordAnalysisOptions::kProgressRequest ? 1 : 0; }

// Ties the callback to a scope, so it is cleared on an exception too. It resets to null rather
// than to an earlier callback, so scopes must not be nested.
struct HostScope {
    HostScope() { KE::SetEngineHostCallback(&keepGoing); }
    ~HostScope() { KE::SetEngineHostCallback(nullptr); }
};

KE::CTrack* findTrack(const std::vector<KE::CTrack*>& tracks, const std::string& wanted) {
    // One to four digits are a position, never a name: "3" gives tracks[2], and "0" or a number
    // past the end gives null. The length limit keeps stoul in range; "10000" is looked up as a
    // name.
    if (!wanted.empty() && wanted.size() <= 4 && wanted.find_first_not_of("0123456789") == std::string::npos) {
        const size_t index = std::stoul(wanted);
        return index >= 1 && index <= tracks.size() ? tracks[index - 1] : nullptr;
    }
    // With duplicate names the first track wins.
    for (KE::CTrack* track : tracks)
        if (track->GetName() == wanted) return track;
    return nullptr;
}

}  // namespace

bool FindChordStyle(const std::string& name, KE::ChordStyle& style) {
    if (name == "Default") {
        style = KE::ChordStyle();
        style.m_strName = name;
        return true;
    }
    for (const KE::ChordStyle& builtIn : KE::BuiltInChordStyles)
        if (builtIn.m_strName == name) {
            style = builtIn;
            return true;
        }
    return false;
}

KE::CEngineResult NameChordsForRoad(KE::CSong& song, const ChordOptions& chords) {
    KE::CChordAnalysisOptions options;
    if (!FindChordStyle(chords.style, options.chordStyle))
        return KE::CEngineResult::Failure(KE::kInternalErrorCode, "unknown chord style " + chords.style);
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    KE::CTrack* bass = nullptr;
    // Searched in the full list, before drums are dropped, so that the numbers count every
    // collected track.
    if (!chords.bass.empty() && !(bass = findTrack(tracks, chords.bass)))
        return KE::CEngineResult::Failure(KE::kInternalErrorCode, "--chord-bass: the song has no track " + chords.bass +
                                                                      " (give its number from 1 to " +
                                                                      std::to_string(tracks.size()) + " or its name)");
    // A drum's note numbers pick instruments, not pitches: they would add
    // notes to the chords (a hi-hat's F#, an open hi-hat's Bb).
    std::vector<KE::CTrack*> harmony;
    for (KE::CTrack* track : tracks)
        if (!track->IsDrumTrack() && track->GetMidiChannel() != KE::kDrumChannel) harmony.push_back(track);
    KE::CConductor* conductor = song.GetConductor();
    // Nothing to analyse is a success, and the song's undo setting is still untouched.
    if (harmony.empty() || !conductor || conductor->GetMeasureCount() == 0) return KE::CEngineResult::Success();
    // A batch run undoes nothing.
    song.SetUndoEnabled(0);
    KE::CScore score(&song, nullptr);
    score.SetCurrentLocation(conductor->GetEndLocation());
    const KE::CLocation end = conductor->GetEndLocation();
    std::string message;
    bool named = false;
    try {
        HostScope host;
        named = KE::CChordTranscription::TranscribeChordNames(
            score, harmony, KE::CLocation(0, KE::CSlice::FromTicks(0)), end, options, message);
        // Runs only after naming succeeded, and inside the try so that its exceptions are caught
        // below as well.
        if (named && bass) KE::CChordTranscription::SetChordBassFromTrack(score, *bass, 0, -1);
    } catch (...) {
        return KE::CEngineResult::FromCurrentException("chord naming", KE::kInternalErrorCode,
                                                       "The chords could not be named.");
    }
    // Without a message, naming nothing is not an error.
    if (!named && !message.empty()) return KE::CEngineResult::Failure(KE::kInternalErrorCode, message);
    return KE::CEngineResult::Success();
}

}  // namespace songtool
