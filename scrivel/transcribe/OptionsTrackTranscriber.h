#pragma once
// The transcription as the song model asks for it (splitting, merging and
// re-barlining): one options record chosen by the application, handed
// through unchanged; re-transcription moves lyrics with the notes as the
// staff commands do.
#include <utility>

#include "scrivel/song/TrackTranscriber.h"
#include "scrivel/transcribe/TranscriptionDriver.h"

namespace KE {

class COptionsTrackTranscriber : public CTrackTranscriber {
public:
    explicit COptionsTrackTranscriber(const CTranscriptionOptions& options, TranscriptionProgress progress = {})
        : m_options(options), m_progress(std::move(progress)) {}

    void TranscribeTrack(CUndoManager* undo, CTrack* track) override;
    void RetranscribeTrack(CUndoManager* undo, CTrack* track, const CLocation& start, const CLocation& end) override;

    // How far from its tick a lyric may move onto a note.
    static constexpr LONG kLyricTolerance = 60;

private:
    const CTranscriptionOptions& m_options;
    TranscriptionProgress m_progress;
};

}  // namespace KE
