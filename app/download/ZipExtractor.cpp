/*
 * Reads a zip through libzip and unpacks its MIDI entries flat into one folder. Listing and
 * extraction each open the zip themselves and pass it through the same reading step, so both apply
 * the same name, link, count and size rules, and extraction needs no listing before it. That step
 * turns stored paths into distinct base names and refuses the whole zip at the first bad MIDI
 * entry. Extraction then streams each entry through an atomic write, measuring the bytes that
 * really come out.
 */
#include "app/download/ZipExtractor.h"

#include <zip.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "app/shell/WebAddress.h"
#include "platform/core/AtomicFile.h"

namespace CX {

namespace {

struct SZipCloser {
    // Discarding closes the archive without writing to it, which suits a zip opened read-only.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct SFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, SZipCloser>;

struct SEntry {
    zip_uint64_t index;
    QString name;
    zip_uint64_t size;
};

// Whether the stored name could point outside the folder it is unpacked into.
bool IsUnsafePath(const QString& stored) {
    if (stored.startsWith(QLatin1Char('/')) || stored.startsWith(QLatin1Char('\\'))) return true;
    if (stored.size() >= 2 && stored[1] == QLatin1Char(':')) return true;
    // Backslashes count as separators too, so "a\..\b.mid" is refused. Only a whole part equal to
    // ".." matches: "a..b.mid" passes.
    const QStringList parts = QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

bool IsSymbolicLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    // Unix keeps the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, and masking with
    // S_IFMT leaves 0xA000, a symbolic link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Yields null when the zip cannot be opened; both callers report that as Unreadable.
ZipPtr OpenZip(const QString& path) {
    int error = 0;
    return ZipPtr(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// The MIDI entries, or why there are none to take.
CZipExtractor::EResult ReadEntries(zip_t* zip, qint64 maxBytes, std::vector<SEntry>& entries, int& midiEntries) {
    midiEntries = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) return CZipExtractor::EResult::Unreadable;
    qint64 total = 0;
    // Entries of one name in different folders land in one folder: each
    // keeps a name of its own ("song (2).mid").
    QSet<QString> taken;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return CZipExtractor::EResult::Unreadable;
        const QString stored = QString::fromUtf8(stat.name);
        if (stored.endsWith(QLatin1Char('/')) || !WebAddress::IsMidiName(stored)) continue;
        if (IsUnsafePath(stored) || IsSymbolicLink(zip, i)) return CZipExtractor::EResult::UnsafeEntry;
        // Past the cap an entry is only counted (and checked above, so that
        // a hostile zip is refused whole wherever its bad entry stands).
        if (++midiEntries > CZipExtractor::kMaxEntries) continue;
        // An entry without a stored size counts as 0 here and is caught by the running total in
        // Extract. Entries past the cap do not reach this sum: of 1200 MIDI entries, 1000 are
        // listed and measured while midiEntries still says 1200.
        const zip_uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        total += qint64(size);
        if (total > maxBytes) return CZipExtractor::EResult::TooLarge;
        QString name = WebAddress::MakeSafeName(QFileInfo(stored).fileName());
        const QFileInfo parts(name);
        // Names are compared in lower case, since some file systems do not tell "Song.mid" from
        // "song.mid". The number is put into the first name, not the last try, so a third
        // "song.mid" becomes "song (3).mid" and not "song (2) (3).mid".
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = parts.completeBaseName() + QStringLiteral(" (%1).").arg(n) + parts.suffix();
        taken.insert(name.toLower());
        entries.push_back({i, name, size});
    }
    return entries.empty() ? CZipExtractor::EResult::NoMidiFiles : CZipExtractor::EResult::Ok;
}

}  // namespace

CZipExtractor::CZipExtractor(QString zipPath, qint64 maxBytes) : m_zip(std::move(zipPath)), m_maxBytes(maxBytes) {}

bool CZipExtractor::List(QStringList& names, EResult* why) {
    names.clear();
    ZipPtr zip = OpenZip(m_zip);
    EResult result = EResult::Unreadable;
    std::vector<SEntry> entries;
    if (zip) result = ReadEntries(zip.get(), m_maxBytes, entries, m_midiEntries);
    if (why) *why = result;
    // After a failure this can still hand over the entries read before it, so the return value
    // decides, not the names.
    for (const SEntry& entry : entries) names << entry.name;
    return result == EResult::Ok;
}

CZipExtractor::EResult CZipExtractor::Extract(const QString& folder, QStringList& written,
                                              const std::function<bool(const QString&)>& overwrite,
                                              const Progress& progress) {
    written.clear();
    ZipPtr zip = OpenZip(m_zip);
    if (!zip) return EResult::Unreadable;
    std::vector<SEntry> entries;
    const EResult listed = ReadEntries(zip.get(), m_maxBytes, entries, m_midiEntries);
    if (listed != EResult::Ok) return listed;

    const QDir target(folder);
    qint64 total = 0;
    int done = 0;
    for (const SEntry& entry : entries) {
        // Asked before each entry with the number already passed, skipped ones included: three
        // entries give 0, 1 and 2 of 3. Files written before a cancel stay in the folder and in
        // `written`.
        if (progress && !progress(done++, int(entries.size()))) return EResult::Cancelled;
        const QString path = target.filePath(entry.name);
        // Without an `overwrite` function an existing file is kept.
        if (QFileInfo::exists(path) && !(overwrite && overwrite(path))) continue;
        std::unique_ptr<zip_file_t, SFileCloser> file(zip_fopen_index(zip.get(), entry.index, 0));
        if (!file) return EResult::Unreadable;
        // Stands for any failure the reading loop does not name itself, such as a refused append.
        EResult failure = EResult::WriteFailed;
        const bool saved = CAtomicFile::Write(
            QFile::encodeName(path).toStdString(), [&](const CAtomicFile::Append& append) {
                char buffer[4096];
                for (;;) {
                    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
                    if (n < 0) {
                        failure = EResult::Unreadable;
                        return false;
                    }
                    if (n == 0) return true;
                    // The stored sizes may lie: the limit holds for what is really unpacked.
                    total += n;
                    // The total runs on across entries, so the limit covers the whole zip; exactly
                    // m_maxBytes still passes.
                    if (total > m_maxBytes) {
                        failure = EResult::TooLarge;
                        return false;
                    }
                    if (!append(buffer, std::size_t(n))) return false;
                }
            });
        if (!saved) return failure;
        written << entry.name;
    }
    return EResult::Ok;
}

}  // namespace CX
