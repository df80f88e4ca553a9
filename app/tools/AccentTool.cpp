/*
 * Adds, removes and moves the accents and fermatas of chords. OnToolCommand is the switch: with a
 * selection in select mode a command edits the selected chords, otherwise it sets currentCode,
 * placement or staccatoReplaceMode, which OnLButtonDown uses at the next click. The edits gather
 * their targets first, mark the measures as changed and then pass the change with its name to
 * RunStep. UpdateCmdUI follows the same split, showing the selection's state or the tool's
 * settings.
 */
#include "app/tools/AccentTool.h"

#include <algorithm>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PromptService.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/EngraveLink.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace CX {

namespace {

bool Carries(const KE::CChord& chord, int code) {
    const KE::CArticulation* a = chord.GetArticulation();
    // One articulation object has places for two kinds, so both are compared.
    return a && (a->GetFirstKind() == code || a->GetSecondKind() == code);
}

// The chords (rests skipped) of the selected chords, note heads and articulations, each once.
std::vector<KE::CChord*> SelectedChords(const CTool& tool) {
    std::vector<KE::CChord*> chords;
    // Several heads of one chord lead to the same chord; the search keeps it from being edited
    // twice.
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (KE::CChord* chord = signtool::ChordOf(o, false))
            if (std::find(chords.begin(), chords.end(), chord) == chords.end()) chords.push_back(chord);
    return chords;
}

// Where the marks of the placement go: 1 at the note head is the flipped side.
bool FlipOf(int placement) { return placement == 1; }

}  // namespace

CAccentTool::CAccentTool(CToolMgr& manager) : CTool(manager) {}

QString CAccentTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Accent") : QStringLiteral("Accent");
}

bool CAccentTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    // Chords and rests can be picked only under the accents filter, articulations under any.
    // AcceptsSelection applies the same filter to a selected chord.
    if (Manager().NoteSelectionFilter() == CToolMgr::kFilterAccents) {
        classes.push_back(&KE::CChord::classCChord);
        classes.push_back(&KE::CRest::classCRest);
    }
    classes.push_back(&KE::CArticulation::classCArticulation);
    return false;
}

bool CAccentTool::OnChosenFromPalette(int&, int&, int, int) {
    Manager().SetFilterMode(CToolMgr::kFilterAccents);
    return true;
}

KE::COndrel* CAccentTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* first = FirstSelected();
    if (!first) return nullptr;
    if (first->GetRuntimeClass() == &KE::CArticulation::classCArticulation) return first;
    if (KE::CChord::GetChordOf(first, false))
        return Manager().NoteSelectionFilter() == CToolMgr::kFilterAccents ? first : nullptr;
    return nullptr;
}

const std::vector<STypedCommand>* CAccentTool::GetTypedCommands() const {
    // Static, because the caller gets a pointer to it. Both square brackets lead to the same
    // fermata.
    static const std::vector<STypedCommand> table = {
        {".", CommandId::AccentStaccato},      {"-", CommandId::AccentTenuto},
        {"v", CommandId::AccentLight},         {">", CommandId::AccentMedium},
        {"^", CommandId::AccentStrong},        {"db", CommandId::AccentDownBow},
        {"ub", CommandId::AccentUpBow},        {"+", CommandId::AccentSnapPizzicato},
        {"f", CommandId::AccentFermata},       {"[", CommandId::AccentSquareFermata},
        {"]", CommandId::AccentSquareFermata}, {"n", CommandId::AccentAtNoteHead},
        {"s", CommandId::AccentAtStem},        {"r.", CommandId::AccentStaccatoReplace},
    };
    return &table;
}

