#pragma once
// The part list of a MusicXML export: for each track, when its staff is
// first met, its part groups, its `score-part` with instrument and MIDI
// settings, and the matching `part` element of the document.

namespace KE {

class CMusicXmlExporter;
class CStaff;
class CTrack;

// False when the document has no `part-list` (the staff then writes nothing).
bool ExportMusicXmlScorePart(CMusicXmlExporter& exporter, CStaff& staff, CTrack& track);

}  // namespace KE
