/*
 * Turns a laid-out score and its song into a MusicXML tree held in memory; saving the document is
 * left to the caller. Write sets up the prolog, the header and the page defaults, then walks the
 * score again and again, once for each entry of kMusicXmlPassOrder, so that elements are appended
 * in the order of the passes. A pass goes either by system and staff, by bar across the staves, or
 * through the conductor's tempo events. The passes share the map from track to part elements, the
 * time cursor of a measure and the lowest version needed, so the version is stamped when they have
 * all run.
 */
#include "scrivel/musicxml/MusicXmlExporter.h"

#include <algorithm>
#include <exception>

#include <tinyxml2.h>

#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/musicxml/MusicXmlHarmony.h"
#include "scrivel/musicxml/MusicXmlMeasures.h"
#include "scrivel/musicxml/MusicXmlPartList.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/MusicXmlText.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

using tinyxml2::XMLElement;

// Has no full stop because Write may append the place to it, giving for example: Internal error
// exporting MusicXML in measure 3 of the part "Flute".
const char kMusicXmlInternalErrorText[] = "Internal error exporting MusicXML";
const char kMusicXmlLyricWarningText[] =
    "One or more lyrics were not exported because they were\nnot aligned with with notes.  To fix this, use the\n"
    "Align Lyrics with Notes command in the Lyrics menu.\n\n"
    "It is recommended that you use the Export MusicXML command\nafter correcting the above errors.";

namespace {

// A staff of five lines at the standard size (four spaces of 1.76 mm), for a
// context that cannot say its own.
constexpr LONG kFallbackStaffHeight = 705;

// Width and height are in inches when the flag is set and in millimetres otherwise; WriteDefaults
// multiplies inches by 25.4 to bring both to millimetres.
struct PaperSize {
    LONG code;
    double width;
    double height;
    bool inches;
};

// Windows paper-size codes; the first row is the fallback.
constexpr PaperSize kPaperSizes[] = {
    {1, 8.5, 11, true},   {5, 8.5, 14, true},    {16, 10, 14, true},    {17, 11, 17, true},    {8, 297, 420, false},
    {9, 210, 297, false}, {10, 210, 297, false}, {11, 148, 210, false}, {12, 250, 354, false}, {13, 182, 257, false},
    {24, 17, 22, true},   {25, 22, 34, true},    {26, 34, 44, true},    {7, 7.25, 10.5, true}, {39, 14.875, 11, true},
    {40, 8.5, 12, true},  {41, 8.5, 13, true},   {14, 8.5, 13, true},   {4, 17, 11, true},     {2, 8.5, 11, true},
    {18, 8.5, 11, true},  {15, 215, 275, false}, {6, 5.5, 8.5, true},   {3, 11, 17, true}};

// A code that is not in the table, such as that of a custom size, gets the first row, 8.5 by 11
// inches, so the caller has a page size whatever the options hold.
const PaperSize& FindPaperSize(LONG code) {
    for (const PaperSize& p : kPaperSizes)
        if (p.code == code) return p;
    return kPaperSizes[0];
}

// The staff height in hundredths of a millimetre, the unit in which the scaling and the margins
// are worked out. A staff 100 pixels high at 360 pixels per inch gives 100 * 2540 / 360 = 705.
LONG StaffHeightOf(COndrelDC* dc) {
    auto* layout = dynamic_cast<CLayoutDC*>(dc);
    if (!layout) return kFallbackStaffHeight;
    const LONG logical = layout->GetStaffHeight();
    // The difference of two converted points is taken so that the origin offset of the mapping
    // drops out and the scale alone remains.
    const LONG device = layout->LogicalToDevice(CPoint(0, logical)).y - layout->LogicalToDevice(CPoint(0, 0)).y;
    const LONG ppi = layout->GetPixelsPerInchX();
    // A zero resolution would divide by zero below, and a height of zero or less would make the
    // later divisions by the staff height meaningless.
    if (ppi <= 0 || device <= 0) return kFallbackStaffHeight;
    return LONG(static_cast<long long>(device) * 2540 / ppi);
}

void SetXmlFont(XMLElement* element, const CFontDescription& font) {
    // An empty family is invalid MusicXML: the reader's default face serves.
    if (!font.m_face.empty()) element->SetAttribute("font-family", TextToXmlUtf8(font.m_face).c_str());
    element->SetAttribute("font-size", FormatTenths(font.m_size).c_str());
}

}  // namespace

