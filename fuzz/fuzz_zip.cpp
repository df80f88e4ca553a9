// Reads arbitrary bytes as a downloaded zip. Listing and unpacking may
// refuse, never crash; whatever is written is a plain file directly in the
// target folder, nothing else anywhere, and no more files than the cap.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/download/ZipExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir root;
    const QString base = root.path() + QStringLiteral("/run");
    QDir(base).removeRecursively();
    const QString folder = base + QStringLiteral("/out");
    QDir().mkpath(folder);
    const QString zipPath = base + QStringLiteral("/d.zip");
    {
        QFile f(zipPath);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CX::CZipExtractor zip(zipPath, 1 << 20);
    QStringList names, written;
    zip.List(names);
    if (names.size() > CX::CZipExtractor::kMaxEntries) std::abort();
    int calls = 0;
    zip.Extract(folder, written, {}, [&](int, int) { return ++calls < 50; });
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p == folder || p == zipPath) continue;
        const QFileInfo fi(p);
        if (fi.isSymLink() || !fi.isFile() || fi.absolutePath() != folder) {
            std::fprintf(stderr, "unexpected entry %s\n", qPrintable(p));
            std::abort();
        }
    }
    return 0;
}
