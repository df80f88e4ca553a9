// Ornament signs: where they stand over their chord, their accidentals and
// MusicXML, the delayed turn's place, their removal and handles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace symboltest {
namespace {

// The engraved ornament's answers, as a test sets them.
class FakeOrnamentRecord : public COrnamentRecord {
public:
    int GetType() const override { return type; }
    void SetType(CUndoManager*, int t) override { type = t; }
    // The parameters aboveOnly and belowOnly hide the fields of the same names, so this-> is what
    // reaches the fields. The four outputs are filled even when hasAccidentals is false.
    bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& a, int& b) const override {
        aboveOnly = this->aboveOnly;
        belowOnly = this->belowOnly;
        a = above;
        b = below;
        return hasAccidentals;
    }
    void SetAccidentals(CUndoManager*, int a, int b, bool) override { above = a, below = b; }
    bool GetWavyLine() const override { return wave; }
    void GetRange(CLocation& s, CLocation& e, bool& inclusive) const override {
        s = start;
        e = end;
        inclusive = false;
    }
    // Packs the three flags into one number a test can compare: 1 means restore and pieces were
    // set and main was not, and any other combination gives -1. RemoveRestoringNotes writes 2, so
    // the two ways of removal can be told apart.
    void Remove(CUndoManager*, bool restore, bool pieces, bool main) override {
        removed = restore && pieces && !main ? 1 : -1;
    }
    void RemoveRestoringNotes(CUndoManager*) override { removed = 2; }
    void GetSoundingRange(LONG& first, LONG& last) const override { first = 0, last = 0; }

    int type = 7;
    bool hasAccidentals = true, aboveOnly = false, belowOnly = true, wave = false;
    int above = 16, below = 16;
    int& removed;
    CLocation start, end;
    explicit FakeOrnamentRecord(int& removedFlag) : removed(removedFlag) {}
};

// Gives each test an engraved scene and makes the fakes a sign is built from. Members are
// destroyed in reverse order of declaration, so the scene goes before the counter its records
// refer to, and that before the links.
class Ornaments : public ::testing::Test {
protected:
    // Outlive the scene, whose signs unlink from them when they go.
    std::vector<std::unique_ptr<FakeOrnament>> links;
    int removed = 0;
    SymbolScene scene{1, 4};
    // Runs Link() while the fixture is being constructed, which works because links is declared
    // earlier. The reference stays valid when later calls grow the vector, since the vector moves
    // the pointers and not the ornaments.
    FakeOrnament& link = *Link();

    FakeOrnament* Link() {
        links.push_back(std::make_unique<FakeOrnament>());
        return links.back().get();
    }
    FakeOrnamentRecord* record = nullptr;

    void SetUp() override { scene.Engrave(0, 4); }

    // The flags follow from the type: 6, 2 and 3 ask for the mark above only, 7 for the mark below
    // only, and other types leave both false. A value of 16 goes with no mark on its side: type 5
    // with 16 and 16 is expected to export none.
    std::unique_ptr<COrnamentRecord> Record(int type, int above = 16, int below = 16) {
        auto r = std::make_unique<FakeOrnamentRecord>(removed);
        r->type = type;
        r->above = above;
        r->below = below;
        r->aboveOnly = type == 6 || type == 2 || type == 3;
        r->belowOnly = type == 7;
        record = r.get();
        return r;
    }
    std::string Xml(CChord* chord) {
        tinyxml2::XMLDocument doc;
        CMusicXmlExportContext context(doc);
        context.SetDC(scene.DC());
        tinyxml2::XMLElement* note = doc.NewElement("note");
        doc.InsertEndChild(note);
        context.RegisterNode(chord->GetFirstNoteHead(), note);
        // Pass 6 runs twice so that a sign writing its element again would show as a duplicate in
        // the text.
        for (LONG pass : {1, 6, 6, 11}) {
            context.SetPass(pass);
            chord->ExportMusicXml(context);
        }
        // With no file and the compact flag, the printer keeps the text in memory without line
        // breaks or indentation, which the substring searches depend on.
        tinyxml2::XMLPrinter printer(nullptr, true);
        doc.Print(&printer);
        return printer.CStr();
    }
};

