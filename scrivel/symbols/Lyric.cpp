/*
 * Keeps the syllables of one time position together with the notes that sing them: finding or
 * making a lyric place, working out how long a syllable is held, lighting it in playback and
 * writing it to MusicXML. The text itself lives in the engraved text link, which the constructor
 * finds or makes, and the cell reads it as one line per verse. Most searches walk vertical slices
 * and ask each for the track's lyric and chord cell. FindLyricSlot does this over pages,
 * GetExtenderEnd over the rest of a system with a look into the next one. Text is split the same
 * way for every use, by SplitLines and then by the hyphen count.
 */
#include "scrivel/symbols/Lyric.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <tinyxml2.h>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CLyric, CTextCell)

namespace {

// Engine host request: the verse line to mark.
constexpr int kHostLyricLine = 11;

// The vertical slices of a page, in order.
std::vector<CVerticalSlice*> SlicesOfPage(CPage* page) {
    // One flat list in system, measure and slice order lets FindLyricSlot run backward by simply
    // reversing it. Measures without a vertical measure add nothing, and a null page gives an
    // empty list.
    std::vector<CVerticalSlice*> slices;
    if (!page) return slices;
    for (CSystem* system : page->GetSystems())
        for (LONG m = system->GetFirstMeasure(); m <= system->GetLastMeasure(); ++m)
            if (CVerticalMeasure* vm = system->GetVerticalMeasure(m))
                slices.insert(slices.end(), vm->GetSlices().begin(), vm->GetSlices().end());
    return slices;
}

CLyric* LyricOfTrack(CVerticalSlice* slice, CTrack* track) {
    for (CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice())
        if (o->IsKindOf(RUNTIME_CLASS(CLyric)) && static_cast<CLyric*>(o)->GetTrack() == track)
            return static_cast<CLyric*>(o);
    return nullptr;
}

// A note head of the track at the slice that a lyric may stand under.
bool HasLyricNote(CVerticalSlice* slice, CTrack* track, bool skipTied) {
    CCell* cell = slice->FindChordCell(track);
    auto* chords = dynamic_cast<CChordCell*>(cell);
    if (!chords) return false;
    CChordCellNoteIterator it;
    // Heads whose glyph is 0 do not count, so a chord made only of those offers no place for a
    // lyric.
    for (CNoteHead* h = it.Begin(chords, skipTied); h; h = it.Next())
        if (h->GetHeadGlyph() != 0) return true;
    return false;
}

// Whether the lyric sings a syllable in the verse: karaoke line marks alone
// are no words.
bool SingsVerse(const CLyric& lyric, LONG verse) {
    // A verse beyond the last line counts as unsung. "/" or a lone space gives false, "/la" gives
    // true.
    const std::vector<std::string> lines = CMIText::SplitLines(lyric.GetTextPtr());
    if (verse < 0 || size_t(verse) >= lines.size()) return false;
    return lines[size_t(verse)].find_first_not_of(" \t/\\") != std::string::npos;
}

// What first follows in the track after a system's end, in the next system:
// the verse's next syllable (true) or a rest or nothing (false). A melisma
// that runs over the system break ends before that syllable.
bool NextSyllableBeforeRest(const CSystem& system, CTrack* track, LONG verse) {
    CPage* page = system.GetPage();
    CSystem* next = page ? page->GetNextSystemAcross(&system, true) : nullptr;
    if (!next) return false;
    for (LONG m = next->GetFirstMeasure(); m <= next->GetLastMeasure(); ++m) {
        CVerticalMeasure* vm = next->GetVerticalMeasure(m);
        if (!vm) return false;
        for (CVerticalSlice* slice : vm->GetSlices()) {
            if (!slice->IsRealPosition() || slice->IsGraceColumn()) continue;
            // The lyric is tested before the chord cell because both can stand in one slice: a
            // syllable there settles the answer before its note is looked at. Sounding notes
            // without a syllable just let the search go on.
            if (CLyric* lyric = LyricOfTrack(slice, track); lyric && SingsVerse(*lyric, verse)) return true;
            auto* cell = dynamic_cast<CChordCell*>(slice->FindChordCell(track));
            if (!cell) continue;
            bool sounds = false;
            for (CChord* chord : cell->GetChords())
                if (!chord->IsRest() && chord->GetFirstNoteHead()) sounds = true;
            if (!sounds) return false;
        }
    }
    // Only one system ahead is searched; if it holds neither syllable nor rest, the verse counts
    // as over.
    return false;
}

}  // namespace

