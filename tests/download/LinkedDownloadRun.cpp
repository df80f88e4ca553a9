// The program loads a download's work as a module from its own folder; the
// test program has that code linked in, so downloads use it from there.
#include "app/download/WebDownloadRun.h"

namespace {

const bool g_linkedDownloadRun = [] {
    CX::CWebDownload::SetRunMaker(&CX::CWebDownloadRun::Make);
    return true;
}();

}  // namespace
