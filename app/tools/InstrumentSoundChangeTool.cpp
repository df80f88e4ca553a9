/*
 * Places, edits, shifts and describes instrument sound changes on a staff. A click in add mode
 * creates a change, selects it and runs the sound dialog inside the same edit, so a cancelled
 * dialog undoes the whole add. EditSound works on the first selected change, which is why the add
 * must select its new object before calling it. The device found from the staff's output name is
 * required for editing, but the hover description manages without one. MeasureFeedback fills the
 * two hover lines that PaintFeedback later draws, so measuring has to come first.
 */
#include "app/tools/InstrumentSoundChangeTool.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "app/shell/MidiConfigService.h"
#include "app/tools/TextToolDialogs.h"
#include "app/tools/ToolMenu.h"
#include "app/view/CantrixView.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/InstrumentSoundChange.h"

namespace CX {

namespace {

const char* const kNoDeviceMessage =
    "An instrument sound for this staff cannot be added or edited, because this staff is not assigned to a valid "
    "output device.  Please use the Staff Setup command first to assign this staff to a valid device.";

// Finds the device through the staff's output device name. The answer is null without a current
// configuration, without a track or with an empty name, so callers must test it before use.
KE::CMidiDevice* deviceOfTrack(KE::CTrack* track) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    if (!config || !track || track->GetOutputDeviceName().empty()) return nullptr;
    return config->FindDevice(track->GetOutputDeviceName());
}

}  // namespace

bool CInstrumentSoundChangeTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CInstrumentSoundChange::classCInstrumentSoundChange);
    return false;
}

KE::COndrel* CInstrumentSoundChangeTool::AcceptsSelection(int /*paletteCommand*/) {
    return FirstSelectedOf<KE::CInstrumentSoundChange>();
}

// With no change selected, or with its signs shown, the answer is false and OnKeyDown keeps
// ordinary keys away from the text tool.
bool CInstrumentSoundChangeTool::WantsTypedChars() const {
    auto* change = FirstSelectedOf<KE::CInstrumentSoundChange>();
    // Typing edits the label only where the part hides the signs.
    return change && change->SignsHidden();
}

const CRuntimeClass* CInstrumentSoundChangeTool::GetTextClass() const {
    return &KE::CInstrumentSoundChange::classCInstrumentSoundChange;
}

QString CInstrumentSoundChangeTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Instrument") : QStringLiteral("Instrument Sound Change");
}

std::vector<SToolMenuItem> CInstrumentSoundChangeTool::GetMenuItems() const {
    return {{CommandId::InstrumentEditSound, "Edit sound details\tShift + Enter"},
            {CommandId::ViewShowInstrumentSoundChanges, "Show instrument sound change symbols\tqsis"},
            {0, nullptr},
            {CommandId::TextFontProperties, "Font properties...\tCtrl + F"},
            {CommandId::TextLarger, "      increase size\tCtrl + NumPad+"},
            {CommandId::TextSmaller, "      decrease size\tCtrl + NumPad-"},
            {CommandId::TextBold, "      bold\tCtrl + B"},
            {CommandId::TextItalic, "      italic\tCtrl + I"},
            {0, nullptr},
            {CommandId::InstrumentShiftRight, "Shift instrument sound right\tShift + RightArrow"},
            {CommandId::InstrumentShiftLeft, "      left\tShift + LeftArrow"}};
}

KE::CInstrumentSoundChange* CInstrumentSoundChangeTool::GetSelectedChange(KE::CTrack*& track, KE::CMidiDevice*& device,
                                                                          bool warn) const {
    // Both outputs are cleared first, so they are null rather than stale when no change is
    // selected. A returned change does not imply a device: callers that need one have to check it
    // separately. The warning is given only when there is a change, so an empty selection stays
    // silent.
    track = nullptr;
    device = nullptr;
    auto* change = FirstSelectedOf<KE::CInstrumentSoundChange>();
    if (!change) return nullptr;
    track = change->GetTrack();
    device = deviceOfTrack(track);
    if (!device && warn) Inform(QString::fromLatin1(kNoDeviceMessage), false);
    return change;
}

// Fills a request from the selected change, lets the dialog alter it and writes the bank, program
// and text back only on OK. An unset dialog slot acts like Cancel. The false result matters to the
// caller in OnLButtonDown, which passes it on to make the add fail.
bool CInstrumentSoundChangeTool::EditSound(bool insideAdd) {
    KE::CTrack* track = nullptr;
    KE::CMidiDevice* device = nullptr;
    KE::CInstrumentSoundChange* change = GetSelectedChange(track, device, true);
    if (!change || !track || !device) return false;
    SSoundChangeRequest request;
    request.song = Song();
    request.track = track;
    request.device = device;
    LONG bank = 0, program = 0;
    change->GetBankProgram(bank, program);
    request.bank = int(bank);
    request.program = int(program);
    request.text = QString::fromStdString(change->GetTextPtr());
    auto& dialog = CTextToolDialogs::Current().soundChange;
    if (!dialog || !dialog(request)) return false;
    auto apply = [&] {
        change->SetBankProgram(request.bank, request.program);
        change->SetText(request.text.toStdString());
        return true;
    };
    // The add is already running its own edit, so the values are written directly; opening a
    // second edit here would split the work from the step that has to take it back on failure.
    if (insideAdd) return apply();
    KE::CLocation at;
    change->GetLocation(at);
    return RunEdit(QStringLiteral("Edit Instrument Sound Change"), at.m_measure, apply);
}

