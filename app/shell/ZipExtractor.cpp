/*
 * Answers without opening the archive: List returns false and leaves its outputs alone, Extract
 * returns Unreadable, and no name counts as MIDI.
 */
#include "app/shell/ZipExtractor.h"

namespace CX {

CZipExtractor::CZipExtractor(QString zipPath, qint64 maxBytes) : m_zip(std::move(zipPath)), m_maxBytes(maxBytes) {}
bool CZipExtractor::List(QStringList&, EResult*) { return false; }
CZipExtractor::EResult CZipExtractor::Extract(const QString&, QStringList&,
                                              const std::function<bool(const QString&)>&) {
    return EResult::Unreadable;
}
bool CZipExtractor::IsMidiName(const QString&) { return false; }

}  // namespace CX
