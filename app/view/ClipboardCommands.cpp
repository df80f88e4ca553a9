/*
 * Moves music, tempo, chord names, lyrics and staff settings between the score, the song clipboard
 * and the desktop's text clipboard. Copy, Cut, Clear and Paste go to an open text editor first,
 * then to the complete region; Copy, Cut and Paste next try the selected text, and the region
 * message comes last. A change to the song starts with BeginEdit and ends in endAndEngrave when it
 * is kept or abortAndRedraw when it fails, so several engine calls form one undo step. A current
 * graph palette narrows the four main commands to that graph's events through applyGraphFilter.
 */
#include "app/view/ClipboardCommands.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <vector>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/EditTextCtl.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MIText.h"

namespace CX {

namespace {

using KE::CLocation;
using KE::CTrack;

// The staves and time span a command works on. Commands may change their copy, as applyGraphFilter
// does with the tracks and Paste with the range, without moving the region in the view.
struct SClipRegion {
    CTrack* first = nullptr;
    CTrack* last = nullptr;
    CLocation from, to;
};

// True promises a song and a non-null first track, so callers dereference both without a test.
// While the region is incomplete the output keeps its null tracks.
bool completeRegion(CCantrixView& view, SClipRegion& out) {
    CRangeSelection& region = view.Region();
    if (region.State != KE::CRangeSelectionEngine::kComplete || !view.GetSong()) return false;
    return region.GetRange(out.first, out.last, out.from, out.to) && out.first;
}

void regionMessage() { CPromptService::Current().Ask(CClipboardCommands::RegionMessage()); }

// The editor of the view when it is open.
CEditTextCtl* activeEditor(CCantrixView& view) {
    // An editor that exists but is not active gives null, and the command then acts on the score.
    CEditTextCtl* editor = CEditTextCtl::Find(view);
    return editor && editor->IsActive() ? editor : nullptr;
}

// A failed engine step rolled its own change back; the view's edit goes too.
void abortAndRedraw(CCantrixView& view) {
    view.EndEdit(false);
    view.InvalidateScore();
}

// The edit is kept and its measures engraved again from the first changed one.
void endAndEngrave(CCantrixView& view, long measure) {
    view.EndEdit(true);
    view.EngraveAndLayout(measure, true);
}

// Tempo and chord names live on the conductor: the clipboard's events of
// the filter's kind go there over the region, as one named step.
void pasteOnConductor(CCantrixView& view, const QString& stepName, KE::CEventCopyFilter& filter) {
    // Takes just the time span from the region; its staves do not matter here, since the conductor
    // is the target.
    SClipRegion r;
    if (!completeRegion(view, r)) return regionMessage();
    KE::CSong* song = view.GetSong();
    if (!view.BeginEdit(stepName)) return;
    int done = 0;
    try {
        done = CClipboardCommands::Clipboard().Paste(&filter, r.from, r.to, true, song->GetConductor(), nullptr,
                                                     song->GetCurrentStaffArrangement());
    } catch (const std::exception&) {
        done = 0;
    }
    // An exception and a result of 0 end the same way, so a paste that did nothing leaves no step
    // to undo.
    if (!done) return abortAndRedraw(view);
    endAndEngrave(view, r.from.m_measure);
}

// With a graph palette current the region commands move only the graph's
// events; tempo lives on the conductor, whatever staves the region covers.
bool applyGraphFilter(CCantrixView& view, KE::CEventCopyFilter& filter, SClipRegion& r) {
    // Returns false and leaves filter and region untouched when no palette is current or its event
    // class is not one of the three below; the command then handles the music as a whole.
    int eventClass = 0;
    int controller = 0;
    if (!view.IsGraphPaletteShown(eventClass, controller)) return false;
    switch (eventClass) {
    case CCantrixMainFrame::kTempoEvent:
        filter.eventClass = &KE::CEventTempo::classCEventTempo;
        // Both ends become the conductor, so the engine call that follows covers that one track.
        r.first = r.last = view.GetSong()->GetConductor();
        break;
    case CCantrixMainFrame::kControlEvent:
        filter.eventClass = &KE::CEventControlChange::classCEventControlChange;
        // Narrows the filter to the palette's own controller; other controllers' events stay out
        // of the command.
        filter.number = controller;
        break;
    case CCantrixMainFrame::kPitchBendEvent:
        filter.eventClass = &KE::CEventPitchBend::classCEventPitchBend;
        break;
    default:
        return false;
    }
    filter.kind = KE::CEventCopyFilter::Kind::ValueEvents;
    return true;
}

// Whether the tempo graph is on display, as the main frame has it.
bool tempoGraphShown() {
    // Without an application, or with a main window of another type, the answer is false.
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
    return frame && frame->IsTempoGraphShown();
}

// The staff must not be null; the caller has it from its walk over the part.
bool isHidden(const KE::CStaffDescription* staff) {
    const int state = staff->GetHiddenState();
    return state == KE::kStaffHidden || state == KE::kStaffHiddenForNow;
}

}  // namespace

const QString& CClipboardCommands::RegionMessage() {
    static const QString text = QStringLiteral(
        "To use the Edit Copy, Cut, Paste, or Clear command, first select a region using the Select Range command.  "
        "Or, select a region with Ctrl-drag, that is  by dragging the mouse while holding down the Ctrl key.\n\n"
        "To use the Paste command, first use Edit Copy or Cut, and then select the region in which you wish to "
        "paste the clipboard contents.");
    return text;
}

const QString& CClipboardCommands::MeterQuestion() {
    static const QString text = QStringLiteral(
        "The meters of measures in the clipboard do not match the meters of the destination measures.  Do you wish "
        "to replace the meters of the destination measures?");
    return text;
}

// The application's clipboard serves every view, so music can go from one document to another.
// Without one, a static clipboard takes its place, and a copy and a later paste still meet in the
// same object.
KE::CClipboard& CClipboardCommands::Clipboard() {
    if (CQVApp* app = GetQVApp())
        if (KE::CClipboard* clipboard = app->GetClipboard()) return *clipboard;
    static KE::CClipboard own;
    return own;
}

// True means that the id belongs here, even if the command was refused or cancelled. The graph ids
// share Copy and Paste with the plain ones, because the current palette, not the id, decides what
// is moved.
bool CClipboardCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case kCmdCopy:
    case CommandId::EditCopyGraph:
        Copy(view);
        return true;
    case kCmdCut:
        Cut(view);
        return true;
    case kCmdClear:
        Clear(view);
        return true;
    case kCmdPaste:
    case CommandId::EditPasteGraph:
        Paste(view);
        return true;
    case kCmdInsertFromClipboard:
        InsertMeasuresFromClipboard(view);
        return true;
    case kCmdPasteLoop:
        PasteLoop(view);
        return true;
    case CommandId::EditPasteTempo:
        PasteTempo(view);
        return true;
    case CommandId::EditPasteChordNames:
        PasteChordNames(view);
        return true;
    case kCmdCopyLyrics:
        CopyLyrics(view);
        return true;
    case kCmdPasteLyrics:
        PasteLyrics(view);
        return true;
    case kCmdCopyStaffSettings:
        CopyStaffSettings(view);
        return true;
    case kCmdPasteStaffSettings:
        PasteStaffSettings(view);
        return true;
    default:
        return false;
    }
}