TEST_F(Ornaments, SignsStandClearAboveTheirChord) {
    // A low note: the sign keeps half a space above the top line.
    CChord* low = scene.AddChord(0, 0, 0, 0, {{64, 8}}, -2);
    auto* mordent = new CMordent(low, &link, Record(7));
    EXPECT_EQ(low->GetOrnament(), mordent);
    EXPECT_EQ(mordent->GetSymbolPosition(scene.DC()).y, -32);
    // A note above the staff: the sign stands its gap over the chord's top.
    CChord* high = scene.AddChord(0, 0, 960, 0, {{88, -6}}, 0);
    auto* trill = new CTrill(high, Link(), Record(2));
    LONG top = 0, bottom = 0, a = 0, b = 0;
    high->GetVerticalExtent(scene.DC(), false, false, false, top, bottom, a, b);
    const CPoint at = trill->GetSymbolPosition(scene.DC());
    // y is the top of the sign: adding the box height gives top - 32, so its lower edge ends 32
    // units above the chord.
    EXPECT_EQ(at.y, top - scene.ScrivelDC().Metrics().boxes[179].Height() - 32);
    EXPECT_LT(at.y + scene.ScrivelDC().Metrics().boxes[179].Height(), top) << "the sign does not touch the note";
    EXPECT_EQ(trill->GetTypeName(), "Trill");
}

TEST_F(Ornaments, AccidentalMarksOfEachKind) {
    struct SCase {
        int type, above, below;
        const char* expected;
    };
    // The above value is expected at relative-y 10 and the below value at -12: 1 gives a sharp, 3
    // a natural, and 4 and 12 a flat. The row for type 5 includes the closing tag, which proves
    // that no mark follows the turn.
    const SCase cases[] = {
        {7, 16, 4, "<mordent placement=\"above\"/><accidental-mark relative-y=\"-12\">flat</accidental-mark>"},
        {6, 1, 16, "<inverted-mordent placement=\"above\"/><accidental-mark relative-y=\"10\">sharp</accidental-mark>"},
        {4, 1, 12,
         "<turn placement=\"above\"/><accidental-mark relative-y=\"10\">sharp</accidental-mark><accidental-mark "
         "relative-y=\"-12\">flat</accidental-mark>"},
        {5, 16, 16, "<delayed-turn placement=\"above\"/></ornaments>"},
        {2, 3, 16, "<trill-mark/><accidental-mark relative-y=\"10\">natural</accidental-mark>"},
    };
    LONG tick = 0;
    for (const SCase& c : cases) {
        // Splits the running tick into measure and place: the first four cases stand at 0, 480,
        // 960 and 1440 in measure 0, and the fifth, at tick 1920, at the start of measure 1.
        CChord* chord = scene.AddChord(tick / 1920, 0, tick % 1920, 0, {{72, 3}}, 0);
        tick += 480;
        FakeOrnament* l = Link();
        if (c.type == 6 || c.type == 7)
            new CMordent(chord, l, Record(c.type, c.above, c.below));
        else if (c.type == 4 || c.type == 5)
            new CTurn(chord, l, Record(c.type, c.above, c.below));
        else
            new CTrill(chord, l, Record(c.type, c.above, c.below));
        if (c.type == 4) record->aboveOnly = record->belowOnly = false;
        record->start = chord->GetChordLocation();
        const std::string xml = Xml(chord);
        EXPECT_NE(xml.find(c.expected), std::string::npos) << "type " << c.type << ": " << xml;
        EXPECT_EQ(xml.find("<ornaments>"), xml.rfind("<ornaments>")) << "one ornaments element";
    }
}

