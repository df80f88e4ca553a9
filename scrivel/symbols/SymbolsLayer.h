#pragma once
// Joins the drawn symbols to the layers around them: the drawn classes become
// known by name (the engraved objects check the class of the twin they bind
// by it), the score learns the symbols' answers, and deleting an engraved
// object unlinks the drawn twins that show it. Call once at start, before a
// score is laid out or engraved.
namespace KE {

class CEngrave;
class COndrel;

void RegisterSymbolsLayer();

// What deleting or freeing an engraved object runs for the head of its
// chain of drawn twins: the whole chain lets go of it.
void UnlinkDrawnTwins(CEngrave* engrave, COndrel* first);

}  // namespace KE
