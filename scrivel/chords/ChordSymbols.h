#pragma once
// CChordSymbols: what the score does with chord symbols: add one at a
// location, find the next or previous one, move one, remove those of a
// range, and apply new display options to all of them. Each works inside the
// caller's edit transaction. The stored symbols are the conductor's
// CEngraveChordName objects; their drawn CChordName twins are made as soon as
// the measure is on a page, and rebuilt by every engraving pass.
#include <string>

#include "scrivel/chords/ChordNameDisplayOptions.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CChordName;
class CConductor;
class CEngraveChordName;
class CScore;
class CSong;

class CChordSymbols {
public:
    // Null when the location is at or after the score's stored location;
    // else the symbol at the conductor slice there (made when missing) with
    // its spelling-fixed flag set to `spellingFixed`, drawn and selected
    // (when the selection allows) once its measure is laid out.
    static CEngraveChordName* AddChordName(CScore& score, const CLocation& at, bool spellingFixed);
    // The symbol standing at the conductor's slice, or null.
    static CEngraveChordName* FindChordName(CConductor& conductor, const CLocation& at);
    // False, with the message "Cannot move chord to %s" filled, when a
    // symbol stands at the target already (or none can be added there);
    // else the symbol's text moves to a new symbol there, spelled as it is,
    // and this one is removed.
    static bool MoveTo(CScore& score, CEngraveChordName& name, const CLocation& target, std::string& message);
    // The next (or previous) symbol after the location on its page and the
    // next (previous) one; with `create` and a target, a new symbol at the
    // target when the walk reaches it first. Null when there is none.
    static CEngraveChordName* FindAdjacentChordName(CScore& score, const CLocation& at, bool backward, bool create,
                                                    const CLocation* target);
    // Every symbol of measures first..last (last < 0: the song's end) goes,
    // its drawn twin with it.
    static void RemoveChordNames(CScore& score, int first, int last);
    // Stores the options in the song and re-formats every symbol with them.
    static void SetChordNameDisplayOptions(CSong& song, const CChordNameDisplayOptions& options);
    static bool HasChordNames(CConductor& conductor);
    // A symbol standing at or after `from` and before `to`.
    static bool HasChordNamesInRange(CConductor& conductor, const CLocation& from, const CLocation& to);
};

}  // namespace KE