CLyric::CLyric(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
               CEngraveTextLink* engraved)
    : CTextCell(score, track, measure, slice) {
    // FindText gets the undo manager because it may add a new lyric to the song.
    if (!engraved) engraved = FindText(track, CLocation(measure, slice), ETextCellKind::Lyric, undo);
    Enter(engraved, ETextCellKind::Lyric);
}

void CLyric::SetVerseText(CUndoManager* undo, LONG verse, const std::string& text) {
    if (CEngraveTextLink* lyric = GetEngravedText()) lyric->SetVerse(undo, verse, text);
}

// The highlight lasts to the end of the longest tied series that starts at this position. Heads
// with a tie coming in are left out, as they continue an earlier note.
LONG CLyric::GetPlaybackTick() const {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (!conductor) return 0;
    CLocation own;
    GetOwnLocation(own);
    CLocation latest = own;
    if (CMeasure* measure = GetMeasure())
        if (CChordCell* cell = FindChordCellAt(*measure, own.m_slice))
            for (CChord* chord : cell->GetChords())
                for (CNoteHead* h : chord->GetNoteHeads())
                    if (!h->GetTieIn()) latest = std::max(latest, h->GetSeriesEndLocation());
    // Reached without a chord, with a rest, or when each head is tied in: the highlight then ends
    // at an offset of 240 from the lyric, so that it still has a length.
    if (!(latest > own)) {
        latest = own;
        conductor->OffsetLocation(latest, 240);
    }
    return conductor->GetTickOfLocation(latest);
}

// Null does not mean that nothing was made: the song then holds the lyric but no cell is laid out
// for it. FindLyricSlot hands the same null on to its caller.
CLyric* CLyric::AddLyric(CScore& score, CTrack* track, const CLocation& location) {
    CUndoManager* undo = score.GetSongOfScore() ? score.GetSongOfScore()->GetEnabledUndoManager() : nullptr;
    auto* lyric = new CLyric(undo, &score, track, location.m_measure, location.m_slice, nullptr);
    if (!lyric->GetMeasure()) {
        // Not laid out: the lyric is in the song; the drawn cell has no place yet.
        // The selection keeps a copy of the handle.
        CTextCellPtr handle(&score, track, location.m_measure, location.m_slice, kLyricKind, RUNTIME_CLASS(CLyric));
        score.SelectPtrIfAllowed(&handle);
        lyric->DeleteHierarchy(false, true, 0, 0);
        return nullptr;
    }
    score.SelectObjectIfAllowed(lyric);
    return lyric;
}

// The slice at the location is searched too, so a lyric already standing there is returned itself;
// a caller that wants the following one must move the location first. The search covers the start
// page and one neighbouring page.
CLyric* CLyric::FindLyricSlot(CScore& score, CTrack* track, CLocation& location, const CLocation& stop, bool backward,
                              bool skipTied, bool moveLocation, bool create) {
    CVerticalMeasure* vm = FindVerticalMeasure(score, location.m_measure);
    CVerticalSlice* start = vm ? vm->GetVerticalSlice(location.m_slice, false) : nullptr;
    if (!start) return nullptr;
    CLocation at;
    start->GetLocation(at);
    if (!backward && !(at < stop)) return nullptr;
    CPage* page = dynamic_cast<CPage*>(start->FindPage());
    for (int pass = 0; pass < 2 && page; ++pass) {
        std::vector<CVerticalSlice*> slices = SlicesOfPage(page);
        if (backward) std::reverse(slices.begin(), slices.end());
        auto it = slices.begin();
        // Only the first page is entered in the middle. The second is taken from its first slice,
        // or from its last when going backward, as the list is already reversed.
        if (pass == 0) it = std::find(slices.begin(), slices.end(), start);
        for (; it != slices.end(); ++it) {
            CVerticalSlice* slice = *it;
            CLocation here;
            if (!slice->GetLocation(here) || !here.m_slice.IsNormal()) continue;
            // The stop location itself is excluded, and it limits only the forward search.
            if (!backward && !(here < stop)) return nullptr;
            if (CLyric* lyric = LyricOfTrack(slice, track)) {
                if (moveLocation) location = here;
                return lyric;
            }
            // With neither creating nor moving asked for, only existing lyrics count, and notes
            // without one are passed over. With moving alone, the first such note ends the search:
            // the location is set to it and null is returned.
            if (!create && !moveLocation) continue;
            if (!HasLyricNote(slice, track, skipTied)) continue;
            if (moveLocation) location = here;
            if (!create) return nullptr;
            return AddLyric(score, track, here);
        }
        const LONG index = page->GetPageIndex() + (backward ? -1 : 1);
        // Stepping back from page 0 gives index -1 and a null page, which ends the loop.
        page = index >= 0 ? dynamic_cast<CPage*>(score.GetPage(index)) : nullptr;
    }
    return nullptr;
}