// ---- desktop text ----

std::string CClipboardCommands::LyricsText(const CTrack& track, const CLocation& from, const CLocation& to) {
    std::string text;
    track.GetLyricsAsText(text, from, to);
    // The desktop's text uses "\n" alone.
    std::string out;
    out.reserve(text.size());
    // Drops a carriage return just when a line feed follows: "la\r\nle" becomes "la\nle", while a
    // lone one stays. The length test comes first so that the last character has no neighbour
    // read.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// False when there are no lyrics in the range, and the desktop then keeps what it held. Copying
// music without words therefore does not wipe text copied elsewhere.
bool CClipboardCommands::CopyLyricsToDesktop(const CTrack& track, const CLocation& from, const CLocation& to) {
    QClipboard* desktop = QGuiApplication::clipboard();
    if (!desktop) return false;
    const std::string text = LyricsText(track, from, to);
    if (text.empty()) return false;
    desktop->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return true;
}

std::string CClipboardCommands::DesktopText() {
    QClipboard* desktop = QGuiApplication::clipboard();
    if (!desktop) return {};
    QString text = desktop->text();
    // Must come before the loop, which would otherwise turn the carriage return of each pair into
    // a space at the end of the line. One that stands alone does become a space.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Control characters other than line ends and tabs are no syllables.
    for (QChar& c : text)
        if (c.unicode() < 32 && c != u'\n' && c != u'\t') c = u' ';
    return text.toStdString();
}

// ---- selected texts ----

KE::COndrel* CClipboardCommands::GetSelectedTextHolder(CCantrixView& view) {
    // Looks at the first selected object alone: a note in that place gives null even if a text is
    // selected after it.
    KE::CScore* score = view.GetScore();
    if (!score) return nullptr;
    KE::POSITION pos = nullptr;
    KE::COndrel* first = score->GetFirstSelected(pos);
    return first && first->GetText() ? first : nullptr;
}

// Finds the span of the selected lyrics on one track and copies that track's text over it, so an
// unselected lyric between two selected ones comes along. True tells that a selected lyric with a
// location was found, not that the desktop took the text.
bool CClipboardCommands::CopySelectedLyrics(CCantrixView& view) {
    KE::CScore* score = view.GetScore();
    KE::CSong* song = view.GetSong();
    if (!score || !song) return false;
    CTrack* track = nullptr;
    CLocation earliest, latest;
    bool any = false;
    KE::POSITION pos = nullptr;
    for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos)) {
        CLocation at;
        if (!o->IsKindOf(&KE::CLyric::classCLyric) || !o->GetLocation(at)) continue;
        // The lyrics of one track: the first selected one's.
        if (!track) track = o->GetTrack();
        if (o->GetTrack() != track) continue;
        // Keeps the smallest and largest location, so the order in which the selection lists its
        // lyrics does not matter.
        if (!any || at < earliest) earliest = at;
        if (!any || latest < at) latest = at;
        any = true;
    }
    if (!any || !track) return false;
    KE::CConductor* conductor = song->GetConductor();
    // The end lies one tick past the latest lyric, so that a range which stops short of its end
    // still takes that lyric in. With the last one at tick 960 the end is at 961.
    const CLocation end = conductor->GetLocationOfTick(conductor->GetTickOfLocation(latest) + 1);
    CopyLyricsToDesktop(*track, earliest, end);
    return true;
}

