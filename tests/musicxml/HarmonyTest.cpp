// Chord symbols as `harmony`: root, kind with the program's text, slash bass
// and degrees, in the order MusicXML gives them, and the text read back.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>

#include "scrivel/musicxml/MusicXmlHarmony.h"

namespace musicxmltest {
namespace {

using namespace KE;
using tinyxml2::XMLElement;

// Gives a dash for a missing parent, a missing child and an empty one alike. Describe can
// therefore ask for the parts of a root or bass that isn't there.
std::string Child(const XMLElement* e, const char* name) {
    const XMLElement* c = e ? e->FirstChildElement(name) : nullptr;
    return c && c->GetText() ? c->GetText() : "-";
}

// "root alter | kind (text) | bass alter | degrees" and the order of the
// harmony's children.
std::string Describe(const XMLElement* harmony) {
    // A null harmony is the builder's answer to a text that names no chord.
    if (!harmony) return "none";
    const XMLElement* root = harmony->FirstChildElement("root");
    const XMLElement* kind = harmony->FirstChildElement("kind");
    const XMLElement* bass = harmony->FirstChildElement("bass");
    // A question mark stands for a kind without the text attribute, which differs from a blank
    // text. Plain F, for instance, is expected to carry a single space, shown as ( ).
    std::string out = Child(root, "root-step") + " " + Child(root, "root-alter") + " | " + Child(harmony, "kind") +
                      " (" + (kind && kind->Attribute("text") ? kind->Attribute("text") : "?") + ") | " +
                      Child(bass, "bass-step") + " " + Child(bass, "bass-alter") + " |";
    for (const XMLElement* d = harmony->FirstChildElement("degree"); d; d = d->NextSiblingElement("degree"))
        out += " " + Child(d, "degree-value") + "/" + Child(d, "degree-alter") + "/" + Child(d, "degree-type");
    out += " |";
    // Names the children in document order, so a degree written before the bass fails even if its
    // values are right.
    for (const XMLElement* c = harmony->FirstChildElement(); c; c = c->NextSiblingElement())
        out += std::string(" ") + c->Name();
    return out;
}

TEST(Harmony, ChordTextsBecomeRootKindBassAndDegrees) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Extensions the kind already covers give no degree, as in m7b5. The others do: G7b9 adds a
    // ninth lowered by 1, while D13#11 alters the eleventh, which a 13th chord already contains.
    // A7sus is a suspended fourth with the lowered seventh added.
    const Case cases[] = {
        {"C#m7/G#", "C 1 | minor-seventh (m7) | G 1 | | root kind bass"},
        {"F", "F - | major ( ) | - - | | root kind"},
        {"Bb/D", "B -1 | major ( ) | D - | | root kind bass"},
        {"C7", "C - | dominant (7) | - - | | root kind"},
        {"Ebm", "E -1 | minor (m) | - - | | root kind"},
        {"Cm7b5", "C - | half-diminished (m7b5) | - - | | root kind"},
        {"G7b9", "G - | dominant (7b9) | - - | 9/-1/add | root kind degree"},
        {"D13#11", "D - | dominant-13th (13#11) | - - | 11/1/alter | root kind degree"},
        {"A7sus", "A - | suspended-fourth (7sus) | - - | 7/-1/add | root kind degree"},
        {"E7#5b9/B", "E - | augmented-seventh (7#5b9) | B - | 9/-1/add | root kind bass degree"},
        {"Gmaj9", "G - | major-ninth (maj9) | - - | | root kind"},
        {"C69", "C - | major-sixth (69) | - - | 9/0/add | root kind degree"},
        {"C5", "C - | power (5) | - - | | root kind"},
        // Not a whole suffix: read piece by piece, ignoring case.
        {"CMAJ7", "C - | major-seventh (MAJ7) | - - | | root kind"},
        {"Cxyz", "C - | other (xyz) | - - | | root kind"},
        // Texts that name no chord write nothing.
        {"(N.C.)", "none"},
        {"H7", "none"},
        {"C/H", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) {
        tinyxml2::XMLDocument document;
        XMLElement* harmony = BuildMusicXmlHarmony(document, c.text);
        // A null result is not inserted, as there is no node to link; Describe then reports none.
        if (harmony) document.InsertEndChild(harmony);
        EXPECT_EQ(Describe(harmony), c.expected) << c.text;
    }
}

// Writes a chord and reads it back within one document. The strings must match exactly, including
// the accidentals, the slash bass and the unusual signs in the sixth text.
TEST(Harmony, WrittenChordTextsReadBackAsTheyWere) {
    for (const char* text : {"C#m7/G#", "F", "Bb/D", "G7b9", "A7sus", "E>dim7/C<", "Dbmaj7"}) {
        tinyxml2::XMLDocument document;
        XMLElement* harmony = BuildMusicXmlHarmony(document, text);
        // Stops the test on null, since the next lines use the element.
        ASSERT_NE(harmony, nullptr) << text;
        document.InsertEndChild(harmony);
        EXPECT_EQ(ChordSymbolOfMusicXmlHarmony(*harmony), text);
    }
}

TEST(Harmony, OtherProgramsHarmoniesReadByTheirKind) {
    struct Case {
        const char* xml;
        const char* expected;
    };
    // A kind without text is turned into a suffix, so minor-seventh on A flat gives Abm7. Where
    // there is a text it wins over the kind: 7alt is kept, though dominant alone would say less. A
    // harmony with a function in place of a root, or with a step that is no note letter, gives an
    // empty string.
    const Case cases[] = {
        {"<harmony><root><root-step>A</root-step><root-alter>-1</root-alter></root>"
         "<kind>minor-seventh</kind></harmony>",
         "Abm7"},
        {"<harmony><root><root-step>D</root-step></root><kind>major</kind>"
         "<bass><bass-step>F</bass-step><bass-alter>1</bass-alter></bass></harmony>",
         "D/F#"},
        {"<harmony><root><root-step>G</root-step></root><kind text=\"7alt\">dominant</kind></harmony>", "G7alt"},
        {"<harmony><function>V</function><kind>dominant</kind></harmony>", ""},
        {"<harmony><root><root-step>X</root-step></root><kind>major</kind></harmony>", ""},
    };
    for (const Case& c : cases) {
        tinyxml2::XMLDocument document;
        // Asserted because a document that failed to parse may have no root element to read from.
        ASSERT_EQ(document.Parse(c.xml), tinyxml2::XML_SUCCESS) << c.xml;
        EXPECT_EQ(ChordSymbolOfMusicXmlHarmony(*document.RootElement()), c.expected) << c.xml;
    }
}

}  // namespace
}  // namespace musicxmltest
