#pragma once
// Downloads of MIDI, song and zip files from the web: asynchronous with a
// progress window and a size limit, saved where the user says under a safe
// name, then opened as a score (a zip's MIDI files are unpacked first).
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/shell/ZipExtractor.h"

class QNetworkAccessManager;
class QProgressDialog;
class QWidget;

namespace CX {

class CWebDownload : public QObject {
public:
    enum class EKind { Page, Midi, Zip };
    static constexpr qint64 kDefaultMaxBytes = 32LL * 1024 * 1024;

    static constexpr const char* kCannotOpenMidi = "Cannot open MIDI file at Internet site";
    static constexpr const char* kCannotOpenZip = "Cannot open MIDI zip file at Internet site";
    static constexpr const char* kZipNotDetermined = "Zip file contents could not be determined";
    static constexpr const char* kZipFailed = "This .ZIP file could not be downloaded or unzipped.";
    static constexpr const char* kUnzipFailed =
        "Unzip failed, perhaps because there were no MIDI files in the zip file.  (Error %1)";
    static constexpr const char* kTooLarge = "The file at %1 is larger than %2 MB and was not downloaded.";
    static constexpr const char* kUnsafeZip =
        "The zip file holds entries that would be written outside the chosen folder, or is too large; "
        "nothing was unpacked.";
    static constexpr const char* kOnlyWeb = "Only web addresses (http or https) can be downloaded.";
    static constexpr const char* kTooManyFiles = "The zip file holds %1 MIDI files; only the first %2 were unpacked.";

    // What a link leads to: a MIDI, karaoke, RIFF MIDI or song file, a zip,
    // or a page to browse (anything with a query, any other name).
    static EKind ClassifyAddress(const QUrl& address);
    // The same for a download the browser reports, by name and type.
    static EKind ClassifyDownload(const QString& fileName, const QString& mimeType);
    // The last path segment decoded and made safe to save under (or the
    // Content-Disposition name when given), keeping its own extension.
    static QString SafeFileName(const QUrl& address, const QString& contentDisposition = {});
    static QString BadDownloadText(const QString& path, const QString& engineError);

    // How the steps meet the user; tests give their own.
    struct Hooks {
        // The save question: the proposed name and the kind; empty: cancelled.
        std::function<QString(const QString& proposedName, EKind kind)> askSavePath;
        // Opens the file as a score; false when it did not open.
        std::function<bool(const QString& path)> openDocument;
        // The choice among several unpacked files; empty: cancelled.
        std::function<QString(const QStringList& names, const QString& folder)> chooseFile;
        // Whether an existing unpacked file may be replaced.
        std::function<bool(const QString& path)> confirmOverwrite;
        // The engine's last error text, for the bad-download message.
        std::function<QString()> engineError;
        std::function<void(const QString& text)> statusText;
    };

    explicit CWebDownload(QWidget* owner = nullptr, QObject* parent = nullptr);
    ~CWebDownload() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& GetHooks() const { return m_hooks; }
    void SetMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    void SetShowProgress(bool on) { m_showProgress = on; }
    // Told when a download ends, with whether a file opened.
    void SetFinishedHandler(std::function<void(bool opened)> done) { m_done = std::move(done); }
    QNetworkAccessManager* Network() const { return m_network; }

    // Starts the download; false (after saying why) for anything but http or
    // https. A download or unpacking still running is stopped first.
    bool Start(const QUrl& address, EKind kind);
    // Downloading, or unpacking a downloaded zip (which runs off the UI thread).
    bool IsRunning() const { return m_reply != nullptr || m_unpacking; }
    void Cancel();
    // The file saved last (empty when none) and the one opened.
    QString SavedPath() const { return m_saved; }
    QString OpenedPath() const { return m_opened; }

private:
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
    void say(const QString& text);

    QWidget* m_owner;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QProgressDialog> m_progress;
    Hooks m_hooks;
    std::function<void(bool)> m_done;
    QUrl m_address;
    EKind m_kind = EKind::Midi;
    qint64 m_maxBytes = kDefaultMaxBytes;
    bool m_showProgress = true;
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
