#include "app/program/ViewHooks.h"

namespace CX {

void InstallFrameHooks(CCantrixApp&, CCantrixMainFrame&, CToolMgr*) {}

void InstallViewHooks(CCantrixApp&, CCantrixMainFrame&, CToolMgr*, CCantrixView&) {}

}  // namespace CX