// The song stays null when the score's song is not a CSong. Write checks this first, and the
// methods that use m_song directly rely on that check.
CMusicXmlExporter::CMusicXmlExporter(tinyxml2::XMLDocument& document, CScore& score, COndrelDC* dc)
    : CMusicXmlExportContext(document), m_score(score), m_song(dynamic_cast<CSong*>(score.GetSongOfScore())) {
    SetDC(dc);
    m_staffHeight = StaffHeightOf(dc);
}

// May be null, without a song or without a current part; WriteDefaults and WriteCredits both test
// for it.
CStaffArrangement* CMusicXmlExporter::GetPart() const {
    return m_song ? m_song->GetCurrentStaffArrangement() : nullptr;
}

// Forty tenths make one staff height, and the 0.5 rounds to the nearest. A length of 10 mm is
// 1000, which at a staff height of 705 gives 1000 * 40 / 705 = 56.7, written as 57.
LONG CMusicXmlExporter::HundredthsMmToTenths(LONG value) const {
    return LONG(double(value) * 40 / m_staffHeight + 0.5);
}

// Keeps both elements of a track: its entry in the part list and the part that holds its music.
// Mapping the same track again replaces the pair. The pointers belong to the document and die when
// it is cleared.
void CMusicXmlExporter::MapTrackToScorePart(CTrack* track, XMLElement* scorePart, XMLElement* part) {
    m_parts[track] = {scorePart, part};
}

// Null means that the track has no part yet, and WalkStaff takes that as the sign to create one.
XMLElement* CMusicXmlExporter::LookupScorePart(CTrack* track) const {
    auto it = m_parts.find(track);
    return it == m_parts.end() ? nullptr : it->second.first;
}

XMLElement* CMusicXmlExporter::LookupPartElement(CTrack* track) const {
    auto it = m_parts.find(track);
    return it == m_parts.end() ? nullptr : it->second.second;
}

// The counter goes up with each call, so no two parts get the same id from here. Drum instrument
// ids are built on the part's id and rely on this.
std::string CMusicXmlExporter::NewPartId() { return "T" + std::to_string(m_nextPartNumber++); }

// The entry is erased as its number is handed out, so a bracket can claim its number once; a
// second call, or a bracket without an entry, gives 0.
LONG CMusicXmlExporter::TakeGroupNumber(const CEngraveBracket* group) {
    auto it = m_groupNumbers.find(group);
    if (it == m_groupNumbers.end()) return 0;
    const LONG number = it->second;
    m_groupNumbers.erase(it);
    return number;
}

// The split into voices is worked out at the first request and kept by the measure's address, so
// later requests see the same voices. A measure without chord cells is remembered too, with an
// empty list.
const std::vector<SMusicXmlCellVoices>& CMusicXmlExporter::GetCellVoices(const CMeasure& measure) {
    auto [it, added] = m_cellVoices.try_emplace(&measure);
    if (added)
        for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
            if (cell->IsKindOf(RUNTIME_CLASS(CChordCell))) {
                SMusicXmlCellVoices& voices = it->second.emplace_back();
                static_cast<CChordCell*>(cell)->GetVoiceChords(voices.single, voices.upper, voices.lower, true);
            }
    return it->second;
}

bool CMusicXmlExporter::HasWrittenMeasureOf(CTrack* track) const { return m_tracksWithMeasures.count(track) > 0; }

