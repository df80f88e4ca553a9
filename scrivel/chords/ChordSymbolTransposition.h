#pragma once
// Moving chord symbols with their song: the root and a bass after "/" move
// by the interval and are spelled in their measure's key; the suffix stays.
#include <string>

#include "scrivel/foundation/KeySigDef.h"

namespace KE {

class CConductor;
class CUndoManager;

class CChordSymbolTransposition {
public:
    // The chord symbols of measures first..last; a text that is not a chord
    // name is left as it is.
    static void TransposeMeasures(CConductor& conductor, CUndoManager* undo, int semitones, int first, int last);
    // Root, suffix and bass all known: a chord name, not a word such as "Fine".
    static bool ReadsAsChord(const std::string& text);
    // The text moved, or false when it does not read as a chord name.
    static bool TransposeText(const std::string& text, int semitones, const CKeySigDef& key, std::string& moved);
};

}  // namespace KE
