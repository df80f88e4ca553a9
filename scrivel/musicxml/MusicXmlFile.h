#pragma once
// The MusicXML exchange layer's entry points: the score's writer registered
// with CScore, the document as text, and saving a laid-out score to a file.
#include <string>

#include "scrivel/foundation/EngineResult.h"

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

namespace KE {

class COndrelDC;
class CScore;

// CScore::WriteMusicXml writes through this layer from now on.
void RegisterMusicXmlLayer();

// The writer CScore::WriteMusicXml calls.
CEngineResult WriteScoreMusicXml(CScore& score, tinyxml2::XMLDocument& document, COndrelDC* dc);

// The document as UTF-8 text (elements unindented).
std::string PrintMusicXml(const tinyxml2::XMLDocument& document);

// Exports the laid-out score and writes the file whole or not at all: the
// text goes to a temporary file in the same folder, renamed over the target
// when complete. A warning of the export (a lyric without a note, a writer's
// internal error) comes back with the saved file.
CEngineResult SaveScoreAsMusicXml(CScore& score, COndrelDC* dc, const std::string& path);

}  // namespace KE