// Goes from track and measure index to the drawn measure, then to the XML node registered for it.
// Null when the track has no drawn measure there.
XMLElement* CMusicXmlExporter::FindMeasureNode(CTrack* track, LONG measure, COndrel*) {
    COndrel* staff = nullptr;
    COndrel* staffMeasure = nullptr;
    if (!m_score.FindTrackMeasure(measure, track, staff, staffMeasure) || !staffMeasure) return nullptr;
    return FindNodeOf(staffMeasure);
}

// The horizontal place of a location, read from the drawn slices of its measure. A slice at the
// very position gives its own x; otherwise x is interpolated between the neighbours. On false, x
// is left as it was.
bool CMusicXmlExporter::XOfLocation(const CLocation& at, LONG& x) {
    CVerticalMeasure* measure = FindVerticalMeasure(m_score, at.m_measure);
    if (!measure) return false;
    const CVerticalSlice* before = nullptr;
    const CVerticalSlice* after = nullptr;
    // Relies on the slices coming in ascending position: the last one before the location and the
    // first one after it are kept as neighbours.
    for (CVerticalSlice* slice : measure->GetSlices()) {
        if (!slice->IsRealPosition()) continue;
        if (slice->GetPosition() == at.m_slice) {
            x = slice->GetX();
            return true;
        }
        if (slice->GetPosition() < at.m_slice)
            before = slice;
        else if (!after)
            after = slice;
    }
    // With a neighbour on one side alone, its x is taken as it stands; nothing is extrapolated
    // beyond the first or last real position.
    if (!before || !after) {
        if (!before && !after) return false;
        x = (before ? before : after)->GetX();
        return true;
    }
    // Linear by ticks. With neighbours at ticks 0 and 480 and at x 100 and 300, tick 120 gives 100
    // + 200 * 120 / 480 = 150. Two neighbours on the same tick give the x of the first instead of
    // a division by zero.
    const long long span = after->GetPosition().ToTicks() - before->GetPosition().ToTicks();
    const long long part = at.m_slice.ToTicks() - before->GetPosition().ToTicks();
    x = before->GetX() + LONG(span > 0 ? (after->GetX() - before->GetX()) * part / span : 0);
    return true;
}

// Sixty-four layout units count as ten tenths, so a distance of 128 units gives 20. The result is
// negative when the second location lies to the left, and 0 also when either location has no drawn
// place.
LONG CMusicXmlExporter::GetTenthsBetween(const CLocation& from, const CLocation& to) {
    LONG a = 0, b = 0;
    if (!XOfLocation(from, a) || !XOfLocation(to, b)) return 0;
    return (b - a) * 10 / 64;
}

CStaff* CMusicXmlExporter::FirstVisibleStaffAt(LONG measure) const {
    auto* system = dynamic_cast<CSystem*>(m_score.FindSystemOfMeasure(measure));
    return system ? system->GetFirstVisibleStaff() : nullptr;
}

// The steps are split over two try blocks because the first three work on the document as a whole,
// while a failure in the later ones can be reported with the measure and part being written.
CEngineResult CMusicXmlExporter::Write() {
    if (!m_song) return CEngineResult::Failure(kMusicXmlExportError, "The score has no song to export.");
    try {
        WriteProlog();
        WriteHeader();
        WriteDefaults();
    } catch (...) {
        return CEngineResult::FromCurrentException("MusicXML", kMusicXmlExportError, kMusicXmlInternalErrorText);
    }
    // A document that lost notes on the way is no export: the caller keeps
    // whatever file was there, and the user learns where it went wrong.
    try {
        WriteCredits();
        // The part list has to stand after the credits and before the first part, so it is made
        // here, still empty, for the passes to fill.
        GetOrAddXmlChild(m_root, "part-list", false);
        RunPasses();
        // Waits for the last pass, since a backup that ends a measure now may still be followed by
        // elements of a later pass.
        RemoveTrailingBackups();
        WriteVersion();
    } catch (...) {
        // Has to be called inside the handler, where the exception is still current. Its text goes
        // along as the detail of the message that names the place.
        CEngineResult failed = CEngineResult::FromCurrentException("MusicXML", kMusicXmlExportError,
                                                                   kMusicXmlInternalErrorText);
        return CEngineResult::Failure(kMusicXmlExportError,
                                      std::string(kMusicXmlInternalErrorText) + DescribeAt() + ".", failed.Text());
    }
    // Stray lyrics do not make the export fail: the document is complete apart from them, and the
    // user gets a warning.
    if (HasLyricWithoutNote()) return CEngineResult::Warning(kMusicXmlExportError, kMusicXmlLyricWarningText);
    return CEngineResult::Success();
}