TEST_F(Ornaments, ADelayedTurnOnAShortNoteEndsAtItsNote) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{72, 3}}, 2);
    scene.AddChord(0, 0, 120, 0, {{74, 2}}, 2);
    scene.LayOut();
    auto* turn = new CTurn(chord, &link, Record(5));
    const CPoint plain = turn->GetSymbolPosition(scene.DC());
    const CPoint drawn = turn->GetDrawnPosition(scene.DC());
    const LONG head = scene.ScrivelDC().Metrics().noteheadWidthLogical;
    EXPECT_LT(drawn.x - plain.x, 3 * head) << "a sixteenth leaves no room for the full step";
    // Changing the record is enough: the turn asks it for the type again on the next call, so no
    // new sign is needed.
    record->type = 4;
    EXPECT_EQ(turn->GetDrawnPosition(scene.DC()), plain) << "a turn over the note stays over it";
}

TEST_F(Ornaments, RemovalPlayingAndHandles) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{72, 3}, {76, 1}, {79, 0}}, 0);
    auto* arpeggio = new CArpeggio(chord, &link, Record(9));
    EXPECT_FALSE(arpeggio->AllowsTimingEdits());
    EXPECT_FALSE(arpeggio->CanHaveAccidentals());
    // Lit and put out once; a second put-out finds nothing lit.
    EXPECT_TRUE(arpeggio->SetPlaying(true));
    EXPECT_TRUE(arpeggio->SetPlaying(false));
    EXPECT_FALSE(arpeggio->SetPlaying(false));
    // The line stands left of the heads, as tall as the chord.
    const CRect line = arpeggio->GetLineRect(scene.DC());
    CRect head;
    chord->GetLastNoteHead()->GetBounds(head, scene.DC(), 0, true);
    EXPECT_LT(line.right, head.left);
    // The heads lie on steps 3 to 0, and a step is 32 units, so their centres span 96 units and
    // the line must be longer than that.
    EXPECT_GT(line.Height(), 3 * 32);
    // "arpeggiate" once per note however often it is written.
    const std::string xml = Xml(chord);
    EXPECT_NE(xml.find("<arpeggiate direction=\"down\"/>"), std::string::npos) << xml;

    std::unique_ptr<COndrelPtr> handle(arpeggio->CreatePtr());
    EXPECT_EQ(handle->Resolve(false), arpeggio);
    // A trill handle for the same track, place and voice as the arpeggio: it must not equal the
    // arpeggio's handle, and it resolves to null because the chord bears another kind of sign.
    CTrillPtr trillKey(&scene.Score(), scene.m_tracks[0], chord->GetChordLocation(), chord->m_voice);
    EXPECT_FALSE(handle->IsEqual(trillKey));
    EXPECT_EQ(trillKey.Resolve(false), nullptr);

    arpeggio->RemoveOrnament(nullptr);
    EXPECT_EQ(removed, 2) << "an arpeggio gives its notes back as one chord";
    auto* mordent = new CMordent(chord, &link, Record(7));
    EXPECT_EQ(chord->GetOrnament(), mordent) << "a new sign takes the old one's place";
    mordent->RemoveOrnament(nullptr);
    EXPECT_EQ(removed, 1) << "restoring, continuation pieces included";
    // Once the engraved ornament lets go, the sign reads nothing from it.
    mordent->UnlinkEngrave(true);
    EXPECT_EQ(mordent->GetRecord(), nullptr);
    EXPECT_EQ(mordent->GetType(), 0);
}

TEST_F(Ornaments, OnlyAnEngravedOrnamentMayBeLinked) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{72, 3}}, 0);
    auto* mordent = new CMordent(chord, &link, Record(7));
    FakeNote note;
    EXPECT_THROW(mordent->SetEngrave(&note), COndrelException);
}

}  // namespace
}  // namespace symboltest
