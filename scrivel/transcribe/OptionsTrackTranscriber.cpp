/*
 * Stops with an internal error on a null track, otherwise hands the call on to a free function.
 */
#include "scrivel/transcribe/OptionsTrackTranscriber.h"

#include "scrivel/foundation/OndrelException.h"

namespace KE {

void COptionsTrackTranscriber::TranscribeTrack(CUndoManager* undo, CTrack* track) {
    if (!track) KE_INTERNAL_ERROR();
    // The KE:: prefix is needed: inside the class the bare name finds the member function.
    KE::TranscribeTrack(m_options, m_progress, *track, undo);
}

void COptionsTrackTranscriber::RetranscribeTrack(CUndoManager* undo, CTrack* track, const CLocation& start,
                                                 const CLocation& end) {
    if (!track) KE_INTERNAL_ERROR();
    KE::RetranscribeTrack(*track, undo, m_options, m_progress, start, end, kLyricTolerance);
}

}  // namespace KE
