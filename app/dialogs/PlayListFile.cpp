/*
 * Turns play-list text into stored song paths and back, and finds the files those paths stand for.
 * Read loads a bounded part of a file and hands it to Parse; Write passes what Compose builds to
 * the atomic writer. Compose shortens paths inside the folder, and BaseOf puts the folder back
 * when Resolve looks for a song. Nothing is remembered between calls, so a caller must itself heed
 * SRead::partial before writing a list back.
 */
#include "app/dialogs/PlayListFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include "platform/core/AtomicFile.h"

namespace CX {

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Files written in a single-byte code page still read: text that is not
// UTF-8 is taken as Latin-1.
QString decodeLine(const QByteArray& line) {
    // Stateless makes a multi-byte sequence cut off at the line's end an error instead of holding
    // it for a next call. A line ending in the lone byte 0xE9, for example, fails as UTF-8 and is
    // read again as "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (utf8.hasError()) text = QString::fromLatin1(line);
    return text;
}

}  // namespace

// Each line starts with ';', so Parse drops the header again and repeated rewrites do not pile up
// copies of it.
const QStringList& CPlayListFile::HeaderLines() {
    static const QStringList lines = {
        QStringLiteral("; This Ondrel playlist (.ply) file contains a list of file paths"),
        QStringLiteral("; to songs that can be played by Ondrel. You can update this file"),
        QStringLiteral("; manually with a text editor, if desired.  If the song file resides"),
        QStringLiteral("; in the same directory has the playlist (.ply) file, then specify"),
        QStringLiteral("; just the file name rather than the full path."),
        QStringLiteral("; "),
        QStringLiteral("; IMPORTANT: The file paths should NOT include the file extension"),
        QStringLiteral("; (.ond, .mid, or .kar).  If you include the file extension, then"),
        QStringLiteral("; Ondrel will ignore it.  Instead, Ondrel will add or"),
        QStringLiteral("; replace the file extension, first trying '.ond', second trying"),
        QStringLiteral("; '.mid', and third trying '.kar'."),
    };
    return lines;
}

QString CPlayListFile::PlayListPath(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name + QStringLiteral(".ply");
}

QStringList CPlayListFile::ListPlayLists(const QString& folder) {
    QStringList names;
    if (folder.isEmpty()) return names;
    const QDir dir(folder);
    // The filter admits only names with a four-character ".ply" ending, so chopped(4) leaves the
    // bare name that PlayListPath takes.
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.ply")}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::NoSort))
        names << info.fileName().chopped(4);
    // The list box sorts without regard to case.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Text after the last '\n' counts as a line, but a final '\n' adds no empty entry: "a\nb" and
// "a\nb\n" both give two songs.
std::vector<QString> CPlayListFile::Parse(const QByteArray& bytes, bool* truncated) {
    std::vector<QString> songs;
    if (truncated) *truncated = false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) end = bytes.size();
        QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(';')) continue;
        // Tested after the comment check, so comment lines do not use up the limit. A file with
        // exactly 10000 songs is still whole; the next song line sets the flag.
        if (int(songs.size()) >= kMaxSongs) {
            if (truncated) *truncated = true;
            break;
        }
        songs.push_back(decodeLine(line));
    }
    return songs;
}

CPlayListFile::SRead CPlayListFile::Read(const QString& path) {
    SRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    result.opened = true;
    const QByteArray bytes = file.read(kMaxFileBytes);
    const bool tooLarge = !file.atEnd();
    bool tooMany = false;
    result.songs = Parse(bytes, &tooMany);
    // Unless the cut fell right after a '\n', the last entry may be half a path, so it is dropped
    // rather than shown.
    if (tooLarge || tooMany) {
        // The part after the cut would be lost by a rewrite: the list stays as it is.
        if (tooLarge && !result.songs.empty() && !bytes.endsWith('\n')) result.songs.pop_back();
        result.partial = true;
        result.message = QStringLiteral(
                             "The playlist file %1 is too large; only its first %2 songs are shown, "
                             "and the playlist cannot be changed here.")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(result.songs.size());
    }
    return result;
}

QString CPlayListFile::RelativeToFolder(const QString& stored, const QString& folder) {
    // Only a whole folder name is taken off, so a sibling folder whose name
    // begins with this one keeps its full path.
    if (folder.isEmpty() || stored.size() <= folder.size() + 1) return stored;
    // With folder "C:/Lists", "C:/Lists/a" has a separator at index 8 and becomes "a", while
    // "C:/Lists2/a" has '2' there and stays whole. The size test above makes sure that index
    // exists.
    if (!stored.startsWith(folder) || !isSeparator(stored.at(folder.size()))) return stored;
    return stored.mid(folder.size() + 1);
}

QByteArray CPlayListFile::Compose(const QString& folder, const std::vector<QString>& songs) {
    QByteArray bytes;
    for (const QString& line : HeaderLines()) bytes += line.toUtf8() + "\r\n";
    for (size_t i = 0; i < songs.size(); ++i) {
        bytes += RelativeToFolder(songs[i], folder).toUtf8();
        if (i + 1 < songs.size()) bytes += "\r\n";
    }
    return bytes;
}

bool CPlayListFile::Write(const QString& path, const QString& folder, const std::vector<QString>& songs) {
    const QByteArray bytes = Compose(folder, songs);
    return CAtomicFile::Write(QFile::encodeName(path).toStdString(), bytes.constData(), std::size_t(bytes.size()));
}

// No header is written here: an empty file reads as zero songs, and the header comes with the
// first Write.
bool CPlayListFile::CreateEmpty(const QString& path) {
    return CAtomicFile::Write(QFile::encodeName(path).toStdString(), std::string_view());
}

QString CPlayListFile::ShownName(const QString& stored) {
    // The file title: after the last separator, cut at the last dot.
    qsizetype start = 0;
    for (qsizetype i = stored.size(); i > 0; --i)
        if (isSeparator(stored.at(i - 1))) {
            start = i;
            break;
        }
    QString title = stored.mid(start);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) title.truncate(dot);
    // "sub/Blue.mid" gives "Blue"; ".mid" would leave nothing, so the whole stored path is shown.
    return title.isEmpty() ? stored : title;
}

QString CPlayListFile::BaseOf(const QString& stored, const QString& folder) {
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\tune" only has its separators changed, while "sub\tune" in "/lists" becomes
    // "/lists/sub/tune".
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':');
    if (path.startsWith(QLatin1Char('/')) || drive) return path;
    return folder + QLatin1Char('/') + path;
}

QString CPlayListFile::MissingMessage(const QString& stored) {
    return QStringLiteral("Could not find any of these files:\n%1\n%2\n%3")
        .arg(stored + QStringLiteral(".ond"), stored + QStringLiteral(".mid"), stored + QStringLiteral(".kar"));
}

QString CPlayListFile::Resolve(const QString& stored, const QString& folder, QString* missing) {
    const QString base = BaseOf(stored, folder);
    // The first existing file wins, so "tune.ond" is chosen over a "tune.mid" beside it. isFile
    // keeps a folder of that name from matching.
    for (const char* extension : {".ond", ".mid", ".kar"}) {
        const QString candidate = base + QLatin1String(extension);
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    if (missing) *missing = MissingMessage(stored);
    return {};
}

int CPlayListFile::FindByName(const QStringList& items, const QString& name) {
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i) == name) return i;
    return -1;
}

}  // namespace CX
