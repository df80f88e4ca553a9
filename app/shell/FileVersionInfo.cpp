/*
 * Fills a version block from the compiled-in version text, but only for the running program's own
 * file. Create checks the path and hands over to CreateFromModule; the getters then unpack the
 * numbers. The translation functions are static and work on a table given by the caller.
 */
#include "app/shell/FileVersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

#ifndef CANTRIX_FILE_VERSION
#define CANTRIX_FILE_VERSION "1.0.0.0"
#endif

namespace CX {

// The order must match EString, whose values index both this table and m_strings.
const char* const CFileVersionInfo::kStringNames[kStringCount] = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName",    "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Comments",    "LegalTrademarks", "PrivateBuild",   "SpecialBuild"};

void CFileVersionInfo::Reset() {
    m_fixed = SFixedInfo();
    for (QString& s : m_strings) s.clear();
}

bool CFileVersionInfo::Create(const QString& path) {
    Reset();
    const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Canonical paths resolve symbolic links, so a link to the program also counts. Without an
    // application object there is no path to compare, and the block stays empty.
    if (self.isEmpty() || QFileInfo(path).canonicalFilePath() != QFileInfo(self).canonicalFilePath()) return false;
    return CreateFromModule();
}

bool CFileVersionInfo::CreateFromModule() {
    Reset();
    const QString version = QStringLiteral(CANTRIX_FILE_VERSION);
    const QStringList parts = version.split('.');
    std::uint32_t n[4] = {};
    // Missing or unreadable parts become 0. The mask keeps a large part from spilling into its
    // neighbour: 70000 becomes 4464.
    for (int i = 0; i < 4 && i < parts.size(); ++i) n[i] = parts[i].toUInt() & 0xFFFF;
    m_fixed.signature = 0xFEEF04BD;
    m_fixed.structVersion = 0x10000;
    m_fixed.fileVersionMS = m_fixed.productVersionMS = n[0] << 16 | n[1];
    m_fixed.fileVersionLS = m_fixed.productVersionLS = n[2] << 16 | n[3];
    m_strings[kCompanyName] = QStringLiteral("Ondrel");
    m_strings[kFileDescription] = QStringLiteral("Ondrel Cantrix");
    m_strings[kFileVersion] = version;
    m_strings[kInternalName] = QStringLiteral("cantrix");
    m_strings[kOriginalFileName] = QStringLiteral("cantrix");
    m_strings[kProductName] = QStringLiteral("Ondrel Cantrix");
    m_strings[kProductVersion] = version;
    return true;
}

int CFileVersionInfo::versionPart(std::uint32_t high, std::uint32_t low, int part) {
    switch (part) {
    case 0:
        return int(low & 0xFFFF);
    case 1:
        return int(low >> 16);
    case 2:
        return int(high & 0xFFFF);
    case 3:
        return int(high >> 16);
    default:
        return 0;
    }
}

int CFileVersionInfo::GetFileVersion(int part) const {
    return versionPart(m_fixed.fileVersionMS, m_fixed.fileVersionLS, part);
}

int CFileVersionInfo::GetProductVersion(int part) const {
    return versionPart(m_fixed.productVersionMS, m_fixed.productVersionLS, part);
}

QDateTime CFileVersionInfo::GetFileDate() const {
    // 100-ns intervals since 1601.
    const quint64 ticks = quint64(m_fixed.dateMS) << 32 | m_fixed.dateLS;
    // CreateFromModule leaves the date words at zero, which gives an invalid QDateTime. Otherwise
    // 10000 ticks make a millisecond: 864000000000 ticks are one day, giving 2 January 1601.
    if (!ticks) return {};
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(ticks / 10000));
}

bool CFileVersionInfo::FindTranslation(const std::uint32_t* table, int length, int language, std::uint32_t& entry,
                                       bool loose) {
    // The whole table is searched for an exact match first, so a later exact entry wins over an
    // earlier loose one. When nothing matches, entry is left untouched.
    for (int i = 0; i < length; ++i)
        if (int(table[i] & 0xFFFF) == language) {
            entry = table[i];
            return true;
        }
    if (!loose) return false;
    for (int i = 0; i < length; ++i)
        if (int(table[i] & 0xFF) == (language & 0xFF)) {
            entry = table[i];
            return true;
        }
    return false;
}

// For user language 0x0407 and the single entry 0x04B00409, the first three searches fail and the
// search for 9 finds it. An empty table gives 0.
std::uint32_t CFileVersionInfo::ChooseTranslation(const std::uint32_t* table, int length, int userLanguage) {
    std::uint32_t entry = 0;
    if (FindTranslation(table, length, userLanguage, entry, false)) return entry;
    if (FindTranslation(table, length, userLanguage, entry, true)) return entry;
    if (FindTranslation(table, length, 0, entry, true)) return entry;
    if (FindTranslation(table, length, 9, entry, true)) return entry;
    return length > 0 ? table[0] : 0;
}

}  // namespace CX