// The measure index counts from 0 and is shown from 1. While it is negative no measure has been
// reached, and the message gets no place at all.
std::string CMusicXmlExporter::DescribeAt() const {
    if (m_atMeasure < 0) return {};
    std::string where = " in measure " + std::to_string(m_atMeasure + 1);
    if (m_atTrack) where += " of the part \"" + m_atTrack->GetName() + "\"";
    return where;
}

// The id of the score instrument for one drum key of a track, made with its two elements on first
// use and looked up afterwards. Key 36 in part T1 gets the id T1-I37. A key outside 0 to 127 gets
// an empty id.
std::string CMusicXmlExporter::DrumInstrumentId(CTrack* track, int key) {
    if (key < 0 || key > 127) return {};
    auto [it, added] = m_drumInstruments.try_emplace({track, key});
    if (!added) return it->second;
    XMLElement* scorePart = LookupScorePart(track);
    const char* partId = scorePart ? scorePart->Attribute("id") : nullptr;
    if (!partId) return {};
    it->second = std::string(partId) + "-I" + std::to_string(key + 1);
    // Score instruments stand together before the MIDI instruments.
    XMLElement* instrument = GetDocument().NewElement("score-instrument");
    instrument->SetAttribute("id", it->second.c_str());
    std::string name = GetGMDrumName(key);
    // An instrument without a readable name is called by its key, so a nameless key 20 becomes
    // "Drum 20".
    if (name.empty() || name == " ") name = "Drum " + std::to_string(key);
    AddXmlTextChild(instrument, "instrument-name", name);
    // Finds the last child that must precede the new instrument. Earlier score instruments count
    // among them, so instruments stand in the order of their first use; with no such child the new
    // one goes to the front.
    XMLElement* after = nullptr;
    for (XMLElement* e = scorePart->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view n = e->Name();
        if (n == "part-name" || n == "part-name-display" || n == "part-abbreviation" ||
            n == "part-abbreviation-display" || n == "group" || n == "score-instrument")
            after = e;
    }
    if (after)
        scorePart->InsertAfterChild(after, instrument);
    else
        scorePart->InsertFirstChild(instrument);
    XMLElement* midi = GetOrAddXmlChild(scorePart, "midi-instrument", true);
    midi->SetAttribute("id", it->second.c_str());
    // The song counts channels and keys from 0, MusicXML from 1, hence the + 1 on both.
    AddXmlIntChild(midi, "midi-channel", kDrumChannel + 1);
    AddXmlIntChild(midi, "midi-unpitched", key + 1);
    return it->second;
}

// The version is held as ten times its number, 20 for 2.0, and can only rise, so the most
// demanding element decides.
void CMusicXmlExporter::NeedVersion(LONG version) { m_version = std::max(m_version, version); }

