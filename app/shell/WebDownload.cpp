#include "app/shell/WebDownload.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSaveFile>

#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/OpenZippedMidiFileDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ZipExtractor.h"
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

// The file name a Content-Disposition header gives, RFC 6266 form first.
QString DispositionName(const QString& header) {
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*[^']*'[^']*'([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("filename\\s*=\\s*(\"([^\"]*)\"|[^;]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match = extended.match(header);
    if (match.hasMatch()) return QUrl::fromPercentEncoding(match.captured(1).trimmed().toUtf8());
    match = plain.match(header);
    if (match.hasMatch()) return match.captured(2).isEmpty() ? match.captured(1).trimmed() : match.captured(2);
    return {};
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
    QString name = DispositionName(contentDisposition);
    if (name.isEmpty()) name = address.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    // Whatever the server sends, only the last part of a path is a name.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    return CZipExtractor::MakeSafeName(name);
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
}

void CWebDownload::say(const QString& text) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, m_owner);
}

bool CWebDownload::Start(const QUrl& address, EKind kind) {
    if (!IsWebAddress(address)) {
        say(QString::fromLatin1(kOnlyWeb));
        return false;
    }
    if (m_reply) m_reply->abort();
    m_address = address;
    m_kind = kind == EKind::Page ? EKind::Midi : kind;
    m_tooLarge = false;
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
    connect(m_reply, &QNetworkReply::downloadProgress, this, &CWebDownload::onProgress);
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
}

void CWebDownload::onProgress(qint64 received, qint64 total) {
    if (received > m_maxBytes || total > m_maxBytes) {
        m_tooLarge = true;
        if (m_reply) m_reply->abort();
        return;
    }
    if (m_progress && total > 0) {
        m_progress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        m_progress->setValue(int(std::min<qint64>(received, INT_MAX)));
    }
}

void CWebDownload::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    reply->deleteLater();
    m_reply = nullptr;
    if (m_progress) m_progress->reset();
    m_progress.reset();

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
    finish(saveAndOpen(reply->readAll(), proposed));
}

bool CWebDownload::saveAndOpen(const QByteArray& data, const QString& proposed) {
    const QString path = m_hooks.askSavePath ? m_hooks.askSavePath(proposed, m_kind) : QString();
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        say(QStringLiteral("Cannot save the downloaded file as %1.").arg(path));
        return false;
    }
    m_saved = path;
    return m_kind == EKind::Zip ? openZip(path) : openMidi(path);
}

bool CWebDownload::openMidi(const QString& path) {
    if (m_hooks.openDocument && m_hooks.openDocument(path)) {
        m_opened = path;
        return true;
    }
    say(BadDownloadText(path, m_hooks.engineError ? m_hooks.engineError() : QString()));
    return false;
}

bool CWebDownload::openZip(const QString& zipPath) {
    const QString folder = QFileInfo(zipPath).absolutePath();
    CZipExtractor zip(zipPath, m_maxBytes);
    QStringList written;
    const CZipExtractor::EResult result = zip.Extract(folder, written, m_hooks.confirmOverwrite);
    bool opened = false;
    QStringList names;
    switch (result) {
    case CZipExtractor::EResult::Ok:
        zip.List(names);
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
    if (!names.isEmpty()) {
        QString chosen = names.front();
        if (names.size() > 1) chosen = m_hooks.chooseFile ? m_hooks.chooseFile(names, folder) : QString();
        if (!chosen.isEmpty()) opened = openMidi(folder + QLatin1Char('/') + chosen);
    }
    // The zip itself is no longer wanted once its files are out.
    QFile::remove(zipPath);
    m_saved = opened ? m_opened : QString();
    return opened;
}

void CWebDownload::finish(bool opened) {
    if (m_hooks.statusText) m_hooks.statusText(QString());
    if (m_done) m_done(opened);
}

}  // namespace CX
