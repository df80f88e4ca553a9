/*
 * Ties list playback to the running program. A host class carries out the player's requests on the
 * main frame's score views and a background song loader, and programEnvironment answers the bar's
 * requests for folders, names and files. InstallPlayListBar joins them: it creates the bar on
 * demand in its dock, routes the play command to the player and forwards the views' playback
 * reports. Views pass through the player as plain pointers, so the host checks that they are still
 * open before acting on them. The pointer kept by programBar turns null when the bar is destroyed.
 */
#include "app/dialogs/PlayListProgram.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/dialogs/PlayListBar.h"
#include "app/document/CantrixDoc.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/SongLoader.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// The file the view's song was read from (a MIDI document's own path names
// the song file it would be saved as).
QString songPathOf(const CQVView* view) {
    const QString read = view->GetSong() ? QString::fromStdString(view->GetSong()->GetPathName()) : QString();
    if (!read.isEmpty()) return read;
    auto* document = dynamic_cast<CQVDoc*>(view->Document());
    return document ? document->GetPathName() : QString();
}

// A view may carry two paths, that of the file read and that of the song file it would be saved
// as; either one finds it.
bool showsPath(const CQVView* view, const QString& path) {
    if (songPathOf(view).compare(path, Qt::CaseInsensitive) == 0) return true;
    auto* document = dynamic_cast<CQVDoc*>(view->Document());
    return document && document->GetPathName().compare(path, Qt::CaseInsensitive) == 0;
}

// Compares addresses only and does not dereference `view`, so a pointer to a view closed meanwhile
// can be tested.
bool isLive(const CQVView* view) {
    const auto& views = CQVView::AllViews();
    return std::find(views.begin(), views.end(), view) != views.end();
}

class CProgramPlayListHost : public CPlayListHost {
public:
    explicit CProgramPlayListHost(CCantrixMainFrame& frame) : m_frame(frame) { m_clock.start(); }

    std::int64_t Now() override { return m_clock.elapsed(); }

    // Replaces any song prepared earlier. The loader is given the active view's size, or 800 by
    // 600 when there is none.
    bool Prepare(const QString& path) override {
        DropPrepared();
        QSize size(800, 600);
        if (auto* active = dynamic_cast<CQVView*>(m_frame.GetActiveScoreView()))
            if (!active->size().isEmpty()) size = active->size();
        m_loader = CSongLoader::Prepare(path, size.width(), size.height());
        m_path = path;
        return m_loader != nullptr;
    }

    // A loader that is not lent is parked in m_dropped, and the sweep at the end frees those that
    // have a score or an error. One still reading stays until a later call sweeps again.
    void DropPrepared() override {
        // A load still reading is kept until it ends, so that dropping it never waits.
        if (m_loader && !m_loader->IsLent()) m_dropped.push_back(std::move(m_loader));
        m_loader.reset();
        m_path.clear();
        std::erase_if(m_dropped, [](const std::unique_ptr<CSongLoader>& loader) {
            return loader->GetScore() || !loader->Error().isEmpty();
        });
    }

    View ShowPrepared() override {
        if (!m_loader) return nullptr;
        // A lent loader shares the score of an open view, so that view is returned and no document
        // is made.
        if (m_loader->IsLent()) {
            for (CQVView* view : CQVView::AllViews())
                if (view->GetScore() == m_loader->GetScore()) return view;
            return nullptr;
        }
        m_loader->Wait(true);
        // On failure the loader is left in place; the player answers a null view with
        // DropPrepared.
        if (!m_loader->Error().isEmpty() || !m_loader->GetScore()) return nullptr;
        // The view lays the song out for itself; the loader's score goes first, as it points into the song.
        m_loader->TakeScore().reset();
        // Ownership moves from the loader to the document and then, with the document, to the
        // view.
        std::unique_ptr<KE::CSong> song = m_loader->TakeSong();
        if (!song) return nullptr;
        auto document = std::make_unique<CCantrixDoc>();
        document->SetSong(std::move(song));
        // Titled by its file, as the same file opened by hand is.
        document->SetPathName(m_path, false);
        // Read now, because the document moves into the view on the next line.
        const QString title = document->Title();
        auto* view = new CCantrixView(std::move(document));
        view->setWindowTitle(title);
        CChildFrame* child = m_frame.AddChild(view);
        if (!child) return nullptr;
        child->showMaximized();
        if (!view->SafeInitialUpdate()) return nullptr;
        view->JoinEditCycle();
        // The song is the view's now; the player names it by its path.
        m_loader.reset();
        return view;
    }

