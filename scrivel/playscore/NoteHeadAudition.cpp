/*
 * Turns drawn note heads into a list of notes and hands it to the audition player in one call.
 * Each head is followed through its chord and track to the song, whose conductor gives the tick of
 * its location; PlayChord passes a chord's heads along the same way.
 */
#include "scrivel/playscore/NoteHeadAudition.h"

#include <exception>

#include "scrivel/sequencer/NoteAuditionPlayer.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE {

bool PlayNoteHeads(CNoteAuditionPlayer& player, const std::vector<CNoteHead*>& heads, int volumeScale,
                   unsigned durationMs) {
    std::vector<CNoteAuditionPlayer::SHeadNote> notes;
    // The try block encloses the whole loop, so an exception ends the list just as the break does,
    // and notes already collected are kept.
    try {
        for (CNoteHead* head : heads) {
            CChord* chord = head ? head->GetChord() : nullptr;
            CTrack* track = chord ? chord->GetTrack() : nullptr;
            CSong* song = track ? track->GetSong() : nullptr;
            if (!song || !song->GetConductor()) break;
            CLocation at;
            // A head that has no location of its own takes its chord's.
            if (!head->GetLocation(at)) at = chord->GetChordLocation();
            notes.push_back({track, std::int32_t(song->GetConductor()->GetTickOfLocation(at)), head->GetPitch(),
                             head->GetVelocity()});
        }
    } catch (const std::exception&) {
        // A head without its note: the ones before it still sound.
    }
    return player.PlayNoteHeads(notes, volumeScale, DWORD(durationMs));
}

bool PlayChord(CNoteAuditionPlayer& player, const CChord& chord, int volumeScale, unsigned durationMs) {
    return PlayNoteHeads(player, chord.GetNoteHeads(), volumeScale, durationMs);
}

}  // namespace KE
