/*
 * Fetches a MIDI or zip file over the network, saves it where the user chooses and hands the song
 * to the program's open hook. Start sends the request. onReadyRead then gathers the body in m_data
 * under the size limit, and onFinished sorts out failures, undoes any content encoding and passes
 * the bytes to saveAndOpen. A MIDI file is opened at once, while a zip is listed and then
 * extracted on a worker thread, with onListed asking about overwrites in between. The worker never
 * touches dialogs: it posts its results back as queued calls stamped with m_job, and a call whose
 * number is out of date is dropped. A job's outcome goes to the owner through finish, with true
 * only if a song was opened.
 */
#include "app/download/WebDownloadRun.h"

#include <zlib.h>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSet>

#include <climits>
#include <utility>

#include "platform/core/AtomicFile.h"

namespace CX {

namespace {

CWebDownload::EKind kindOfName(const QString& name) { return CWebDownload::ClassifyDownload(name, QString()); }

}  // namespace

CWebDownloadRun::CWebDownloadRun(CWebDownload& download)
    : m_download(download), m_network(new QNetworkAccessManager(this)) {}

// Construction reports no failure here, so the error text is left untouched and the result is
// never null.
std::unique_ptr<CWebDownload::IRun> CWebDownloadRun::Make(CWebDownload& download, QString&) {
    return std::make_unique<CWebDownloadRun>(download);
}

CWebDownloadRun::~CWebDownloadRun() {
    if (m_reply) m_reply->abort();
    // The worker's lambda uses this object, and destroying a std::thread that is still joinable
    // ends the program, so it must be joined before the members go.
    stopWorker();
}

// Blocks until the worker has ended. The flag is read only in the progress callback of Extract, so
// a worker that is still listing runs to the end of its listing first. The flag stays set
// afterwards, and startUnzip clears it for the next job.
void CWebDownloadRun::stopWorker() {
    m_cancelUnpack = true;
    if (m_worker.joinable()) m_worker.join();
    // Whatever the stopped worker still posts is for a job that no longer counts.
    ++m_job;
    m_unpacking = false;
}

void CWebDownloadRun::Start(const QUrl& address, EKind kind) {
    if (m_reply) m_reply->abort();
    if (m_unpacking) stopWorker();
    m_address = address;
    // A page address is treated as a MIDI download, so m_kind is never Page and the later tests
    // need only tell Zip from the rest.
    m_kind = kind == EKind::Page ? EKind::Midi : kind;
    m_tooLarge = false;
    m_data.clear();
    m_saved.clear();
    m_opened.clear();
    if (hooks().statusText)
        hooks().statusText(m_kind == EKind::Zip ? QStringLiteral("Downloading MIDI zip file...")
                                                : QStringLiteral("Downloading MIDI file..."));
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Cantrix"));
    // Redirects may not leave https, nor go to anything but http or https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Asked for by name, an encoded body comes as it was sent and is decoded
    // here, within the size limit.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    m_reply = m_network->get(request);
    // The network thread reads no further ahead than this, so a server that
    // never stops sending cannot fill the memory faster than we count.
    m_reply->setReadBufferSize(256 * 1024);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &CWebDownloadRun::onProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &CWebDownloadRun::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CWebDownloadRun::onFinished);
    if (m_download.ShowsProgress()) {
        m_progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Downloading %1").arg(CWebDownload::SafeFileName(address)), QStringLiteral("Cancel"), 0, 0,
            m_download.Owner());
        m_progress->setWindowTitle(QStringLiteral("Download"));
        m_progress->setMinimumDuration(300);
        connect(m_progress.get(), &QProgressDialog::canceled, this, &CWebDownloadRun::Cancel);
    }
}

// Only asks for the stop. An aborted reply still emits finished, so onFinished ends the job
// without a message. During unpacking the flag is seen at the next progress callback or in
// onListed, and onUnpacked then cleans up.
void CWebDownloadRun::Cancel() {
    if (m_reply) m_reply->abort();
    m_cancelUnpack = true;
}

