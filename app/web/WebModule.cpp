// The entry the program resolves once it has loaded this module on the first
// web address.
#include "app/web/WebSiteView.h"

extern "C" Q_DECL_EXPORT void CantrixWebInstall(CX::CMainFrame* frame);

extern "C" void CantrixWebInstall(CX::CMainFrame* frame) { CX::CWebSiteView::Install(frame); }
