/*
 * Defines class pointers and a conversion hook that all start null, so users must check.
 */
#include "scrivel/midi/EngravedPieceOfEvent.h"

namespace KE {

const CRuntimeClass* CEngravedPieceOfEvent::s_pPieceClass = nullptr;
const CRuntimeClass* CEngravedPieceOfEvent::s_pSoundChangeClass = nullptr;
CEngravedPieceOfEvent* (*CEngravedPieceOfEvent::s_pfnFromObject)(CObject*) = nullptr;

}  // namespace KE