void CWebDownloadRun::stopTooLarge() {
    // Set before the abort, because aborting emits finished and onFinished must find the flag to
    // report the size rather than take it for a user's cancel.
    m_tooLarge = true;
    m_data.clear();
    if (m_reply) m_reply->abort();
}

void CWebDownloadRun::onProgress(qint64 received, qint64 total) {
    // The announced total is tested too, so a file declared too large is stopped before its body
    // has been fetched. An unknown total arrives as -1 and passes, which leaves the limit to the
    // count in onReadyRead.
    if (received > m_download.MaxBytes() || total > m_download.MaxBytes()) {
        stopTooLarge();
        return;
    }
    if (m_progress && total > 0) {
        // The dialog counts in int, so sizes above INT_MAX are clamped instead of wrapping to
        // negative values. Without a known total the range stays 0 to 0, which shows a busy
        // indicator.
        m_progress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        m_progress->setValue(int(std::min<qint64>(received, INT_MAX)));
    }
}

void CWebDownloadRun::onReadyRead() {
    if (!m_reply || m_tooLarge) return;
    // Counted here, as the bytes come: the progress signal may come late or
    // not at all (a reply without a length).
    const qint64 room = m_download.MaxBytes() - m_data.size();
    // One byte more than fits is requested, so that going over the limit shows. With a limit of
    // 100 and 60 bytes held, up to 41 are read, and a size of 101 stops the download while exactly
    // 100 is accepted.
    const QByteArray chunk = m_reply->read(room + 1);
    m_data += chunk;
    if (m_data.size() > m_download.MaxBytes()) stopTooLarge();
}

void CWebDownloadRun::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    // Bytes may still wait in the reply when it finishes. They are drained while m_reply is still
    // set, since onReadyRead reads through it, and this last read can itself set m_tooLarge.
    if (!m_tooLarge && reply->error() == QNetworkReply::NoError) onReadyRead();
    reply->deleteLater();
    m_reply = nullptr;
    if (m_progress) m_progress->reset();
    m_progress.reset();
    QByteArray data = std::exchange(m_data, QByteArray());

    // Tested ahead of the cancel case: stopping for size aborts the reply, which gives it the same
    // OperationCanceledError as a user's cancel.
    if (m_tooLarge) {
        say(QString::fromLatin1(CWebDownload::kTooLarge)
                .arg(m_address.toDisplayString())
                .arg(m_download.MaxBytes() / (1024 * 1024)));
        finish(false);
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        finish(false);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        say(QString::fromLatin1(m_kind == EKind::Zip ? CWebDownload::kCannotOpenZip : CWebDownload::kCannotOpenMidi) +
            QStringLiteral("\n\n") + reply->errorString());
        finish(false);
        return;
    }
    // The header is compared as a whole, so a list of several encodings matches nothing in
    // DecodeContent and ends as Damaged.
    if (const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        !encoding.isEmpty() && encoding != "identity") {
        QByteArray decoded;
        switch (DecodeContent(encoding, data, m_download.MaxBytes(), decoded)) {
        case EDecoded::Ok:
            data = std::move(decoded);
            break;
        case EDecoded::TooLarge:
            say(QString::fromLatin1(CWebDownload::kTooLarge)
                    .arg(m_address.toDisplayString())
                    .arg(m_download.MaxBytes() / (1024 * 1024)));
            finish(false);
            return;
        case EDecoded::Damaged:
            say(QString::fromLatin1(m_kind == EKind::Zip ? CWebDownload::kCannotOpenZip
                                                         : CWebDownload::kCannotOpenMidi) +
                QStringLiteral("\n\nThe server sent data in an encoding (%1) that cannot be read.")
                    .arg(QString::fromLatin1(encoding)));
            finish(false);
            return;
        }
    }
    const QString disposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    QString proposed = CWebDownload::SafeFileName(m_address, disposition);
    // A redirect may name the file only at its end.
    if (disposition.isEmpty() && kindOfName(proposed) == EKind::Page) {
        const QString last = CWebDownload::SafeFileName(reply->url());
        if (kindOfName(last) != EKind::Page) proposed = last;
    }
    saveAndOpen(data, proposed);
}

