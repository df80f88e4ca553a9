/*
 * Builds the filter for an engraving pass from a part's hide switches, leaving the fields without
 * a switch at their defaults.
 */
#include "scrivel/engrave/EngravingFilter.h"

#include "scrivel/song/HideTypesOfObjects.h"

namespace KE {

IMPLEMENT_DYNAMIC(CEngravingFilter, CObject)

CEngravingFilter CEngravingFilter::FromHiddenTypes(const CHideTypesOfObjects& types) {
    CEngravingFilter filter;
    filter.m_bHideLyrics = types.m_HideLyrics;
    filter.m_bHideChordNames = types.m_HideChordNames;
    filter.m_bHideRehearsalMarks = types.m_HideRehearsalMarks;
    filter.m_bHideInstrumentSoundChanges = types.m_HideInstrumentSoundChanges;
    // Inverted: hiding ornaments clears the flag, so the notes that perform them appear as written
    // notes.
    filter.m_bOrnamentSymbols = types.m_HideOrnaments ? 0 : 1;
    filter.m_nWholeRestHidingMode = types.m_RevealHiddenRests;
    filter.m_bRevealHiddenLyrics = types.m_RevealHiddenLyrics;
    return filter;
}

}  // namespace KE
