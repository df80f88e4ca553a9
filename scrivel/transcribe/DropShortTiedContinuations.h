#pragma once
// Where notes of a voice are struck, a tied remainder of a held note that ends
// within a quarter is dropped (the held note then ends there), unless a note
// struck together with it ends earlier still.
namespace KE {

class CIncompleteNoteList;
class CWrittenMeasure;
class CWrittenTrack;

// voice: 0, 1, 2, or kWrittenVoiceAny for every voice.
void DropShortTiedContinuations(CWrittenTrack& written, CWrittenMeasure& measure, CIncompleteNoteList* list, int voice);

}  // namespace KE
