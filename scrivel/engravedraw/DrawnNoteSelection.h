#pragma once
// New notes are selected by handles of their drawn heads and chords, which
// the selection resolves once the engraving pass has drawn them.
namespace KE {

void RegisterDrawnNoteSelection();

}  // namespace KE