// The prolog has already declared 1.1, so a document that needs no more is left alone. Otherwise
// the root attribute and the document type are changed together, as they have to name the same
// version; 31 gives "3.1".
void CMusicXmlExporter::WriteVersion() {
    if (m_version <= 11) return;
    // The lowest version that has every element written; readers of 1.1 files
    // know nothing of the elements that need more.
    const std::string number = std::to_string(m_version / 10) + "." + std::to_string(m_version % 10);
    m_root->SetAttribute("version", number.c_str());
    // tinyxml2 keeps a document type as an unknown node, and the prolog puts in just one, so the
    // first found is the right one.
    for (tinyxml2::XMLNode* node = GetDocument().FirstChild(); node; node = node->NextSibling())
        if (tinyxml2::XMLUnknown* doctype = node->ToUnknown()) {
            doctype->SetValue(("DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML " + number +
                               " Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\"")
                                  .c_str());
            break;
        }
}

// Clearing frees all the nodes the document held, so this must come before any element is made or
// any pointer to one is kept. Everything written later hangs below m_root.
void CMusicXmlExporter::WriteProlog() {
    tinyxml2::XMLDocument& doc = GetDocument();
    doc.Clear();
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" "));
    doc.InsertEndChild(
        doc.NewUnknown("DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                       "\"http://www.musicxml.org/dtds/partwise.dtd\""));
    m_root = doc.NewElement("score-partwise");
    m_root->SetAttribute("version", "1.1");
    doc.InsertEndChild(m_root);
}

// Empty song texts leave no element behind; the identification and its encoding are written in any
// case.
void CMusicXmlExporter::WriteHeader() {
    const std::string title = m_song->GetTitleText();
    if (!title.empty()) AddXmlTextChild(GetOrAddXmlChild(m_root, "work", false), "work-title", title);
    XMLElement* identification = GetOrAddXmlChild(m_root, "identification", false);
    const std::pair<const char*, std::string> creators[] = {{"composer", m_song->GetMusicAuthor()},
                                                            {"arranger", m_song->GetArranger()},
                                                            {"lyricist", m_song->GetLyricist()},
                                                            {"copyist", m_song->GetCopyist()}};
    for (const auto& [type, text] : creators)
        if (!text.empty()) AddXmlTextChild(identification, "creator", text)->SetAttribute("type", type);
    if (!m_song->GetCopyright().empty()) AddXmlTextChild(identification, "rights", m_song->GetCopyright());
    XMLElement* encoding = GetOrAddXmlChild(identification, "encoding", false);
    AddXmlTextChild(encoding, "software", "Cantrix");
    if (!m_song->GetOtherInformation().empty()) {
        XMLElement* misc = GetOrAddXmlChild(identification, "miscellaneous", false);
        AddXmlTextChild(misc, "miscellaneous-field", m_song->GetOtherInformation())->SetAttribute("name", "other");
    }
}

