/*
 * Clears the chord at the insertion point of a step-time entry and finds the chord that follows.
 * Both work on the score through FindChordAt and keep no state of their own.
 */
#include "app/view/StepTimeEntry.h"

#include <vector>

#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/VoiceGroups.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace CX {

// False for a missing chord, a rest or a chord made up of tied continuations, and also when no
// head had an engraved note to delete.
bool CStepTimeEntry::RemoveChordAt(KE::CScore& score, KE::CUndoManager* undo, KE::CTrack* track,
                                   const KE::CLocation& at, int voice) {
    KE::CChord* chord = KE::FindChordAt(score, track, at.m_measure, at.m_slice, voice);
    if (!chord || chord->IsRest() || !chord->HasUntiedNote()) return false;
    // The engraved notes are gathered first: deleting one rebuilds nothing
    // until the edit ends, but the heads are not to be walked meanwhile.
    std::vector<KE::CEngraveNoteLink*> notes;
    for (KE::CNoteHead* head : chord->GetNoteHeads())
        if (head && !head->GetTieIn() && head->GetEngraveNote()) notes.push_back(head->GetEngraveNote());
    for (KE::CEngraveNoteLink* note : notes) note->DeleteFromSong(undo, true);
    return !notes.empty();
}

int CStepTimeEntry::OtherVoice(int voice) { return voice == KE::kVoiceLower ? KE::kVoiceUpper : KE::kVoiceLower; }

KE::CChord* CStepTimeEntry::FindNextChord(KE::CScore& score, KE::CTrack* track, const KE::CLocation& at, long step,
                                          int voice, int& foundVoice) {
    KE::CConductor* conductor = score.GetConductor();
    if (!conductor) return nullptr;
    // A copy is moved, so the caller's location stays where it was.
    KE::CLocation next = at;
    conductor->OffsetLocation(next, step);
    // The given voice wins when both have a chord there. foundVoice is written only on success, so
    // it means nothing after null.
    for (int v : {voice, OtherVoice(voice)}) {
        if (KE::CChord* chord = KE::FindChordAt(score, track, next.m_measure, next.m_slice, v)) {
            foundVoice = v;
            return chord;
        }
    }
    return nullptr;
}

}  // namespace CX
