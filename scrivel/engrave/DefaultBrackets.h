#pragma once
// Brackets of the conductor's first measure as the song's operations use
// them: adding one (the list is made when missing), removing the one that
// starts at a track, and the braces a MIDI import puts over runs of tracks
// that sound alike and whose names begin alike (organs and harps).
#include <string>
#include <vector>

namespace KE {

class CConductor;
class CEngraveBracket;
class CTrack;
class CUndoManager;

CEngraveBracket* AddEngraveBracket(CUndoManager* undo, CConductor& conductor, CTrack* first, CTrack* last, int kind,
                                   const std::string* name);
void RemoveEngraveBracketOfTrack(CUndoManager* undo, CConductor& conductor, CTrack* track);

// Runs of at least two consecutive tracks with the same output device, bank
// and program whose common name beginning, upper-cased, starts with one of
// the words get a brace named by that beginning.
void CreateBracketsFromTrackNames(CUndoManager* undo, CConductor& conductor, const std::vector<std::string>& words);

}  // namespace KE