// Writes the scale first, since the lengths after it are in tenths of that scale. With a staff
// height of 705 it says that 7.05 mm are 40 tenths.
void CMusicXmlExporter::WriteDefaults() {
    CStaffArrangement* part = GetPart();
    CPageOptions options;
    if (part) options = part->GetPageOptions();
    XMLElement* defaults = GetOrAddXmlChild(m_root, "defaults", false);
    XMLElement* scaling = GetOrAddXmlChild(defaults, "scaling", false);
    SetXmlTextHundredths(GetOrAddXmlChild(scaling, "millimeters", false), m_staffHeight);
    AddXmlTextChild(scaling, "tenths", "40");

    const PaperSize& paper = FindPaperSize(options.DevModePaperSize);
    const double factor = paper.inches ? 25.4 : 1.0;
    // The 4000 is 40 tenths times 100, as the paper is in millimetres and the staff height in
    // hundredths of one. A width of 210 mm at a staff height of 705 gives 840000 / 705 = 1191
    // tenths.
    const LONG pageWidth = LONG(paper.width * factor * 4000 / m_staffHeight);
    const LONG pageHeight = LONG(paper.height * factor * 4000 / m_staffHeight);
    XMLElement* layout = GetOrAddXmlChild(defaults, "page-layout", false);
    AddXmlIntChild(layout, "page-height", pageHeight);
    AddXmlIntChild(layout, "page-width", pageWidth);
    // Half the difference between the paper and the laid-out page, which centres the page on the
    // paper. With 1191 tenths of paper and a page of 7040 units, or 1100 tenths, it is 45; a page
    // larger than the paper makes it negative.
    const LONG centreX = (pageWidth - m_score.GetPageWidth() * 10 / 64) / 2;
    const LONG centreY = (pageHeight - m_score.GetPageHeight() * 10 / 64) / 2;
    // With MarginUnits 1 a margin counts thousandths of an inch, each 2.54 hundredths of a
    // millimetre; otherwise it is already in hundredths of a millimetre. A margin of 500 in the
    // first unit is 1270, or 72 tenths at a staff height of 705.
    const double toHundredthsMm = options.MarginUnits == 1 ? 2.54 : 1.0;
    const auto margin = [&](LONG value) { return HundredthsMmToTenths(LONG(value * toHundredthsMm)); };
    const LONG left = margin(options.LeftMargin), right = margin(options.RightMargin);
    const LONG top = margin(options.TopMargin), bottom = margin(options.BottomMargin);
    XMLElement* margins = GetOrAddXmlChild(layout, "page-margins", false);
    margins->SetAttribute("type", "both");
    AddXmlIntChild(margins, "left-margin", left);
    AddXmlIntChild(margins, "right-margin", right);
    AddXmlIntChild(margins, "top-margin", top);
    AddXmlIntChild(margins, "bottom-margin", bottom);
    // These offsets include the centring border, while the margins written to the file above do
    // not.
    m_leftOffset = centreX + left;
    m_rightOffset = right + centreX;
    m_topOffset = centreY + top;
    m_bottomOffset = bottom + centreY;

    CSongFontManager* fonts = m_song->GetFontManager();
    // Without a font table or a part the font elements are left out; the scaling and page layout
    // above stand without them.
    if (!fonts || !part) return;
    // A slot without a font of its own takes the part's base font.
    const auto font = [&](LONG index, CFontDescription& out) {
        if (index < 0 || index >= fonts->GetFontCount()) index = part->GetBaseFont();
        if (index < 0 || index >= fonts->GetFontCount()) return false;
        try {
            out = fonts->GetFontDescription(index);
        } catch (const COndrelException&) {
            return false;  // an entry the table lost
        }
        return true;
    };
    CFontDescription d;
    if (font(part->GetFontSlot(0), d)) {
        XMLElement* music = GetOrAddXmlChild(defaults, "music-font", false);
        // The family is fixed and the slot gives the size alone, unlike the word and lyric fonts,
        // which name their own face.
        music->SetAttribute("font-family", "Sonoret");
        music->SetAttribute("font-size", FormatTenths(d.m_size).c_str());
    }
    if (font(part->GetBaseFont(), d)) SetXmlFont(GetOrAddXmlChild(defaults, "word-font", false), d);
    if (font(part->GetFontSlot(2), d)) SetXmlFont(GetOrAddXmlChild(defaults, "lyric-font", false), d);
}

// Writes the title as a credit where the first page shows it. A page text counts when it holds the
// title placeholder, and the credit gets the song's real title, not the text with the placeholder
// in it.
void CMusicXmlExporter::WriteCredits() {
    const std::string title = m_song->GetTitleText();
    if (!GetPart() || title.empty() || m_score.GetPageCount() == 0) return;
    auto* page = dynamic_cast<CPage*>(m_score.GetPage(0));
    if (!page) return;
    const CRect content = page->GetContentRect();
    for (COndrel* object : page->GetPageTexts()) {
        auto* text = dynamic_cast<CPageText*>(object);
        if (!text || text->GetTextPtr().find("<songtitle>") == std::string::npos) continue;
        XMLElement* credit = GetOrAddXmlChild(m_root, "credit", true);
        XMLElement* words = AddXmlTextChild(credit, "credit-words", title);
        SetXmlFontAttributes(words, m_song->GetFontManager(), text->GetFontIndex());
        words->SetAttribute("valign", "top");
        const CPoint at = text->GetTextOrigin(GetDC());
        // Layout y grows downwards and MusicXML y upwards, so the height is measured from the
        // bottom of the content: bottom 9600 and y 640 give 8960 * 10 / 64 = 1400 tenths.
        SetXmlAttributeInt(words, "default-y", (content.bottom - at.y) * 10 / 64);
        SetXmlAttributeInt(words, "default-x", (at.x + content.left) * 10 / 64);
    }
}

