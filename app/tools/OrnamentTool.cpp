/*
 * Adds ornaments to the score and changes, converts or deletes selected ones. OnToolCommand
 * directs the work: without a selection an ornament command picks what the next click in
 * OnLButtonDown adds, and with one it changes the selected signs or converts the selected chords.
 * The edits first collect their targets and mark the measures, then change the score inside
 * signtool::RunStep. Edits that take a CTool parameter work on the selection of whichever tool is
 * passed in. The table kOrnaments links commands, ornament codes and names for all of this.
 */
#include "app/tools/OrnamentTool.h"

#include <algorithm>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PromptService.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/SignToolDialogs.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engrave/TrackOrnaments.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/RangeSelectionEngine.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Ornament.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace CX {

namespace {

// The code is what the score calls take as the kind of ornament; the name goes into the text of
// the edit step, as in "Add Turn At Note".
struct SOrnamentCommand {
    int command;
    int code;
    const char* name;
};

// Each command and each code occurs once, so a lookup in either direction has one answer and the
// order of the rows does not matter.
constexpr SOrnamentCommand kOrnaments[] = {
    {CommandId::OrnamentTrill, 2, "Trill (tr)"},
    {CommandId::OrnamentTrillWavy, 3, "Trill (tr~~~)"},
    {CommandId::OrnamentMordentUp, 6, "Mordent Up"},
    {CommandId::OrnamentMordentDown, 7, "Mordent Down"},
    {CommandId::OrnamentTremoloTwo, 11, "Trelemo Between Two Chords"},
    {CommandId::OrnamentTremoloOne, 10, "Single Tremelo"},
    {CommandId::OrnamentTurnAt, 4, "Turn At Note"},
    {CommandId::OrnamentTurnAfter, 5, "Turn After Note"},
    {CommandId::OrnamentArpeggioUp, 8, "Arpeggio Up"},
    {CommandId::OrnamentArpeggioDown, 9, "Arpeggio Down"},
};

const SOrnamentCommand* Find(int command) {
    for (const SOrnamentCommand& o : kOrnaments)
        if (o.command == command) return &o;
    return nullptr;
}

// Other code here casts to COrnament after this test alone, so a class added to it must derive
// from COrnament. It would also need a branch in SameFamily and an entry in AddSelectableClasses.
bool IsSign(const KE::COndrel* o) {
    return dynamic_cast<const KE::CTrill*>(o) || dynamic_cast<const KE::CTurn*>(o) ||
           dynamic_cast<const KE::CMordent*>(o) || dynamic_cast<const KE::CArpeggio*>(o);
}

std::vector<KE::COrnament*> SelectedSigns(const CTool& tool) {
    std::vector<KE::COrnament*> signs;
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (IsSign(o)) signs.push_back(static_cast<KE::COrnament*>(o));
    return signs;
}

// The variant a sign has, as the command that makes it.
int VariantOf(const KE::COrnament& sign) {
    // A trill's variant is read from its wavy-line flag and not from its type. That is why the
    // loop below passes over codes 2 and 3. A type that is not in the table gives 0.
    if (auto* trill = dynamic_cast<const KE::CTrill*>(&sign))
        return trill->GetWavyLine() ? CommandId::OrnamentTrillWavy : CommandId::OrnamentTrill;
    for (const SOrnamentCommand& o : kOrnaments)
        if (o.code == sign.GetType() && o.code != 2 && o.code != 3) return o.command;
    return 0;
}

// Whether a command's variant belongs to the sign's family.
bool SameFamily(const KE::COrnament& sign, int command) {
    // A variant change stays within one class of sign: a mordent can turn from up to down but
    // cannot become a turn. ChangeSelectedVariant skips signs of another family, and UpdateCmdUI
    // leaves them out of its count.
    if (dynamic_cast<const KE::CTrill*>(&sign))
        return command == CommandId::OrnamentTrill || command == CommandId::OrnamentTrillWavy;
    if (dynamic_cast<const KE::CMordent*>(&sign))
        return command == CommandId::OrnamentMordentUp || command == CommandId::OrnamentMordentDown;
    if (dynamic_cast<const KE::CTurn*>(&sign))
        return command == CommandId::OrnamentTurnAt || command == CommandId::OrnamentTurnAfter;
    if (dynamic_cast<const KE::CArpeggio*>(&sign))
        return command == CommandId::OrnamentArpeggioUp || command == CommandId::OrnamentArpeggioDown;
    return false;
}

// Gives null when the tool has no song. The callers test for this before they touch the score.
KE::CUndoManager* UndoOf(const CTool& tool) { return tool.Song() ? tool.Song()->GetActiveUndoManager() : nullptr; }

}  // namespace

