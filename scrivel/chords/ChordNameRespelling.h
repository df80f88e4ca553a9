#pragma once
// CChordNameRespelling: after engraving, chord symbols are re-spelled in the
// song's display style, and a new symbol with a black-key root gets the
// sharp or flat spelling that the notes sounding under it agree with. The
// root choice is made once (the symbol's spelling-fixed flag then holds it);
// respelling never changes the pitch the symbol names.
#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/chords/ChordDisplayForm.h"

namespace KE {

class CEngraveChordName;
class CMeasureEngravingPass;
class CSong;
class CUndoManager;

// A written note as the root choice weighs it: its letter (C 0 .. B 6), its
// note head's accidental code, and where the whole tied note is written
// (ticks from the song start).
struct SChordNote {
    int letter = 0;
    int accidental = 16;
    LONG start = 0;
    LONG end = 0;
};

class CChordNameRespelling {
public:
    // The notes that begin in a measure, on every pitched staff shown.
    using NoteSource = std::function<void(int measure, std::vector<SChordNote>& notes)>;

    // Every chord symbol of measures first..last (last < 0: the song's end),
    // with the song's options or, without the flag, all options 0. Without a
    // note source a symbol whose root is still open keeps it open and is
    // only re-formatted; the next engraving pass chooses.
    static void Refresh(CSong& song, CUndoManager* undo, int first, int last, bool useSongOptions,
                        const NoteSource* notes);
    // Refresh of the measures an engraving pass has just engraved, with the
    // notes it has written.
    static void RefreshAfterEngraving(CMeasureEngravingPass& pass, CSong& song, CUndoManager* undo,
                                      const std::vector<int>& measures);
    // The notes beginning in the measure from the pass's results.
    static void CollectNotes(const CMeasureEngravingPass& pass, CSong& song, int measure,
                             std::vector<SChordNote>& notes);

    // One symbol: `tick` is where it stands, `beat` the beat length there.
    // True when its text changed.
    static bool Respell(CUndoManager* undo, CEngraveChordName& name, LONG tick, LONG beat,
                        const std::vector<SChordNote>* notes, const CChordNameDisplayOptions& options);

    // Whether the note is a member of the chord as written: root letter
    // (A..G) with accidental kind 16 none, 4 flat, 1 sharp.
    static bool NoteFitsChord(int noteLetter, int noteAccidental, char rootLetter, int rootKind, EChordDisplayType type,
                              EChordDisplayKind kind);
    // Whether the note is the degree (0..6) above the root, lowered (-1),
    // as in the root's major scale (0) or raised (+1).
    static bool NoteFitsChordMember(int noteLetter, int noteAccidental, char rootLetter, int rootKind, int degree,
                                    int alteration);
};

}  // namespace KE