    View FindViewOfPath(const QString& path) override {
        // StopListPlayback may pass an empty path, which would otherwise match a view whose own
        // path is empty too.
        if (path.isEmpty()) return nullptr;
        for (CQVView* view : CQVView::AllViews())
            if (showsPath(view, path)) return view;
        return nullptr;
    }

    bool ActivateView(View view) override {
        auto* score = static_cast<CQVView*>(view);
        return isLive(score) && m_frame.ActivateSongTab(score);
    }

    View ActiveView() override { return dynamic_cast<CQVView*>(m_frame.GetActiveScoreView()); }

    bool IsEnginePlaying() override {
        auto* view = static_cast<CQVView*>(ActiveView());
        // No active view, or a view without a port manager, counts as not playing.
        KE::CMidiPortManager* ports = view ? view->PortManager() : nullptr;
        return ports && ports->GetEngine().IsPlaying();
    }

    void StopPlayback(View view) override {
        auto* score = static_cast<CQVView*>(view);
        if (!isLive(score)) return;
        score->StopPlayback(false, false);
        score->ResetTransportDisplay();
    }

    void StartPlayback(View view, bool fromCursor) override {
        auto* score = static_cast<CQVView*>(view);
        if (!isLive(score) || !score->GetSong()) return;
        // Tick 0 is the song's start. For the cursor, the conductor turns the playback location
        // into a played tick; both kinds of run go on to kSongEndTick.
        LONG tick = 0;
        if (fromCursor) score->GetSong()->GetConductor()->GetPlayedTickOfLocation(tick, score->PlaybackLocation(), 0);
        score->StartPlayback(tick, CQVView::kSongEndTick, true);
    }

    void StartCountDown(View view, int milliseconds) override {
        auto* score = static_cast<CQVView*>(view);
        if (isLive(score)) score->StartCountInTimer(milliseconds);
    }

    void CancelCountDown(View view) override {
        auto* score = static_cast<CQVView*>(view);
        if (isLive(score)) score->CancelCountDown();
    }

    void FocusView(View view) override {
        auto* score = static_cast<CQVView*>(view);
        if (isLive(score)) score->setFocus();
    }

private:
    CCantrixMainFrame& m_frame;
    QElapsedTimer m_clock;
    std::unique_ptr<CSongLoader> m_loader;
    // The file m_loader was made for; ShowPrepared gives it to the new document as its path.
    QString m_path;
    std::vector<std::unique_ptr<CSongLoader>> m_dropped;
};

QPointer<CPlayListBar>& programBar() {
    static QPointer<CPlayListBar> bar;
    return bar;
}

