/*
 * Turns what a server or an address says into a file name. SafeFileName asks DispositionName for
 * the header's name, falls back to the address's last segment, cuts folder parts and hands the
 * rest to MakeSafeName, which also supplies a name when nothing is left.
 */
#include "app/shell/WebAddress.h"

#include <QRegularExpression>

namespace CX::WebAddress {

QString DispositionName(const QString& header) {
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*[^']*'[^']*'([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The quoted form is tried first, so a semicolon inside quotes stays in the name:
    // filename="a;b.mid" gives a;b.mid.
    static const QRegularExpression plain(QStringLiteral("filename\\s*=\\s*(\"([^\"]*)\"|[^;]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match = extended.match(header);
    if (match.hasMatch()) return QUrl::fromPercentEncoding(match.captured(1).trimmed().toUtf8());
    match = plain.match(header);
    if (match.hasMatch()) return match.captured(2).isEmpty() ? match.captured(1).trimmed() : match.captured(2);
    return {};
}

QString SafeFileName(const QUrl& address, const QString& contentDisposition) {
    QString name = DispositionName(contentDisposition);
    if (name.isEmpty()) name = address.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    // Whatever the server sends, only the last part of a path is a name.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    return MakeSafeName(name);
}

bool IsMidiName(const QString& name) {
    static const char* const kExtensions[] = {".mid", ".kar", ".ond", ".rmi"};
    for (const char* extension : kExtensions)
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return true;
    return false;
}

QString MakeSafeName(const QString& name) {
    QString safe;
    for (QChar c : name) {
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            safe += QLatin1Char('_');
        } else {
            safe += c;
        }
    }
    // Trimming comes before the dots go, and the empty test after both: "..a?b.mid" becomes
    // a_b.mid, and "..." becomes download.
    safe = safe.trimmed();
    while (safe.startsWith(QLatin1Char('.'))) safe.remove(0, 1);
    if (safe.isEmpty()) safe = QStringLiteral("download");
    return safe.left(200);
}

}  // namespace CX::WebAddress