// False means that nothing suitable was selected, and Cut then shows the region message. Once
// lyrics have been copied the answer is true even if the edit is refused or fails, as that message
// would not fit.
bool CClipboardCommands::CutSelectedText(CCantrixView& view) {
    KE::COndrel* holder = GetSelectedTextHolder(view);
    if (!holder || !CopySelectedLyrics(view)) return false;
    // The step name and the measure are read now because the holder is gone after the deletion.
    const QString name = QStringLiteral("Cut ") + QString::fromStdString(holder->GetTypeName());
    const long measure = std::max(0L, long(holder->GetMeasureIndex()));
    if (!view.BeginEdit(name)) return true;
    try {
        // The selection is emptied first so that it does not hold on to an object about to be
        // deleted.
        view.GetScore()->ClearSelection(false);
        view.GetScore()->DeleteDrawnObject(holder);
    } catch (const std::exception&) {
        abortAndRedraw(view);
        return true;
    }
    endAndEngrave(view, measure);
    return true;
}

// False when the desktop has no text or no text object is selected; Paste then shows the region
// message.
bool CClipboardCommands::PasteTextIntoSelection(CCantrixView& view) {
    const std::string text = DesktopText();
    if (text.empty()) return false;
    if (CEditTextCtl* editor = activeEditor(view)) {
        // An open editor takes the text in its own way; no song edit is opened here.
        editor->InsertText(QString::fromStdString(text));
        return true;
    }
    KE::COndrel* holder = GetSelectedTextHolder(view);
    if (!holder) return false;
    // An object with a negative measure index is treated as being in measure 0, so engraving
    // starts at the front of the song.
    const long measure = std::max(0L, long(holder->GetMeasureIndex()));
    if (!view.BeginEdit(QStringLiteral("Paste ") + QString::fromStdString(holder->GetTypeName()))) return true;
    try {
        // Replaces the object's whole text rather than adding to it.
        holder->GetText()->SetText(text);
    } catch (const std::exception&) {
        abortAndRedraw(view);
        return true;
    }
    endAndEngrave(view, measure);
    return true;
}

// ---- music ----

