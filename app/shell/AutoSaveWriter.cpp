/*
 * Turns a memory image into the newest of a numbered series of files, with one thread for each
 * job. Start gives the job a turn number for its name and run waits for that turn, so jobs of one
 * name keep their start order while other names go on side by side. Write uses no shared members
 * and runs without the lock. m_lock guards the turns, the thread list and the running count.
 */
#include "app/shell/AutoSaveWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <exception>

#include <sys/resource.h>
#include <unistd.h>

namespace CX {

namespace {

constexpr qint64 kBlockSize = 4096;

// Only this thread: the UI keeps its share of the machine.
void lowerThreadPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10); }

}  // namespace

CAutoSaveWriter::~CAutoSaveWriter() { WaitForAll(); }

QString CAutoSaveWriter::CopyPath(const QString& folder, const QString& name, int n) {
    return QDir(folder).filePath(QString::fromLatin1(kCopyFormat).arg(name).arg(n));
}

int CAutoSaveWriter::Write(const SJob& job, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return 1;
    };
    // Made in the target folder, so the final rename stays within one file system.
    QTemporaryFile temporary(QDir(job.folder).filePath(job.name + QStringLiteral("-XXXXXX.tmp")));
    temporary.setAutoRemove(true);
    if (!temporary.open()) return fail(temporary.errorString());
    const char* data = reinterpret_cast<const char*>(job.image.data());
    const qint64 size = qint64(job.image.size());
    for (qint64 at = 0; at < size; at += kBlockSize)
        if (temporary.write(data + at, std::min(kBlockSize, size - at)) < 0) return fail(temporary.errorString());
    if (!temporary.flush()) return fail(temporary.errorString());
    // A full disk may only show when the blocks reach it.
    if (fsync(temporary.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temporary.close();

    const int count = std::max(1, job.backupCount);
    // Goes from the highest number down, so that each number is free before a copy moves to it.
    // With a count of 3, copy 3 is removed, 2 becomes 3 and 1 becomes 2; with a count of 1 nothing
    // moves and the rename below replaces the one copy.
    for (int i = count - 1; i >= 1; --i) {
        const QString older = CopyPath(job.folder, job.name, i);
        if (!QFile::exists(older)) continue;
        const QString next = CopyPath(job.folder, job.name, i + 1);
        QFile::remove(next);
        // A copy that cannot move keeps its number; the others still rotate.
        QFile::rename(older, next);
    }
    // rename(2) puts the new copy in place whole, replacing the old one.
    const QString newest = CopyPath(job.folder, job.name, 1);
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(newest).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temporary.setAutoRemove(false);
    return 0;
}

void CAutoSaveWriter::Start(SJob job) {
    std::lock_guard lock(m_lock);
    reapFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    ++m_running;
    // Issued under the lock, so turns follow the order of the calls. A name's first job gets 0,
    // which equals served, and need not wait.
    const std::uint64_t turn = m_turns[job.name].issued++;
    std::thread thread([this, finished, turn, job = std::move(job)]() mutable {
        run(job, turn);
        finished->store(true);
    });
    m_threads.push_back(SThread{std::move(thread), finished});
}

void CAutoSaveWriter::run(SJob& job, std::uint64_t turn) {
    lowerThreadPriority();
    {
        std::unique_lock lock(m_lock);
        m_nameFree.wait(lock, [&] { return m_turns[job.name].served == turn; });
    }
    int result = 1;
    QString why;
    try {
        result = Write(job, &why);
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("unknown error");
    }
    // A failed copy leaves the older ones; the caller tries again.
    job.image.clear();
    // Called before the turn passes on, so the results of one name arrive in order, and without
    // m_lock held.
    if (job.done) job.done(result, result == 0 ? QString() : why);
    std::lock_guard lock(m_lock);
    STurns& turns = m_turns[job.name];
    // With no job left for the name its entry goes, and the next one starts again at turn 0.
    if (++turns.served == turns.issued) m_turns.erase(job.name);
    --m_running;
    // Jobs of all names wait on one condition, so waking a single thread could pick one whose turn
    // has not come.
    m_nameFree.notify_all();
}

// Needs m_lock held by the caller. The join is short, because finished is set after run has
// returned and let go of the lock.
void CAutoSaveWriter::reapFinished() {
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

void CAutoSaveWriter::WaitForAll() {
    // Moved out first: a running job needs m_lock to finish, so joining while holding it would
    // deadlock.
    std::list<SThread> threads;
    {
        std::lock_guard lock(m_lock);
        threads.swap(m_threads);
    }
    for (SThread& t : threads) t.thread.join();
}

int CAutoSaveWriter::GetRunningCount() const {
    std::lock_guard lock(m_lock);
    return m_running;
}

}  // namespace CX