COrnamentTool::COrnamentTool(CToolMgr& manager) : CTool(manager) {}

// Zero means that the command is not in the table. OnToolCommand relies on this to keep such a
// command out of currentOrnament.
int COrnamentTool::CodeOf(int command) {
    const SOrnamentCommand* o = Find(command);
    return o ? o->code : 0;
}

QString COrnamentTool::NameOf(int command) {
    const SOrnamentCommand* o = Find(command);
    return o ? QString::fromLatin1(o->name) : QString();
}

// The results are the accidental codes the ornament accidental dialog uses, with 16 for no
// accidental. Zero is not one of them, so OnToolCommand and UpdateCmdUI can use it to tell that a
// command does not concern accidentals.
int COrnamentTool::AccidentalCodeOf(int command) {
    switch (command) {
    case CommandId::NoteRemoveAccidental:
        return 16;
    case CommandId::NoteDoubleFlat:
        return 5;
    case CommandId::NoteFlat:
        return 4;
    case CommandId::NoteNatural:
        return 3;
    case CommandId::NoteSharp:
        return 1;
    case CommandId::NoteDoubleSharp:
        return 2;
    default:
        return 0;
    }
}

QString COrnamentTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Ornament") : QStringLiteral("Ornament");
}

// Chords and note heads can be picked only under the ornament filter, because they are then
// candidates for conversion. AcceptsSelection makes the same test, so the two must agree.
bool COrnamentTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    if (Manager().NoteSelectionFilter() == CToolMgr::kFilterOrnaments) {
        classes.push_back(&KE::CChord::classCChord);
        classes.push_back(&KE::CNoteHead::classCNoteHead);
    }
    classes.push_back(&KE::CTrill::classCTrill);
    classes.push_back(&KE::CTurn::classCTurn);
    classes.push_back(&KE::CMordent::classCMordent);
    classes.push_back(&KE::CArpeggio::classCArpeggio);
    return false;
}

void COrnamentTool::Deactivate(CTool* newTool, bool keepStatus) {
    signtool::ReturnChoiceToNotes(*this);
    CTool::Deactivate(newTool, keepStatus);
}

// Sets the filter that AddSelectableClasses and AcceptsSelection look at, so notes can be selected
// and turned into ornaments as soon as the tool is chosen.
bool COrnamentTool::OnChosenFromPalette(int&, int&, int, int) {
    Manager().SetFilterMode(CToolMgr::kFilterOrnaments);
    return true;
}

// Only the first selected object is looked at. A sign is accepted under any filter, a chord or one
// of its heads only under the ornament filter, and null turns the selection down.
KE::COndrel* COrnamentTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* first = FirstSelected();
    if (!first) return nullptr;
    if (IsSign(first)) return first;
    if (KE::CChord::GetChordOf(first, false))
        return Manager().NoteSelectionFilter() == CToolMgr::kFilterOrnaments ? first : nullptr;
    return nullptr;
}

// Several texts may lead to one command, as "b" and "f" both do for flat. No text occurs twice or
// begins another one, so the order has no effect when the first fit wins; a new entry should keep
// to that or be placed with care.
const std::vector<STypedCommand>* COrnamentTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"tr", CommandId::OrnamentTrill},
        {"t~", CommandId::OrnamentTrillWavy},
        {"mu", CommandId::OrnamentMordentUp},
        {"md", CommandId::OrnamentMordentDown},
        {"tu", CommandId::OrnamentTurnAt},
        {"ta", CommandId::OrnamentTurnAfter},
        {"1t", CommandId::OrnamentTremoloOne},
        {"2t", CommandId::OrnamentTremoloTwo},
        {"au", CommandId::OrnamentArpeggioUp},
        {"ad", CommandId::OrnamentArpeggioDown},
        {"tgn", CommandId::GraceTranscribe},
        {"ac", CommandId::OrnamentAccidentalDialog},
        {"ra", CommandId::NoteRemoveAccidental},
        {"na", CommandId::NoteNatural},
        {"b", CommandId::NoteFlat},
        {"f", CommandId::NoteFlat},
        {"#", CommandId::NoteSharp},
        {"ss", CommandId::NoteSharp},
        {"db", CommandId::NoteDoubleFlat},
        {"df", CommandId::NoteDoubleFlat},
        {"d#", CommandId::NoteDoubleSharp},
        {"ds", CommandId::NoteDoubleSharp},
        {"x", CommandId::NoteDoubleSharp},
        {"4", CommandId::NoteValueQuarter},
        {"8", CommandId::NoteValueEighth},
        {"16", CommandId::NoteValueSixteenth},
        {"32", CommandId::NoteValueThirtySecond},
        {"64", CommandId::NoteValueSixtyFourth},
        {"00", CommandId::NoteNoTuplet},
        {"33", CommandId::NoteTriplet},
        {"55", CommandId::NoteQuintuplet},
    };
    return &table;
}

