#pragma once
// The clef of every measure of a written track: the track's fixed clef, the
// percussion clef on a drum staff, or, automatically, treble or bass as the
// fewest ledger lines over the whole track call for them, each clef change
// counted as a few ledger lines, and none inside a measure for one or two
// notes. Where the ledger lines leave the choice open, the stretches decided
// by how far the notes reach above and below middle C settle it. Passages
// far above the treble staff get octave lines instead of a clef
// (OctaveLineChooser.h).
namespace KE {

class CTrack;
class CWrittenTrack;

struct SClefSettings {
    // A drum track written on a percussion staff.
    bool percussionStaff = false;
    // 1 automatic, otherwise the clef code every measure gets.
    int clefSetting = 1;
    // Written minus sounding pitch: the clefs suit the notes as written.
    int writtenShift = 0;

    static SClefSettings FromTrack(const CTrack& track);
};

void ChooseClefs(CWrittenTrack& written, const SClefSettings& settings);

}  // namespace KE