// Walks the slices after the lyric and keeps the right edge of the last sounding chord in end.
// found says that some note followed, held that at least one of them was newly struck and not just
// tied on. The caller must set end beforehand and use it only when the result is true.
bool CLyric::GetExtenderEnd(COndrelDC* dc, LONG line, bool marked, LONG& end) const {
    CVerticalSlice* own = GetVerticalSlice();
    CVerticalMeasure* ownMeasure = own ? own->GetVerticalMeasure() : nullptr;
    CSystem* system = ownMeasure ? ownMeasure->GetSystem() : nullptr;
    CTrack* track = GetTrack();
    if (!system || !track) return false;
    const LONG origin = own->GetSystemX();
    const LONG headWidth = GetScrivelDC(dc).Metrics().noteheadWidthLogical;
    bool held = false, found = false;
    for (LONG m = ownMeasure->GetMeasureIndex(); m <= system->GetLastMeasure(); ++m) {
        CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        if (!vm) break;
        for (CVerticalSlice* slice : vm->GetSlices()) {
            // In the lyric's own measure, slices at or before its position are skipped, so its own
            // note does not count as a following one.
            if (vm == ownMeasure && !(own->GetPosition() < slice->GetPosition())) continue;
            if (!slice->IsRealPosition() || slice->IsGraceColumn()) continue;
            const LONG x = slice->GetSystemX() - origin;
            // A lyric cell with no words in this verse does not stop the hold; another verse may
            // have its syllable there.
            if (CLyric* next = LyricOfTrack(slice, track); next && SingsVerse(*next, line)) {
                CRect bounds;
                next->GetTextBounds(dc, bounds);
                // The line keeps clear of the next syllable.
                end = std::min(end, x + bounds.left - next->GetExtraWidth() - headWidth / 2);
                return found && (held || marked);
            }
            auto* cell = dynamic_cast<CChordCell*>(slice->FindChordCell(track));
            if (!cell) continue;
            bool sounds = false;
            LONG shift = 0;
            for (CChord* chord : cell->GetChords()) {
                if (chord->IsRest()) continue;
                for (CNoteHead* h : chord->GetNoteHeads()) {
                    sounds = true;
                    // One head without an incoming tie is enough. A syllable whose following heads
                    // are all tied in gets its line only when marked.
                    held = held || !h->GetTieIn();
                    shift = std::max(shift, chord->m_shift);
                }
            }
            // Notes before a rest with no syllable of their own belong to no
            // syllable (the verse is over) unless the text marks the hold.
            if (!sounds) return found && marked;
            // Overwritten at each sounding slice, so the last one wins; the largest chord shift is
            // added so that the line reaches the chord set furthest right.
            end = x + shift + headWidth;
            found = true;
        }
    }
    // The system ended first. A marked syllable needs only a following note; an unmarked one also
    // needs a new note here and the verse's next syllable before a rest in the next system.
    return found && (marked || (held && NextSyllableBeforeRest(*system, track, line)));
}

// The result is false only when the lyric is told to stop and was not lit.
bool CLyric::SetPlaying(bool on) {
    if (on) {
        SetFlags(kOndrelSung, kFlagsSet);
        return true;
    }
    if (!HasFlags(kOndrelSung)) return false;
    SetFlags(kOndrelSung, kFlagsClear);
    return true;
}

void CLyric::DrawPlaying(COndrelDC* dc, DWORD line) {
    CPoint previous;
    GetDeviceOrigin(previous, dc);
    // Set only while DrawLines runs, so that GetMarkLine can answer with it in that time; -1 means
    // no line. The earlier origin is put back afterwards.
    m_playingLine = LONG(line);
    DrawLines(dc, m_playingLine);
    m_playingLine = -1;
    dc->SetViewportOrigin(previous);
}