// The accidental items use the note tool's command ids. While this tool handles them,
// OnToolCommand turns them into accidentals of the selected ornaments. The typed texts after the
// tabs have to match GetTypedCommands.
std::vector<SToolMenuItem> COrnamentTool::GetMenuItems() const {
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::OrnamentTrill, "&Trill displayed as tr\ttr"},
        {CommandId::OrnamentTrillWavy, "&Trill displayed as tr&~~\tt~"},
        {CommandId::OrnamentMordentUp, "Upward turning &mordent\tmu"},
        {CommandId::OrnamentMordentDown, "Downward turning &mordent\tmd"},
        {CommandId::OrnamentTurnAt, "&Turn at note\ttu"},
        {CommandId::OrnamentTurnAfter, "&Turn delayed after note\tta"},
        {CommandId::OrnamentTremoloOne, "&Tremelo on single note or chord\t1t"},
        {CommandId::OrnamentTremoloTwo, "&Tremelo between two notes or chords\t2t"},
        {0, nullptr},
        {CommandId::NoteRemoveAccidental, "remove accidental\tra"},
        {CommandId::NoteDoubleFlat, "double flat\tdf, or db"},
        {CommandId::NoteFlat, "flat\tf or b"},
        {CommandId::NoteNatural, "natural\tna"},
        {CommandId::NoteSharp, "sharp\tss or #"},
        {CommandId::NoteDoubleSharp, "double sharp\tds, or d#, or x"},
        {CommandId::OrnamentAccidentalDialog, "Edit accidental for trill, turn, or mordent (ac)"},
        {0, nullptr},
        {CommandId::OrnamentToNormalNotes, "&Convert ornament to written-out performance\tBackspace"},
        {CommandId::OrnamentDeletePerformance, "&Delete ornament performance\tDel"},
        {CommandId::GraceTranscribe, "&Transcribe grace notes\ttgn"},
        {CommandId::ViewShowOrnaments, "&Show ornaments"},
        {0, nullptr},
        {CommandId::GraceBorrowRight, "Grace note, borrowing time from right\tgnr"},
        {CommandId::GraceBorrowLeft, "Grace note, borrowing time from left\tgnl"},
    };
}

bool COrnamentTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    // Backspace is taken here even if nothing could be converted, so it does not reach the note
    // tool as the other keys do.
    if (key == Qt::Key_Backspace) {
        ConvertToNormalNotes(*this);
        return true;
    }
    return signtool::ForwardKeyToNoteTool(*this, view, key, autoRepeat, shift, ctrl);
}

bool COrnamentTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    SHitOptions options;
    options.mode = KE::kFindNearest;
    // A click that hits nothing returns false, like one outside add mode. Once there is a hit the
    // click counts as handled, even when no undo manager or track lets an ornament be added.
    if (!HitTest(view, point, options)) return false;
    KE::CUndoManager* undo = UndoOf(*this);
    if (!undo || !HitTrack()) return true;
    // The location is copied out of the hit before the step runs, and the step and its measure
    // both use this copy.
    const KE::CLocation at(HitMeasure(), HitSlice());
    MarkChangedMeasure(at.m_measure);
    // Both values of 16 mean no accidental, above and below. The lambda returns the outcome of the
    // conversion, so RunStep learns whether it worked.
    signtool::RunStep(
        *this, QStringLiteral("Add ") + NameOf(currentOrnament),
        [&] {
            Score()->ClearSelection(false);
            return KE::MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(
                *undo, *HitTrack(), at, CodeOf(currentOrnament), 16, 16, PlayedNoteLength());
        },
        at.m_measure);
    return true;
}

