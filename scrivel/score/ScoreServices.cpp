/*
 * Keeps the one registered services pointer in an atomic, without owning it; null until something
 * is registered.
 */
#include "scrivel/score/ScoreServices.h"

#include <atomic>

namespace KE {

namespace {
std::atomic<CScoreServices*> g_services{nullptr};
}

void CScoreServices::Register(CScoreServices* services) { g_services.store(services); }

CScoreServices* CScoreServices::Get() { return g_services.load(); }

}  // namespace KE