void CClipboardCommands::Copy(CCantrixView& view) {
    if (CEditTextCtl* editor = activeEditor(view)) return editor->copy();
    SClipRegion r;
    if (!completeRegion(view, r)) {
        if (!CopySelectedLyrics(view)) regionMessage();
        return;
    }
    KE::CSong* song = view.GetSong();
    KE::CEventCopyFilter filter;
    // Takes the conductor's slices and chord names along, so that a later paste can bring them
    // back. Paste still decides for itself whether chord names are wanted.
    filter.conductorSlices = true;
    filter.conductorChordNames = true;
    filter.tempoGraph = tempoGraphShown();
    // The result is not needed: without a palette the filter stays as set above and the whole
    // music is copied.
    applyGraphFilter(view, filter, r);
    try {
        // Copying changes nothing in the song, so there is no edit to open or roll back, and a
        // failure just shows the engine's own text.
        Clipboard().Copy(&filter, r.from, r.to, 0, true, r.first, r.last, song->GetCurrentStaffArrangement());
    } catch (const std::exception& e) {
        CPromptService::Current().Ask(QString::fromUtf8(e.what()));
        return;
    }
    CopyLyricsToDesktop(*r.first, r.from, r.to);
}

void CClipboardCommands::Cut(CCantrixView& view) {
    if (CEditTextCtl* editor = activeEditor(view)) return editor->cut();
    SClipRegion r;
    if (!completeRegion(view, r)) {
        if (!CutSelectedText(view)) regionMessage();
        return;
    }
    KE::CSong* song = view.GetSong();
    KE::CEventCopyFilter filter;
    filter.tempoGraph = tempoGraphShown();
    applyGraphFilter(view, filter, r);
    // Has to come before the cut, which may take the lyrics out of the track. The text is that of
    // the first track, as in Copy.
    CopyLyricsToDesktop(*r.first, r.from, r.to);
    if (!view.BeginEdit(QStringLiteral("Edit Cut"))) return;
    int done = 0;
    try {
        done = Clipboard().Cut(&filter, r.from, r.to, 0, true, r.first, r.last, song->GetCurrentStaffArrangement());
    } catch (const std::exception&) {
        done = 0;
    }
    if (!done) return abortAndRedraw(view);
    endAndEngrave(view, r.from.m_measure);
}

// Removes the region's events without touching either clipboard.
void CClipboardCommands::Clear(CCantrixView& view) {
    if (CEditTextCtl* editor = activeEditor(view)) return editor->clear();
    SClipRegion r;
    if (!completeRegion(view, r)) return regionMessage();
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
    if (!part) return;
    KE::CEventCopyFilter filter;
    applyGraphFilter(view, filter, r);
    if (!view.BeginEdit(QStringLiteral("Edit Clear"))) return;
    try {
        // With the tempo palette current the conductor is both ends of the region. It is cleared
        // directly, without relying on the walk over the part's staves to meet it.
        if (r.first->IsConductor()) r.first->ClearRegion(song->GetActiveUndoManager(), &filter, r.from, r.to, true);
        // The walk follows the part's order and includes both end staves. Hidden staves between
        // them keep their music.
        bool inside = false;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, false); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            CTrack* track = staff->GetTrack();
            if (track == r.first) inside = true;
            if (inside && track && !isHidden(staff))
                track->ClearRegion(song->GetActiveUndoManager(), &filter, r.from, r.to, true);
            if (track == r.last) break;
        }
    } catch (const std::exception&) {
        return abortAndRedraw(view);
    }
    endAndEngrave(view, r.from.m_measure);
}

