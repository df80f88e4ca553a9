#pragma once
// Joins the engraved layer (RegisterEngraveLayer) and its drawing side: the
// services the drawn symbols call into the engraved objects, the drawn
// twins of engraved texts, the handles that select new notes, and the drawn
// distances the grace-note tool measures. Call once at start, before a song
// is read, in programs that draw the score.
namespace KE {

void RegisterEngraveDrawLayer();

}  // namespace KE
