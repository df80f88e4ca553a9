#include "app/shell/WebDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressDialog>

namespace CX {

CWebDownload::EKind CWebDownload::ClassifyAddress(const QUrl&) { return EKind::Page; }
CWebDownload::EKind CWebDownload::ClassifyDownload(const QString&, const QString&) { return EKind::Page; }
QString CWebDownload::SafeFileName(const QUrl&, const QString&) { return {}; }
QString CWebDownload::BadDownloadText(const QString&, const QString&) { return {}; }
CWebDownload::CWebDownload(QWidget* owner, QObject* parent)
    : QObject(parent), m_owner(owner), m_network(new QNetworkAccessManager(this)) {}
CWebDownload::~CWebDownload() = default;
bool CWebDownload::Start(const QUrl&, EKind) { return false; }
void CWebDownload::Cancel() {}

}  // namespace CX
