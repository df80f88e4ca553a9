#include "app/shell/WebDownload.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSet>
#include <utility>

#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/OpenZippedMidiFileDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/WebAddress.h"
#include "scrivel/foundation/OndrelException.h"

namespace CX {

namespace {

bool IsWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

CWebDownload::EKind KindOfName(const QString& name) {
    if (CZipExtractor::IsMidiName(name)) return CWebDownload::EKind::Midi;
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) return CWebDownload::EKind::Zip;
    return CWebDownload::EKind::Page;
}

QString AskSavePathWithDialog(QWidget* owner, const QString& proposed, CWebDownload::EKind kind) {
    CQVApp* app = GetQVApp();
    if (!app || !app->GetSettings()) return {};
    const bool zip = kind == CWebDownload::EKind::Zip;
    CCustomFileDialog::NextFileDialogKind = zip ? kDialogSaveZip : kDialogSave;
    QString extension = QFileInfo(proposed).suffix().toLower();
    if (extension.isEmpty()) extension = zip ? QStringLiteral("zip") : QStringLiteral("mid");
    const QStringList filters =
        zip ? QStringList{QStringLiteral("ZIP (*.zip) file (*.zip)")}
            : QStringList{QStringLiteral("MIDI (*.mid), (*.kar) or Ondrel (.ond) file (*.mid *.kar *.ond *.rmi)"),
                          QStringLiteral("MIDI file (*.mid)"), QStringLiteral("Karaoke file (*.kar)"),
                          QStringLiteral("Ondrel file (*.ond)")};
    CCustomFileDialog dialog(*app->GetSettings(), QStringLiteral("Save Downloaded File"), extension, filters, proposed,
                             owner);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

CWebDownload::EKind CWebDownload::ClassifyAddress(const QUrl& address) {
    // An address with a query is a page that makes its answer, not a file.
    if (!IsWebAddress(address) || address.hasQuery()) return EKind::Page;
    return KindOfName(address.path());
}

CWebDownload::EKind CWebDownload::ClassifyDownload(const QString& fileName, const QString& mimeType) {
    const EKind byName = KindOfName(fileName);
    if (byName != EKind::Page) return byName;
    const QString type = mimeType.toLower();
    if (type == QLatin1String("audio/midi") || type == QLatin1String("audio/x-midi")) return EKind::Midi;
    if (type == QLatin1String("application/zip") || type == QLatin1String("application/x-zip-compressed"))
        return EKind::Zip;
    return EKind::Page;
}

QString CWebDownload::SafeFileName(const QUrl& address, const QString& contentDisposition) {
    return WebAddress::SafeFileName(address, contentDisposition);
}

QString CWebDownload::BadDownloadText(const QString& path, const QString& engineError) {
    QString text = QStringLiteral(
                       "File %1 was downloaded, but it is not a correctly formatted MIDI file.  Ondrel therefore "
                       "cannot convert this file to music ondrel.")
                       .arg(path);
    if (!engineError.isEmpty()) text += QStringLiteral("\n\n") + engineError;
    return text;
}

CWebDownload::CWebDownload(QWidget* owner, QObject* parent)
    : QObject(parent), m_owner(owner), m_network(new QNetworkAccessManager(this)) {
    m_hooks.askSavePath = [this](const QString& proposed, EKind kind) {
        return AskSavePathWithDialog(m_owner, proposed, kind);
    };
    m_hooks.openDocument = [](const QString& path) { return GetQVApp() && GetQVApp()->OpenDocumentFile(path); };
    m_hooks.chooseFile = [this](const QStringList& names, const QString& folder) {
        COpenOneOfMultipleZippedMidiFilesDlg dialog(names, folder, m_owner);
        return dialog.exec() == QDialog::Accepted ? dialog.SelectedName() : QString();
    };
    m_hooks.confirmOverwrite = [](const QString& path) {
        return CPromptService::Current().Ask(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                             EPromptButtons::YesNo, EPromptIcon::Question) == EPromptAnswer::Yes;
    };
    m_hooks.engineError = [] {
        std::string message;
        KE::GetLastEngineError(&message, nullptr);
        return QString::fromStdString(message);
    };
    m_hooks.statusText = [](const QString& text) {
        if (GetQVApp() && GetQVApp()->GetMainFrame()) GetQVApp()->GetMainFrame()->SetStatusText(text);
    };
}

CWebDownload::~CWebDownload() {
    if (m_reply) m_reply->abort();
    stopWorker();
}

void CWebDownload::say(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, m_owner);
}

void CWebDownload::stopWorker() {
    m_cancelUnpack = true;
    if (m_worker.joinable()) m_worker.join();
    // Whatever the stopped worker still posts is for a job that no longer counts.
    ++m_job;
    m_unpacking = false;
}

bool CWebDownload::Start(const QUrl& address, EKind kind) {
    if (!IsWebAddress(address)) {
        say(QString::fromLatin1(kOnlyWeb));
        return false;
    }
    if (m_reply) m_reply->abort();
    if (m_unpacking) stopWorker();
    m_address = address;
    m_kind = kind == EKind::Page ? EKind::Midi : kind;
    m_tooLarge = false;
    m_data.clear();
    m_saved.clear();
    m_opened.clear();
    if (m_hooks.statusText)
        m_hooks.statusText(m_kind == EKind::Zip ? QStringLiteral("Downloading MIDI zip file...")
                                                : QStringLiteral("Downloading MIDI file..."));
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Cantrix"));
    // Redirects may not leave https, nor go to anything but http or https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    m_reply = m_network->get(request);
    // The network thread reads no further ahead than this, so a server that
    // never stops sending cannot fill the memory faster than we count.
    m_reply->setReadBufferSize(256 * 1024);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &CWebDownload::onProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &CWebDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CWebDownload::onFinished);
    if (m_showProgress) {
        m_progress = std::make_unique<QProgressDialog>(QStringLiteral("Downloading %1").arg(SafeFileName(address)),
                                                       QStringLiteral("Cancel"), 0, 0, m_owner);
        m_progress->setWindowTitle(QStringLiteral("Download"));
        m_progress->setMinimumDuration(300);
        connect(m_progress.get(), &QProgressDialog::canceled, this, &CWebDownload::Cancel);
    }
    return true;
}

