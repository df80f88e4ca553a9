#pragma once
// The disk half of auto-save: each job's memory image goes to a temporary
// file in the Recover folder on a thread of its own at low priority, the
// older numbered copies move up one, and the temporary file becomes the
// newest copy in one rename. Two jobs for the same copies never run at once.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace CX {

class CAutoSaveWriter {
public:
    struct SJob {
        std::vector<std::uint8_t> image;  // the job's own copy of the song
        QString folder;                   // the Recover folder
        QString name;                     // base of the copies' names
        int backupCount = 5;
        // Runs on the writer thread once the job is over: 0 and an empty
        // text when the copy was written, else 1 and why it failed.
        std::function<void(int result, const QString& why)> done;
    };
    static constexpr const char* kCopyFormat = "%1-Recover-%2.ond";

    CAutoSaveWriter() = default;
    ~CAutoSaveWriter();
    CAutoSaveWriter(const CAutoSaveWriter&) = delete;
    CAutoSaveWriter& operator=(const CAutoSaveWriter&) = delete;

    // Starts the job on a new thread.
    void Start(SJob job);
    // Waits for every started job to end.
    void WaitForAll();
    int GetRunningCount() const;

    // The copy number n of the name in the folder.
    static QString CopyPath(const QString& folder, const QString& name, int n);
    // The whole job on the calling thread: 0 written, 1 no copy could be
    // made (`why`, when given, tells the reason).
    static int Write(const SJob& job, QString* why = nullptr);

private:
    struct SThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // Jobs of one name run one at a time, in the order they were started,
    // so that the last one started leaves the newest copy.
    struct STurns {
        std::uint64_t issued = 0;
        std::uint64_t served = 0;
    };
    void run(SJob& job, std::uint64_t turn);
    void reapFinished();

    mutable std::mutex m_lock;
    std::condition_variable m_nameFree;
    std::map<QString, STurns> m_turns;
    std::list<SThread> m_threads;
    int m_running = 0;
};

}  // namespace CX