void CClipboardCommands::Paste(CCantrixView& view) {
    if (CEditTextCtl* editor = activeEditor(view)) return editor->paste();
    SClipRegion r;
    if (!completeRegion(view, r)) {
        if (!PasteTextIntoSelection(view)) regionMessage();
        return;
    }
    KE::CSong* song = view.GetSong();
    KE::CClipboard& clipboard = Clipboard();
    // Opened before the meter question, so that a change of meters and the paste undo together and
    // a failed paste takes the new meters back as well.
    if (!view.BeginEdit(QStringLiteral("Edit Paste"))) return;
    int done = 0;
    try {
        KE::CEventCopyFilter filter;
        // A graph's events fit any meter: only music asks about them.
        const bool graph = applyGraphFilter(view, filter, r);
        const int first = r.from.m_measure;
        // The region's end is exclusive, so an end exactly on a measure's start leaves that
        // measure out. From measure 3 to the start of 5 covers 3 and 4; an end later in 5 covers 3
        // to 5.
        const int last = r.to.m_slice.IsZero() ? r.to.m_measure - 1 : r.to.m_measure;
        // An empty clipboard raises no question about meters; the result of the paste below then
        // decides whether the edit is kept.
        const bool empty = clipboard.GetLength() <= 0 || clipboard.GetConductor() == nullptr;
        const bool meters = !empty && song->MetersMatch(first, last, clipboard);
        // The prompt stands last, so it appears just for music whose meters differ and whose
        // destination measures hold no notes. With notes there, or with another answer than Yes,
        // the paste goes on in the meters that stand.
        if (!graph && !meters && !empty && !song->HasNotesInMeasures(first, last) &&
            CPromptService::Current().Ask(MeterQuestion(), EPromptButtons::YesNo, EPromptIcon::Question) ==
                EPromptAnswer::Yes) {
            song->CopyMeasureMetersFrom(first, last, clipboard);
            // The old range was set in the old meters, so it is replaced by as many whole measures
            // as the clipboard has. With first at 4 and two clipboard measures it runs from the
            // start of 4 to the start of 6.
            const int count = clipboard.GetConductor()->GetMeasureCount();
            r.from = CLocation(first, KE::g_sliceZero);
            r.to = CLocation(first + count, KE::g_sliceZero);
            // The view's region follows, so that it shows the span the paste covers.
            view.Region().StartLocation = r.from;
            view.Region().EndLocation = r.to;
        }
        // Chord names standing in the destination stay: only an empty one takes the clipboard's.
        filter.conductorChordNames = !KE::CChordSymbols::HasChordNamesInRange(*song->GetConductor(), r.from, r.to);
        // Runs after the range may have been replaced, so both the chord name test above and the
        // paste work on the final one.
        done = clipboard.Paste(&filter, r.from, r.to, true, r.first, r.last, song->GetCurrentStaffArrangement());
    } catch (const std::exception&) {
        done = 0;
    }
    if (!done) return abortAndRedraw(view);
    endAndEngrave(view, r.from.m_measure);
}

// Makes room for the clipboard's music in new measures and pastes it there. The place is the
// region's first measure or, without a region, the one chosen in the dialog.
void CClipboardCommands::InsertMeasuresFromClipboard(CCantrixView& view) {
    KE::CClipboard& clipboard = Clipboard();
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    if (!song || !score) return;
    if (clipboard.GetLength() <= 0) {
        CPromptService::Current().Ask(
            QStringLiteral("Before using the Insert New Measures from Clipboard command, select a region (Ctrl+Drag) "
                           "and use the Edit Copy command (Ctrl+C) to copy that region to the clipboard."));
        return;
    }
    KE::CConductor* conductor = song->GetConductor();
    SClipRegion r;
    int at = 0;
    if (completeRegion(view, r)) {
        at = r.from.m_measure;
    } else {
        // The dialog counts measure numbers; the song's numbering may start at 0 or 1.
        const int low = song->GetFirstMeasureNumber();
        // One past the last measure's number stands for the end of the song and is the preset
        // choice. With 8 measures numbered from 1, high is 9, and choosing 9 gives index 8, which
        // equals the measure count and leads to the append below.
        const int high = low + conductor->GetMeasureCount();
        int number = high;
        CViewDialogs& dialogs = CViewDialogs::Current();
        if (!dialogs.pasteAsExtraMeasures || !dialogs.pasteAsExtraMeasures(low, high, number)) return;
        // The number comes back from the dialog hook, so it is checked again before it becomes an
        // index.
        if (number < low || number > high) return;
        at = number - low;
    }
    if (!view.BeginEdit(QStringLiteral("Insert New Measures from Clipboard"))) return;
    int done = 0;
    try {
        // The new measures take meter and beat grouping from the measure before them, or from
        // measure 0 when they go in at the front.
        const int source = at > 0 ? at - 1 : 0;
        const KE::CMeterDef meter = conductor->GetMeter(source);
        const KE::CMeterDef grouping = conductor->GetBeatGrouping(source);
        const long measureTicks = conductor->GetMeasureStartTick(source + 1) - conductor->GetMeasureStartTick(source);
        // Rounds up so that a partly filled last measure still gets its place: 5000 ticks at 1920
        // to the measure need 3, while exactly 1920 need 1. A measure without length gives 1
        // instead of a division by zero.
        const int count = measureTicks > 0 ? int((clipboard.GetLength() + measureTicks - 1) / measureTicks) : 1;
        // The measure count as index means the end, where there is no measure to insert before.
        if (at < conductor->GetMeasureCount())
            score->InsertMeasures(at, count, meter, grouping);
        else
            score->AppendMeasures(count, nullptr, nullptr, true);
        // Covers the new measures whole, even if the clipboard's music ends before the last of
        // them does.
        r.from = CLocation(at, KE::g_sliceZero);
        r.to = CLocation(at + count, KE::g_sliceZero);
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        // The paste spans the staves of the current part from the first to the last one met,
        // whatever staves a region had.
        CTrack* first = nullptr;
        CTrack* last = nullptr;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, true); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            if (!first) first = staff->GetTrack();
            last = staff->GetTrack();
        }
        KE::CEventCopyFilter filter;
        filter.conductorSlices = true;
        filter.conductorChordNames = true;
        // A part that yields no staff counts as a failed paste, and the rollback then removes the
        // new measures too.
        done = first ? clipboard.Paste(&filter, r.from, r.to, true, first, last, part) : 0;
    } catch (const std::exception&) {
        done = 0;
    }
    if (!done) return abortAndRedraw(view);
    endAndEngrave(view, at);
    view.ShowMeasure(at);
}