// Unpacks an encoded body into `out`, which may hold exactly `limit` bytes but no more. Success
// needs the stream's own end mark, so a body cut short, or an empty one, is Damaged. `out` is left
// empty when unpacking fails or exceeds the limit.
CWebDownloadRun::EDecoded CWebDownloadRun::DecodeContent(const QByteArray& encoding, const QByteArray& data,
                                                         qint64 limit, QByteArray& out) {
    const bool gzip = encoding == "gzip" || encoding == "x-gzip";
    if (!gzip && encoding != "deflate") return EDecoded::Damaged;
    z_stream stream{};
    // gzip, or deflate in its zlib wrapping (32: either header, found by zlib).
    if (inflateInit2(&stream, gzip ? 15 + 16 : 15 + 32) != Z_OK) return EDecoded::Damaged;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    out.clear();
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const qint64 produced = qint64(sizeof buffer - stream.avail_out);
        // Counted as it unpacks: a small body may stand for gigabytes.
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            out.clear();
            return EDecoded::TooLarge;
        }
        out.append(buffer, produced);
        // Input used up with nothing produced means the stream ended early. Changing the status
        // leaves the loop and leads to Damaged below.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        out.clear();
        return EDecoded::Damaged;
    }
    return EDecoded::Ok;
}

void CWebDownloadRun::saveAndOpen(const QByteArray& data, const QString& proposed) {
    // With no hook to ask for a path, the download ends just as if the user had cancelled.
    const QString path = hooks().askSavePath ? hooks().askSavePath(proposed, m_kind) : QString();
    if (path.isEmpty()) {
        finish(false);
        return;
    }
    // Must be read before the write, after which the path exists in either case. It decides below
    // whether a file that fails to open may be removed.
    const bool existed = QFileInfo::exists(path);
    std::string error;
    if (!CAtomicFile::Write(QFile::encodeName(path).toStdString(), data.constData(), std::size_t(data.size()),
                            &error)) {
        say(QStringLiteral("Cannot save the downloaded file as %1.").arg(path) +
            (error.empty() ? QString() : QStringLiteral("\n\n") + QString::fromStdString(error)));
        finish(false);
        return;
    }
    m_saved = path;
    if (m_kind == EKind::Zip) {
        // finish is not called here: the job goes on in the worker and ends in onUnpacked.
        startUnzip(path);
        return;
    }
    const bool opened = openMidi(path);
    // A download that is no MIDI file is not left among the user's songs
    // (a file it replaced is gone already: the user agreed to that).
    if (!opened && !existed) QFile::remove(path);
    finish(opened);
}

// Opens a song and remembers its path in m_opened only on success. A missing open hook counts as a
// failure and gets the same message.
bool CWebDownloadRun::openMidi(const QString& path) {
    if (hooks().openDocument && hooks().openDocument(path)) {
        m_opened = path;
        return true;
    }
    say(CWebDownload::BadDownloadText(path, hooks().engineError ? hooks().engineError() : QString()));
    return false;
}

void CWebDownloadRun::sayZipResult(CZipExtractor::EResult result) {
    switch (result) {
    // Neither needs a message: success shows itself by the opened song, and a cancel was the
    // user's own doing.
    case CZipExtractor::EResult::Ok:
    case CZipExtractor::EResult::Cancelled:
        break;
    case CZipExtractor::EResult::Unreadable:
        say(QString::fromLatin1(CWebDownload::kZipNotDetermined));
        break;
    case CZipExtractor::EResult::NoMidiFiles:
        say(QString::fromLatin1(CWebDownload::kUnzipFailed).arg(int(result)));
        break;
    case CZipExtractor::EResult::UnsafeEntry:
    case CZipExtractor::EResult::TooLarge:
        say(QString::fromLatin1(CWebDownload::kUnsafeZip));
        break;
    case CZipExtractor::EResult::WriteFailed:
        say(QString::fromLatin1(CWebDownload::kZipFailed));
        break;
    }
}

