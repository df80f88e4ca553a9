#pragma once
// The chord layer joins the engraving pass at program start: after every
// pass the chord symbols are re-spelled (CChordNameRespelling), and drawn
// symbols tell whole chord names from others; transposing the conductor
// moves the chord symbols too.
namespace KE {

void RegisterChordLayer();

}  // namespace KE
