#include "app/shell/QVHtmlView.h"

#include <QTextBrowser>

#include "app/shell/QVHtmlDoc.h"

namespace CX {

CQVHtmlView::CQVHtmlView(QWidget* parent)
    : CShellView(parent), m_browser(new QTextBrowser(this)), m_doc(std::make_unique<CQVHtmlDoc>()) {}
CQVHtmlView::~CQVHtmlView() = default;
CShellDocument* CQVHtmlView::Document() const { return m_doc.get(); }
bool CQVHtmlView::OnCommand(int) { return false; }
QString CQVHtmlView::PageSource(int) { return {}; }
QString CQVHtmlView::BuildPage(const QString&, const QString&, const QString&) { return {}; }
int CQVHtmlView::FindHtmlLinkCommand(const QString&) { return kCmdUsersGuide; }
QString CQVHtmlView::BrowserChoiceSubstitutions(bool) { return {}; }
bool CQVHtmlView::ShowPage(int, const QString&, bool) { return false; }
bool CQVHtmlView::OnLinkClicked(const QString&) { return false; }
void CQVHtmlView::resizeEvent(QResizeEvent* event) { CShellView::resizeEvent(event); }
void CQVHtmlView::layoutBrowser() {}

}  // namespace CX
