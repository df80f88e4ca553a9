#pragma once
// The view's staff and measure insertion commands that need no window: the
// insert-measures proposal and the keyboard pair of staves.
#include <utility>

#include "scrivel/foundation/Location.h"

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

class CStaffInsertion {
public:
    struct SMeasureProposal {
        int position = 0;  // measure index, from 0
        int count = 0;     // 0: the dialog's own count
    };
    // With a region: its first measure and the measures it touches (the end
    // is exclusive, so an end at a measure start does not touch that
    // measure). Without, or with one that spans the whole song (a staff
    // chosen): the end of the song.
    static SMeasureProposal ProposeMeasures(bool hasRegion, const KE::CLocation& start, const KE::CLocation& end,
                                            int measureCount);

    // The first of the keyboard staves, after `after`: device and bank of
    // that track, program 0, the automatic channel, volume 96.
    static KE::CTrack* CreateKeyboardTrack(KE::CSong& song, KE::CUndoManager* undo, KE::CTrack* after);
    // After the set-up was confirmed: names get " RH" and " LH", treble and
    // bass clefs, a second track like the first, and a part of the two.
    // Returns the lower track.
    static KE::CTrack* CompleteKeyboardStaves(KE::CSong& song, KE::CUndoManager* undo, KE::CTrack* upper);

    // The part that shows every staff of `part`: an equal part of the song,
    // else a new copy of `part` with no staff hidden. Null when `part` hides
    // none (it is that part already).
    static KE::CStaffArrangement* PartWithAllStavesShown(KE::CSong& song, KE::CUndoManager* undo,
                                                         KE::CStaffArrangement& part);

    static constexpr int kKeyboardVolume = 96;
    static constexpr int kAutomaticChannel = 16;
};

}  // namespace CX