bool COrnamentTool::ConvertSelectedNotes(int command) {
    KE::CUndoManager* undo = UndoOf(*this);
    if (!undo) return false;
    // One ornament for each chord, a chord once.
    std::vector<std::pair<KE::CTrack*, KE::CLocation>> places;
    for (KE::COndrel* o : signtool::SelectedObjects(*this))
        if (KE::CChord* chord = KE::CChord::GetChordOf(o, false)) {
            // The conversion finds its chord by track and location, so these are kept instead of
            // the pointer. Three selected heads of one chord give the same pair three times and
            // leave one entry, which keeps the chord from being converted again.
            const std::pair<KE::CTrack*, KE::CLocation> place(chord->GetTrack(), chord->GetChordLocation());
            if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
        }
    if (places.empty()) return false;
    for (const auto& p : places) MarkChangedMeasure(p.second.m_measure);
    const bool ok = signtool::RunStep(*this, QStringLiteral("Convert to ") + NameOf(command), [&] {
        Score()->ClearSelection(false);
        bool any = false;
        // The call stands to the left of "|| any" so that it runs for every place. The other way
        // round, the first success would short-circuit the rest and leave the later chords
        // unconverted. The step succeeds if at least one chord was converted.
        for (const auto& [track, at] : places)
            any = KE::MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo, *track, at, CodeOf(command), 16, 16,
                                                                             PlayedNoteLength()) ||
                  any;
        return any;
    });
    Manager().SetFilterMode(CToolMgr::kFilterOrnaments);
    return ok;
}

// Changes the selected signs that belong to the command's family and do not have that variant yet.
// Choosing the variant they already have leaves the list empty, so no step is made.
bool COrnamentTool::ChangeSelectedVariant(int command) {
    KE::CUndoManager* undo = UndoOf(*this);
    std::vector<KE::COrnament*> signs;
    for (KE::COrnament* sign : SelectedSigns(*this))
        if (SameFamily(*sign, command) && VariantOf(*sign) != command) signs.push_back(sign);
    if (!undo || signs.empty()) return false;
    struct SPlace {
        KE::COrnament* sign;
        KE::CTrack* track;
        KE::CLocation at;
    };
    // Track and location are read before the step because the arpeggio branch still needs them
    // after it has removed the sign.
    std::vector<SPlace> places;
    for (KE::COrnament* sign : signs) {
        places.push_back({sign, sign->GetTrack(), sign->GetStartLocation()});
        MarkChangedMeasure(sign->GetStartLocation().m_measure);
    }
    return signtool::RunStep(*this, QStringLiteral("Change to ") + NameOf(command), [&] {
        Score()->ClearSelection(false);
        for (const SPlace& p : places) {
            if (auto* trill = dynamic_cast<KE::CTrill*>(p.sign)) {
                // Only the look changes between the two trills, so the accidentals are left alone.
                trill->SetWavyLine(undo, command == CommandId::OrnamentTrillWavy);
            } else if (auto* mordent = dynamic_cast<KE::CMordent*>(p.sign)) {
                // A mordent's neighbour changes side: its accidental does not carry over.
                mordent->SetKind(undo, CodeOf(command));
                mordent->SetAccidentals(undo, 16, 16, true);
            } else if (auto* turn = dynamic_cast<KE::CTurn*>(p.sign)) {
                // The accidentals are read before SetKind and written back after it, so the turn
                // keeps them. A turn with 16 above and 1 below still has 16 and 1 after changing
                // from code 4 to 5. The final true has the played notes made anew.
                bool aboveOnly = false, belowOnly = false;
                int above = 16, below = 16;
                turn->GetAccidentals(aboveOnly, belowOnly, above, below);
                turn->SetKind(undo, CodeOf(command));
                turn->SetAccidentals(undo, above, below, true);
            } else {
                // An arpeggio is laid again in the other direction.
                p.sign->RemoveOrnament(undo);
                // If the arpeggio cannot be laid again the step returns false at once, and the
                // signs after it in the list are not reached.
                if (!KE::MaybeConvertNoteOrChordAtLocationToOrnamentPerformance(*undo, *p.track, p.at, CodeOf(command),
                                                                                16, 16, PlayedNoteLength()))
                    return false;
            }
        }
        return true;
    });
}