void CWebDownload::Cancel() {
    if (m_reply) m_reply->abort();
    m_cancelUnpack = true;
}

void CWebDownload::stopTooLarge() {
    m_tooLarge = true;
    m_data.clear();
    if (m_reply) m_reply->abort();
}

void CWebDownload::onProgress(qint64 received, qint64 total) {
    if (received > m_maxBytes || total > m_maxBytes) {
        stopTooLarge();
        return;
    }
    if (m_progress && total > 0) {
        m_progress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        m_progress->setValue(int(std::min<qint64>(received, INT_MAX)));
    }
}

void CWebDownload::onReadyRead() {
    if (!m_reply || m_tooLarge) return;
    // Counted here, as the bytes come: the progress signal may come late or
    // not at all (a reply without a length).
    const qint64 room = m_maxBytes - m_data.size();
    const QByteArray chunk = m_reply->read(room + 1);
    m_data += chunk;
    if (m_data.size() > m_maxBytes) stopTooLarge();
}

void CWebDownload::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    if (!m_tooLarge && reply->error() == QNetworkReply::NoError) onReadyRead();
    reply->deleteLater();
    m_reply = nullptr;
    if (m_progress) m_progress->reset();
    m_progress.reset();
    const QByteArray data = std::exchange(m_data, QByteArray());

    if (m_tooLarge) {
        say(QString::fromLatin1(kTooLarge).arg(m_address.toDisplayString()).arg(m_maxBytes / (1024 * 1024)));
        finish(false);
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        finish(false);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        say(QString::fromLatin1(m_kind == EKind::Zip ? kCannotOpenZip : kCannotOpenMidi) + QStringLiteral("\n\n") +
            reply->errorString());
        finish(false);
        return;
    }
    const QString disposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    QString proposed = SafeFileName(m_address, disposition);
    // A redirect may name the file only at its end.
    if (disposition.isEmpty() && KindOfName(proposed) == EKind::Page) {
        const QString last = SafeFileName(reply->url());
        if (KindOfName(last) != EKind::Page) proposed = last;
    }
    saveAndOpen(data, proposed);
}

void CWebDownload::saveAndOpen(const QByteArray& data, const QString& proposed) {
    const QString path = m_hooks.askSavePath ? m_hooks.askSavePath(proposed, m_kind) : QString();
    if (path.isEmpty()) {
        finish(false);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        say(QStringLiteral("Cannot save the downloaded file as %1.").arg(path));
        finish(false);
        return;
    }
    m_saved = path;
    if (m_kind == EKind::Zip) {
        startUnzip(path);
        return;
    }
    finish(openMidi(path));
}

bool CWebDownload::openMidi(const QString& path) {
    if (m_hooks.openDocument && m_hooks.openDocument(path)) {
        m_opened = path;
        return true;
    }
    say(BadDownloadText(path, m_hooks.engineError ? m_hooks.engineError() : QString()));
    return false;
}

void CWebDownload::sayZipResult(CZipExtractor::EResult result) {
    switch (result) {
    case CZipExtractor::EResult::Ok:
    case CZipExtractor::EResult::Cancelled:
        break;
    case CZipExtractor::EResult::Unreadable:
        say(QString::fromLatin1(kZipNotDetermined));
        break;
    case CZipExtractor::EResult::NoMidiFiles:
        say(QString::fromLatin1(kUnzipFailed).arg(int(result)));
        break;
    case CZipExtractor::EResult::UnsafeEntry:
    case CZipExtractor::EResult::TooLarge:
        say(QString::fromLatin1(kUnsafeZip));
        break;
    case CZipExtractor::EResult::WriteFailed:
        say(QString::fromLatin1(kZipFailed));
        break;
    }
}