std::vector<SToolMenuItem> CAccentTool::GetMenuItems() const {
    // The text after a tab only shows the keys; GetTypedCommands holds the accent keys that work,
    // so the two lists must agree.
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::AccentStaccato, "&Stacatto\t."},
        {CommandId::AccentLight, "&Light accent\tv"},
        {CommandId::AccentTenuto, "&Tenuto\t-"},
        {CommandId::AccentMedium, "&Medium accent\t>"},
        {CommandId::AccentStrong, "St&rong accent\t^"},
        {CommandId::AccentSnapPizzicato, "Snap &pizzicato\t+"},
        {CommandId::AccentDownBow, "&Down bow\tdb"},
        {CommandId::AccentUpBow, "&Up bow\tub"},
        {CommandId::AccentFermata, "&Fermata\tf"},
        {CommandId::AccentSquareFermata, "S&quare fermata\t[ or ]"},
        {0, nullptr},
        {CommandId::AccentAtNoteHead, "Place at &notehead\tn"},
        {CommandId::AccentAtStem, "Place accent at &stem\ts"},
        {0, nullptr},
        {CommandId::AccentStaccatoReplace, "Replace note and rest with stacatto\tr."},
    };
}

bool CAccentTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    return signtool::ForwardKeyToNoteTool(*this, view, key, autoRepeat, shift, ctrl);
}

KE::CChord* CAccentTool::ChordAtClick(CCantrixView* view, QPoint point) {
    // HitTest comes first: it finds the track, measure and slice that the searches below use.
    if (!HitTest(view, point)) return nullptr;
    KE::CScore& score = *Score();
    // Voice 0 is the single voice; failing that, 1 is looked up as the upper voice and 2 as the
    // lower, and one found alone is taken.
    if (KE::CChord* single = KE::FindChordAt(score, HitTrack(), HitMeasure(), HitSlice(), 0)) return single;
    KE::CChord* upper = KE::FindChordAt(score, HitTrack(), HitMeasure(), HitSlice(), 1);
    KE::CChord* lower = KE::FindChordAt(score, HitTrack(), HitMeasure(), HitSlice(), 2);
    if (!upper || !lower) return upper ? upper : lower;
    // Between the voices the nearer chord wins; halfway goes to the lower voice.
    auto dc = view->ClientContextForRegion();
    const QPoint p = view->DeviceToPage(point);
    const KE::CRect up = upper->GetAbsoluteBounds(dc.get());
    const KE::CRect down = lower->GetAbsoluteBounds(dc.get());
    // y grows downward, so the left side is the distance below the upper chord and the right side
    // that above the lower one. With the upper ending at 100 and the lower starting at 140, 119
    // gives 19 against 21, the upper; 120 gives 20 against 20, the lower.
    return p.y() - up.bottom >= down.top - p.y() ? lower : upper;
}

bool CAccentTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    if (currentCode == kNoCode && !staccatoReplaceMode) {
        CPromptService::Current().Ask(
            QStringLiteral("Select one or two accents that will be added to chords where you click the mouse."));
        return false;
    }
    KE::CChord* chord = ChordAtClick(view, point);
    if (!chord) return false;
    // ReplaceWithStaccato works on the selection, so the clicked chord is made the whole selection
    // first. The click counts as handled even when no rest follows the chord.
    if (staccatoReplaceMode) {
        Score()->ClearSelection(false);
        Score()->SelectObject(chord, 1);
        ReplaceWithStaccato();
        return true;
    }
    // A clicked rest can take a fermata but no other mark.
    const bool fermata = currentCode == KE::kArtFermata;
    if (chord->IsRest() && !fermata) {
        StatusBar()->ShowTimedMessage(QStringLiteral("Cannot add accent to rest"));
        return false;
    }
    const long measure = chord->GetChordMeasureIndex();
    MarkChangedMeasure(measure);
    signtool::RunStep(
        *this, fermata ? QStringLiteral("Add Fermata") : QStringLiteral("Add Accent"),
        [&] {
            chord->AddArticulationMark(currentCode, FlipOf(placement));
            Score()->ClearSelection(false);
            return true;
        },
        measure);
    return true;
}

// Gives 0 when no chord has the mark, 1 when all the marked chords have it and 2 for a mixture. A
// chord without marks is not counted: a staccato chord beside a bare one gives 1 for staccato,
// beside a tenuto chord 2.
int CAccentTool::SelectionCheckOf(int code) const {
    int with = 0, without = 0;
    for (KE::CChord* chord : SelectedChords(*this)) {
        if (!chord->GetArticulation()) continue;
        (Carries(*chord, code) ? with : without)++;
    }
    return with && without ? 2 : with ? 1 : 0;
}