// Deletes the ornaments behind the selection along with their played notes, and selected grace
// chords. The selection may hold signs, ordinary notes and small notes together; each is traced to
// an ornament link or a grace chord before anything is deleted.
bool COrnamentTool::DeleteWithPerformance() {
    KE::CUndoManager* undo = UndoOf(*this);
    KE::CEngraveServices* services = KE::CEngraveServices::Get();
    std::vector<KE::CEngraveOrnamentLink*> ornaments;
    std::vector<KE::CChord*> graceChords;
    QString name = QStringLiteral("Delete Ornament");
    bool first = true;
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        KE::CEngraveOrnamentLink* ornament = nullptr;
        if (IsSign(o)) {
            ornament = static_cast<KE::COrnament*>(o)->GetEngraveOrnament();
            // The first entry names the step.
            if (first) name = QStringLiteral("Delete ") + QString::fromStdString(o->GetTypeName());
        } else if (KE::CChord* chord = KE::CChord::GetChordOf(o, false)) {
            // A small chord is treated as a grace note and deleted as a chord of its own. A chord
            // of normal size is only a way to find the ornament at its place.
            if (chord->IsSmall()) {
                if (std::find(graceChords.begin(), graceChords.end(), chord) == graceChords.end())
                    graceChords.push_back(chord);
            } else if (services) {
                ornament = services->FindOrnament(chord->GetTrack(), chord->GetChordLocation());
            }
        }
        // Cleared after the first object of whatever kind, so a sign that comes later in the
        // selection does not rename the step.
        first = false;
        // A sign and notes of the same ornament may be selected together. Keeping each link once
        // prevents a second DeleteFromSong on the same ornament.
        if (ornament && std::find(ornaments.begin(), ornaments.end(), ornament) == ornaments.end())
            ornaments.push_back(ornament);
    }
    if (!undo || (ornaments.empty() && graceChords.empty())) return false;
    for (KE::CEngraveOrnamentLink* o : ornaments) {
        KE::CLocation start, end;
        o->GetRange(start, end);
        MarkChangedMeasure(start.m_measure);
    }
    for (KE::CChord* c : graceChords) MarkChangedMeasure(c->GetChordMeasureIndex());
    const bool ok = signtool::RunStep(*this, name, [&] {
        Score()->ClearSelection(false);
        for (KE::CEngraveOrnamentLink* o : ornaments) o->DeleteFromSong(undo, true);
        for (KE::CChord* c : graceChords) KE::CChord::DeleteWithOrnament(c, undo);
        return true;
    });
    Manager().Refresh();
    return ok;
}

void COrnamentTool::DeleteSelection() {
    // DeleteWithPerformance does not test for playback itself, so a caller that goes to it
    // directly has to do so.
    if (!IsPlaying()) DeleteWithPerformance();
}

bool COrnamentTool::SetAccidentalOfSelection(CTool& tool, int code) {
    KE::CUndoManager* undo = UndoOf(tool);
    std::vector<KE::COrnament*> signs;
    // Signs that cannot carry accidentals are dropped here, so a mixed selection still works for
    // the others. If none is left the method returns false without a step.
    for (KE::COrnament* sign : SelectedSigns(tool))
        if (sign->CanHaveAccidentals()) signs.push_back(sign);
    if (!undo || signs.empty()) return false;
    for (KE::COrnament* sign : signs) tool.MarkChangedMeasure(sign->GetStartLocation().m_measure);
    return signtool::RunStep(tool, QStringLiteral("Ornament Accidental"), [&] {
        for (KE::COrnament* sign : signs) {
            bool aboveOnly = false, belowOnly = false;
            int above = 16, below = 16;
            // Both sides are read first so that just one is replaced. With code 1 on a sign that
            // has 16 and 16, a sign with only a lower side becomes 16 above and 1 below; any other
            // becomes 1 above and 16 below.
            sign->GetAccidentals(aboveOnly, belowOnly, above, below);
            // A sign with only a neighbour below takes it there; a turn keeps its lower one.
            (belowOnly ? below : above) = code;
            sign->SetAccidentals(undo, above, below, true);
        }
        return true;
    });
}