// The order comes from the table, not from the pass numbers. The pass is set before the walk so
// that the exporters called on the way can ask which one is running.
void CMusicXmlExporter::RunPasses() {
    for (LONG pass : kMusicXmlPassOrder) {
        SetPass(pass);
        switch (pass) {
        case 9:
        case 13:
        case 14:
        case 16:
        case 17:
        case 20:
            WalkMeasures(pass);
            break;
        case 15:
            ExportTempi();
            break;
        default:
            WalkPages(pass);
            break;
        }
    }
}

void CMusicXmlExporter::WalkPages(LONG pass) {
    for (LONG i = 0; i < m_score.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CPage*>(m_score.GetPage(i)))
            for (CSystem* system : page->GetSystems()) WalkSystem(*system, pass);
}

// Some passes visit the staves, pass 2 goes to the spanning objects alone, and pass 21 does the
// staves first and then the spanning objects.
void CMusicXmlExporter::WalkSystem(CSystem& system, LONG pass) {
    switch (pass) {
    case 0:
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 19:
    case 21:
        for (CStaff* staff : system.GetStaves()) WalkStaff(*staff, pass);
        break;
    default:
        break;
    }
    // The loop runs over a copy of the list, so it stays valid even if exporting a piece changes
    // the system's own list.
    if (pass == 2 || pass == 20 || pass == 21)
        for (COndrel* piece : std::vector<COndrel*>(system.GetSpanningObjects())) piece->ExportMusicXml(*this);
}

// Writes one staff of one system. The part is created when its track is first met, so parts follow
// the order in which staves appear; a staff whose part cannot be made is skipped, as are the
// conductor and staves without a track.
void CMusicXmlExporter::WalkStaff(CStaff& staff, LONG pass) {
    CTrack* track = staff.GetTrack();
    if (!track || track->IsConductor()) return;
    m_atTrack = track;
    if (!LookupScorePart(track) && !ExportMusicXmlScorePart(*this, staff, *track)) return;
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot)
        if (CMeasure* measure = staff.GetMeasureAtSlot(slot)) {
            m_atMeasure = measure->GetMeasureIndex();
            ExportMusicXmlMeasurePass(*this, *measure);
        }
}

// Goes bar by bar through the systems, with all staves of a bar together, for objects that are
// kept by vertical slice and not by staff.
void CMusicXmlExporter::WalkMeasures(LONG pass) {
    for (LONG i = 0; i < m_score.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CPage*>(m_score.GetPage(i)))
            for (CSystem* system : page->GetSystems())
                for (LONG k = 0; k < system->GetMeasureCount(); ++k)
                    if (CVerticalMeasure* vm = system->GetVerticalMeasureAt(k)) WalkVerticalMeasure(*vm, pass);
}

void CMusicXmlExporter::WalkVerticalMeasure(CVerticalMeasure& measure, LONG pass) {
    if (pass == 16 || pass == 17) {
        ExportMusicXmlBarlines(*this, measure);
        return;
    }
    m_atMeasure = measure.GetMeasureIndex();
    // Clears the track of the previous bar, so that an error in the chord symbols is not blamed on
    // a part that has nothing to do with it.
    m_atTrack = nullptr;
    // Chord symbols have no drawn cell of their own: they are written from
    // the song's engraved chord names.
    if (pass == 14) ExportMusicXmlChordSymbols(*this, measure);
    for (CVerticalSlice* slice : measure.GetSlices())
        for (CVerticalObject* object = slice->GetFirstObject(); object; object = object->GetNextInSlice())
            if (object->WantsMusicXmlPass(pass)) {
                m_atTrack = object->GetTrack();
                object->ExportMusicXml(*this);
            }
}