// The callbacks keep `app` and `frame` by reference and the settings as a raw pointer, so these
// must outlive the bar.
CPlayListBar::SEnvironment programEnvironment(CQVApp& app, CCantrixMainFrame& frame) {
    CPlayListBar::SEnvironment env;
    CAppSettings* settings = app.GetSettings();
    if (settings) env.store = settings->Profile();
    // Without settings, or when the songs-folder check fails, the answer is an empty path.
    env.songsFolder = [settings]() -> QString {
        if (!settings || !settings->CheckSongsFolder()) return {};
        return settings->GetSongsFolder();
    };
    env.chooseFolder = [&frame](const QString& start) {
        return QFileDialog::getExistingDirectory(&frame, QStringLiteral("Select Folder for Playlists"), start);
    };
    env.chooseSongFiles = [&frame](const QString& folder) {
        // Files from other systems often carry upper-case extensions.
        const QString filter = QStringLiteral(
            "MIDI (*.mid), (*.kar) or Brenlo (.ond) file (*.mid *.kar *.ond *.MID *.KAR *.OND);;"
            "MIDI file (*.mid *.MID);;Karaoke file (*.kar *.KAR);;Ondrel file (*.ond *.OND)");
        return QFileDialog::getOpenFileNames(&frame, QString(), folder, filter);
    };
    // `name` goes in as the proposed text and is changed only when the dialog is accepted.
    env.askName = [&frame](const QString& caption, const QStringList& names, int index, QString& name) {
        CPlayListNameDlg dialog(caption, names, index, name, &frame);
        if (dialog.exec() != QDialog::Accepted) return false;
        name = dialog.Name();
        return true;
    };
    // True with an empty path means a song without a real file; false means there is no song at
    // all.
    env.activeSong = [&frame](QString& path) {
        auto* view = dynamic_cast<CQVView*>(frame.GetActiveScoreView());
        if (!view || !view->GetSong()) return false;
        // Where the song is saved now, after a Save As too.
        auto* document = dynamic_cast<CQVDoc*>(view->Document());
        path = document && !document->GetPathName().isEmpty() ? document->GetPathName() : songPathOf(view);
        if (CQVApp::IsPseudoPath(path)) path.clear();
        return true;
    };
    env.openSong = [&app](const QString& path) {
        // A copy taken before opening, so that the views this call creates can be told from those
        // already open.
        const std::vector<CQVView*> before = CQVView::AllViews();
        const bool opened = app.OpenDocumentFile(path);
        // A song opened from the play list never offers the import fix-ups:
        // its new view answers that offer with nothing.
        for (CQVView* view : CQVView::AllViews())
            if (std::find(before.begin(), before.end(), view) == before.end())
                if (auto* score = dynamic_cast<CCantrixView*>(view)) score->CommandDialogs().importFixUps = {};
        return opened;
    };
    env.showStatus = [&frame](const QString& text) { frame.SetStatusText(text); };
    return env;
}

}  // namespace

CPlayListBar* ProgramPlayListBar() { return programBar().data(); }

void InstallPlayListBar(CQVApp& app, CCantrixMainFrame& frame) {
    QDockWidget* dock = frame.PlayList();
    if (!dock) return;
    // Shared because the bar works with a plain reference: `make` and the connection to the bar's
    // destroyed signal each hold a share.
    auto host = std::make_shared<CProgramPlayListHost>(frame);
    // Made when first shown: listing the folder may ask to create it.
    auto make = [&app, &frame, dock, host]() -> CPlayListBar* {
        // Repeated calls return the same bar; once it has been destroyed, the next call builds
        // another.
        if (programBar()) return programBar();
        delete dock->widget();
        auto* bar = new CPlayListBar(*host, programEnvironment(app, frame), dock);
        // The host lives as long as the bar.
        QObject::connect(bar, &QObject::destroyed, [host] {});
        dock->setWidget(bar);
        programBar() = bar;
        return bar;
    };
    QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [make](bool visible) {
        if (visible) make();
    });
    // A dock that is already visible need not signal a change, so the bar is made at once.
    if (dock->isVisible()) make();
    // The command goes through `make` too, so it works even if the dock has not been shown yet.
    app.SetCommandHandler(CommandId::PlayListPlayOrStop, [make] { make()->Player().OnPlayOrStop(); });

    // These reports use the bar only if it exists and do not create it, so playback before that
    // leaves the list untouched.
    CQVView::CPlayListObserver& observer = CQVView::PlayListObserver();
    observer.started = [](CQVView& view, bool playList) {
        if (CPlayListBar* bar = programBar()) bar->Player().OnPlaybackStarted(songPathOf(&view), playList);
    };
    // A restart only marks the coming start as the same run, and the list goes on; any other stop
    // ends list playback.
    observer.stopped = [](CQVView&, bool restart) {
        CPlayListBar* bar = programBar();
        if (!bar) return;
        if (restart)
            bar->Player().OnPlaybackRestarting();
        else
            bar->Player().OnPlaybackStoppedByUser();
    };
    observer.ended = [](CQVView&) {
        if (CPlayListBar* bar = programBar()) bar->Player().OnPlaybackEnded();
    };
}

}  // namespace CX
