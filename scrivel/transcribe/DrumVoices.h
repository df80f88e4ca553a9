#pragma once
// A drum kit on a percussion staff is written as drummers read it: the hands
// in the upper voice with stems up, the feet (bass drum, pedal hi-hat) in the
// lower voice with stems down. A hit's sound has no written length, so each
// hit lasts to the next hit of its voice or the barline, shortened to a value
// that needs no tie; rests fill the remainder.
namespace KE {

class CConductor;
class CTrack;
class CWrittenTrack;

// A drum track written on a staff of several lines (a one-line staff shows
// one drum key and needs no second voice).
bool IsWrittenAsDrumKit(const CTrack& track);

// Whether the drum key is played with a foot.
bool IsFootDrumKey(int key);

// Rewrites the transcribed notes of a drum kit: every tied piece goes, each
// note keeps its first piece in the voice of its key, and every measure with
// notes is written with two voices. The conductor gives the beat groupings
// (null: the meters' default ones).
void WriteDrumVoices(CWrittenTrack& written, const CConductor* conductor);

}  // namespace KE
