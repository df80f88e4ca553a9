/*
 * Creates the stored arpeggio mark and turns a plain chord into played notes that enter one after
 * another. PerformNote gathers the untied notes at the place, derives a step from the longest
 * length and the note count, then replaces each note with one that starts later but ends with the
 * rest. The checks that can refuse the ornament come before the first note is deleted, so a
 * refused chord keeps its notes.
 */
#include "scrivel/engrave/EngraveArpeggioFactory.h"

#include <algorithm>

#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/OrnamentPerformance.h"
#include "scrivel/foundation/NoteValue.h"

namespace KE {

CEngraveOrnament* CEngraveArpeggioFactory::CreateOrnament(CUndoManager* undo, CTrack&, CTrackMeasureSlice* anchor,
                                                          const CLocation& start, const CLocation& end,
                                                          const SOrnamentSettings& settings) const {
    auto* arpeggio = new CEngraveArpeggio(undo, anchor, start, end);
    arpeggio->SetOrnamentType(undo, settings.type);
    return arpeggio;
}

// The chord's notes start one step apart (upward for type 8, downward for
// type 9) and all end where the longest of them ended.
bool CEngraveArpeggioFactory::PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution,
                                          CLocation& end, int type) const {
    COrnamentPerformance p;
    if (!p.Begin(track, at)) return false;
    std::vector<CEngraveNote*> notes = p.Untied();
    const LONG n = LONG(notes.size());
    // The minimum of three also keeps the division by n below from meeting zero.
    if (n < 3) return Refuse(13111, "Arpeggio must begin with at least three notes (that are not tied).");
    LONG m = 0;
    for (CEngraveNote* note : notes) m = std::max(m, note->GetWrittenLength(1));
    LONG s = m / n;
    // Longer chords take a smaller share, so the spread stays quick. Four notes of length 240,
    // 480, 960 or 1920 all give a step of 60.
    if (m >= 1920)
        s /= 8;
    else if (m >= 960)
        s /= 4;
    else if (m >= 480)
        s /= 2;
    if (s < 15) s = 15;
    // Three notes of length 480 give 160, halved to 80, then 75 on the grid.
    s = RoundDownToGrid15(s);
    end = p.After(m);
    s = ClampResolution(resolution, s);
    if (!FitStepToTupletZones(track, s, at, end))
        return Refuse(19873, "The turn cannot span across different types of tuplets");
    // Tested last because the floor of 15, the clamp and the tuplet fit may all have changed s.
    // Passing it leaves the last note at least s long: length 45 with three notes and step 15 just
    // fits.
    if (m < s * n) return Refuse(17391, "Chord is too short to be arpeggiated at current ornament resolution.");
    // The slice lists its notes highest first.
    if (type == kOrnamentArpeggioUp) std::reverse(notes.begin(), notes.end());
    LONG offset = 0, length = m;
    for (CEngraveNote* note : notes) {
        SOrnamentNote added;
        added.at = p.After(offset);
        added.length = length;
        added.voice = note->GetVoice();
        added.pitch = note->GetPitch();
        added.velocity = note->GetVelocity();
        added.releaseVelocity = note->GetReleaseVelocity();
        // The old note is deleted only after its voice, pitch and velocities have been copied out.
        note->DeleteNote(undo);
        AddOrnamentNote(undo, track, added);
        offset += s;
        // Start and length move by the same step, which keeps the common end: with m = 480 and s =
        // 75 the notes run 0 to 480, 75 to 480 and 150 to 480.
        length -= s;
    }
    return true;
}

}  // namespace KE
