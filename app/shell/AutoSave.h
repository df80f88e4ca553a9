#pragma once
// Auto-save of the songs being edited: each registered view's timer asks
// for a copy when its song changed, the idle step takes one view from the
// queue at a time, serialises its song on the UI thread and hands the image
// to the writer. The queue is shared with the writer threads, so it locks.
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "app/shell/AutoSaveWriter.h"

class QTimer;

namespace CX {

class CAppSettings;
class CAutoSaveClient;

class CAutoSave : public QObject {
public:
    static constexpr const char* kNewSongName = "NewSong";

    // The settings hold the three auto-save values; the folder provider
    // answers the Recover folder, made when missing (empty: not creatable).
    CAutoSave(CAppSettings& settings, std::function<QString()> recoverFolder);
    ~CAutoSave() override;

    // Status-bar text: read and written around each auto-save.
    void SetStatusHooks(std::function<QString()> get, std::function<void(const QString&)> set);

    bool IsEnabled() const;
    int GetFrequencyMinutes() const;
    int GetBackupFileCount() const;
    void SetEnableAutoSave(bool on);
    void SetAutoSaveFrequency(int minutes);
    void SetAutoSaveBackupFileCount(int count);
    // After any of the three values changed: every timer stops and, when
    // auto-save is on, starts again with the frequency.
    void RearmTimers();

    // A view takes part from its first update until it goes: its timer runs
    // every frequency minutes (disabled: the idle step drops what it queues).
    void AddView(CAutoSaveClient* view);
    void RemoveView(CAutoSaveClient* view);
    // The period of the view's timer in ms; 0 when it is not running.
    int GetTimerInterval(CAutoSaveClient* view) const;
    // The view's timer: queues the view when its song changed since the last copy.
    void OnTimer(CAutoSaveClient* view);

    void QueueAutoSave(CAutoSaveClient* view);
    void RemoveFromAutoSaveQueue(CAutoSaveClient* view);
    bool IsQueued(CAutoSaveClient* view) const;
    // The idle step: starts the first queued view's copy; false when none.
    bool RunPendingAutoSave();
    // The UI-thread half: the memory image and the job handed to the writer.
    void StartAutoSave(CAutoSaveClient* view);

    // The base name of a document's copies: its title (shortened so that
    // every copy's name fits a file name) and a short hash of its full path,
    // so that two songs of one title stay apart.
    static QString BaseName(const QString& documentPath);
    // The longest title a copy's name keeps, in UTF-8 bytes.
    static constexpr int kMaxTitleBytes = 200;
    // Whether the view's last copy failed: its next period tries again even
    // without a new edit.
    bool IsRetryPending(CAutoSaveClient* view) const;
    CAutoSaveWriter& GetWriter() { return m_writer; }

private:
    void armTimer(QTimer* timer) const;
    void setStatus(const QString& text);
    // Records a failed copy for a retry and tells the user, once for each
    // reason until a copy succeeds.
    void noteFailure(CAutoSaveClient* view, const QString& message);
    // The writer threads' outcomes, on the UI thread.
    void reportOutcomes();

    CAppSettings& m_settings;
    std::function<QString()> m_recoverFolder;
    std::function<QString()> m_getStatus;
    std::function<void(const QString&)> m_setStatus;
    std::map<CAutoSaveClient*, QTimer*> m_timers;
    // The size of each view's last image: the next one is made in room of
    // that size, without growing on the way.
    std::map<CAutoSaveClient*, std::size_t> m_lastSize;
    mutable std::mutex m_queueLock;
    std::deque<CAutoSaveClient*> m_queue;
    // Guarded by m_queueLock: views whose last copy failed, and what the
    // writer threads found since the UI last looked.
    std::set<CAutoSaveClient*> m_retry;
    std::vector<std::pair<CAutoSaveClient*, QString>> m_writerOutcomes;
    // The failure the user was last told of; empty after a success.
    QString m_toldFailure;
    CAutoSaveWriter m_writer;
};

}  // namespace CX
