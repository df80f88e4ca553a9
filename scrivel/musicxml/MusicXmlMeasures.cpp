/*
 * Builds the measure part of a MusicXML document over several numbered passes. Pass 0 makes each
 * measure element with its layout and attributes and registers it with the exporter; later passes
 * find that element again and append notes, backups and barlines to it, so pass 0 has to come
 * first. The exporter carries what the passes share: the element of each measure, its time cursor
 * and grace start, and the barline being written. Signs such as clef, key and time are written
 * only where they differ from the measure before. Barlines are written per system, on its top
 * staff that is not the conductor's.
 */
#include "scrivel/musicxml/MusicXmlMeasures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <tinyxml2.h>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"

namespace KE {

using tinyxml2::XMLElement;

// The octave clefs follow their codes: 1380 is read an octave higher.
const CMusicXmlClef kMusicXmlClefTable[7] = {
    {kClefTreble, "G", 2, 0},    {kClefBass, "F", 4, 0},  {kClefPercussion, "percussion", 0, 0},
    {kClefAlto, "C", 3, 0},      {kClefTenor, "C", 4, 0}, {kClefTreble8va, "G", 2, 1},
    {kClefTreble8vb, "G", 2, -1}};

LONG FindClefFromXml(const char* sign, LONG line, LONG octaveChange) {
    for (const CMusicXmlClef& row : kMusicXmlClefTable)
        if (std::strcmp(row.sign, sign) == 0 && row.line == line && row.octaveChange == octaveChange) return row.code;
    return 0;
}

namespace {

// A code that has no row is written as the first row, treble. The element is created but not yet
// linked, so the caller must insert it.
XMLElement* MakeXmlClef(tinyxml2::XMLDocument& document, LONG code) {
    const CMusicXmlClef* row = &kMusicXmlClefTable[0];
    for (const CMusicXmlClef& r : kMusicXmlClefTable)
        if (r.code == code) row = &r;
    XMLElement* clef = document.NewElement("clef");
    AddXmlTextChild(clef, "sign", row->sign);
    AddXmlIntChild(clef, "line", row->line);
    if (row->octaveChange) AddXmlIntChild(clef, "clef-octave-change", row->octaveChange);
    return clef;
}

// Null is accepted because a cell fills only some of its voices; callers pass every slot
// unchecked.
void ExportVoice(CMusicXmlExporter& exporter, CChord* chord) {
    if (!chord) return;
    chord->ExportMusicXml(exporter);
    // A whole-measure rest's duration moves the file's position too, so the
    // cursor must follow it for the backups and offsets written later.
    if (exporter.GetPass() != 1) return;
    auto* rest = dynamic_cast<CRest*>(chord);
    // The cursor moves only for a rest that got an element. The maximum keeps it from going back:
    // a rest at tick 0 of length 960 leaves a cursor already at 1200 where it is.
    if (rest && rest->m_wholeMeasure && exporter.FindNodeOf(rest))
        if (CMeasure* measure = rest->GetMeasure())
            exporter.SetTimeCursor(measure, std::max(exporter.GetTimeCursor(measure),
                                                     rest->GetSlice().ToTicks() + rest->GetWrittenLength()));
}

// An upbeat's staff may hold no note (its page shows no rest there either):
// an invisible forward gives its measure the upbeat's length all the same.
void FillUpbeat(CMusicXmlExporter& exporter, CMeasure& measure) {
    CTrack* track = measure.GetTrack();
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(int(measure.GetMeasureIndex())) : nullptr;
    XMLElement* element = exporter.FindNodeOf(&measure);
    if (!cm || !cm->IsUpbeat() || !element) return;
    const LONG cursor = exporter.GetTimeCursor(&measure);
    // Only the missing tail is filled: an upbeat of 480 ticks with the cursor at 240 gets a
    // forward of 240, and one already full gets none. Moving the cursor to the full length
    // afterwards keeps later backups right.
    if (cursor >= cm->GetLengthTicks()) return;
    AddXmlIntChild(GetOrAddXmlChild(element, "forward", true), "duration", cm->GetLengthTicks() - cursor);
    exporter.SetTimeCursor(&measure, cm->GetLengthTicks());
}

// Whether a tie runs from a chord of the lower voice into one of the upper
// voice in the same measure, and none the other way.
bool TiesRiseOnly(const std::vector<SMusicXmlCellVoices>& cells) {
    // Follows each note head to its next tied one and looks for that chord among this measure's
    // cells, so a tie over the barline does not count. A single chord counts as upper, since
    // ExportNotes writes it with the upper voice.
    const auto tiedInto = [&](CChord* from, bool toUpper) {
        if (!from) return false;
        for (const CNoteHead* head : from->GetNoteHeads()) {
            const CNoteHead* next = head->GetNextTied();
            CChord* to = next ? next->GetChord() : nullptr;
            if (!to) continue;
            for (const SMusicXmlCellVoices& cell : cells)
                if (toUpper ? (to == cell.single || to == cell.upper) : to == cell.lower) return true;
        }
        return false;
    };
    bool rising = false;
    for (const SMusicXmlCellVoices& cell : cells) {
        // One tie downwards settles it: with ties both ways neither order suits all of them, and
        // the usual upper-first order stays.
        if (tiedInto(cell.single, false) || tiedInto(cell.upper, false)) return false;
        rising = rising || tiedInto(cell.lower, true);
    }
    return rising;
}

// Writes one voice from start to end, a backup to the measure's start, then the other voice.
// Without a lower voice there is a single run and no backup.
void ExportNotes(CMusicXmlExporter& exporter, CMeasure& measure) {
    const std::vector<SMusicXmlCellVoices>& cells = exporter.GetCellVoices(measure);
    bool lower = false;
    for (const SMusicXmlCellVoices& cell : cells) lower = lower || cell.lower;
    XMLElement* element = exporter.FindNodeOf(&measure);
    // Readers pair a tie's stop with a start they have already read: a tie
    // from the lower voice up into the upper one needs the lower voice first.
    const bool lowerFirst = lower && element && TiesRiseOnly(cells);
    // Each run begins at tick 0 with no grace start pending, because the cursor still holds the
    // end of the voice before. Cells of one voice are written with the upper run.
    const auto writeVoice = [&](bool upper) {
        exporter.SetTimeCursor(&measure, 0);
        exporter.SetGraceStart(&measure, -1);
        for (const SMusicXmlCellVoices& cell : cells) {
            if (!upper) {
                ExportVoice(exporter, cell.lower);
                continue;
            }
            ExportVoice(exporter, cell.single);
            ExportVoice(exporter, cell.upper);
        }
    };
    // Upper voice first unless the ties demand otherwise; the second call below takes the opposite
    // value, so each voice is written exactly once.
    writeVoice(!lowerFirst);
    if (!lower || !element) {
        FillUpbeat(exporter, measure);
        return;
    }
    // A backup of nothing is no valid MusicXML (the upper voice may be empty).
    if (const LONG cursor = exporter.GetTimeCursor(&measure); cursor > 0)
        AddXmlIntChild(GetOrAddXmlChild(element, "backup", true), "duration", cursor);
    // The backup just written equals the first voice's end, say 960, so the file's position is 0
    // again, as the cursor is once this run resets it. The upbeat is then filled from the end of
    // this second voice.
    writeVoice(lowerFirst);
    FillUpbeat(exporter, measure);
}

// Visits the chords of all voices cell by cell, with no cursor reset and no backup, so it suits
// passes that do not lay out a voice in time.
void ExportMarks(CMusicXmlExporter& exporter, CMeasure& measure) {
    for (const SMusicXmlCellVoices& cell : exporter.GetCellVoices(measure)) {
        ExportVoice(exporter, cell.single);
        ExportVoice(exporter, cell.upper);
        ExportVoice(exporter, cell.lower);
    }
}

// What a track measure shows against the one before it: its clef, the clef
// it ends in, its written key and its meter. A measure of nothing kept as its
// state is read from the state, without being made again.
struct SMusicXmlMeasureSigns {
    // These defaults stand when a lookup fails or is skipped; the caller then writes all signs
    // rather than comparing them.
    int clef = kDefaultClef;
    int endClef = kDefaultClef;
    CKeySigDef key;
    const CConductorMeasure* conductorMeasure = nullptr;
};

// Returns false, leaving signs untouched, when the index is out of range or the track has neither
// a measure nor a state there. Index -1, asked for before the first measure, ends here too.
bool MusicXmlMeasureSignsAt(CTrack* track, LONG index, SMusicXmlMeasureSigns& signs) {
    if (index < 0 || index >= track->GetMeasureCount()) return false;
    if (const CTrackMeasure* m = track->GetHeldMeasure(int(index))) {
        signs = {m->GetClef(), m->GetEndClef(), m->GetWrittenKey(), m->GetConductorMeasure()};
        return true;
    }
    const SBlankMeasureState* state = track->GetMeasureArray()->GetState(int(index));
    if (!state) return false;
    const CConductor* conductor = track->GetConductor();
    // A blank measure has nothing inside it that could change the clef, so it ends in the clef it
    // starts with.
    signs = {state->clef, state->clef, CKeySigDef(state->writtenCount, state->writtenKind),
             conductor ? conductor->GetMeasureAt(int(index)) : nullptr};
    return true;
}

void WritePrint(CMusicXmlExporter& exporter, CMeasure& measure, XMLElement* element) {
    CStaff* staff = measure.GetStaff();
    CSystem* system = staff ? staff->GetSystem() : nullptr;
    // Layout belongs to the start of a system; a measure further along gets no print element.
    if (!system || system->GetFirstMeasure() != measure.GetMeasureIndex()) return;
    CPage* page = system->GetPage();
    const bool topOfPage = !page || page->GetTopSystem() == system;
    auto* layout = dynamic_cast<CLayoutDC*>(exporter.GetDC());
    // Layout units are 64 to a staff space and MusicXML tenths are 10, hence the factor 10 / 64
    // throughout. The fallback height of 4 * 64 = 256 comes out as 40 tenths.
    const LONG staffHeight = layout ? layout->GetStaffHeight() : 4 * 64;
    XMLElement* print = GetOrAddXmlChild(element, "print", false);
    // The system's own margins and distance go on its first visible staff only; every other
    // visible staff gives its distance to the staff above.
    if (system->GetFirstVisibleStaff() == staff) {
        XMLElement* systemLayout = GetOrAddXmlChild(print, "system-layout", false);
        XMLElement* margins = GetOrAddXmlChild(systemLayout, "system-margins", false);
        AddXmlIntChild(margins, "left-margin", system->GetAbsoluteOrigin().x * 10 / 64 - exporter.GetLeftPageOffset());
        AddXmlIntChild(margins, "right-margin", 0);
        CSystem* previous = page && !topOfPage ? page->GetPreviousSystem(system, false) : nullptr;
        CStaff* previousLast = previous ? previous->GetLastVisibleStaff() : nullptr;
        // Distances run from the bottom of the staff above to the top of this one: with tops at
        // 1000 and 360 and a height of 256, 384 units remain, or 60 tenths.
        if (previousLast)
            AddXmlIntChild(systemLayout, "system-distance",
                           (staff->GetAbsoluteTop() - staffHeight - previousLast->GetAbsoluteTop()) * 10 / 64);
        else
            AddXmlIntChild(systemLayout, "top-system-distance",
                           staff->GetAbsoluteTop() * 10 / 64 - exporter.GetTopPageOffset());
    } else if (!staff->IsHiddenInSystem()) {
        // Hidden staves take no part in the spacing, so the search goes up past them to the
        // nearest visible one.
        CStaff* before = nullptr;
        for (CStaff* s = system->GetStaffBefore(staff); s && !before; s = system->GetStaffBefore(s))
            if (!s->IsHiddenInSystem()) before = s;
        if (before) {
            XMLElement* staffLayout = GetOrAddXmlChild(print, "staff-layout", false);
            AddXmlIntChild(staffLayout, "staff-distance",
                           (staff->GetAbsoluteTop() - staffHeight - before->GetAbsoluteTop()) * 10 / 64);
        }
    }
    // The first page gets neither attribute on its top system, as nothing is broken there; a
    // system without a page counts as top of page and gets none either.
    if (!topOfPage)
        print->SetAttribute("new-system", "yes");
    else if (page && page->GetPageIndex() > 0)
        print->SetAttribute("new-page", "yes");
}

// A meter drawn on this staff wins. After that come the next measure's meter for an upbeat, the
// vertical measure's, and 4/4 when there is none.
CMeterDef ShownMeterOf(CMeasure& measure, CVerticalMeasure* vm, CConductorMeasure* cm) {
    for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
        if (auto* meter = dynamic_cast<CMeter*>(cell)) return meter->GetMeter();
    // An upbeat counts in the meter of the measure after it.
    if (cm && cm->IsUpbeat())
        if (auto* next = dynamic_cast<CConductorMeasure*>(cm->GetMeasureAt(cm->GetIndex() + 1)))
            return next->GetMeter();
    return vm ? vm->GetMeter() : CMeterDef(4, 4);
}

void WriteTime(XMLElement* attributes, const CMeterDef& meter, bool hidden) {
    XMLElement* time = GetOrAddXmlChild(attributes, "time", true);
    if (meter.m_symbol) time->SetAttribute("symbol", meter.m_den == 4 ? "common" : "cut");
    if (hidden) time->SetAttribute("print-object", "no");
    std::string beats;
    // Groups are read up to the first zero, four at most: 3, 2, 0, 0 over 8 gives beats "3+2" and
    // beat-type 8.
    for (int i = 0; i < 4 && meter.m_groups[i]; ++i)
        beats += (beats.empty() ? "" : "+") + std::to_string(meter.m_groups[i]);
    AddXmlTextChild(time, "beats", beats.empty() ? "0" : beats);
    AddXmlIntChild(time, "beat-type", meter.m_den);
}

}  // namespace

// Sends the measure to the work of the exporter's current pass. Any pass number not listed writes
// notes, so a new pass that should not do so needs its own case.
void ExportMusicXmlMeasurePass(CMusicXmlExporter& exporter, CMeasure& measure) {
    switch (exporter.GetPass()) {
    case 0:
        ExportMusicXmlMeasure(exporter, measure);
        return;
    case 2:
        return;
    case 3:
        for (COndrel* tuplet : measure.GetTuplets()) tuplet->ExportMusicXml(exporter);
        return;
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
        ExportMarks(exporter, measure);
        return;
    case 19:
        // Rewinds the file to the measure's start and sets the cursor to match, so that what
        // follows counts from 0. A second run adds nothing, because the cursor is then 0.
        if (const LONG cursor = exporter.GetTimeCursor(&measure); cursor > 0) {
            if (XMLElement* element = exporter.FindNodeOf(&measure))
                AddXmlIntChild(GetOrAddXmlChild(element, "backup", true), "duration", cursor);
            exporter.SetTimeCursor(&measure, 0);
        }
        return;
    case 21:
        for (COndrel* text : measure.GetFreeTexts()) text->ExportMusicXml(exporter);
        return;
    default:
        ExportNotes(exporter, measure);
        return;
    }
}

// Makes the measure element and writes what stands before the notes. Nothing is written for the
// conductor or for a track without a part element, and the later passes then find no element for
// that measure.
void ExportMusicXmlMeasure(CMusicXmlExporter& exporter, CMeasure& measure) {
    CTrack* track = measure.GetTrack();
    if (!track || track->IsConductor()) return;
    XMLElement* part = exporter.LookupPartElement(track);
    if (!part) return;
    const LONG index = measure.GetMeasureIndex();
    CConductor* conductor = track->GetConductor();
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(int(index)) : nullptr;
    XMLElement* element = GetOrAddXmlChild(part, "measure", true);
    // A pickup is measure 0, as other programs count it; the bars after it keep their numbers.
    const CConductorMeasure* opening = conductor ? conductor->GetMeasureAt(0) : nullptr;
    SetXmlAttributeInt(element, "number", opening && opening->IsUpbeat() ? index : index + 1);
    // An upbeat is shorter than its meter: readers count it apart and keep
    // the measures after it whole.
    if (cm && cm->IsUpbeat()) element->SetAttribute("implicit", "yes");
    SetXmlAttributeInt(element, "width", measure.GetWidth() * 10 / 64);
    // Later passes reach the measure only through this entry.
    exporter.RegisterNode(&measure, element);
    WritePrint(exporter, measure, element);

    // Must be read before the track is noted as written on the next line, or no measure would
    // count as first and the divisions would never be written.
    const bool first = !exporter.HasWrittenMeasureOf(track);
    exporter.NoteMeasureWritten(track);
    SMusicXmlMeasureSigns now, before;
    // When either measure cannot be read, or this is the first one written, there is nothing to
    // compare, and clef, key and time are all written.
    const bool both = !first && MusicXmlMeasureSignsAt(track, index, now) &&
                      MusicXmlMeasureSignsAt(track, index - 1, before);
    // Against the clef the measure before ended with: a change inside it holds on.
    const bool clefChanged = !both || now.clef != before.endClef;
    bool keyChanged = !both;
    if (!keyChanged) {
        const CKeySigDef& a = now.key;
        const CKeySigDef& b = before.key;
        // Two keys without accidentals are equal whatever their kind; otherwise both count and
        // kind must agree, so two sharps and two flats differ.
        keyChanged = a.m_count != b.m_count || (a.m_count != 0 && a.m_kind != b.m_kind);
    }
    // An upbeat shows the meter of the measure after it, which does not show it again.
    CConductorMeasure* previous = conductor && index > 0 ? conductor->GetMeasureAt(int(index - 1)) : nullptr;
    const bool afterUpbeat = previous && previous->IsUpbeat();
    const bool sameMeter = !now.conductorMeasure || !before.conductorMeasure ||
                           now.conductorMeasure->GetMeter() == before.conductorMeasure->GetMeter();
    const bool timeChanged = !both || (!afterUpbeat && !sameMeter);

    CVerticalMeasure* vm = measure.GetVerticalMeasure();
    // The blocks below follow the order MusicXML's schema sets inside attributes: divisions, key,
    // time, clef, staff-details, transpose, measure-style. Moving one would make the file invalid.
    XMLElement* attributes = GetOrAddXmlChild(element, "attributes", true);
    if (first) AddXmlIntChild(attributes, "divisions", CMusicXmlExportContext::kDivisions);
    if (keyChanged) {
        // The key the staff shows: the written one, or at concert pitch the sounding one.
        const CKeySigDef key = measure.GetKeyForDisplay();
        // MusicXML counts flats as negative fifths: three flats give -3, three sharps 3.
        AddXmlIntChild(GetOrAddXmlChild(attributes, "key", true), "fifths",
                       key.m_kind == kKeyFlats ? -key.m_count : key.m_count);
    }
    if (timeChanged) {
        WriteTime(attributes, ShownMeterOf(measure, vm, cm), cm && cm->GetMeterVisibility() == 2);
    }
    const LONG lines = track->GetStaffLineCount();
    if (clefChanged) {
        attributes->InsertEndChild(MakeXmlClef(exporter.GetDocument(), measure.GetClef()));
        if (lines != 5) AddXmlIntChild(GetOrAddXmlChild(attributes, "staff-details", false), "staff-lines", lines);
    }
    CStaff* staff = measure.GetStaff();
    // Shares the staff-details element with the line count above, if one was written. A measure
    // without a staff counts as shown.
    GetOrAddXmlChild(attributes, "staff-details", false)
        ->SetAttribute("print-object", staff && staff->IsHiddenInSystem() ? "no" : "yes");
    // A transposing part shown as written says how it sounds; readers play it
    // at its sounding pitch. At concert pitch it is written as it sounds.
    if (const LONG t = -track->GetWrittenPitchOffset(!measure.ShowsConcertPitch()); first && t != 0) {
        XMLElement* transpose = GetOrAddXmlChild(attributes, "transpose", true);
        // Remainder and quotient keep the sign of t in C++, so the parts add up: t = -14 gives
        // chromatic -2 and octave-change -1, together -14.
        AddXmlIntChild(transpose, "diatonic", MusicXmlTransposeSteps(t % 12));
        AddXmlIntChild(transpose, "chromatic", t % 12);
        if (t / 12 != 0) AddXmlIntChild(transpose, "octave-change", t / 12);
    }
    LONG restFirst = 0, restCount = 0;
    if (vm && vm->GetMeasureNumber(restFirst, restCount) && restCount > 0)
        AddXmlIntChild(GetOrAddXmlChild(attributes, "measure-style", true), "multiple-rest", restCount);
}

// Returns the measure's barline on the given side, making it if needed, on the system's first
// staff that is not the conductor's. The result is null when the system, that staff's measure or
// its element is not there, so callers must test it.
XMLElement* GetOrAddXmlBarline(CMusicXmlExporter& exporter, LONG measureIndex, bool left) {
    auto* system = dynamic_cast<CSystem*>(exporter.GetScore().FindSystemOfMeasure(measureIndex));
    if (!system) return nullptr;
    CStaff* top = nullptr;
    for (CStaff* s : system->GetStaves())
        if (!top && !s->IsConductorStaff()) top = s;
    CMeasure* measure = top ? top->GetMeasure(measureIndex) : nullptr;
    XMLElement* element = measure ? exporter.FindNodeOf(measure) : nullptr;
    if (!element) return nullptr;
    const char* location = left ? "left" : "right";
    if (XMLElement* barline = element->FirstChildElement("barline")) {
        const char* at = barline->Attribute("location");
        if (left && at && std::string_view(at) == "left") return barline;
        if (!left && at && std::string_view(at) == "right") return barline;
        // A measure holds a left barline and a right one at most, so when the first is not the
        // right one, the next is taken to be it.
        if (!left)
            if (XMLElement* next = barline->NextSiblingElement("barline")) return next;
    }
    XMLElement* barline = nullptr;
    if (left) {
        // A left barline stands where the measure starts: after its print
        // and attributes, before the notes a later pass already wrote.
        XMLElement* after = nullptr;
        for (XMLElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const std::string_view name = e->Name();
            if (name != "print" && name != "attributes") break;
            after = e;
        }
        barline = exporter.GetDocument().NewElement("barline");
        if (after)
            element->InsertAfterChild(after, barline);
        else
            element->InsertFirstChild(barline);
    } else {
        barline = GetOrAddXmlChild(element, "barline", true);
    }
    barline->SetAttribute("location", location);
    // A new barline starts as "regular"; AddRepeat looks for that word to know that no special
    // style has been set.
    AddXmlTextChild(barline, "bar-style", "regular");
    return barline;
}

namespace {

// The first end barline in slice order is taken; null means the measure has none.
CBarline* EndBarlineOf(CVerticalMeasure& measure) {
    for (CVerticalSlice* slice : measure.GetSlices())
        for (CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice())
            if (auto* barline = dynamic_cast<CBarline*>(o); barline && barline->IsEnd()) return barline;
    return nullptr;
}

// An ending goes after the barline's bar-style when it has one.
void PlaceEnding(XMLElement* barline, XMLElement* ending) {
    // MusicXML wants bar-style, then ending, then repeat. Inserting right behind the style keeps
    // the ending ahead of a repeat that an earlier pass has already added.
    if (XMLElement* style = barline->FirstChildElement("bar-style"))
        barline->InsertAfterChild(style, ending);
    else
        barline->InsertEndChild(ending);
}

// A repeat is drawn with its heavy line; readers take a plain barline's
// repeat for no repeat at all.
void AddRepeat(XMLElement* barline, const char* direction, const char* style) {
    GetOrAddXmlChild(barline, "repeat", false)->SetAttribute("direction", direction);
    XMLElement* barStyle = barline->FirstChildElement("bar-style");
    // Only a regular style is replaced, so a style the barline's own export has set stays as it
    // is.
    if (barStyle && barStyle->GetText() && std::string_view(barStyle->GetText()) == "regular") barStyle->SetText(style);
}

}  // namespace

// Writes the drawn end barline first, then what the conductor's measure says. Pass 16 adds only
// forward repeats; the other passes add endings and backward repeats.
void ExportMusicXmlBarlines(CMusicXmlExporter& exporter, CVerticalMeasure& measure) {
    const LONG index = measure.GetMeasureIndex();
    CConductor* conductor = exporter.GetSong() ? exporter.GetSong()->GetConductor() : nullptr;
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(int(index)) : nullptr;
    if (CBarline* barline = EndBarlineOf(measure); barline && barline->GetStyle() != 0) {
        // The barline's export has no element argument, so the target is handed over through the
        // exporter and cleared afterwards, lest a later export write into it.
        exporter.SetCurrentBarline(GetOrAddXmlBarline(exporter, index, false));
        barline->ExportMusicXml(exporter);
        exporter.SetCurrentBarline(nullptr);
    }
    if (!cm) return;
    if (exporter.GetPass() == 16) {
        if (cm->IsRepeatStart())
            if (XMLElement* left = GetOrAddXmlBarline(exporter, index, true)) AddRepeat(left, "forward", "heavy-light");
        return;
    }
    // Bit 0 stands for ending 1, and only the low 16 bits count: a mask of 5 gives the numbers "1,
    // 3".
    if (const int mask = cm->GetEndingMask() & 0xFFFF) {
        std::string numbers;
        int count = 0;
        for (int bit = 0; bit < 16; ++bit)
            if (mask & (1 << bit)) {
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(bit + 1);
                ++count;
            }
        // A length of 0 still covers the measure itself. An ending at index 4 with length 2 closes
        // on the right barline of index 5.
        const LONG length = std::max(cm->GetEndingLength(), 1);
        if (XMLElement* left = GetOrAddXmlBarline(exporter, index, true)) {
            XMLElement* ending = exporter.GetDocument().NewElement("ending");
            ending->SetAttribute("type", "start");
            ending->SetAttribute("number", numbers.c_str());
            if (count > 1) ending->SetText(numbers.c_str());
            PlaceEnding(left, ending);
        }
        if (XMLElement* right = GetOrAddXmlBarline(exporter, index + length - 1, false)) {
            XMLElement* ending = exporter.GetDocument().NewElement("ending");
            // "stop" closes the bracket with a downward stroke, while "discontinue" leaves it open
            // at the end.
            ending->SetAttribute("type", cm->IsOpenEnding() ? "discontinue" : "stop");
            ending->SetAttribute("number", numbers.c_str());
            PlaceEnding(right, ending);
        }
    }
    // Comes after the endings, so a new repeat element lands behind an ending on the same barline,
    // as the schema asks.
    if (cm->IsRepeatEnd())
        if (XMLElement* right = GetOrAddXmlBarline(exporter, index, false)) AddRepeat(right, "backward", "light-heavy");
}

}  // namespace KE
