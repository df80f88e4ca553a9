#include "scrivel/symbols/EngraveServices.h"

#include <atomic>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {
std::atomic<CEngraveServices*> g_services{nullptr};
}

void CEngraveServices::Register(CEngraveServices* services) { g_services = services; }

CEngraveServices* CEngraveServices::Get() { return g_services; }

CEngraveServices& CEngraveServices::Require() {
    CEngraveServices* services = g_services;
    // Edits need the engraved layer; running without one is a program fault.
    if (!services) KE_INTERNAL_ERROR();
    return *services;
}

}  // namespace KE
