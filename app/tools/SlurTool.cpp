/*
 * Adds slurs by click and edits the selected ones. Commands arrive through OnToolCommand, or as
 * plain arrows through OnPlainArrow; the add commands only store the kind, which AddMark reads at
 * the next click. Edits of existing slurs follow one path: collect the selected slurs, mark the
 * measure each starts in, then change them all inside RunMarkEdit as one named step. The side
 * setting is shared between adding and fitting, and whatever is not handled here falls through to
 * the spanning object base class.
 */
#include "app/tools/SlurTool.h"

#include <QGuiApplication>

#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMenu.h"
#include "app/view/CantrixView.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Slur.h"
#include "scrivel/symbols/SlurEdits.h"

namespace CX {

namespace {

// The articulation code of an accent.
constexpr LONG kAccentMark = 3;

// Finds the chord of one voice at a place. A rest counts as no chord, so callers can go on to
// another voice on null.
KE::CChord* chordAt(KE::CScore& score, KE::CTrack* track, const KE::CLocation& at, int voice) {
    KE::CChordPtr ptr(&score, track, at.m_measure, at.m_slice, voice);
    auto* chord = dynamic_cast<KE::CChord*>(ptr.Resolve(false));
    return chord && !chord->IsRest() ? chord : nullptr;
}

// Lays the slur out again between the chords at its ends.
void relayout(KE::CSlur& slur, KE::COndrelDC* dc, bool placeAbove) {
    KE::CChord *first = nullptr, *second = nullptr;
    slur.GetEndChords(first, second);
    // A slur with a missing end chord keeps its present shape, since the layout needs both ends.
    if (!first || !second) return;
    slur.Relayout(dc, first, slur.GetStartLocation(), second, slur.GetEndLocation(),
                  placeAbove ? KE::ESlurPlacement::Above : KE::ESlurPlacement::Below);
}

}  // namespace

const CRuntimeClass* CSlurTool::MarkClass() const { return &KE::CSlur::classCSlur; }

QString CSlurTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Slur") : QStringLiteral("Slur");
}

QString CSlurTool::MovePrefix(bool end) const {
    return end ? QStringLiteral("Move Phrase Mark End to ") : QStringLiteral("Move Phrase Mark Start to ");
}

// The text after the tab shows the key for the command; an entry with id 0 and no text separates
// groups. The single letters must agree with the table in GetTypedCommands.
std::vector<SToolMenuItem> CSlurTool::GetMenuItems() const {
    return {{CommandId::SlurAcross, "Add slur across &multiple notes\tm"},
            {CommandId::SlurPair, "      slur between &pair of notes\tp"},
            {CommandId::SlurAccentAndSlur, "      accent and slur to next note\t>"},
            {0, nullptr},
            {CommandId::SlurFitAbove, "Fit slur &above notes\ta"},
            {CommandId::SlurFitBelow, "      &below notes\tb"},
            {0, nullptr},
            {CommandId::SlurMoveUp, "Move slur &up\tUp Arrow"},
            {CommandId::SlurMoveDown, "      &down\tDown Arrow"},
            {CommandId::SlurMoveLeft, "      &left\tLeft Arrow"},
            {CommandId::SlurMoveRight, "      &right\tRight Arrow"},
            {0, nullptr},
            {CommandId::SlurBowOut, "Bow slur &out\to"},
            {CommandId::SlurBowIn, "      &in\ti"},
            {0, nullptr},
            {CommandId::SlurEndNext, "Extend end to next measure\te + Right Arrow"},
            {CommandId::SlurEndPrevious, "Move end to previous measure\te + Left Arrow"},
            {CommandId::SlurStartPrevious, "Extend start to previous measure\ts + Left Arrow"},
            {CommandId::SlurStartNext, "Move start to next measure\ts + Right Arrow"}};
}

const std::vector<STypedCommand>* CSlurTool::GetTypedCommands() const {
    // The table is static because the caller receives a pointer to it, which must stay valid after
    // the return.
    static const std::vector<STypedCommand> table = {
        {"a", CommandId::SlurFitAbove}, {"b", CommandId::SlurFitBelow},      {"m", CommandId::SlurAcross},
        {"p", CommandId::SlurPair},     {">", CommandId::SlurAccentAndSlur}, {"o", CommandId::SlurBowOut},
        {"i", CommandId::SlurBowIn}};
    return &table;
}

void CSlurTool::EditSelection() {
    ShowMessage(QStringLiteral("Drag the start or end handle of the Slur mark to change its length."));
}

