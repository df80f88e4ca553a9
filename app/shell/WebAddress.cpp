#include "app/shell/WebAddress.h"

#include <QRegularExpression>

#include "app/shell/ZipExtractor.h"

namespace CX::WebAddress {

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

QString SafeFileName(const QUrl& address, const QString& contentDisposition) {
    QString name = DispositionName(contentDisposition);
    if (name.isEmpty()) name = address.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    // Whatever the server sends, only the last part of a path is a name.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    return CZipExtractor::MakeSafeName(name);
}

}  // namespace CX::WebAddress