// The first selected sign supplies the title and the starting values of the dialog, and the answer
// goes to all selected signs with the same sides. The quiet flag suppresses only the hint shown
// when no sign comes first.
bool COrnamentTool::EditAccidentalsOfSelection(CTool& tool, bool quiet) {
    KE::COndrel* first = tool.FirstSelected();
    if (!first || !IsSign(first)) {
        if (!quiet)
            CPromptService::Current().Ask(
                QStringLiteral("To set the accidental for an ornament, select the ornament symbol first."));
        return false;
    }
    auto* sign = static_cast<KE::COrnament*>(first);
    SOrnamentAccidentals accidentals;
    if (!sign->CanHaveAccidentals() ||
        !sign->GetAccidentals(accidentals.aboveOnly, accidentals.belowOnly, accidentals.above, accidentals.below))
        return false;
    const QString title = QString::fromStdString(sign->GetTypeName()) + QStringLiteral(" Accidental");
    const auto& dialog = CSignToolDialogs::Current().ornamentAccidental;
    // An unset dialog function counts as a cancelled dialog, so nothing changes.
    if (!dialog || !dialog(title, accidentals)) return false;
    KE::CUndoManager* undo = UndoOf(tool);
    std::vector<KE::COrnament*> signs;
    for (KE::COrnament* s : SelectedSigns(tool)) {
        bool aboveOnly = false, belowOnly = false;
        int above = 16, below = 16;
        if (!s->CanHaveAccidentals() || !s->GetAccidentals(aboveOnly, belowOnly, above, below)) continue;
        // The answer covers just the sides the dialog showed. A sign with other sides is left out,
        // so values chosen for both sides do not land on one that has only an upper accidental.
        if (aboveOnly == accidentals.aboveOnly && belowOnly == accidentals.belowOnly) signs.push_back(s);
    }
    if (!undo || signs.empty()) return false;
    for (KE::COrnament* s : signs) tool.MarkChangedMeasure(s->GetStartLocation().m_measure);
    return signtool::RunStep(tool, title, [&] {
        for (KE::COrnament* s : signs)
            s->SetAccidentals(undo, accidentals.above, accidentals.below, accidentals.regenerate);
        return true;
    });
}

// Dissolves the ornaments of the selection into ordinary notes. The step works from tracks and
// ranges gathered beforehand, so it does not hold on to links that it removes itself.
bool COrnamentTool::ConvertToNormalNotes(CTool& tool) {
    KE::CUndoManager* undo = UndoOf(tool);
    KE::CEngraveServices* services = KE::CEngraveServices::Get();
    struct SRange {
        KE::CTrack* track;
        KE::CLocation start, end;
    };
    std::vector<SRange> ranges;
    for (KE::COndrel* o : signtool::SelectedObjects(tool)) {
        KE::CEngraveOrnamentLink* ornament = nullptr;
        KE::CTrack* track = nullptr;
        if (IsSign(o)) {
            ornament = static_cast<KE::COrnament*>(o)->GetEngraveOrnament();
            track = o->GetTrack();
        } else if (KE::CChord* chord = KE::CChord::GetChordOf(o, false)) {
            track = chord->GetTrack();
            // The chord's own link is tried first. The search by track and location is needed only
            // when the chord has none.
            ornament = chord->m_ornamentGroup;
            if (!ornament && services) ornament = services->FindOrnament(track, chord->GetChordLocation());
        }
        // A selected object without an ornament or a track is skipped and does not stop the
        // others.
        if (!ornament || !track) continue;
        SRange r{track, {}, {}};
        ornament->GetRange(r.start, r.end);
        ranges.push_back(r);
        tool.MarkChangedMeasure(r.start.m_measure);
    }
    if (!undo || ranges.empty()) return false;
    return signtool::RunStep(tool, QStringLiteral("Convert Ornament to Normal Notes"), [&] {
        tool.Score()->ClearSelection(false);
        // The ornaments' played notes stay as written notes.
        for (const SRange& r : ranges) KE::RemoveEngraveOrnamentsInRange(undo, *r.track, r.start, r.end, {});
        return true;
    });
}

