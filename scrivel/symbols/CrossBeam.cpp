#include "scrivel/symbols/CrossBeam.h"

namespace KE {

IMPLEMENT_DYNAMIC(CCrossBeam, CBeam)

}  // namespace KE
