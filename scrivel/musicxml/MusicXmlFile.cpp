#include "scrivel/musicxml/MusicXmlFile.h"

#include <tinyxml2.h>

#include "platform/core/AtomicFile.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/score/Score.h"

namespace KE {

void RegisterMusicXmlLayer() { CScore::SetMusicXmlWriter(&WriteScoreMusicXml); }

CEngineResult WriteScoreMusicXml(CScore& score, tinyxml2::XMLDocument& document, COndrelDC* dc) {
    try {
        CMusicXmlExporter exporter(document, score, dc);
        return exporter.Write();
    } catch (...) {
        return CEngineResult::FromCurrentException("MusicXML", kMusicXmlExportError, kMusicXmlInternalErrorText);
    }
}

std::string PrintMusicXml(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The printer counts the closing zero.
    return std::string(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

CEngineResult SaveScoreAsMusicXml(CScore& score, COndrelDC* dc, const std::string& path) {
    tinyxml2::XMLDocument document;
    CEngineResult result = score.WriteMusicXml(document, dc);
    if (!result) return result;
    std::string text;
    try {
        text = PrintMusicXml(document);
    } catch (...) {
        return CEngineResult::FromCurrentException(path.c_str(), kMusicXmlExportError,
                                                   "The MusicXML text could not be made.");
    }
    std::string error;
    if (!CAtomicFile::Write(path, text, &error))
        return CEngineResult::Failure(kFileWriteError, "The MusicXML file could not be saved.", error);
    return result;
}

}  // namespace KE