bool CAccentTool::ToggleCode(int code) {
    std::vector<KE::CChord*> chords = SelectedChords(*this);
    if (chords.empty()) return false;
    // Decided once for the whole selection: a mixed state (2) adds the mark to all the chords, and
    // only the full state (1) removes it.
    const bool adding = SelectionCheckOf(code) != 1;
    const QString name = !adding                   ? QStringLiteral("Remove Accent or Fermata")
                         : code == KE::kArtFermata ? QStringLiteral("Add Fermata")
                                                   : QStringLiteral("Add Accent");
    for (KE::CChord* chord : chords) MarkChangedMeasure(chord->GetChordMeasureIndex());
    return signtool::RunStep(*this, name, [&] {
        for (KE::CChord* chord : chords) {
            if (!adding) {
                chord->RemoveArticulationMark(code);
                continue;
            }
            // A chord's marks keep the side they have.
            const KE::CArticulation* existing = chord->GetArticulation();
            chord->AddArticulationMark(code, existing ? existing->GetFlip() : FlipOf(placement));
        }
        return true;
    });
}

bool CAccentTool::SetPlacement(int value) {
    // Gathers each articulation once, since several selected heads may lead to it. The tool's own
    // placement is left as it is, so later clicks keep their side.
    std::vector<KE::CArticulation*> marks;
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        KE::CChord* chord = signtool::ChordOf(o, false);
        KE::CArticulation* a = chord ? chord->GetArticulation() : nullptr;
        if (a && std::find(marks.begin(), marks.end(), a) == marks.end()) marks.push_back(a);
    }
    if (marks.empty()) return false;
    for (KE::CArticulation* a : marks) MarkChangedMeasure(a->GetChord()->GetChordMeasureIndex());
    return signtool::RunStep(
        *this, value == 1 ? QStringLiteral("Place accent at notehead") : QStringLiteral("Place accent at stem end"),
        [&] {
            for (KE::CArticulation* a : marks) a->SetFlip(FlipOf(value));
            return true;
        });
}

bool CAccentTool::DeleteArticulations() {
    std::vector<KE::CEngraveLink*> records;
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        KE::CChord* chord = signtool::ChordOf(o, false);
        KE::CArticulation* a = chord ? chord->GetArticulation() : nullptr;
        if (!a || !a->GetEngrave()) continue;
        // Compared by engrave record, because it is the record that gets deleted: a second route
        // to it would delete it twice.
        if (std::find(records.begin(), records.end(), a->GetEngrave()) != records.end()) continue;
        records.push_back(a->GetEngrave());
        MarkChangedMeasure(chord->GetChordMeasureIndex());
    }
    if (records.empty()) return false;
    return signtool::RunStep(*this, QStringLiteral("Delete Accent or Fermata"), [&] {
        // Cleared before the deletion, so that the selection does not keep pointing at removed
        // marks.
        Score()->ClearSelection(false);
        for (KE::CEngraveLink* record : records) record->DeleteFromSong(Song()->GetActiveUndoManager(), false);
        return true;
    });
}

void CAccentTool::DeleteSelection() {
    if (!IsPlaying()) DeleteArticulations();
}

