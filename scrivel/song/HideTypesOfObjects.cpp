#include "scrivel/song/HideTypesOfObjects.h"

#include "platform/core/Archive.h"
#include "scrivel/song/SongFile.h"

namespace KE {

IMPLEMENT_SERIAL(CHideTypesOfObjects, CObject, VERSIONABLE_SCHEMA | 600)

void CHideTypesOfObjects::CopyFrom(const CHideTypesOfObjects& o) {
    m_HideLyrics = o.m_HideLyrics;
    m_HideChordNames = o.m_HideChordNames;
    m_HideRehearsalMarks = o.m_HideRehearsalMarks;
    m_HideInstrumentSoundChanges = o.m_HideInstrumentSoundChanges;
    m_HideOrnaments = o.m_HideOrnaments;
    m_HideBrackets = o.m_HideBrackets;
    m_RevealHiddenRests = o.m_RevealHiddenRests;
    m_RevealHiddenLyrics = o.m_RevealHiddenLyrics;
}

bool CHideTypesOfObjects::operator==(const CHideTypesOfObjects& o) const {
    return m_HideLyrics == o.m_HideLyrics && m_HideChordNames == o.m_HideChordNames &&
           m_HideRehearsalMarks == o.m_HideRehearsalMarks &&
           m_HideInstrumentSoundChanges == o.m_HideInstrumentSoundChanges && m_HideOrnaments == o.m_HideOrnaments &&
           m_HideBrackets == o.m_HideBrackets && m_RevealHiddenRests == o.m_RevealHiddenRests &&
           m_RevealHiddenLyrics == o.m_RevealHiddenLyrics;
}

// The current form: one byte per flag. The version gates of older files belong
// to the song file reader.
// Inside a part's record. Older files lack the flags added after them.
void CHideTypesOfObjects::Serialize(CArchive& ar) {
    int* flags[] = {&m_HideLyrics,    &m_HideChordNames, &m_HideRehearsalMarks, &m_HideInstrumentSoundChanges,
                    &m_HideOrnaments, &m_HideBrackets,   &m_RevealHiddenRests,  &m_RevealHiddenLyrics};
    if (ar.IsStoring()) {
        for (int* f : flags) ar << BYTE(*f);
        return;
    }
    const int stored = GetSongFileVersion(ar);
    const int v = stored < 0 ? 600 : stored;
    // The version from which each flag is in the file.
    const int since[] = {0, 0, 0, 0, 474, 494, 512, 523};
    for (int i = 0; i < 8; ++i) *flags[i] = v >= since[i] ? ar.ReadByte() : 0;
}

}  // namespace KE