// Returns false when the click is not handled: outside add mode, or when nothing is hit. Once a
// staff is hit the click counts as handled, even if the staff has no device or the dialog is
// cancelled.
bool CInstrumentSoundChangeTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!view || !IsAddMode()) return false;
    // Where the click hits, never where the pointer passed last.
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    KE::CScore* score = Score();
    KE::CSong* song = Song();
    KE::CTrack* track = HitTrack();
    if (!score || !song || !track) return false;
    KE::CLocation at(HitMeasure(), HitSlice());
    // A hit on a slice that is not a normal one is moved to tick 0 of the same measure, so the
    // change gets a regular time position.
    if (!at.m_slice.IsNormal()) at.m_slice = KE::CSlice::FromTicks(0);
    ClearSelectionAndStatus();
    // Without a device there is nothing to choose from: no step at all.
    if (!deviceOfTrack(track)) {
        Inform(QString::fromLatin1(kNoDeviceMessage), false);
        return true;
    }
    const bool added = RunEdit(QStringLiteral("Add Instrument Sound Change"), at.m_measure, [&] {
        KE::CInstrumentSoundChange* change = KE::CInstrumentSoundChange::AddInstrumentSoundChange(*score, track, at);
        if (!change) return false;
        // The new change must be the only selected object before EditSound runs, since EditSound
        // looks up its target through the selection and would otherwise find nothing or another
        // change.
        score->ClearSelection(false);
        score->SelectObject(change, 1);
        if (!EditSound(true)) return false;
        // A change at the very start is the staff's own sound too.
        if (at.m_measure == 0 && at.m_slice.ToTicks() == 0) {
            // Read back after the dialog, so the staff receives the values the user just chose.
            // The assignment uses the song's undo manager and happens within the add's edit.
            LONG bank = 0, program = 0;
            change->GetBankProgram(bank, program);
            track->SetInstrumentSound(song->GetUndoManager(), int(bank), int(program), false);
        }
        return true;
    });
    // The rolled-back change leaves the drawn measure: draw it again.
    if (!added) view->EngraveAndLayout(at.m_measure, true);
    return true;
}

bool CInstrumentSoundChangeTool::OnLButtonDblClk(CCantrixView* /*view*/, Qt::KeyboardModifiers /*flags*/,
                                                 QPoint /*point*/) {
    return EditSound(false);
}

// In add mode there is no change to edit yet, so the user is told to click. With nothing selected
// in select mode, the tool is asked to enter add mode and the EditSound call that follows finds no
// change and returns without a message.
void CInstrumentSoundChangeTool::EditSelection() {
    if (IsAddMode()) {
        Inform(QStringLiteral("Click the mouse in some staff and location where you want an instrument sound change."),
               false);
        return;
    }
    EnterAddModeIfNothingSelected();
    EditSound(false);
}

// The location is read before the move, so the edit is opened on the measure the change starts
// from. The result of the move becomes the result of the edit, and false also comes back when no
// change is selected.
bool CInstrumentSoundChangeTool::ShiftSoundChange(bool right) {
    auto* change = FirstSelectedOf<KE::CInstrumentSoundChange>();
    if (!change) return false;
    KE::CLocation at;
    change->GetLocation(at);
    return RunEdit(QStringLiteral("Shift Instrument Sound Position"), at.m_measure,
                   [&] { return change->MoveToNeighbourSlice(right); });
}

// Shift with Left or Right is consumed even when no change is selected, and it is tested before
// typing, so these keys shift the sound and do not reach the text tool while the label is being
// typed.
bool CInstrumentSoundChangeTool::OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) {
    if (shift && !ctrl && (key == Qt::Key_Right || key == Qt::Key_Left)) {
        ShiftSoundChange(key == Qt::Key_Right);
        return true;
    }
    if (WantsTypedChars()) return CTextTool::OnKeyDown(view, key, autoRepeat, shift, ctrl);
    return false;
}

bool CInstrumentSoundChangeTool::OnToolCommand(int id) {
    switch (id) {
    case CommandId::ToolEditObject:
    case CommandId::InstrumentEditSound:
    case CommandId::InstrumentEditSoundAlt:
        EditSelection();
        return true;
    case CommandId::InstrumentShiftRight:
    case CommandId::InstrumentShiftLeft:
        ShiftSoundChange(id == CommandId::InstrumentShiftRight);
        return true;
    default:
        return CTextTool::OnToolCommand(id);
    }
}

bool CInstrumentSoundChangeTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    // These commands act on a selection, so they are greyed without one as well as during
    // playback. The check state is left as the caller set it.
    if (command == CommandId::InstrumentShiftRight || command == CommandId::InstrumentShiftLeft ||
        command == CommandId::TextFontProperties) {
        enabled = !IsPlaying() && SelectionCount() > 0;
        return true;
    }
    return CTextTool::UpdateCmdUI(command, enabled, checked);
}

// Builds the bank line from the best information at hand: the device's bank name with its select
// text, else the bare number. The patch line falls back to a number whenever no name was found,
// whether the device, the bank or the program is unknown. Programs are stored from 0 and shown
// from 1, so program 0 reads "Patch: 1".
void CInstrumentSoundChangeTool::DescribeSound(KE::CInstrumentSoundChange& change, KE::CMidiDevice* device,
                                               QString& first, QString& second) {
    LONG bank = 0, program = 0;
    change.GetBankProgram(bank, program);
    first.clear();
    second.clear();
    if (device) {
        std::string select;
        device->FormatBankSelect(int(bank), select);
        if (KE::CMidiBank* known = device->FindBank(int(bank))) {
            first = QStringLiteral("%1 (%2)").arg(QString::fromStdString(known->GetName()),
                                                  QString::fromStdString(select));
            if (KE::CMidiProgram* patch = known->FindProgram(int(program)))
                second = QStringLiteral("%1 (%2)").arg(QString::fromStdString(patch->GetName())).arg(program + 1);
        } else if (bank < 128) {
            first = QStringLiteral("Bank Select: %1").arg(bank);
        } else {
            // Larger bank numbers are split into two 7-bit controller values. Bank 300 gives 300
            // >> 7 = 2 and 300 & 127 = 44, shown as Ctrl0=2 Ctrl32=44, and 2 * 128 + 44 is 300
            // again.
            first = QStringLiteral("Bank Select: Ctrl0=%1 Ctrl32=%2").arg(bank >> 7).arg(bank & 127);
        }
    } else {
        // Without a device only the low 16 bits are shown, so a stored bank of -1 appears as
        // 65535.
        first = QStringLiteral("Bank Select: %1").arg(bank & 0xffff);
    }
    if (second.isEmpty()) second = QStringLiteral("Patch: %1").arg(program + 1);
}

// Clears the hover lines before anything can fail, so leaving a change empties them and
// PaintFeedback draws nothing. The hit test needs page coordinates, while the returned box stays
// in view coordinates. An empty rectangle means there is nothing to show.
QRect CInstrumentSoundChangeTool::MeasureFeedback(CCantrixView* view, QPoint point) {
    m_hoverFirst.clear();
    m_hoverSecond.clear();
    KE::CScorePage* page = view ? view->GetCurrentPage() : nullptr;
    auto dc = view ? view->ClientContextForRegion() : nullptr;
    if (!page || !dc) return {};
    const QPoint at = view->DeviceToPage(point);
    auto* change = dynamic_cast<KE::CInstrumentSoundChange*>(page->FindObjectAtAbsPoint(
        dc.get(), at.x(), at.y(), nullptr, &KE::CInstrumentSoundChange::classCInstrumentSoundChange, 0));
    if (!change) return {};
    DescribeSound(*change, deviceOfTrack(change->GetTrack()), m_hoverFirst, m_hoverSecond);
    const QFontMetrics metrics(view->font());
    const int width = std::max(metrics.horizontalAdvance(m_hoverFirst), metrics.horizontalAdvance(m_hoverSecond)) + 8;
    const int height = 2 * metrics.height() + 8;
    const int cursor = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    QRect box(point + QPoint(cursor / 2, cursor / 2), QSize(width, height));
    // A box that would cross the right or bottom edge flips to the other side of the pointer. With
    // an icon size of 16, a view 400 wide, the pointer at x 380 and a box 100 wide, the box would
    // span 388 to 487; its right edge moves to 372 and its left to 273.
    if (box.right() > view->width()) box.moveRight(point.x() - cursor / 2);
    if (box.bottom() > view->height()) box.moveBottom(point.y() - cursor / 2);
    return box;
}

void CInstrumentSoundChangeTool::PaintFeedback(CCantrixView* view, QPainter& painter) {
    const QRect box = FeedbackRect();
    if (box.isEmpty() || m_hoverFirst.isEmpty() || !view) return;
    painter.save();
    // The fill stops 4 pixels short of the box on the right and bottom. As measuring added 8 to
    // the text size and the text starts 2 pixels in, a 2 pixel margin remains on each side of the
    // widest line.
    painter.fillRect(box.adjusted(0, 0, -4, -4), QColor(255, 255, 0));
    painter.setPen(Qt::black);
    painter.setFont(view->font());
    const QFontMetrics metrics(view->font());
    painter.drawText(box.topLeft() + QPoint(2, metrics.ascent() + 2), m_hoverFirst);
    painter.drawText(box.topLeft() + QPoint(2, metrics.ascent() + metrics.height() + 2), m_hoverSecond);
    painter.restore();
}

}  // namespace CX
