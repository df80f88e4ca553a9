/*
 * Keeps a timer for each registered view, queues the views that need a copy and turns one queued
 * view at a time into a write job. Control runs from OnTimer to the queue, then from
 * RunPendingAutoSave to StartAutoSave, which passes the image to m_writer. Results come back
 * through the job's done callback, which stores them on the writer thread for the next
 * RunPendingAutoSave to report. The queue, m_retry and m_writerOutcomes are used under
 * m_queueLock; timers and status text stay on the UI thread. Views are held as raw pointers, so
 * each must be removed before it is destroyed.
 */
#include "app/shell/AutoSave.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTimer>

#include "app/shell/AppSettings.h"
#include "app/shell/AutoSaveClient.h"

namespace CX {

namespace {
constexpr int kMinuteMs = 60000;
}

CAutoSave::CAutoSave(CAppSettings& settings, std::function<QString()> recoverFolder)
    : m_settings(settings), m_recoverFolder(std::move(recoverFolder)) {}

CAutoSave::~CAutoSave() {
    for (auto& [view, timer] : m_timers) delete timer;
    // The done callbacks use the lock, the queue and the outcome list, so the jobs must end before
    // those members go.
    m_writer.WaitForAll();
}

void CAutoSave::SetStatusHooks(std::function<QString()> get, std::function<void(const QString&)> set) {
    m_getStatus = std::move(get);
    m_setStatus = std::move(set);
}

bool CAutoSave::IsEnabled() const { return m_settings.Get(ESetting::EnableAutoSave) != 0; }
// A stored 0 or negative value counts as 1, since a timer with a zero period would fire
// continually.
int CAutoSave::GetFrequencyMinutes() const { return std::max(1, m_settings.Get(ESetting::AutoSaveFrequencyInMinutes)); }
int CAutoSave::GetBackupFileCount() const { return std::max(1, m_settings.Get(ESetting::AutoSaveBackupFileCount)); }

void CAutoSave::SetEnableAutoSave(bool on) {
    m_settings.Set(ESetting::EnableAutoSave, on ? 1 : 0);
    RearmTimers();
}

void CAutoSave::SetAutoSaveFrequency(int minutes) {
    m_settings.Set(ESetting::AutoSaveFrequencyInMinutes, minutes);
    RearmTimers();
}

// The count is read when a job is made, so the next copy already uses it. Rearming also starts
// every countdown afresh.
void CAutoSave::SetAutoSaveBackupFileCount(int count) {
    m_settings.Set(ESetting::AutoSaveBackupFileCount, count);
    RearmTimers();
}

void CAutoSave::AddView(CAutoSaveClient* view) {
    if (!view || m_timers.contains(view)) return;
    auto* timer = new QTimer;
    // The lambda keeps the raw view pointer; RemoveView deletes the timer and this connection with
    // it.
    connect(timer, &QTimer::timeout, this, [this, view] { OnTimer(view); });
    m_timers[view] = timer;
    // Armed with the stored period whether or not auto-save is on.
    timer->start(GetFrequencyMinutes() * kMinuteMs);
}

void CAutoSave::RemoveView(CAutoSaveClient* view) {
    if (auto it = m_timers.find(view); it != m_timers.end()) {
        delete it->second;
        m_timers.erase(it);
    }
    m_lastSize.erase(view);
    RemoveFromAutoSaveQueue(view);
    // Taken only now, because RemoveFromAutoSaveQueue locks the same non-recursive mutex itself.
    std::lock_guard lock(m_queueLock);
    m_retry.erase(view);
    std::erase_if(m_writerOutcomes, [view](const auto& failure) { return failure.first == view; });
}

int CAutoSave::GetTimerInterval(CAutoSaveClient* view) const {
    auto it = m_timers.find(view);
    return it != m_timers.end() && it->second->isActive() ? it->second->interval() : 0;
}

void CAutoSave::armTimer(QTimer* timer) const {
    timer->stop();
    if (IsEnabled()) timer->start(GetFrequencyMinutes() * kMinuteMs);
}

void CAutoSave::RearmTimers() {
    for (auto& [view, timer] : m_timers) armTimer(timer);
}

// A pending retry counts as much as an edit, because StartAutoSave clears the needed flag even
// when the copy failed.
void CAutoSave::OnTimer(CAutoSaveClient* view) {
    if (view && (view->IsAutoSaveNeeded() || IsRetryPending(view))) QueueAutoSave(view);
}

bool CAutoSave::IsRetryPending(CAutoSaveClient* view) const {
    std::lock_guard lock(m_queueLock);
    return m_retry.contains(view);
}

void CAutoSave::QueueAutoSave(CAutoSaveClient* view) {
    std::lock_guard lock(m_queueLock);
    if (std::find(m_queue.begin(), m_queue.end(), view) == m_queue.end()) m_queue.push_back(view);
}

void CAutoSave::RemoveFromAutoSaveQueue(CAutoSaveClient* view) {
    std::lock_guard lock(m_queueLock);
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), view), m_queue.end());
}

bool CAutoSave::IsQueued(CAutoSaveClient* view) const {
    std::lock_guard lock(m_queueLock);
    return std::find(m_queue.begin(), m_queue.end(), view) != m_queue.end();
}

