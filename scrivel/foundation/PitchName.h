#pragma once
// Pitch names in the text forms the program reads and writes. Pitches are
// MIDI note numbers (60 is middle C); a pitch class is pitch mod 12.
#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace KE {

class CKeySigDef;

constexpr int kNoPitchNameIndex = 37;

// The 36-entry table, three spellings per pitch class (">" double sharp, "<"
// double flat); "C?" outside 0..35.
const char* GetPitchName(int index);
int FindPitchNameIndexByText(std::string_view text);
int FindPitchNameIndex(int letterIndex, int pitchClass);
bool RespellPitchName(int& index, bool upward);
int SpellPitchClassWith(int pitchClass, LONG accidental);
// -1 when the first character is no note letter.
int PitchClassFromName(std::string_view text);
const char* GetPitchClassNameForKey(int pitchClass, const CKeySigDef& key);
// "C5" for 60; with the number "C5 (60)".
std::string FormatPitchName(int pitch, bool withNumber);
// 0 when not found.
int ParsePitchName(std::string_view text);
bool FormatPitchShort(BYTE pitch, std::string& text);
bool ParsePitchShort(std::string_view text, int& pitch);
// The event list's pitch field, "%i (%s)" or "%Xh (%s)".
bool ParsePitchField(std::string_view text, int currentPitch, bool hexadecimal, int& pitch, std::string& error);

}  // namespace KE
