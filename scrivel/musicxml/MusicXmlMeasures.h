#pragma once
// The measures of a MusicXML export: each staff measure's share of every
// pass (its `measure` element with print layout and attributes in pass 0,
// its voices' notes with a `backup` between them, its marks and its pending
// `backup`), and the barlines, repeats and endings of each vertical measure.
#include "platform/core/Types.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CMeasure;
class CMusicXmlExporter;
class CVerticalMeasure;

// One row of the clef table: the engine's clef code and its MusicXML form.
struct CMusicXmlClef {
    LONG code;
    const char* sign;
    LONG line;
    LONG octaveChange;
};
// The seven clefs MusicXML files carry, searched in order.
extern const CMusicXmlClef kMusicXmlClefTable[7];
// The clef code of a sign, line and octave change; 0 when no row matches.
LONG FindClefFromXml(const char* sign, LONG line, LONG octaveChange);

// The staff measure's share of the exporter's current pass.
void ExportMusicXmlMeasurePass(CMusicXmlExporter& exporter, CMeasure& measure);
// Pass 0: `measure`, `print` and `attributes`.
void ExportMusicXmlMeasure(CMusicXmlExporter& exporter, CMeasure& measure);
// Passes 16 and 17: barline styles, repeats and endings, written in the part
// of each system's top staff.
void ExportMusicXmlBarlines(CMusicXmlExporter& exporter, CVerticalMeasure& measure);
// The left or right `barline` of a measure, found or made; null when the
// measure's element was not written.
tinyxml2::XMLElement* GetOrAddXmlBarline(CMusicXmlExporter& exporter, LONG measureIndex, bool left);

}  // namespace KE
