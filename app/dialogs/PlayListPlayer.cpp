/*
 * Drives list playback as a small state machine fed by the buttons, a timer and the views'
 * playback reports. When a song starts, OnPlaybackStarted moves the selection to the following one
 * and arms the timer; the timer prepares that selection; at the song's end PlayNext shows it and
 * counts down the rest of the gap. m_listPlaying tells whether the list goes on, m_preparedPath
 * names the waiting song and m_playedPath the one last started. A restart has to be announced
 * through OnPlaybackRestarting before its new start is reported.
 */
#include "app/dialogs/PlayListPlayer.h"

#include <QApplication>
#include <QCursor>

#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListFile.h"

namespace CX {

namespace {

bool samePath(const QString& a, const QString& b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

CPlayListPlayer::CPlayListPlayer(CPlayListBar& bar, CPlayListHost& host) : m_bar(bar), m_host(host) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
}

// With three songs, index 1 gives 2, and index 2 gives 0 when looping, otherwise -1.
int CPlayListPlayer::GetNextSongIndex(int index) const {
    if (!m_bar.IsAutoPlay()) return -1;
    if (index + 1 < m_bar.SongCount()) return index + 1;
    return m_bar.IsLoop() ? 0 : -1;
}

// Index 0 as the next song means the list has wrapped round, which needs looping. A song that is
// not in the list gives -1 and passes.
bool CPlayListPlayer::IsNextSongAllowed(const QString& songPath) const {
    if (!m_bar.IsAutoPlay()) return false;
    const int index = CPlayListFile::FindByName(m_bar.SongNames(), CPlayListFile::ShownName(songPath));
    return index != 0 || m_bar.IsLoop();
}

bool CPlayListPlayer::IsAutoPlayTarget(int index) const { return m_bar.IsAutoPlay() && (index != 0 || m_bar.IsLoop()); }

void CPlayListPlayer::UpdatePlayButton() {
    m_bar.SetPlayButtonText(m_listPlaying ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void CPlayListPlayer::SetListPlaying(bool on) {
    m_listPlaying = on;
    UpdatePlayButton();
}

void CPlayListPlayer::SetPreparedPath(const QString& path) {
    if (path.isEmpty() || !m_host.Prepare(path)) return;
    m_preparedPath = path;
}

// During list playback the selection has normally been moved on by OnPlaybackStarted, so the
// selected song is the next one. Without a valid selection the first song is used.
void CPlayListPlayer::PrepareSelectedSong() {
    const int count = m_bar.SongCount();
    if (count == 0) return;
    int index = m_bar.SelectedSong();
    if (index < 0 || index >= count) index = 0;
    const QString path = m_bar.ResolveSongPath(m_bar.StoredPath(index), true);
    if (path.isEmpty()) {
        // The song playing now plays to its end; only the list stops.
        SetListPlaying(false);
        m_bar.RepaintSongs();
        return;
    }
    SetPreparedPath(path);
}

void CPlayListPlayer::OnPlaybackStarted(const QString& songPath, bool playList) {
    if (playList) m_listPlaying = true;
    m_playedPath = songPath;
    UpdatePlayButton();
    if (m_listPlaying) {
        const int index = CPlayListFile::FindByName(m_bar.SongNames(), CPlayListFile::ShownName(songPath));
        // When the user has selected another song meanwhile, that choice is left alone and comes
        // next.
        if (index >= 0 && index == m_bar.SelectedSong()) {
            const int next = GetNextSongIndex(index);
            if (next != -1) m_bar.SelectSong(next);
        }
        m_bar.RepaintSongs();
    }
    // After a restart the timer stays off; if nothing has been prepared by the end, PlayNext does
    // it itself.
    if (m_restartPending) {
        m_restartPending = false;
        m_timer.stop();
    } else {
        ArmTimer();
    }
}

void CPlayListPlayer::OnTimer() {
    m_timer.stop();
    PrepareSelectedSong();
}

void CPlayListPlayer::OnPlaybackEnded() {
    // A timer still running means the end came before the 20 s were up, so the next song is
    // prepared now. A missing file turns m_listPlaying off in there, which is why the flag is
    // tested afterwards.
    if (m_timer.isActive()) {
        m_timer.stop();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PrepareSelectedSong();
        QApplication::restoreOverrideCursor();
    }
    if (m_listPlaying) {
        PlayNext(true, m_gap);
    } else {
        m_bar.RepaintSongs();
        UpdatePlayButton();
    }
}

void CPlayListPlayer::OnPlaybackStoppedByUser() {
    SetListPlaying(false);
    if (CPlayListHost::View view = m_host.ActiveView()) m_host.FocusView(view);
}

void CPlayListPlayer::OnPlaybackRestarting() {
    if (m_listPlaying) m_restartPending = true;
}

void CPlayListPlayer::PlayNext(bool play, int gap) {
    if (m_bar.SelectedSong() < 0) return;
    // Ends the list after its last song without looping: the selection could not move on, so the
    // timer prepared the very song that was playing. Both paths match and no index follows.
    if (!m_preparedPath.isEmpty() && samePath(m_preparedPath, m_playedPath) &&
        GetNextSongIndex(m_bar.SelectedSong()) == -1) {
        SetListPlaying(false);
        m_bar.RepaintSongs();
        return;
    }
    if (m_restartPending) return;
    // Taken before preparing and showing, so that loading time counts towards the gap: 4000 ms
    // less 1500 ms of loading leaves a count-down of 2500 ms.
    const std::int64_t start = m_host.Now();
    if (m_preparedPath.isEmpty()) {
        PrepareSelectedSong();
        if (m_preparedPath.isEmpty()) return;
    }
    if (!play) {
        SetListPlaying(false);
        return;
    }
    const QString path = m_preparedPath;
    CPlayListHost::View view = m_host.FindViewOfPath(path);
    if (view) {
        // PlaySelectedSong passes a gap of 0, so the auto-play and loop rules do not veto a song
        // chosen directly.
        if (gap > 0 && !IsNextSongAllowed(path)) {
            SetListPlaying(false);
            return;
        }
        if (m_host.ActivateView(view))
            SetListPlaying(true);
        else
            view = nullptr;
    }
    if (!view) {
        view = m_host.ShowPrepared();
        if (!view) {
            m_host.DropPrepared();
            m_preparedPath.clear();
            SetListPlaying(false);
            return;
        }
        if (gap > 0 && !IsNextSongAllowed(path)) {
            // The song stays open; the list ends here.
            m_host.DropPrepared();
            m_preparedPath.clear();
            SetListPlaying(false);
            return;
        }
        SetListPlaying(true);
    }
    const std::int64_t passed = m_host.Now() - start;
    // m_preparedPath is kept during the count-down, because StopListPlayback finds the view to
    // cancel by it.
    if (gap > 0 && passed < gap) {
        m_host.StartCountDown(view, int(gap - passed));
        return;
    }
    m_host.DropPrepared();
    m_preparedPath.clear();
    m_host.StartPlayback(view, false);
    m_bar.RepaintSongs();
}

// The first branch stops a sounding song and clears m_listPlaying, so the second runs only when
// the list was waiting between songs.
bool CPlayListPlayer::StopListPlayback() {
    bool stopped = false;
    CPlayListHost::View active = m_host.ActiveView();
    if (active && m_host.IsEnginePlaying()) {
        m_host.StopPlayback(active);
        SetListPlaying(false);
        stopped = true;
    }
    if (m_listPlaying) {
        // Between two songs: the count-down of the next one ends unplayed.
        SetListPlaying(false);
        if (CPlayListHost::View next = m_host.FindViewOfPath(m_preparedPath)) m_host.CancelCountDown(next);
        m_timer.stop();
        stopped = true;
    }
    return stopped;
}

void CPlayListPlayer::OnPlayOrStop() {
    if (StopListPlayback()) return;
    if (m_bar.SongCount() == 0) return;
    if (m_bar.SelectedSong() < 0) m_bar.SelectSong(0);
    if (!m_bar.OpenSelectedSong()) return;
    CPlayListHost::View view = m_host.ActiveView();
    if (!view) return;
    // Set before playback starts, so that OnPlaybackStarted moves the selection on even when its
    // playList is false.
    SetListPlaying(true);
    ArmTimer();
    m_host.StartPlayback(view, false);
}

void CPlayListPlayer::PlaySelectedSong() {
    if (m_bar.SongCount() == 0) return;
    if (m_bar.SelectedSong() < 0) m_bar.SelectSong(0);
    const QString path = m_bar.ResolveSongPath(m_bar.StoredPath(m_bar.SelectedSong()), true);
    if (path.isEmpty()) return;
    CPlayListHost::View view = m_host.FindViewOfPath(path);
    if (view && m_host.ActivateView(view)) {
        m_host.StartPlayback(view, true);
    } else {
        if (!m_host.Prepare(path)) return;
        m_preparedPath = path;
        PlayNext(true, 0);
    }
    SetListPlaying(true);
}

}  // namespace CX
