/*
 * Loads one song on a low-priority thread in two stages: the file is read and waiters are
 * released, then the score is engraved and laid out for a window size. The mutex guards the song,
 * score, error and flag as the worker publishes them. Wait() covers the first stage; Finish() also
 * joins the worker and waits for the layout, which both Take methods do before giving anything
 * away. When a view already shows the file, its score is lent and no thread is started.
 */
#include "app/view/SongLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include "app/document/MusicXmlDoc.h"
#include "app/document/QVDoc.h"
#include "app/shell/PromptService.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/QVView.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// Shared by all loaders and not locked: the queued failure call reads it on the UI thread, so it
// has to be set there too.
std::function<void(const QString&)>& failureReporter() {
    static std::function<void(const QString&)> reporter;
    return reporter;
}

// The document's path wins over the song's own; an empty result makes Prepare() pass the view
// over.
QString viewPath(CQVView* view) {
    if (auto* document = dynamic_cast<CQVDoc*>(view->Document()))
        if (!document->GetPathName().isEmpty()) return document->GetPathName();
    return view->GetSong() ? QString::fromStdString(view->GetSong()->GetPathName()) : QString();
}

// The loader lays out on a screen-like context of its own, away from widgets.
constexpr LONG kLoaderDpi = 96;

}  // namespace

CSongLoader::CSongLoader(QString path) : m_path(std::move(path)) {}

CSongLoader::~CSongLoader() {
    // The order matters: the worker still writes the score and the pass, so it is joined first.
    // The layout is stopped next, and the score goes before the pass it engraves through. A lent
    // score is left alone.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    if (m_score) m_score->StopLayoutThread();
    m_score.reset();
    m_pass.reset();
}

void CSongLoader::SetFailureReporter(std::function<void(const QString&)> reporter) {
    failureReporter() = std::move(reporter);
}

std::unique_ptr<CSongLoader> CSongLoader::Prepare(const QString& path, int width, int height) {
    for (CQVView* view : CQVView::AllViews()) {
        const QString shown = viewPath(view);
        if (shown.isEmpty() || !view->GetScore() || shown.compare(path, Qt::CaseInsensitive) != 0) continue;
        // The song is open already: its view lays it out again for its window.
        std::unique_ptr<CSongLoader> loader(new CSongLoader(path));
        view->OnWindowSizeChanged(false);
        loader->m_lent = view->GetScore();
        // With no worker to signal, the flag is set here so that Wait() returns at once.
        loader->m_signalled = true;
        return loader;
    }
    return Start(path, width, height);
}

std::unique_ptr<CSongLoader> CSongLoader::Start(const QString& path, int width, int height) {
    std::unique_ptr<CSongLoader> loader(new CSongLoader(path));
    CSongLoader* raw = loader.get();
    // The thread may use the raw pointer because the loader's destructor waits for it, and moving
    // the unique_ptr does not move the loader.
    raw->m_thread = QThread::create([raw, width, height] { raw->Run(width, height); });
    raw->m_thread->start(QThread::LowPriority);
    return loader;
}

void CSongLoader::Run(int width, int height) {
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result;
    const QString suffix = QFileInfo(m_path).suffix().toLower();
    try {
        if (suffix == QLatin1String("mid") || suffix == QLatin1String("kar")) {
            result = CStandInSongDocument::ReadMidiSong(m_path.toStdString(), song);
        } else if (CMusicXmlDoc::IsMusicXmlPath(m_path)) {
            // A play list may name MusicXML files, read as File > Open reads them.
            result = KE::LoadMusicXmlFileIntoSong(m_path.toStdString(), song);
        } else {
            KE::CSongLoadOptions options;
            options.quiet = true;
            result = KE::CSong::LoadFromFile(m_path.toStdString(), options, song);
        }
    } catch (...) {
        // A reader may have filled the song partly before it threw; dropping it makes this a plain
        // failure.
        song.reset();
        result = KE::CEngineResult::FromCurrentException("open", KE::kFileOpenError, "The file could not be read.");
    }
    if (!result || !song) {
        QString message = QString::fromStdString(result.Text());
        if (message.isEmpty()) message = QStringLiteral("The file could not be read.");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = message;
        }
        // Released before the message is queued: a UI thread blocked in Wait() could not run the
        // queued call until it wakes. The call holds only a copy of the text, so the loader may be
        // gone by then.
        Signal();
        // The worker touches no widget: the message goes out on the UI thread.
        QPointer<QObject> guard(QCoreApplication::instance());
        if (guard)
            QMetaObject::invokeMethod(
                guard,
                [message] {
                    if (failureReporter())
                        failureReporter()(message);
                    else
                        CPromptService::Current().Ask(message);
                },
                Qt::QueuedConnection);
        return;
    }
    song->SetPathName(m_path.toStdString());
    auto score = std::make_unique<KE::CScore>(song.get(), nullptr);
    KE::CScore* target = score.get();
    KE::CSong* loaded = song.get();
    {
        // Published together, so that GetScore() cannot return a score whose song is not yet
        // stored. The raw pointers stay good for the layout below, since the Take methods join the
        // worker first.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_song = std::move(song);
        m_score = std::move(score);
    }
    // From here on the song exists and can be shown; the layout follows.
    Signal();
    // Static because the request keeps only its address and the layout can run on after this
    // function returns.
    static KE::CEngraveLayoutHooks hooks;
    KE::CPageDrawingOptions options;
    options.fontSize = CQVView::ScoreFontSize(target);
    auto dc = KE::CreateMeasuringContext(kLoaderDpi, options);
    const KE::CRect logical = dc->DeviceToLogical(KE::CRect(0, 0, width, height));
    target->SetPageSize(logical.Width(), logical.Height());
    KE::CRepaginationRequest request;
    request.hooks = &hooks;
    request.pageWidth = logical.Width();
    request.pageHeight = logical.Height();
    request.neededMeasure = KE::kAllMeasures;
    m_pass = std::make_unique<KE::CDrawnEngravingPass>();
    try {
        KE::EngraveAndRepaginate(*loaded, *target, std::move(dc), request, m_pass.get());
    } catch (...) {
        // The song shows as it is; the view lays it out again when it gets it.
    }
}

void CSongLoader::Signal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    m_ready.notify_all();
}

void CSongLoader::Wait(bool raisePriority) {
    // The worker starts at low priority; it is raised so that a waiting caller is not held up by
    // other work.
    if (raisePriority && m_thread && m_thread->isRunning()) m_thread->setPriority(QThread::NormalPriority);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also covers a signal sent before the wait began.
    m_ready.wait(lock, [this] { return m_signalled; });
}

void CSongLoader::Finish(bool raisePriority) {
    Wait(raisePriority);
    // The worker ends once its layout has started; the layout runs on.
    if (m_thread) m_thread->wait();
    // Null after a failed load, when joining the worker was all there was to wait for.
    if (KE::CScore* score = GetScore()) score->WaitForLayout();
}

KE::CScore* CSongLoader::GetScore() const {
    // Needs no lock: it is set before the loader is handed out and not changed afterwards.
    if (m_lent) return m_lent;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_score.get();
}

QString CSongLoader::Error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::unique_ptr<KE::CSong> CSongLoader::TakeSong() {
    Finish(true);
    if (m_score) m_score->StopLayoutThread();
    // Null for a lent score, whose song stays with its view, after a failed load and on a second
    // call.
    return std::move(m_song);
}

std::unique_ptr<KE::CScore> CSongLoader::TakeScore() {
    Finish(true);
    return std::move(m_score);
}

}  // namespace CX
