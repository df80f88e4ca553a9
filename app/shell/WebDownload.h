#pragma once
// Downloads of MIDI, song and zip files from the web: asynchronous with a
// progress window and a size limit, saved where the user says under a safe
// name, then opened as a score (a zip's MIDI files are unpacked first). The
// network and zip work lives in a module beside the program that is loaded
// on the first download, so that a start loads neither library.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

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
    static constexpr const char* kNoModule = "The download cannot start: its module did not load.\n\n%1";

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

    // The download's work: made on the first download, by the module (or
    // linked in), and kept for the next.
    class IRun {
    public:
        virtual ~IRun() = default;
        // The address is already known to be http or https.
        virtual void Start(const QUrl& address, EKind kind) = 0;
        virtual bool IsRunning() const = 0;
        virtual void Cancel() = 0;
        virtual QString SavedPath() const = 0;
        virtual QString OpenedPath() const = 0;
    };
    // Makes the work, or says why it cannot (the default loads the module
    // from the program's own folder).
    using RunMaker = std::function<std::unique_ptr<IRun>(CWebDownload& download, QString& why)>;
    static void SetRunMaker(RunMaker maker);

    explicit CWebDownload(QWidget* owner = nullptr, QObject* parent = nullptr);
    ~CWebDownload() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& GetHooks() const { return m_hooks; }
    void SetMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 MaxBytes() const { return m_maxBytes; }
    void SetShowProgress(bool on) { m_showProgress = on; }
    bool ShowsProgress() const { return m_showProgress; }
    QWidget* Owner() const { return m_owner; }
    // Told when a download ends, with whether a file opened.
    void SetFinishedHandler(std::function<void(bool opened)> done) { m_done = std::move(done); }

    // Starts the download; false (after saying why) for anything but http or
    // https. A download or unpacking still running is stopped first.
    bool Start(const QUrl& address, EKind kind);
    // Downloading, or unpacking a downloaded zip (which runs off the UI thread).
    bool IsRunning() const { return m_run && m_run->IsRunning(); }
    void Cancel();
    // The file saved last (empty when none) and the one opened.
    QString SavedPath() const { return m_run ? m_run->SavedPath() : QString(); }
    QString OpenedPath() const { return m_run ? m_run->OpenedPath() : QString(); }

    // For the work: a message to the user, and the end of a download with
    // whether a file opened.
    void Say(const QString& text);
    void Finish(bool opened);

private:
    QWidget* m_owner;
    Hooks m_hooks;
    std::function<void(bool)> m_done;
    qint64 m_maxBytes = kDefaultMaxBytes;
    bool m_showProgress = true;
    std::unique_ptr<IRun> m_run;
};

}  // namespace CX