bool CAccentTool::ReplaceWithStaccato() {
    KE::CScore* score = Score();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!score || !conductor) return false;
    struct SRun {
        KE::CChord* chord;
        long length;
    };
    // All runs are measured before the first edit, so that no length is read from a chord already
    // changed.
    std::vector<SRun> runs;
    for (KE::CChord* chord : SelectedChords(*this)) {
        // The rests that directly follow the chord in its voice (a single-voice rest counts for either voice).
        long end = conductor->GetTickOfLocation(chord->GetEndLocation());
        const long start = conductor->GetTickOfLocation(chord->GetChordLocation());
        // Moves along the end of the unbroken chain. For a note of 240 ticks at 0 followed by two
        // rests of 240 it ends at 720, and 720 becomes the note's length.
        long last = end;
        for (KE::COndrel* o = score->FindNeighbourChord(chord->GetFirstNoteHead(), true, false); o;
             o = score->FindNeighbourChord(o, true, false)) {
            auto* rest = dynamic_cast<KE::CRest*>(o);
            // A rest has to start exactly where the chain ends; a note, a gap or an overlap stops
            // the search.
            if (!rest || conductor->GetTickOfLocation(rest->GetChordLocation()) != last) break;
            if (rest->m_voice != chord->m_voice && rest->m_voice != 0) break;
            last = conductor->GetTickOfLocation(rest->GetEndLocation());
        }
        // Without a following rest there is no time to take, so the chord stays as it is.
        if (last == end) continue;
        runs.push_back({chord, last - start});
        MarkChangedMeasure(chord->GetChordMeasureIndex());
    }
    if (runs.empty()) return false;
    return signtool::RunStep(*this, QStringLiteral("Change Note and Rest to Stacatto Note"), [&] {
        for (const SRun& run : runs) {
            // If a head refuses the new length, the edit stops there and hands false to RunStep.
            run.chord->AddArticulationMark(KE::kArtStaccato, FlipOf(placement));
            // The note takes the rests' time.
            for (KE::CNoteHead* head : run.chord->GetNoteHeads())
                if (!head->ChangeDuration(run.length, 1, false)) return false;
        }
        return true;
    });
}

bool CAccentTool::OnToolCommand(int id) {
    // Select mode with nothing selected counts as choosing a setting, not as editing.
    const bool editSelection = IsSelectMode() && SelectionCount() > 0;
    // The accent commands have consecutive ids in the order of the articulation codes, so the
    // distance from AccentStaccato is the code. Both orders must stay in step.
    if (id >= CommandId::AccentStaccato && id <= CommandId::AccentStaccato + 10) {
        // The command counts as handled even when the edit changed nothing.
        if (editSelection) return ToggleCode(id - CommandId::AccentStaccato) || true;
        // With nothing selected to edit, choosing an accent prepares the next click, which needs
        // add mode.
        if (IsSelectMode()) MouseModes().OnAddMode();
        currentCode = id - CommandId::AccentStaccato;
        staccatoReplaceMode = 0;
        return true;
    }
    if (id == CommandId::AccentAtNoteHead || id == CommandId::AccentAtStem) {
        const int value = id == CommandId::AccentAtNoteHead ? 1 : 0;
        if (editSelection) return SetPlacement(value) || true;
        placement = value;
        return true;
    }
    if (id == CommandId::AccentStaccatoReplace) {
        if (editSelection) return ReplaceWithStaccato() || true;
        // A click in this mode needs no chosen accent; a stored code is kept but not applied.
        staccatoReplaceMode = 1;
        return true;
    }
    return CTool::OnToolCommand(id);
}

bool CAccentTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool select = IsSelectMode() && SelectionCount() > 0;
    if (command >= CommandId::AccentStaccato && command <= CommandId::AccentStaccato + 10) {
        enabled = !IsPlaying();
        // With a selection the check shows the chords' state, 0, 1 or 2; without one it shows the
        // accent the next click adds, and none in replace mode.
        checked = select ? SelectionCheckOf(command - CommandId::AccentStaccato)
                         : !staccatoReplaceMode && command == CommandId::AccentStaccato + currentCode;
        return true;
    }
    if (command == CommandId::AccentAtNoteHead || command == CommandId::AccentAtStem) {
        enabled = !IsPlaying();
        const int value = command == CommandId::AccentAtNoteHead ? 1 : 0;
        if (!select) {
            checked = placement == value;
            return true;
        }
        int same = 0, other = 0;
        // Chords without marks have no side and are left out of the count.
        for (KE::CChord* chord : SelectedChords(*this))
            if (const KE::CArticulation* a = chord->GetArticulation()) (a->GetFlip() == FlipOf(value) ? same : other)++;
        checked = same && other ? 2 : same ? 1 : 0;
        return true;
    }
    if (command == CommandId::AccentStaccatoReplace) {
        enabled = !IsPlaying();
        // With a selection the check is left as the caller passed it, since replacing is an action
        // with no state to show.
        if (!select) checked = staccatoReplaceMode != 0;
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