// Converts grace notes on a span of staves and measures. A complete staff range in the view is
// taken as it stands, with no question asked; otherwise the dialog opens with the whole part as
// its suggestion and may change it.
bool COrnamentTool::TranscribeGraceNotes(CTool& tool) {
    CCantrixView* view = tool.ActiveView();
    KE::CSong* song = tool.Song();
    KE::CUndoManager* undo = UndoOf(tool);
    KE::CStaffArrangement* part = song ? song->GetCurrentPart() : nullptr;
    if (!view || !song || !undo || !part) return false;
    STranscribeGraceRange range;
    KE::CRangeSelectionEngine& region = view->Region();
    if (region.State == KE::CRangeSelectionEngine::kComplete &&
        region.GetRange(range.firstTrack, range.lastTrack, range.start, range.end)) {
        // The staff range is the answer.
    } else {
        // GetRange may already have been called on range without success, so all four fields are
        // set again here. A part without a last staff falls back on the first track.
        KE::POSITION pos = nullptr;
        KE::CStaffDescription* first = part->GetFirstStaffDescription(pos, true);
        range.firstTrack = first ? first->GetTrack() : nullptr;
        KE::CStaffDescription* last = part->GetLastStaffDescription();
        range.lastTrack = last ? last->GetTrack() : range.firstTrack;
        range.start = KE::CLocation();
        // The range ends at the start of the measure whose index equals the count: 12 measures
        // give index 12. The minimum of 1 keeps the range from being empty when the score has no
        // measures.
        range.end.InitAtMeasureStart(std::max<long>(tool.Score()->GetMeasureCount(), 1));
        const auto& dialog = CSignToolDialogs::Current().transcribeGraceNotes;
        if (!dialog || !dialog(*song, range)) return false;
    }
    if (!range.firstTrack || !range.lastTrack) return false;
    tool.MarkChangedMeasure(range.start.m_measure);
    return signtool::RunStep(tool, QStringLiteral("Transcribe Grace Notes"), [&] {
        // The walk follows the staff order of the part. Both end tracks are included, and a range
        // whose first and last track are the same converts that one staff and stops.
        bool inRange = false;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* staff = part->GetFirstStaffDescription(pos, true); staff;
             staff = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = staff->GetTrack();
            if (track == range.firstTrack) inRange = true;
            if (!inRange) {
                // A last track before the first ends the walk.
                if (track == range.lastTrack) break;
                continue;
            }
            // A hidden staff is not converted, but it can still open or close the range, since
            // those tests do not look at the hidden state.
            if (track && staff->GetHiddenState() == 0)
                KE::CTrackGraceNotes::ConvertToAppoggiatura(undo, *track, range.start, range.end);
            if (track == range.lastTrack) break;
        }
        return true;
    });
}

bool COrnamentTool::OnToolCommand(int id) {
    // An empty selection in select mode counts as no selection, so an ornament command then
    // chooses the next ornament instead of editing.
    const bool select = IsSelectMode() && SelectionCount() > 0;
    if (IsOrnamentCommand(id)) {
        if (!select) {
            if (IsSelectMode()) MouseModes().OnAddMode();
            if (id == CommandId::OrnamentGraceKind3 || id == CommandId::OrnamentGraceKind4) {
                // Grace-note entry goes on in the note tool.
                currentOrnament = id;
                if (CTool* note = Manager().NoteTool()) Manager().SwitchToTool(note);
                return true;
            }
            // An ornament command without a code leaves the current ornament as it was but still
            // counts as handled.
            if (CodeOf(id)) currentOrnament = id;
            return true;
        }
        // The first selected object decides for the whole selection: a sign leads to a variant
        // change, anything else to converting chords. The "|| true" reports the command as handled
        // even when nothing could be changed.
        KE::COndrel* first = FirstSelected();
        if (first && IsSign(first)) return ChangeSelectedVariant(id) || true;
        return ConvertSelectedNotes(id) || true;
    }
    if (id >= CommandId::OrnamentPlayedValueBase && id <= CommandId::OrnamentPlayedEighth) {
        // A new value clears the tuplet, while choosing the current value again keeps it. With a
        // triplet set, a different value puts noteTuplet back to 0.
        if (noteValue != id - CommandId::OrnamentPlayedValueBase) noteTuplet = 0;
        noteValue = id - CommandId::OrnamentPlayedValueBase;
        return true;
    }
    if (id >= CommandId::OrnamentPlayedTriplet && id <= CommandId::OrnamentPlayedNoTuplet) {
        noteTuplet = id == CommandId::OrnamentPlayedTriplet ? 3 : id == CommandId::OrnamentPlayedQuintuplet ? 5 : 0;
        return true;
    }
    // The note tool's value and tuplet texts set the played notes here.
    if (id == CommandId::NoteValueQuarter || id == CommandId::NoteValueEighth || id == CommandId::NoteValueSixteenth ||
        id == CommandId::NoteValueThirtySecond || id == CommandId::NoteValueSixtyFourth) {
        // This offset and the one taken from OrnamentPlayedValueBase above both end up in
        // noteValue, so the two command ranges must number the values alike.
        const int value = id - CommandId::NoteValueBase;
        if (noteValue != value) noteTuplet = 0;
        noteValue = value;
        return true;
    }
    if (id >= CommandId::NoteTriplet && id <= CommandId::NoteNoTuplet) {
        noteTuplet = id == CommandId::NoteTriplet ? 3 : id == CommandId::NoteQuintuplet ? 5 : 0;
        return true;
    }
    // Zero falls through to the switch below. An accidental command counts as handled even if no
    // selected sign can take it.
    if (const int code = AccidentalCodeOf(id)) return SetAccidentalOfSelection(*this, code) || true;
    switch (id) {
    case CommandId::OrnamentAccidentalDialog:
        EditAccidentalsOfSelection(*this, false);
        return true;
    case CommandId::OrnamentToNormalNotes:
    case CommandId::GraceToNormal:
        ConvertToNormalNotes(*this);
        return true;
    case CommandId::OrnamentDeletePerformance:
        // Goes through DeleteSelection and not straight to DeleteWithPerformance, because the
        // playback test is there.
        DeleteSelection();
        return true;
    case CommandId::GraceTranscribe:
        TranscribeGraceNotes(*this);
        return true;
    case CommandId::GraceBorrowLeft:
    case CommandId::GraceBorrowRight:
        // The grace-note tool converts the selected notes.
        if (CTool* grace = Manager().Tool(CToolMgr::kGraceNote); grace && grace != this)
            return grace->OnToolCommand(id);
        return false;
    default:
        return CTool::OnToolCommand(id);
    }
}

