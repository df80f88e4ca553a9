#pragma once
// The engraved objects bind the drawn objects that show them; each kind
// accepts only its own drawn class, which the symbols layer registers by name.
namespace KE {

class COndrel;

// Internal error unless `drawn` is null or of the named drawn class.
void CheckDrawnTwinClass(const COndrel* drawn, const char* className);

// An engraved object going away for good lets its drawn twins forget it, so
// no drawn object of an open score points at freed memory.
void ReleaseDrawnTwins(COndrel* first);

}  // namespace KE
