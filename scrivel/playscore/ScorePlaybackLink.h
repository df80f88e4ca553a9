#pragma once
// CScorePlaybackLink: what a playback run asks of the laid-out score shown
// with it: the page of a measure, the lyric and chord-name highlights of a
// measure, and persistent handles of the drawn objects it lights.
//
// The handles cross to the window that receives the run's highlight
// notices. Items are freed on the timer thread too (at the end of a song),
// while their notices may still wait to be handled, and a handle touches the
// song's handle list: so a released handle is only set aside, and freed on
// the UI thread once the run's notices are handled (FreeReleasedHandles).
#include <map>

#include "scrivel/sequencer/PlaybackScoreLink.h"

namespace KE {

class CScore;
class CTrack;

class CScorePlaybackLink : public CPlaybackScoreLink {
public:
    explicit CScorePlaybackLink(CScore& score);
    ~CScorePlaybackLink() override;
    CScorePlaybackLink(const CScorePlaybackLink&) = delete;
    CScorePlaybackLink& operator=(const CScorePlaybackLink&) = delete;

    // Before each run: no chord name is shown yet.
    void Reset();

    int GetPageOfMeasure(int measure) override;
    void QueueMeasureHighlights(CPlaybackContext& context, int measure, std::int32_t songStart,
                                std::int32_t songEnd) override;
    LPARAM CreateHandle(COndrel* object) override;
    void (*GetHandleRelease())(LPARAM) override;

    // The drawn object a highlight notice names, null when it is gone. On
    // the UI thread, while the run that sent it plays.
    static COndrel* ResolveHandle(LPARAM handle);
    // Frees the handles set aside; on the UI thread, after a run's notices.
    static void FreeReleasedHandles();
    // How many released handles wait to be freed.
    static int CountReleasedHandles();

private:
    CScore& m_score;
    // The chord name each track shows, switched off by its next one.
    std::map<CTrack*, COndrel*> m_shownChordNames;
};

}  // namespace KE
