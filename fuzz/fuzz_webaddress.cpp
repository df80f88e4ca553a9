// Reads arbitrary bytes as what a web server says about a download: an
// address (a redirect's target) and a Content-Disposition header. The name
// made of them is always one plain, visible file name.
#include <QString>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell/WebAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QUrl address(QString::fromUtf8(split < 0 ? bytes : bytes.left(split)));
    const QString disposition = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));
    (void)CX::WebAddress::DispositionName(disposition);
    const QString name = CX::WebAddress::SafeFileName(address, disposition);
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')) || name == QLatin1String(".."))
        std::abort();
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c)) std::abort();
    return 0;
}