bool COrnamentTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    // The grace-note tool runs these commands, so it also reports their state. The test against
    // this keeps a tool from asking itself without end.
    if (command == CommandId::GraceBorrowLeft || command == CommandId::GraceBorrowRight)
        if (const CTool* grace = Manager().Tool(CToolMgr::kGraceNote); grace && grace != this)
            return grace->UpdateCmdUI(command, enabled, checked);
    const bool playing = IsPlaying();
    const bool select = IsSelectMode() && SelectionCount() > 0;
    if (IsOrnamentCommand(command)) {
        enabled = !playing;
        if (!select) {
            checked = command == currentOrnament;
            return true;
        }
        // Signs of other families count on neither side. With one upward and one downward mordent
        // selected, both counters are 1 for either mordent command and the mark becomes 2, for
        // mixed; a trill in the same selection makes no difference.
        int with = 0, without = 0;
        for (KE::COrnament* sign : SelectedSigns(*this))
            if (SameFamily(*sign, command)) (VariantOf(*sign) == command ? with : without)++;
        checked = with && without ? 2 : with ? 1 : 0;
        return true;
    }
    if (command >= CommandId::OrnamentPlayedValueBase && command <= CommandId::OrnamentPlayedEighth) {
        enabled = !select;
        checked = command - CommandId::OrnamentPlayedValueBase == noteValue;
        return true;
    }
    if (command >= CommandId::OrnamentPlayedTriplet && command <= CommandId::OrnamentPlayedNoTuplet) {
        enabled = !select;
        checked = noteTuplet == (command == CommandId::OrnamentPlayedTriplet      ? 3
                                 : command == CommandId::OrnamentPlayedQuintuplet ? 5
                                                                                  : 0);
        return true;
    }
    if (AccidentalCodeOf(command) || command == CommandId::OrnamentAccidentalDialog) {
        bool any = false;
        for (KE::COrnament* sign : SelectedSigns(*this)) any = any || sign->CanHaveAccidentals();
        // Without a selection the commands stay available. With one, a single sign that can have
        // accidentals is enough, as SetAccidentalOfSelection passes over the others.
        enabled = !playing && (!select || any);
        return true;
    }
    if (command == CommandId::OrnamentDeletePerformance || command == CommandId::OrnamentToNormalNotes) {
        KE::COndrel* first = FirstSelected();
        KE::CChord* chord = first ? KE::CChord::GetChordOf(first, false) : nullptr;
        // Only the first selected object is tested. A note counts if its chord is small or belongs
        // to an ornament; chord is null for anything that is not part of a chord, so it is checked
        // before use.
        enabled = !playing && IsSelectMode() && first &&
                  (IsSign(first) || (chord && (chord->IsSmall() || chord->m_ornamentGroup)));
        return true;
    }
    if (command == CommandId::GraceTranscribe || command == CommandId::GraceToNormal) {
        enabled = !playing;
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
