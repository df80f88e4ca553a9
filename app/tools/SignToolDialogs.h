#pragma once
// The dialogs the sign tools (rests, grace notes, ties, beams, accents,
// ornaments) open, as replaceable slots: the program fills them with the real
// dialogs, tests with scripted answers. An unset slot counts as cancelled.
#include <QString>

#include <functional>

#include "scrivel/foundation/Location.h"

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

// The accidentals of an ornament as the accidental dialog edits them. Codes:
// 1 sharp, 2 double sharp, 3 natural, 4 flat, 5 double flat, 16 none.
struct SOrnamentAccidentals {
    bool aboveOnly = false;
    bool belowOnly = false;
    int above = 16;
    int below = 16;
    // Whether the played notes follow the new accidentals.
    bool regenerate = true;
};

// The staves and span grace notes are transcribed over.
struct STranscribeGraceRange {
    KE::CTrack* firstTrack = nullptr;
    KE::CTrack* lastTrack = nullptr;
    KE::CLocation start;
    KE::CLocation end;
};

struct CSignToolDialogs {
    // The ornament accidental dialog, titled, opened on the sign's accidentals;
    // false when cancelled, else the chosen codes and the pitch check box.
    std::function<bool(const QString& title, SOrnamentAccidentals& accidentals)> ornamentAccidental;

    // The transcribe-grace-notes dialog, opened on a proposed range; false
    // when cancelled, else the range chosen.
    std::function<bool(KE::CSong& song, STranscribeGraceRange& range)> transcribeGraceNotes;

    static CSignToolDialogs& Current();
    // Fills the unset slots with the program's dialogs.
    static void FillProgramDialogs();
};

}  // namespace CX
