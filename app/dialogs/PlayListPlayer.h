#pragma once
// Plays the songs of the selected play list one after another: the next song
// is prepared in the background 20 s into the current one (at its end when it
// is shorter) and starts after a gap, counted down in its view.
#include <QString>
#include <QTimer>

#include <cstdint>

namespace CX {

class CPlayListBar;

// What list playback asks of the program. Views are named by the host's own
// pointers; the player only hands them back.
class CPlayListHost {
public:
    using View = void*;
    virtual ~CPlayListHost() = default;

    // Milliseconds of a monotonic clock.
    virtual std::int64_t Now() = 0;
    // Starts preparing the song file (the score of a view that shows it
    // already, else a new one loading in the background); false when none.
    virtual bool Prepare(const QString& path) = 0;
    // Forgets the prepared song (a score a view shows is never freed with it).
    virtual void DropPrepared() = 0;
    // Waits for the prepared load and shows it in a new document's view;
    // null when the load failed.
    virtual View ShowPrepared() = 0;
    virtual View FindViewOfPath(const QString& path) = 0;
    // Brings the view's window to the front; false when it cannot.
    virtual bool ActivateView(View view) = 0;
    virtual View ActiveView() = 0;
    virtual bool IsEnginePlaying() = 0;
    // A user's stop of the view's playback (not a restart).
    virtual void StopPlayback(View view) = 0;
    // From the start (or from the view's playback cursor) to the end.
    virtual void StartPlayback(View view, bool fromCursor) = 0;
    virtual void StartCountDown(View view, int milliseconds) = 0;
    virtual void CancelCountDown(View view) = 0;
    virtual void FocusView(View view) = 0;
};

class CPlayListPlayer {
public:
    static constexpr int kPrepareTimerId = 13131;
    static constexpr int kPrepareDelayMs = 20000;
    static constexpr int kGapMs = 4000;

    CPlayListPlayer(CPlayListBar& bar, CPlayListHost& host);

    CPlayListHost& Host() { return m_host; }
    bool IsListPlaying() const { return m_listPlaying; }
    bool IsRestartPending() const { return m_restartPending; }
    bool IsPrepareTimerArmed() const { return m_timer.isActive(); }
    const QString& PreparedPath() const { return m_preparedPath; }
    const QString& PlayedPath() const { return m_playedPath; }
    int Gap() const { return m_gap; }

    // ---- the bar's buttons and the play-list message ----
    void OnPlayOrStop();
    void PlaySelectedSong();
    // Stops the engine or a list playback between songs; true when it stopped either.
    bool StopListPlayback();

    // ---- what the score views report ----
    // `playList`: the run the count-down starts at its end.
    void OnPlaybackStarted(const QString& songPath, bool playList);
    void OnPlaybackStoppedByUser();
    // The same run restarts at another place.
    void OnPlaybackRestarting();
    void OnPlaybackEnded();
    // Timer 13131.
    void OnTimer();

    // ---- rules ----
    int GetNextSongIndex(int index) const;
    bool IsNextSongAllowed(const QString& songPath) const;
    bool IsAutoPlayTarget(int index) const;
    void PrepareSelectedSong();
    // The song chosen in the list is prepared as the next one.
    void SetPreparedPath(const QString& path);
    void PlayNext(bool play, int gap);
    void UpdatePlayButton();

private:
    void SetListPlaying(bool on);
    void ArmTimer() { m_timer.start(kPrepareDelayMs); }

    CPlayListBar& m_bar;
    CPlayListHost& m_host;
    QTimer m_timer;
    int m_gap = kGapMs;
    QString m_playedPath;
    QString m_preparedPath;
    bool m_listPlaying = false;
    bool m_restartPending = false;
};

}  // namespace CX
