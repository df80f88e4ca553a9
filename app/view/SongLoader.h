#pragma once
// Prepares the next play-list song on a worker: reads it (a MIDI or karaoke
// file is transcribed), then engraves and lays it out, so that it shows
// without a wait when its turn comes. The waiter is released as soon as the
// song is read or has failed; a failure is reported on the UI thread.
#include <QObject>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace KE {
class CDrawnEngravingPass;
class CScore;
class CSong;
}  // namespace KE

namespace CX {

class CQVView;

class CSongLoader : public QObject {
public:
    ~CSongLoader() override;

    // The view that already shows the file lends its score (laid out again
    // for its window); otherwise a worker starts loading into a new score.
    static std::unique_ptr<CSongLoader> Prepare(const QString& path, int width, int height);
    // Starts the worker for a file no view shows.
    static std::unique_ptr<CSongLoader> Start(const QString& path, int width, int height);

    // Null until the song is read; the view's score for a song already open.
    KE::CScore* GetScore() const;
    // True when the view's own score was lent.
    bool IsLent() const { return m_lent != nullptr; }
    // Waits for the song to be read (at once when no worker runs).
    void Wait(bool raisePriority);
    // Waits for the song and then for its layout.
    void Finish(bool raisePriority);
    // The loaded song and score, for the view that shows them next.
    // Take the score first: it points into the song.
    std::unique_ptr<KE::CScore> TakeScore();
    std::unique_ptr<KE::CSong> TakeSong();
    // Why the file could not be loaded; empty when it was.
    QString Error() const;

    // Where failures go, on the UI thread; the prompt service by default.
    static void SetFailureReporter(std::function<void(const QString&)> reporter);

private:
    explicit CSongLoader(QString path);
    void Run(int width, int height);
    void Signal();

    QString m_path;
    KE::CScore* m_lent = nullptr;
    std::unique_ptr<KE::CSong> m_song;
    std::unique_ptr<KE::CScore> m_score;
    // Outlives the layout run that engraves through it.
    std::unique_ptr<KE::CDrawnEngravingPass> m_pass;
    QString m_error;
    QThread* m_thread = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_signalled = false;
};

}  // namespace CX
