/*
 * Reads a MIDI file into a new song and transcribes it with the options from the command line.
 * TranscribeForRoad is also called on a recorded take, which was never read from a file. Failures
 * come back as results, and exceptions thrown by the transcription are turned into them.
 */
#include "tools/songtool/Road.h"

#include <string>
#include <vector>

#include "scrivel/events/EventKeySig.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"

namespace songtool {

KE::CEngineResult ReadMidiForRoad(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    KE::CMidiImportOptions options;
    options.makeTrackParts = false;
    options.quiet = true;
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(path, *song, options);
    if (!result) song.reset();
    return result;
}

KE::CTranscriptionOptions MakeTranscriptionOptions(const RoadOptions& road) {
    KE::CTranscriptionOptions options;
    // The style goes first, so that the settings below stand whatever it sets.
    options.ApplyRhythmStyle(road.style);
    options.splitVoices = 1;
    options.removeOverlaps = 1;
    options.graceNotes = options.trills = options.tremolos = 1;
    options.smallestKeptRest = road.smallestKeptRest;
    options.keepBlankMeasuresAsState = road.keepBlankMeasuresAsState;
    return options;
}

KE::CEngineResult TranscribeForRoad(KE::CSong& song, const RoadOptions& road) {
    song.SetUndoEnabled(0);
    KE::SImportTranscriptionOptions import;
    import.splitHands = road.splitHands;
    if (road.fixedKey) {
        import.keyCount = road.keyCount;
        import.keyKind = road.keyKind;
        // The key asked for stands in for the file's key events.
        if (KE::CConductor* conductor = song.GetConductor()) {
            // Collected first and deleted afterwards, since deleting an event during the walk
            // would lose the way to the next one.
            std::vector<KE::CMidiEvent*> keys;
            for (KE::CMidiEvent* e = conductor->GetNextEvent(nullptr); e; e = e->GetNext())
                if (dynamic_cast<KE::CEventKeySig*>(e)) keys.push_back(e);
            for (KE::CMidiEvent* e : keys) e->Delete(nullptr);
            conductor->SetKeyFromFile(false);
        }
    }
    try {
        if (KE::TranscribeImportedSong(song, MakeTranscriptionOptions(road), import))
            return KE::CEngineResult::Success();
    } catch (...) {
        // Catches everything, so a caller has only the result to check.
        return KE::CEngineResult::FromCurrentException("transcription", KE::kInternalErrorCode,
                                                       "The song could not be transcribed.");
    }
    // Transcription can also fail without throwing; the reason is then the engine's last error. A
    // code of 0 is replaced, so that the failure still carries an error code.
    std::string message, detail;
    const std::int32_t code = KE::GetLastEngineError(&message, &detail);
    return KE::CEngineResult::Failure(code ? code : KE::kInternalErrorCode,
                                      message.empty() ? "The song could not be transcribed." : message, detail);
}

}  // namespace songtool
