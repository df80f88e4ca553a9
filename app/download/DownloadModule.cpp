// The entry the program resolves once it has loaded this module on the
// first download.
#include "app/download/WebDownloadRun.h"

extern "C" Q_DECL_EXPORT CX::CWebDownload::IRun* CantrixDownloadCreate(CX::CWebDownload& download);

extern "C" CX::CWebDownload::IRun* CantrixDownloadCreate(CX::CWebDownload& download) {
    return new CX::CWebDownloadRun(download);
}