bool CAutoSave::RunPendingAutoSave() {
    // Comes before the lock, which it takes itself, and before the enabled test, so results that
    // arrive after auto-save was turned off are still told.
    reportOutcomes();
    CAutoSaveClient* view = nullptr;
    {
        std::lock_guard lock(m_queueLock);
        if (!IsEnabled()) {
            // The dropped views keep their needed flag, so their timers queue them again once
            // auto-save is back on.
            m_queue.clear();
            return false;
        }
        if (m_queue.empty()) return false;
        view = m_queue.front();
        m_queue.pop_front();
    }
    // Runs outside the lock: noteFailure takes it again, and writer threads need not wait while a
    // song is serialised.
    StartAutoSave(view);
    return true;
}

QString CAutoSave::BaseName(const QString& documentPath) {
    if (documentPath.isEmpty()) return QString::fromLatin1(kNewSongName);
    const QFileInfo info(documentPath);
    const QByteArray hash =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    // A file name holds 255 bytes: the title gives way to the copy's number
    // and the hash, which keeps two long titles apart.
    QString title = info.completeBaseName();
    // Cuts one UTF-16 unit at a time and drops a high surrogate left without its partner. A title
    // of 150 two-byte letters has 300 bytes and ends as 100 letters. At the full 200 bytes, the
    // hyphen and hash add 9 and "-Recover-50.ond" adds 15, which makes 224.
    while (title.toUtf8().size() > kMaxTitleBytes) {
        title.chop(1);
        if (!title.isEmpty() && title.back().isHighSurrogate()) title.chop(1);
    }
    return title + QLatin1Char('-') + QString::fromLatin1(hash);
}

void CAutoSave::setStatus(const QString& text) {
    if (m_setStatus) m_setStatus(text);
}

// A null view means that the done callback has already put the view in m_retry. The message is
// compared as a whole, so a new reason or a changed frequency is told again.
void CAutoSave::noteFailure(CAutoSaveClient* view, const QString& message) {
    if (view) {
        std::lock_guard lock(m_queueLock);
        m_retry.insert(view);
    }
    if (message == m_toldFailure) return;
    m_toldFailure = message;
    setStatus(message);
}

void CAutoSave::reportOutcomes() {
    std::vector<std::pair<CAutoSaveClient*, QString>> outcomes;
    {
        std::lock_guard lock(m_queueLock);
        // Swapped out so that noteFailure and the status hook run without the lock held.
        outcomes.swap(m_writerOutcomes);
    }
    // Taken in order of arrival: two equal failures in a row are told once, but with a success
    // between them they are told twice.
    for (const auto& [view, why] : outcomes) {
        if (why.isEmpty()) {
            // A copy was made: the next failure is news again.
            m_toldFailure.clear();
            continue;
        }
        noteFailure(nullptr, QStringLiteral("Auto-save is failing (%1); it is tried again in %2 minutes.")
                                 .arg(why)
                                 .arg(GetFrequencyMinutes()));
    }
}

void CAutoSave::StartAutoSave(CAutoSaveClient* view) {
    if (!view) return;
    CAutoSaveWriter::SJob job;
    job.name = BaseName(view->AutoSavePath());
    job.backupCount = GetBackupFileCount();
    const QString before = m_getStatus ? m_getStatus() : QString();
    setStatus(QStringLiteral("Auto-save %1 ...").arg(job.name));

    bool serialised = false;
    // An exception such as a failed allocation counts as a failed copy and does not leave this
    // method.
    try {
        // An eighth more leaves room for an edited song to grow: after an image of 800000 bytes,
        // 900000 are reserved.
        if (auto it = m_lastSize.find(view); it != m_lastSize.end()) job.image.reserve(it->second + it->second / 8);
        serialised = view->SerializeForAutoSave(job.image);
        m_lastSize[view] = job.image.size();
    } catch (...) {
        serialised = false;
    }
    job.folder = m_recoverFolder ? m_recoverFolder() : QString();
    // Tested first, so an unusable folder is the reason given even when serialising failed too.
    if (job.folder.isEmpty() || !QFileInfo(job.folder).isDir()) {
        // The earlier text goes back first; the other way round it would wipe out the failure
        // message.
        setStatus(before);
        noteFailure(view, QStringLiteral("Cannot create %1 directory for AutoSave").arg(job.folder));
    } else if (!serialised) {
        setStatus(before);
        noteFailure(view, QStringLiteral("AutoSave (file backup) failed, probably because of low memory."));
    } else {
        // The writer thread's outcome is read by the next idle step; a failed
        // copy keeps the view for a retry at its next period.
        job.done = [this, view](int result, const QString& why) {
            // This body runs on the writer thread, where view serves as a key and is not
            // dereferenced.
            std::lock_guard lock(m_queueLock);
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), view), m_queue.end());
            if (result == 0)
                m_retry.erase(view);
            else
                m_retry.insert(view);
            m_writerOutcomes.emplace_back(view, result == 0 ? QString() : why);
        };
        m_writer.Start(std::move(job));
        setStatus(before);
    }
    view->ClearAutoSaveNeeded();
}

}  // namespace CX
