/*
 * Starts the engraving hooks as null, which loading code tests before reading a piece.
 */
#include "scrivel/events/EventEngraving.h"

namespace KE {

const CRuntimeClass* CEventEngraving::s_pPieceClass = nullptr;
const CRuntimeClass* CEventEngraving::s_pSoundChangeClass = nullptr;
CEventEngraving* (*CEventEngraving::s_pfnFromObject)(CObject*) = nullptr;

}  // namespace KE