void CWebDownloadRun::startUnzip(const QString& zipPath) {
    // Comes first because it sets the cancel flag and raises m_job, both of which the next lines
    // depend on. If m_job was 4, this job is number 5, and a later stopWorker makes it 6, so calls
    // still queued for 5 are ignored.
    stopWorker();
    m_cancelUnpack = false;
    m_unpacking = true;
    const unsigned job = m_job;
    if (hooks().statusText) hooks().statusText(QStringLiteral("Unpacking MIDI zip file..."));
    if (m_download.ShowsProgress()) {
        m_progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Unpacking %1").arg(QFileInfo(zipPath).fileName()), QStringLiteral("Cancel"), 0, 0,
            m_download.Owner());
        m_progress->setWindowTitle(QStringLiteral("Download"));
        m_progress->setMinimumDuration(300);
        connect(m_progress.get(), &QProgressDialog::canceled, this, &CWebDownloadRun::Cancel);
    }
    // Copied on the UI thread so that the worker need not reach into m_download.
    const qint64 maxBytes = m_download.MaxBytes();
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

void CWebDownloadRun::onListed(unsigned job, const QString& zipPath, const QStringList& names,
                               CZipExtractor::EResult result, int midiEntries) {
    if (job != m_job) return;
    // The worker posts this call as its last act, so the wait is short. The join is required, as
    // assigning a new thread to m_worker while it is joinable would end the program.
    if (m_worker.joinable()) m_worker.join();
    if (m_cancelUnpack) result = CZipExtractor::EResult::Cancelled;
    const QString folder = QFileInfo(zipPath).absolutePath();
    if (result != CZipExtractor::EResult::Ok) {
        // Called directly, with no fresh or written files, so that failures and cancels share one
        // ending and nothing is deleted as an extracted file.
        onUnpacked(job, zipPath, names, {}, result, {}, midiEntries);
        return;
    }
    // Replacing a file is the user's choice, asked here on the UI thread.
    QStringList fresh;
    QSet<QString> replace;
    // A file the user declines to replace goes into neither list, and without a confirm hook every
    // existing file is declined.
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            fresh << name;
        else if (hooks().confirmOverwrite && hooks().confirmOverwrite(path))
            replace.insert(path);
        if (m_cancelUnpack) break;
    }
    if (m_cancelUnpack) {
        onUnpacked(job, zipPath, names, {}, CZipExtractor::EResult::Cancelled, {}, midiEntries);
        return;
    }
    const qint64 maxBytes = m_download.MaxBytes();
    m_worker = std::thread([this, job, zipPath, folder, names, fresh, replace, maxBytes] {
        CZipExtractor zip(zipPath, maxBytes);
        QStringList written;
        // Overwriting is answered from the set gathered beforehand, since no dialog may be shown
        // on this thread. The set holds full paths, so a file that appeared after the check is not
        // in it and is refused as well.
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

void CWebDownloadRun::onUnpackProgress(unsigned job, int done, int total) {
    // A queued report may arrive after the job was replaced or its dialog closed.
    if (job != m_job || !m_progress) return;
    m_progress->setMaximum(total);
    m_progress->setValue(done);
}

// The common end of a zip job, reached from the worker or straight from onListed. `names` are the
// entries offered for opening, `fresh` those that did not exist before, and `written` those the
// extractor reports as made.
void CWebDownloadRun::onUnpacked(unsigned job, const QString& zipPath, const QStringList& names,
                                 const QStringList& fresh, CZipExtractor::EResult result, const QStringList& written,
                                 int midiEntries) {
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
            say(QString::fromLatin1(CWebDownload::kTooManyFiles).arg(midiEntries).arg(CZipExtractor::kMaxEntries));
        QString chosen = names.front();
        // A single file opens without a question. With several, an empty choice or a missing hook
        // opens nothing and gives no message. The list still includes files the user declined to
        // replace.
        if (names.size() > 1) chosen = hooks().chooseFile ? hooks().chooseFile(names, folder) : QString();
        if (!chosen.isEmpty()) opened = openMidi(folder + QLatin1Char('/') + chosen);
    }
    // The zip itself is no longer wanted once its files are out.
    QFile::remove(zipPath);
    // Until now m_saved named the zip; from here it names the opened song, or nothing.
    m_saved = opened ? m_opened : QString();
    finish(opened);
}

void CWebDownloadRun::finish(bool opened) { m_download.Finish(opened); }

}  // namespace CX