// Repeats the clipboard's music end to end until the region is filled. The test for a positive
// length also keeps the loop below from running forever.
void CClipboardCommands::PasteLoop(CCantrixView& view) {
    KE::CClipboard& clipboard = Clipboard();
    const long length = clipboard.GetLength();
    if (length <= 0) {
        CPromptService::Current().Ask(
            QStringLiteral("Before using the Paste Loop command, select a region (Ctrl+Drag) and use the Edit Copy "
                           "command (Ctrl+C) to copy that region to the clipboard."));
        return;
    }
    SClipRegion r;
    if (!completeRegion(view, r)) return regionMessage();
    KE::CSong* song = view.GetSong();
    KE::CConductor* conductor = song->GetConductor();
    // Positions are counted in ticks, because the clipboard's length need not match whole measures
    // of the destination.
    long a = conductor->GetTickOfLocation(r.from);
    long remaining = conductor->GetTickOfLocation(r.to) - a;
    if (!view.BeginEdit(QStringLiteral("Paste Loop"))) return;
    KE::CEventCopyFilter filter;
    try {
        // A region of 4000 ticks and a clipboard of 1920 give copies at offsets 0, 1920 and 3840:
        // remaining goes from 4000 to 2080, 160 and -1760. They share one edit, so a copy that
        // fails takes the earlier ones back with it.
        while (remaining > 0) {
            // The last copy may reach past the region's end.
            if (!clipboard.Paste(&filter, conductor->GetLocationOfTick(a), conductor->GetLocationOfTick(a + length),
                                 false, r.first, r.last, song->GetCurrentStaffArrangement()))
                return abortAndRedraw(view);
            a += length;
            remaining -= length;
        }
    } catch (const std::exception&) {
        return abortAndRedraw(view);
    }
    endAndEngrave(view, r.from.m_measure);
}

void CClipboardCommands::PasteTempo(CCantrixView& view) {
    KE::CEventCopyFilter filter;
    // Restricts the paste to tempo events, so notes on the clipboard do not reach the conductor.
    filter.kind = KE::CEventCopyFilter::Kind::ValueEvents;
    filter.eventClass = &KE::CEventTempo::classCEventTempo;
    filter.tempoGraph = true;
    pasteOnConductor(view, QStringLiteral("Paste Tempo"), filter);
}

void CClipboardCommands::PasteChordNames(CCantrixView& view) {
    KE::CEventCopyFilter filter;
    // Names no event class; the chord name flag tells the paste what to take.
    filter.kind = KE::CEventCopyFilter::Kind::ValueEvents;
    filter.conductorChordNames = true;
    pasteOnConductor(view, QStringLiteral("Paste Chord Names"), filter);
}

// ---- lyrics ----

void CClipboardCommands::CopyLyrics(CCantrixView& view) {
    // Copies the lyrics of the region's first staff to the desktop and leaves the song clipboard
    // alone.
    SClipRegion r;
    if (!completeRegion(view, r)) return regionMessage();
    CopyLyricsToDesktop(*r.first, r.from, r.to);
}