// Writes the conductor's tempo events as sound elements in the part of the first visible staff of
// their system. It runs as a pass of its own because it needs measures and chords that earlier
// passes have written.
void CMusicXmlExporter::ExportTempi() {
    CConductor* conductor = m_song->GetConductor();
    if (!conductor) return;
    for (CMidiEvent* event = conductor->GetNextEvent(nullptr); event; event = event->GetNext()) {
        auto* tempo = dynamic_cast<CEventTempo*>(event);
        // The value is divided by below, so zero and negative tempi are passed over along with the
        // other events.
        if (!tempo || tempo->GetTempo() <= 0) continue;
        const CLocation location = conductor->GetLocationOfTick(tempo->GetTick());
        CStaff* staff = FirstVisibleStaffAt(location.m_measure);
        CTrack* track = staff ? staff->GetTrack() : nullptr;
        CLocation found;
        // The chord node serves only as a test that the track has written music here; the sound
        // element goes into the measure, not into the note.
        XMLElement* note = track ? FindChordNodeFrom(track, location, found, &m_score) : nullptr;
        if (!note) {
            // A tempo after the last written chord of its measure still has a measure to stand in.
            CLocation start(location.m_measure, CSlice());
            note = track ? FindChordNodeFrom(track, start, found, &m_score) : nullptr;
        }
        if (!note) break;
        COndrel* staffNode = nullptr;
        COndrel* measureNode = nullptr;
        if (!m_score.FindTrackMeasure(location.m_measure, track, staffNode, measureNode)) break;
        auto* measure = dynamic_cast<CMeasure*>(measureNode);
        XMLElement* element = measure ? FindNodeOf(measure) : nullptr;
        if (!element) break;
        // The position moves from where the last writer left it to the tempo;
        // the cursor follows, so the measure's pending backup returns to its start.
        const LONG at = tempo->GetTick() - conductor->GetMeasureStartTick(location.m_measure);
        // With the cursor at 960 and the tempo at tick 480 of the measure, a backup of 480 is
        // written; with the cursor at 0 it is a forward of 480. When they agree, neither is
        // needed.
        const LONG cursor = GetTimeCursor(measure);
        if (at > cursor) AddXmlIntChild(GetOrAddXmlChild(element, "forward", true), "duration", at - cursor);
        if (at < cursor) AddXmlIntChild(GetOrAddXmlChild(element, "backup", true), "duration", cursor - at);
        SetTimeCursor(measure, at);
        // The event holds microseconds per quarter note: 500000 gives 120 beats per minute.
        // Rounding to hundredths turns 461538, which is 130.0001, into a plain 130.
        const double bpm = 60000000.0 / tempo->GetTempo();
        const LONG hundredths = LONG(bpm * 100 + 0.5);
        GetOrAddXmlChild(element, "sound", true)->SetAttribute("tempo", FormatHundredths(hundredths).c_str());
    }
}

// A backup at the end of a measure moves the position with nothing left to place there. One is
// removed per measure, and the node is freed, so nothing may use a pointer to it afterwards.
void CMusicXmlExporter::RemoveTrailingBackups() {
    for (XMLElement* part = m_root->FirstChildElement("part"); part; part = part->NextSiblingElement("part"))
        for (XMLElement* m = part->FirstChildElement("measure"); m; m = m->NextSiblingElement("measure")) {
            XMLElement* last = m->LastChildElement();
            if (last && std::string_view(last->Name()) == "backup") m->DeleteChild(last);
        }
}

}  // namespace KE
