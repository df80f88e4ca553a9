#pragma once
// The kinds of score objects that one part hides or reveals. A value type:
// every part owns one and reads and writes it whole.
#include "platform/core/Object.h"

class CArchive;

namespace KE {

class CHideTypesOfObjects : public CObject {
    DECLARE_SERIAL(CHideTypesOfObjects)
public:
    CHideTypesOfObjects() = default;
    CHideTypesOfObjects(const CHideTypesOfObjects& o) : CObject() { CopyFrom(o); }
    CHideTypesOfObjects& operator=(const CHideTypesOfObjects& o) {
        CopyFrom(o);
        return *this;
    }
    ~CHideTypesOfObjects() override = default;

    void CopyFrom(const CHideTypesOfObjects& o);
    bool operator==(const CHideTypesOfObjects& o) const;
    bool operator!=(const CHideTypesOfObjects& o) const { return !(*this == o); }
    void Clear() { *this = CHideTypesOfObjects(); }

    void Serialize(CArchive& ar) override;

    int m_HideLyrics = 0;
    int m_HideChordNames = 0;
    int m_HideRehearsalMarks = 0;
    int m_HideInstrumentSoundChanges = 0;
    int m_HideOrnaments = 0;
    int m_HideBrackets = 0;
    int m_RevealHiddenRests = 0;
    int m_RevealHiddenLyrics = 0;
};

}  // namespace KE
