#pragma once
// A download's work over Qt Network and libzip: the request with its size
// limit and progress window, the save, and a zip's listing and unpacking on
// a worker thread. The program loads it as a module on the first download.
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <thread>

#include "app/download/ZipExtractor.h"
#include "app/shell/WebDownload.h"

class QNetworkAccessManager;
class QProgressDialog;

namespace CX {

class CWebDownloadRun : public QObject, public CWebDownload::IRun {
public:
    explicit CWebDownloadRun(CWebDownload& download);
    ~CWebDownloadRun() override;

    // The maker the download object is given where this code is linked in.
    static std::unique_ptr<CWebDownload::IRun> Make(CWebDownload& download, QString& why);

    void Start(const QUrl& address, CWebDownload::EKind kind) override;
    bool IsRunning() const override { return m_reply != nullptr || m_unpacking; }
    void Cancel() override;

    // Undoes a gzip or deflate content encoding into `out`, no larger than
    // `limit` bytes; Qt's own decoding is not bounded.
    enum class EDecoded { Ok, TooLarge, Damaged };
    static EDecoded DecodeContent(const QByteArray& encoding, const QByteArray& data, qint64 limit, QByteArray& out);
    QString SavedPath() const override { return m_saved; }
    QString OpenedPath() const override { return m_opened; }

private:
    using EKind = CWebDownload::EKind;

    void onProgress(qint64 received, qint64 total);
    void onReadyRead();
    void onFinished();
    void stopTooLarge();
    void finish(bool opened);
    void saveAndOpen(const QByteArray& data, const QString& proposedName);
    bool openMidi(const QString& path);
    // A zip is listed, then unpacked, each on a worker thread; the questions
    // between the two and the choice at the end stay on the UI thread.
    void startUnzip(const QString& zipPath);
    void onListed(unsigned job, const QString& zipPath, const QStringList& names, CZipExtractor::EResult result,
                  int midiEntries);
    void onUnpacked(unsigned job, const QString& zipPath, const QStringList& names, const QStringList& fresh,
                    CZipExtractor::EResult result, const QStringList& written, int midiEntries);
    void onUnpackProgress(unsigned job, int done, int total);
    void sayZipResult(CZipExtractor::EResult result);
    void stopWorker();
    void say(const QString& text) { m_download.Say(text); }
    const CWebDownload::Hooks& hooks() const { return m_download.GetHooks(); }

    CWebDownload& m_download;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QProgressDialog> m_progress;
    QUrl m_address;
    EKind m_kind = EKind::Midi;
    bool m_tooLarge = false;
    QByteArray m_data;  // what has come so far, never more than the limit
    std::thread m_worker;
    std::atomic<bool> m_cancelUnpack{false};
    bool m_unpacking = false;
    unsigned m_job = 0;  // the unpacking whose results count
    QString m_saved;
    QString m_opened;
};

}  // namespace CX
