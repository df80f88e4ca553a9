/*
 * Makes two hand tracks from one track by transcribing it afresh into a written form, lending that
 * form the source's keys, dividing it, and putting each hand through the same finishing pass as an
 * ordinary transcription. Split calls the key helper itself but not CopyLyrics, which needs a
 * target track that already exists.
 */
#include "scrivel/transcribe/TrackHandSplit.h"

#include "scrivel/engrave/EngraveTextCell.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

int CTrackHandSplit::Split(CTrack& track, CUndoManager* undo, const CTranscriptionOptions& options,
                           SHandSplitResult& result) {
    try {
        std::unique_ptr<CWrittenTrack> written = TranscribeTrackToWritten(track, options);
        // A fresh transcription finds no key: the hands keep the ones the source's measures show.
        if (written) TakeKeysOfTrack(track, *written);
        if (!written || !CHandSplitter::SplitHands(track, undo, options, *written, result)) return 0;
        // A hand without a written form is passed over, and the split still counts as done.
        if (result.rightWritten) FinishTrackTranscription(options, *result.rightHand, *result.rightWritten, undo);
        if (result.leftWritten) FinishTrackTranscription(options, *result.leftHand, *result.leftWritten, undo);
        return 1;
    } catch (const COndrelException& e) {
        const std::string message = "Cannot split hands. " + e.GetMessage();
        SetLastEngineError(e.GetCode(), message.c_str(), e.GetDetail().c_str());
        return 0;
    }
}

void CTrackHandSplit::TakeKeysOfTrack(CTrack& track, CWrittenTrack& written) {
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        // A missing measure is not made just to read its key; its place in the written form is
        // left alone.
        const CTrackMeasure* measure = track.GetMeasure(i, nullptr, CreateMissing::No);
        if (!measure) continue;
        SWrittenKey& key = written.GetOrCreateMeasure(i)->key;
        key.key = measure->GetWrittenKey();
        key.givenAsWritten = true;
        key.keyChange = measure->GetKeyChangeFlag();
        key.set = true;
    }
}

void CTrackHandSplit::CopyLyrics(CTrack& source, CTrack& target, CUndoManager* undo) {
    bool any = false;
    for (CTrackMeasureSlice* s = source.FindSliceAtOrAfter(CLocation(0, CSlice::FromTicks(0))); s;
         s = source.GetNextSlice(s)) {
        CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(undo, CreateMissing::No);
        if (!lyric) continue;
        const CLocation at = s->GetLocation();
        // The target may have no slice here, as where only the other hand plays, so one is made to
        // hold the lyric.
        CTrackMeasureSlice* slice = target.FindOrCreateSliceAt(at.m_measure, at.m_slice, undo,
                                                               SliceCreation::MeasureAndSlice);
        CTrackMeasureSliceEngrave* copy = slice->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
        copy->SetText(undo, lyric->GetText());
        auto* from = dynamic_cast<CEngraveTextCell*>(lyric);
        auto* to = dynamic_cast<CEngraveTextCell*>(copy);
        // The text alone does not say that a lyric is hidden, so the flag is carried over
        // separately.
        if (from && to && from->IsHiddenCell()) to->SetHidden(undo, 1);
        any = true;
    }
    // Runs once after the walk, as copies may stand on slices where the target has no note.
    if (any) target.ReattachStrayLyrics(undo, 120, 120, false);
}

}  // namespace KE
