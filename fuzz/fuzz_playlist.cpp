// Play-list files are outside input: any bytes parse into song entries that
// write back and read again as the same entries.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/dialogs/PlayListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<QString> songs = CX::CPlayListFile::Parse(bytes);
    for (const QString& song : songs) {
        (void)CX::CPlayListFile::ShownName(song);
        (void)CX::CPlayListFile::BaseOf(song, QStringLiteral("/music"));
    }
    // Entries without a line break and not starting a comment survive a rewrite.
    std::vector<QString> kept;
    for (const QString& song : songs)
        if (!song.startsWith(QLatin1Char(';')) && !song.contains(QLatin1Char('\n')) &&
            !song.endsWith(QLatin1Char('\r')))
            kept.push_back(song);
    // Blank entries at the end leave no line to read back.
    while (!kept.empty() && kept.back().isEmpty()) kept.pop_back();
    const std::vector<QString> again = CX::CPlayListFile::Parse(CX::CPlayListFile::Compose(QString(), kept));
    if (again != kept) std::abort();
    return 0;
}