void CClipboardCommands::PasteLyrics(CCantrixView& view) {
    SClipRegion r;
    const bool region = completeRegion(view, r);
    const std::string text = DesktopText();
    // A missing region and an empty desktop text bring the same message.
    if (!region || text.empty()) return regionMessage();
    if (!view.BeginEdit(QStringLiteral("Paste Lyrics"))) return;
    try {
        // The text goes to the region's first staff, within the region's span, however many staves
        // are selected.
        r.first->ImportLyricText(view.GetSong()->GetActiveUndoManager(), text, r.from, r.to);
    } catch (const std::exception&) {
        // The edit is closed before the message appears, so no edit stays open while the user
        // reads it.
        abortAndRedraw(view);
        return regionMessage();
    }
    endAndEngrave(view, r.from.m_measure);
}

// ---- staff settings ----

namespace {

// Returns null when the dialog is cancelled or its hook is unset; both callers then stop without a
// message.
CTrack* trackForStaffSettings(CCantrixView& view, const QString& caption, const QString& prompt) {
    SClipRegion r;
    // A region of one staff names it.
    if (completeRegion(view, r) && r.first == r.last) return r.first;
    // A region over several staves offers its first one as the dialog's preset; without a region
    // the preset is null.
    CTrack* track = r.first;
    CViewDialogs& dialogs = CViewDialogs::Current();
    if (!dialogs.selectTrack ||
        !dialogs.selectTrack(caption, prompt, view.GetSong()->GetCurrentStaffArrangement(), track))
        return nullptr;
    return track;
}

}  // namespace

void CClipboardCommands::CopyStaffSettings(CCantrixView& view) {
    if (view.IsPlaying() || !view.GetSong()) return;
    CTrack* track = trackForStaffSettings(
        view, QStringLiteral("Copy Staff Settings to Clipboard"),
        QStringLiteral("Select track which properties will be copied to the clipboard:"));
    if (!track) return;
    KE::CEventCopyFilter filter;
    try {
        // The settings travel with a copy of the track's first measure, from the start of measure
        // 0 to the start of 1. PasteStaffSettings reads the clipboard's track and pastes none of
        // that music.
        Clipboard().Copy(&filter, CLocation(0, KE::g_sliceZero), CLocation(1, KE::g_sliceZero), 0, false, track, track,
                         view.GetSong()->GetCurrentStaffArrangement());
    } catch (const std::exception& e) {
        CPromptService::Current().Ask(QString::fromUtf8(e.what()));
    }
}

void CClipboardCommands::PasteStaffSettings(CCantrixView& view) {
    if (view.IsPlaying() || !view.GetSong()) return;
    CTrack* target = trackForStaffSettings(view, QStringLiteral("Paste Staff Settings"),
                                           QStringLiteral("Select track which properties will be copied from the "
                                                          "clipboard:"));
    if (!target) return;
    KE::CClipboard& clipboard = Clipboard();
    // The first track that is not the conductor gives the settings, however the clipboard was
    // filled.
    CTrack* source = nullptr;
    if (KE::CTrackList* list = clipboard.GetTrackList()) {
        KE::POSITION pos = nullptr;
        // A null position marks the end of the list, so the next track is not asked for after the
        // last one.
        for (CTrack* t = list->GetFirstTrack(pos); t; t = pos ? list->GetNextTrack(pos) : nullptr)
            if (!t->IsConductor()) {
                source = t;
                break;
            }
    }
    if (!source) {
        CPromptService::Current().Ask(
            QStringLiteral("Use the Copy Staff Settings to Clipboard command before using the Paste Staff Settings "
                           "from Clipboard command."));
        return;
    }
    if (!view.BeginEdit(QStringLiteral("Paste Staff Settings"))) return;
    KE::CUndoManager* undo = view.GetSong()->GetActiveUndoManager();
    target->CopyTrackSettings(undo, source, true, false);
    // Follows the copy so that a copied setting cannot switch hiding back on; otherwise an empty
    // target staff could disappear after the paste.
    target->SetHideWhenEmpty(undo, false);
    // Staff settings apply to the staff over the whole song, so engraving starts at measure 0.
    endAndEngrave(view, 0);
}

}  // namespace CX
