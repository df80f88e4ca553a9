#pragma once
// CEngravingFilter: what one engraving pass leaves out and where the score
// ends. A score owns one built by default; the view builds one from its
// part's hidden object types for each pass. Never stored.
#include "platform/core/Object.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CHideTypesOfObjects;

class CEngravingFilter : public CObject {
    DECLARE_DYNAMIC(CEngravingFilter)
public:
    CEngravingFilter() = default;
    // The part's hide switches; everything else keeps its default.
    static CEngravingFilter FromHiddenTypes(const CHideTypesOfObjects& types);

    // Barlines the pass makes are not drawn.
    int m_bHideBarlines = 0;
    int m_bHideLyrics = 0;
    int m_bHideInstrumentSoundChanges = 0;
    int m_nUnused1 = 0;
    int m_nUnused2 = 0;
    int m_bHideSpellings = 0;
    int m_nUnused3 = 0;
    int m_bHideFingerings = 0;
    int m_bHideRehearsalMarks = 0;
    int m_bHideAccompanimentStyles = 0;
    // Which state flag a hidden rest gets.
    int m_nWholeRestHidingMode = 0;
    // Hidden lyrics are drawn in their own look instead of not at all.
    int m_bRevealHiddenLyrics = 0;
    int m_bHideChordNames = 0;
    // Set: notes that perform an ornament are drawn as its symbol on the
    // principal note; clear: as written notes.
    int m_bOrnamentSymbols = 1;
    int m_nUnused4 = 0;
    // Kept for a score that starts inside the song; the pass does not read it.
    int m_bHasStart = 0;
    CLocation m_start;
    // When present the score ends here instead of after the pass's last measure.
    int m_bHasEnd = 0;
    CLocation m_end;
    int m_bNoMeterSymbols = 0;
};

}  // namespace KE