// Adds the slur of the chosen kind at the last hit and returns it, or null when nothing could be
// added. Only the two kinds that reach to the next note use the side setting; the plain kind takes
// its side from the click.
KE::CSpanningObject* CSlurTool::AddMark(CCantrixView* view) {
    KE::CScore& score = *Score();
    KE::CTrack* track = HitTrack();
    const KE::CLocation at(HitMeasure(), HitSlice());
    auto dc = view->ClientContextForRegion();
    switch (addKind) {
    case CommandId::SlurAccentAndSlur: {
        // Voice 0 is tried first, then the voice matching the slur's side, then the remaining one.
        // With above = 1 the order is 0, 1, 2; with above = 0 it is 0, 2, 1.
        KE::CChord* chord = chordAt(score, track, at, 0);
        if (!chord) {
            const int preferred = above ? 1 : 2, other = above ? 2 : 1;
            chord = chordAt(score, track, at, preferred);
            if (!chord) chord = chordAt(score, track, at, other);
        }
        if (!chord) return nullptr;
        // The chord is found before the slur is made, so a place without a chord leaves the score
        // untouched. The accent's flag is the reverse of the slur's: above = 1 adds the slur with
        // true and the accent with false.
        KE::CSlur* slur = KE::AddSlurToNextNote(score, track, at, above != 0, dc.get());
        // No next note: the accent goes back with the refused step.
        if (slur) chord->AddArticulationMark(kAccentMark, above == 0);
        return slur;
    }
    case CommandId::SlurPair:
        return KE::AddSlurToNextNote(score, track, at, above != 0, dc.get());
    // A hit at staff position 3 gives a slur above, one at position 4 a slur below.
    default:
        // Above when the click is above the staff's middle line.
        return KE::AddSlur(score, track, at, HitXOffset(), HitYInStaff(), HitStaffPosition() < 4);
    }
}

// Once the drag has settled the end, the slur is shaped anew from the chords it now joins, on the
// side it already has. It works on the first selected object, which must be a slur.
void CSlurTool::OnAddDragFinished() {
    CCantrixView* view = ActiveView();
    auto* slur = dynamic_cast<KE::CSlur*>(FirstSelected());
    if (!view || !slur) return;
    auto dc = view->ClientContextForRegion();
    relayout(*slur, dc.get(), slur->IsAbove());
}

// Override cursors stack in Qt, so the flag lets one drag push only one. A second push would need
// a second restore, and the pointer would stay blank after the drag.
void CSlurTool::OnBeginObjectDrag() {
    // The slur shows where the pointer is.
    if (!m_cursorHidden) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorHidden = true;
}

void CSlurTool::OnEndObjectDrag() {
    CSpanningObjectTool::OnEndObjectDrag();
    // Restores only what OnBeginObjectDrag pushed; without the flag, an end with no matching begin
    // could pop a cursor set elsewhere.
    if (m_cursorHidden) QGuiApplication::restoreOverrideCursor();
    m_cursorHidden = false;
}

bool CSlurTool::FitAboveOrBelow(bool fitAbove) {
    // In add mode the choice is stored before the selection is looked at, so it holds for the next
    // slur even when nothing is selected and the method answers false.
    if (IsAddMode()) above = fitAbove ? 1 : 0;
    const std::vector<KE::CSlur*> slurs = SelectedOf<KE::CSlur>();
    CCantrixView* view = ActiveView();
    if (slurs.empty() || !view) return false;
    for (KE::CSlur* s : slurs) MarkChangedMeasure(s->GetStartLocation().m_measure);
    auto dc = view->ClientContextForRegion();
    return RunMarkEdit(fitAbove ? QStringLiteral("Fit Slur Above Notes") : QStringLiteral("Fit Slur Below Notes"), [&] {
        // The requested side replaces the one each slur had. A slur that relayout skips does not
        // stop the others, and the step is still kept.
        for (KE::CSlur* s : slurs) relayout(*s, dc.get(), fitAbove);
        return true;
    });
}

// Moves all selected slurs one way as a single step. Direction, step name and step id are chosen
// together and must stay matched; Up is the starting value, so any command not listed in the
// switch moves up.
bool CSlurTool::MoveSlur(int command) {
    const std::vector<KE::CSlur*> slurs = SelectedOf<KE::CSlur>();
    if (slurs.empty()) return false;
    KE::ESlurMove direction = KE::ESlurMove::Up;
    QString name = QStringLiteral("Move Slur ");
    unsigned id = kMoveUpId;
    switch (command) {
    case CommandId::SlurMoveDown:
        direction = KE::ESlurMove::Down, name += QStringLiteral("Down"), id = kMoveDownId;
        break;
    case CommandId::SlurMoveLeft:
        direction = KE::ESlurMove::Left, name += QStringLiteral("Left"), id = kMoveLeftId;
        break;
    case CommandId::SlurMoveRight:
        direction = KE::ESlurMove::Right, name += QStringLiteral("Right"), id = kMoveRightId;
        break;
    default:
        name += QStringLiteral("Up");
        break;
    }
    for (KE::CSlur* s : slurs) MarkChangedMeasure(s->GetStartLocation().m_measure);
    return RunMarkEdit(
        name,
        [&] {
            for (KE::CSlur* s : slurs) {
                // The geometry is a local copy: moving it changes nothing in the slur until it is
                // set back.
                KE::CSlurGeometry geometry = s->GetSlurGeometry();
                KE::MoveSlurGeometry(geometry, direction);
                s->SetSlurGeometry(geometry);
            }
            return true;
        },
        id);
}

