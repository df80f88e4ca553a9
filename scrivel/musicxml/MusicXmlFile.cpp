#include "scrivel/musicxml/MusicXmlFile.h"

#include <tinyxml2.h>

#include <string>
#include <string_view>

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

namespace {

// Writes the document straight into a string, without indentation: a score's
// document has hundreds of thousands of elements, and tinyxml2's own printer
// spends most of the export's time on its buffer. A first walk only counts,
// so the string is made once at its full size.
class CCompactPrinter : public tinyxml2::XMLVisitor {
public:
    // Without a string the printer only counts.
    explicit CCompactPrinter(std::string* out) : m_out(out) {}
    size_t GetLength() const { return m_length; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override {
        Put("<");
        Put(element.Name());
        for (; attribute; attribute = attribute->Next()) {
            Put(" ");
            Put(attribute->Name());
            Put("=\"");
            Escape(attribute->Value(), true);
            Put("\"");
        }
        Put(element.FirstChild() ? ">" : "/>");
        return true;
    }
    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (element.FirstChild()) {
            Put("</");
            Put(element.Name());
            Put(">");
        }
        return true;
    }
    bool Visit(const tinyxml2::XMLText& text) override {
        if (text.CData()) {
            Put("<![CDATA[");
            Put(text.Value());
            Put("]]>");
        } else {
            Escape(text.Value(), false);
        }
        return true;
    }
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override {
        Put("<?");
        Put(declaration.Value());
        Put("?>\n");
        return true;
    }
    bool Visit(const tinyxml2::XMLUnknown& unknown) override {
        Put("<!");
        Put(unknown.Value());
        Put(">\n");
        return true;
    }
    bool Visit(const tinyxml2::XMLComment& comment) override {
        Put("<!--");
        Put(comment.Value());
        Put("-->");
        return true;
    }

private:
    void Put(std::string_view text) {
        m_length += text.size();
        if (m_out) m_out->append(text);
    }
    void Escape(const char* text, bool attribute) {
        const char* run = text;
        for (const char* p = text;; ++p) {
            const char c = *p;
            const char* entity = c == '&'                ? "&amp;"
                                 : c == '<'              ? "&lt;"
                                 : c == '>'              ? "&gt;"
                                 : c == '"' && attribute ? "&quot;"
                                                         : nullptr;
            if (!entity && c) continue;
            Put(std::string_view(run, size_t(p - run)));
            if (!c) return;
            Put(entity);
            run = p + 1;
        }
    }

    std::string* m_out;
    size_t m_length = 0;
};

}  // namespace

std::string PrintMusicXml(const tinyxml2::XMLDocument& document) {
    CCompactPrinter counter(nullptr);
    document.Accept(&counter);
    std::string out;
    out.reserve(counter.GetLength() + 1);
    CCompactPrinter printer(&out);
    document.Accept(&printer);
    out += '\n';
    return out;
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
