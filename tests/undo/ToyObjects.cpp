/*
 * Supplies the definitions behind CToyValue's DECLARE_SERIAL, with a versionable schema.
 */
#include "ToyObjects.h"

namespace KE {

IMPLEMENT_SERIAL(CToyValue, CObject, VERSIONABLE_SCHEMA | 600)

}  // namespace KE
