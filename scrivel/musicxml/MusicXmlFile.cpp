/*
 * Bridges the score class and the MusicXML exporter, and carries a finished document to disk.
 * Registration hands CScore the writer function, and saving asks the score to fill a document
 * rather than calling that writer directly. The document becomes text through two walks of one
 * visitor, the first measuring and the second filling a string of that size, so both walks must
 * see the same unchanged document. Exceptions from exporting or printing come back as an engine
 * result.
 */
#include "scrivel/musicxml/MusicXmlFile.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "platform/core/AtomicFile.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/score/Score.h"

namespace KE {

void RegisterMusicXmlLayer() { CScore::SetMusicXmlWriter(&WriteScoreMusicXml); }

CEngineResult WriteScoreMusicXml(CScore& score, tinyxml2::XMLDocument& document, COndrelDC* dc) {
    try {
        // Write reports its own failures in its result, so the catch mainly serves the
        // constructor. The document belongs to the caller and outlives the exporter.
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
// so the string is made once at its full size and written in place.
class CCompactPrinter : public tinyxml2::XMLVisitor {
public:
    // Without a buffer the printer only counts.
    explicit CCompactPrinter(char* out) : m_out(out) {}
    size_t GetLength() const { return m_length; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override {
        Put("<", 1);
        Put(element.Name());
        for (; attribute; attribute = attribute->Next()) {
            Put(" ", 1);
            Put(attribute->Name());
            Put("=\"", 2);
            Escape(attribute->Value(), true);
            Put("\"", 1);
        }
        // VisitExit repeats this test, so a childless element is closed here and gets no end tag
        // there.
        if (element.FirstChild())
            Put(">", 1);
        else
            Put("/>", 2);
        return true;
    }
    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (element.FirstChild()) {
            Put("</", 2);
            Put(element.Name());
            Put(">", 1);
        }
        return true;
    }
    bool Visit(const tinyxml2::XMLText& text) override {
        // CDATA must go out raw, since entities are not decoded inside it.
        if (text.CData()) {
            Put("<![CDATA[", 9);
            Put(text.Value());
            Put("]]>", 3);
        } else {
            Escape(text.Value(), false);
        }
        return true;
    }
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override {
        Put("<?", 2);
        Put(declaration.Value());
        Put("?>\n", 3);
        return true;
    }
    bool Visit(const tinyxml2::XMLUnknown& unknown) override {
        Put("<!", 2);
        Put(unknown.Value());
        Put(">\n", 2);
        return true;
    }
    bool Visit(const tinyxml2::XMLComment& comment) override {
        Put("<!--", 4);
        Put(comment.Value());
        Put("-->", 3);
        return true;
    }

private:
    // The length advances with or without a buffer, which keeps counting and writing in step.
    // Nothing checks bounds here, so all output has to pass through the Put functions in both
    // walks.
    void Put(const char* text, size_t n) {
        if (m_out) std::memcpy(m_out + m_length, text, n);
        m_length += n;
    }
    // Names and texts are short: a plain loop beats measuring them first.
    void Put(const char* text) {
        const char* p = text;
        if (m_out) {
            char* to = m_out + m_length;
            while (*p) *to++ = *p++;
        } else {
            while (*p) ++p;
        }
        m_length += size_t(p - text);
    }
    // Copies the stretches between special characters whole and replaces only those characters.
    // The text a<b goes out as 1 + 4 + 1 = 6 bytes. Double quotes are replaced only in attributes,
    // where they would end the value.
    void Escape(const char* text, bool attribute) {
        for (const char* run = text;;) {
            const char* p = run;
            while (*p && *p != '&' && *p != '<' && *p != '>' && (!attribute || *p != '"')) ++p;
            Put(run, size_t(p - run));
            switch (*p) {
            case '\0':
                return;
            case '&':
                Put("&amp;", 5);
                break;
            case '<':
                Put("&lt;", 4);
                break;
            case '>':
                Put("&gt;", 4);
                break;
            // Only a double quote in an attribute gets here, as the scan stops at nothing else.
            default:
                Put("&quot;", 6);
                break;
            }
            run = p + 1;
        }
    }

    char* m_out;
    size_t m_length = 0;
};

}  // namespace

std::string PrintMusicXml(const tinyxml2::XMLDocument& document) {
    CCompactPrinter counter(nullptr);
    document.Accept(&counter);
    // The extra character is never overwritten and stays as the final newline: a count of 120
    // gives 121 characters, with the newline at index 120.
    std::string out(counter.GetLength() + 1, '\n');
    CCompactPrinter printer(out.data());
    document.Accept(&printer);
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
    // Returning the export's own result lets a warning it carries survive a successful save.
    return result;
}

}  // namespace KE
