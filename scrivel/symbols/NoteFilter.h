#pragma once
// Selects the note heads of a score that pass a criterion: inside a range of
// locations and of given tracks, all notes, the top melody notes, the
// accompaniment, one voice, or the notes whose chord carries an articulation.
// A tied continuation is never selected: the note it continues stands for it.
#include <vector>

#include "scrivel/foundation/Location.h"

namespace KE {

class CNoteHead;
class CScore;
class CSong;
class CTrack;

class CNoteFilter {
public:
    enum ECriterion {
        kAll = 0,
        kTopMelody = 1,
        kAccompaniment = 2,
        kUpperVoice = 3,
        kLowerVoice = 4,
        kArticulation = 5
    };
    // Articulation codes of the accent tool.
    enum EArticulation {
        kStaccato = 0,
        kLightAccent = 1,
        kTenuto = 2,
        kMediumAccent = 3,
        kStrongAccent = 4,
        kNone = 99
    };

    void Init(const std::vector<CTrack*>& tracks, CSong& song);
    // From inclusive, to exclusive.
    void SetRange(const CLocation& from, const CLocation& to);
    void SetCriterion(int criterion, int articulation);
    // Empties the score's selection and selects the passing note heads; their count.
    int SelectMatchingNotes(CScore& score) const;
    bool Passes(const CNoteHead& head) const;

private:
    std::vector<CTrack*> m_tracks;
    CLocation m_from, m_to;
    int m_criterion = kAll;
    int m_articulation = kNone;
};

}  // namespace KE