LONG CLyric::GetMarkLine() const {
    LONG line = -1;
    CallEngineHost(kHostLyricLine, &line);
    // The host answers -2 to leave the choice to the line being played. Other values pass through,
    // and the initial -1 marks none.
    if (line == -2) return m_playingLine;
    return line;
}

// "/glo--" gives the text "glo" and 2 hyphens. The mark has to go before the hyphens are counted:
// "/a-" becomes "a-", which is too short to count and keeps its hyphen as text, while the three
// characters with the mark would count one.
void CLyric::SplitSyllable(const std::string& verse, std::string& text, LONG& hyphens) {
    text = ReplaceQuotesWithApostrophes(verse);
    // Karaoke files mark a new paragraph with a backslash and a new line with a
    // slash: marks of the file, not words.
    if (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
    hyphens = CountTrailingHyphens(text);
    text.resize(text.size() - size_t(hyphens));
}

tinyxml2::XMLElement* CLyric::FindSungNoteNode(CMusicXmlExportContext& context, CMeasure& measure) const {
    CVerticalMeasure* vm = measure.GetVerticalMeasure();
    if (!vm) return nullptr;
    for (CVerticalSlice* slice : vm->GetSlices()) {
        // Looks at all tracks in the slice, not just the lyric's own. A sounding chord without an
        // exported node is passed over and the next cell tried.
        if (!slice->IsRealPosition() || slice->GetPosition() != GetSlice()) continue;
        for (CVerticalObject* o = slice->GetFirstObject(); o; o = o->GetNextInSlice()) {
            auto* cell = dynamic_cast<CChordCell*>(o);
            CChord* chord = cell ? cell->GetFirstChord() : nullptr;
            if (chord && !chord->IsRest() && chord->GetFirstNoteHead())
                if (tinyxml2::XMLElement* node = context.FindNodeOf(chord->GetFirstNoteHead())) return node;
        }
    }
    return nullptr;
}

void CLyric::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    if (context.GetPass() != 13) return;
    const std::vector<std::string> verses = SplitLines(GetTextPtr());
    // A karaoke line mark standing alone holds no words to write.
    const bool words = std::any_of(verses.begin(), verses.end(), [](const std::string& verse) {
        std::string text;
        LONG hyphens = 0;
        SplitSyllable(verse, text, hyphens);
        return !text.empty();
    });
    if (!words) return;
    CMeasure* measure = GetMeasure();
    CChordCell* cell = measure ? FindChordCellAt(*measure, GetSlice()) : nullptr;
    CChord* chord = cell ? cell->GetFirstChord() : nullptr;
    COndrel* object = chord ? (chord->IsRest() ? static_cast<COndrel*>(chord) : chord->GetFirstNoteHead()) : nullptr;
    // The order of choice is the chord's own first head, then a note sounding in any track at this
    // position, and last the rest of the lyric's own track.
    XMLElement* note = object && !chord->IsRest() ? context.FindNodeOf(object) : nullptr;
    // A lyrics track of its own (karaoke files) has no notes: the words go
    // to the note another staff sings at that moment, or else to the rest.
    if (!note && measure) note = FindSungNoteNode(context, *measure);
    if (!note && object) note = context.FindNodeOf(object);
    if (!note) {
        context.SetLyricWithoutNote();
        return;
    }
    // Once one verse has words, the empty ones are written too, and each number is the line index
    // plus 1, so the second line stays verse 2 even when the first is empty.
    for (size_t v = 0; v < verses.size(); ++v) {
        XMLElement* lyric = GetOrAddXmlChild(note, "lyric", true);
        SetXmlAttributeInt(lyric, "number", LONG(v) + 1);
        std::string text;
        LONG hyphens = 0;
        SplitSyllable(verses[v], text, hyphens);
        if (hyphens == 0) AddXmlTextChild(lyric, "syllabic", "single");
        if (hyphens == 1) AddXmlTextChild(lyric, "syllabic", "begin");
        AddXmlTextChild(lyric, "text", text);
        // Two or more hyphens mark a held syllable: it gets no syllabic, but an elision and a
        // further empty text after its own. One hyphen means that the word goes on.
        if (hyphens >= 2) {
            GetOrAddXmlChild(lyric, "elision", true);
            GetOrAddXmlChild(lyric, "text", true);
        }
    }
}

COndrelPtr* CLyric::CreatePtr() { return new CLyricPtr(this); }

}  // namespace KE
