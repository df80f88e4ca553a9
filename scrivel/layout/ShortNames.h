#pragma once
// The names later systems show beside their staves. A short name that only
// repeats the full name (as a MIDI import gives every named track) is read as
// no short name at all: the staff then shows the name's usual abbreviation
// ("Trumpet" -> "Tpt.", "Melody" -> "Mel."), so that later systems need little
// room before them.
#include <string>

namespace KE {

class CTrack;

// Each word of the name abbreviated: an instrument's usual abbreviation, else
// a word of more than four letters cut to three and a full stop.
std::string AbbreviateName(const std::string& name);
// The short name as given, or the abbreviated full name where it only repeats
// it; an empty short name stays empty (the user took the name away).
std::string ShownShortName(const std::string& fullName, const std::string& shortName);
std::string ShownShortName(const CTrack& track);

}  // namespace KE