void CWebDownload::startUnzip(const QString& zipPath) {
    stopWorker();
    m_cancelUnpack = false;
    m_unpacking = true;
    const unsigned job = m_job;
    if (m_hooks.statusText) m_hooks.statusText(QStringLiteral("Unpacking MIDI zip file..."));
    if (m_showProgress) {
        m_progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Unpacking %1").arg(QFileInfo(zipPath).fileName()), QStringLiteral("Cancel"), 0, 0, m_owner);
        m_progress->setWindowTitle(QStringLiteral("Download"));
        m_progress->setMinimumDuration(300);
        connect(m_progress.get(), &QProgressDialog::canceled, this, &CWebDownload::Cancel);
    }
    const qint64 maxBytes = m_maxBytes;
    m_worker = std::thread([this, job, zipPath, maxBytes] {
        CZipExtractor zip(zipPath, maxBytes);
        QStringList names;
        CZipExtractor::EResult result = CZipExtractor::EResult::Unreadable;
        zip.List(names, &result);
        const int midiEntries = zip.MidiEntryCount();
        QMetaObject::invokeMethod(
            this, [=, this] { onListed(job, zipPath, names, result, midiEntries); }, Qt::QueuedConnection);
    });
}

void CWebDownload::onListed(unsigned job, const QString& zipPath, const QStringList& names,
                            CZipExtractor::EResult result, int midiEntries) {
    if (job != m_job) return;
    if (m_worker.joinable()) m_worker.join();
    if (m_cancelUnpack) result = CZipExtractor::EResult::Cancelled;
    const QString folder = QFileInfo(zipPath).absolutePath();
    if (result != CZipExtractor::EResult::Ok) {
        onUnpacked(job, zipPath, names, {}, result, {}, midiEntries);
        return;
    }
    // Replacing a file is the user's choice, asked here on the UI thread.
    QStringList fresh;
    QSet<QString> replace;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            fresh << name;
        else if (m_hooks.confirmOverwrite && m_hooks.confirmOverwrite(path))
            replace.insert(path);
        if (m_cancelUnpack) break;
    }
    if (m_cancelUnpack) {
        onUnpacked(job, zipPath, names, {}, CZipExtractor::EResult::Cancelled, {}, midiEntries);
        return;
    }
    const qint64 maxBytes = m_maxBytes;
    m_worker = std::thread([this, job, zipPath, folder, names, fresh, replace, maxBytes] {
        CZipExtractor zip(zipPath, maxBytes);
        QStringList written;
        const CZipExtractor::EResult done = zip.Extract(
            folder, written, [&replace](const QString& path) { return replace.contains(path); },
            [this, job](int count, int total) {
                if (m_cancelUnpack) return false;
                QMetaObject::invokeMethod(
                    this, [=, this] { onUnpackProgress(job, count, total); }, Qt::QueuedConnection);
                return true;
            });
        const int midiEntries = zip.MidiEntryCount();
        QMetaObject::invokeMethod(
            this, [=, this] { onUnpacked(job, zipPath, names, fresh, done, written, midiEntries); },
            Qt::QueuedConnection);
    });
}

void CWebDownload::onUnpackProgress(unsigned job, int done, int total) {
    if (job != m_job || !m_progress) return;
    m_progress->setMaximum(total);
    m_progress->setValue(done);
}

void CWebDownload::onUnpacked(unsigned job, const QString& zipPath, const QStringList& names, const QStringList& fresh,
                              CZipExtractor::EResult result, const QStringList& written, int midiEntries) {
    if (job != m_job) return;
    if (m_worker.joinable()) m_worker.join();
    m_unpacking = false;
    if (m_progress) m_progress->reset();
    m_progress.reset();
    const QString folder = QFileInfo(zipPath).absolutePath();
    if (result == CZipExtractor::EResult::Cancelled) {
        // Stopped by the user: the files this run made go again, the zip stays.
        for (const QString& name : written)
            if (fresh.contains(name)) QFile::remove(folder + QLatin1Char('/') + name);
        finish(false);
        return;
    }
    sayZipResult(result);
    bool opened = false;
    if (result == CZipExtractor::EResult::Ok && !names.isEmpty()) {
        if (midiEntries > CZipExtractor::kMaxEntries)
            say(QString::fromLatin1(kTooManyFiles).arg(midiEntries).arg(CZipExtractor::kMaxEntries));
        QString chosen = names.front();
        if (names.size() > 1) chosen = m_hooks.chooseFile ? m_hooks.chooseFile(names, folder) : QString();
        if (!chosen.isEmpty()) opened = openMidi(folder + QLatin1Char('/') + chosen);
    }
    // The zip itself is no longer wanted once its files are out.
    QFile::remove(zipPath);
    m_saved = opened ? m_opened : QString();
    finish(opened);
}

void CWebDownload::finish(bool opened) {
    if (m_hooks.statusText) m_hooks.statusText(QString());
    if (m_done) m_done(opened);
}

}  // namespace CX