bool CSlurTool::BowSlur(bool out) {
    const std::vector<KE::CSlur*> slurs = SelectedOf<KE::CSlur>();
    if (slurs.empty()) return false;
    for (KE::CSlur* s : slurs) MarkChangedMeasure(s->GetStartLocation().m_measure);
    // "Bow Slur End" is the program's own name for bowing in.
    return RunMarkEdit(out ? QStringLiteral("Bow Slur Out") : QStringLiteral("Bow Slur End"), [&] {
        for (KE::CSlur* s : slurs) {
            KE::CSlurGeometry geometry = s->GetSlurGeometry();
            // Bowing needs the slur's side as well as the direction, because outward is up for a
            // slur above the notes and down for one below.
            KE::BowSlurGeometry(geometry, out, s->IsAbove());
            s->SetSlurGeometry(geometry);
        }
        return true;
    });
}

// Without a selected slur the key is left unhandled. With one it counts as handled even if the
// move is refused. Any key other than left, right or up moves down, so callers should pass arrows
// only.
bool CSlurTool::OnPlainArrow(CCantrixView* /*view*/, int key) {
    if (SelectedOf<KE::CSlur>().empty()) return false;
    switch (key) {
    case Qt::Key_Left:
        MoveSlur(CommandId::SlurMoveLeft);
        break;
    case Qt::Key_Right:
        MoveSlur(CommandId::SlurMoveRight);
        break;
    case Qt::Key_Up:
        MoveSlur(CommandId::SlurMoveUp);
        break;
    default:
        MoveSlur(CommandId::SlurMoveDown);
        break;
    }
    return true;
}

// True means the command was recognised, not that it changed the score: the results of the edits
// are dropped. Commands that move a slur's start or end go to the base class.
bool CSlurTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::SlurAcross:
    case CommandId::SlurPair:
    case CommandId::SlurAccentAndSlur:
        SetAddKind(id);
        return true;
    case CommandId::SlurFitAbove:
    case CommandId::SlurFitBelow:
        FitAboveOrBelow(id == CommandId::SlurFitAbove);
        return true;
    case CommandId::SlurMoveUp:
    case CommandId::SlurMoveDown:
    case CommandId::SlurMoveLeft:
    case CommandId::SlurMoveRight:
        MoveSlur(id);
        return true;
    case CommandId::SlurBowOut:
    case CommandId::SlurBowIn:
        BowSlur(id == CommandId::SlurBowOut);
        return true;
    default:
        return CSpanningObjectTool::OnToolCommand(id);
    }
}

// Answers the state of the slur commands. The add kinds and the fit commands depend only on
// playback, while moving, bowing and changing the ends also need select mode.
bool CSlurTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    switch (command) {
    case CommandId::SlurAcross:
    case CommandId::SlurPair:
    case CommandId::SlurAccentAndSlur:
        enabled = !IsPlaying();
        checked = addKind == command ? CToolMenu::kChecked : CToolMenu::kUnchecked;
        return true;
    case CommandId::SlurFitAbove:
    case CommandId::SlurFitBelow:
        enabled = !IsPlaying();
        // The check mark shows the stored side, which matters only for adding: with above = 0, Fit
        // Below is checked and Fit Above is not. Outside add mode the caller's value stays as it
        // was.
        if (IsAddMode())
            checked = (above != 0) == (command == CommandId::SlurFitAbove) ? CToolMenu::kChecked
                                                                           : CToolMenu::kUnchecked;
        return true;
    case CommandId::SlurMoveUp:
    case CommandId::SlurMoveDown:
    case CommandId::SlurMoveLeft:
    case CommandId::SlurMoveRight:
    case CommandId::SlurBowOut:
    case CommandId::SlurBowIn:
    case CommandId::SlurEndNext:
    case CommandId::SlurEndPrevious:
    case CommandId::SlurStartPrevious:
    case CommandId::SlurStartNext:
        enabled = IsSelectMode() && !IsPlaying();
        return true;
    default:
        return CSpanningObjectTool::UpdateCmdUI(command, enabled, checked);
    }
}

}  // namespace CX
