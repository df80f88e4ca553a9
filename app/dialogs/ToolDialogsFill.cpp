// The edit tools' dialog seams answered by the program's dialogs. The tools'
// slots carry only values; the song and places a dialog also needs come from
// the score view the tools work in.
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "app/devicewindow/DeviceWindowOpener.h"
#include "app/devicewindow/MidiDeviceConfigFrameWnd.h"
#include "app/devicewindow/MidiDeviceConfigView.h"
#include "app/dialogs/BracketStaffGroupNameDlg.h"
#include "app/dialogs/ClefDlg.h"
#include "app/dialogs/DynamicMarkDlg.h"
#include "app/dialogs/EndingDlg.h"
#include "app/dialogs/MeterDlg.h"
#include "app/dialogs/NoteVelocityConstantDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/RangeValueDlgs.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/QVApp.h"
#include "app/tools/BarToolDialogs.h"
#include "app/tools/NoteToolDialogs.h"
#include "app/tools/SignToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"

namespace CX {

// Returns the view of the active main frame as soon as it meets one, else the first score view
// found among the other frames, else null. The fallback matters when no main frame is active, for
// instance while another window has the focus. Callers have to expect null: slots that need a song
// return false on it, the others merely pass it on as the dialog's parent.
CCantrixView* ToolDialogView() {
    CCantrixView* any = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* frame = dynamic_cast<CCantrixMainFrame*>(top))
            if (auto* view = dynamic_cast<CCantrixView*>(frame->GetActiveScoreView())) {
                if (top == QApplication::activeWindow()) return view;
                if (!any) any = view;
            }
    return any;
}

namespace {

// Builds the location form the range dialogs take from the plain measure index that the tool slots
// carry.
KE::CLocation measureStart(long measure) {
    KE::CLocation location;
    location.InitAtMeasureStart(LONG(measure));
    return location;
}

// The last measure a region's end covers: an end at the start of a later
// measure closes the measure before it.
long lastMeasureOf(const KE::CLocation& from, const KE::CLocation& to) {
    // With a region from measure 4 to measure 8 at tick 0 the result is 7, while an end at tick
    // 120 of measure 8 gives 8. The first test keeps a region that starts and ends at the same
    // barline from shrinking to a measure before its start. A slice that is not normal is not
    // asked for its ticks and keeps its measure.
    if (to.m_measure > from.m_measure && to.m_slice.IsNormal() && to.m_slice.ToTicks() == 0) return to.m_measure - 1;
    return to.m_measure;
}

// The delay tap-in of the playback device; it stays open beside the score.
void openDeviceDelay() {
    if (CQVApp* app = GetQVApp()) OpenDeviceDelay(*app, nullptr, app->GetMainWindow());
}

}  // namespace

// The editing slots share one contract with the tools: the dialog runs modally, a cancel returns
// false with the arguments untouched, and only an accepted dialog writes its values back through
// the references. The slots capture nothing and look up the view at each call, so they stay valid
// when score windows open and close.
void FillBarToolDialogs(CBarToolDialogs& d) {
    d.ending = [](CBarToolDialogs::SEnding& ending) {
        CCantrixView* view = ToolDialogView();
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song) return false;
        int number = 0, beat = 0, tick = 0;
        // The dialog shows a measure number rather than an index, so the location is converted
        // through the song. Beat and tick are filled as well but not used here.
        CRangeDlg::LocationToNumbers(*song, measureStart(ending.measure), false, number, beat, tick);
        // The open flag travels as a line-end code, 0 for open and 1 for closed; the assignment
        // after exec turns it back with the test for 0.
        CEndingDlg dialog(number, ending.length, ending.open ? 0 : 1, unsigned(ending.numbers), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        ending.numbers = int(dialog.Mask());
        ending.length = dialog.Length();
        ending.open = dialog.LineEnd() == 0;
        return true;
    };
    d.clef = [](long& clef) {
        CClefDlg dialog(int(clef), ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        clef = dialog.ClefCode();
        return true;
    };
    d.clefInRange = [](KE::CTrack*& track, long& fromMeasure, long& toMeasure, long& clef) {
        CCantrixView* view = ToolDialogView();
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song) return false;
        // The slot's last measure is inclusive but the dialog's end is a location, so the end
        // passed is the start of the measure after it. Measures 2 to 4 go in as the starts of 2
        // and 5, and lastMeasureOf turns an unchanged end back into 4.
        CSetClefInRangeDlg dialog(song, track, measureStart(fromMeasure), measureStart(toMeasure + 1), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        track = dialog.FromStaff();
        fromMeasure = dialog.FromLocation().m_measure;
        toMeasure = lastMeasureOf(dialog.FromLocation(), dialog.ToLocation());
        clef = dialog.ClefCode();
        // An accepted dialog without a staff still counts as a refusal. The measures and the clef
        // have been written by then, so a caller must go by the result and not by the values.
        return track != nullptr;
    };
    // The key signature dialog is filled by the key dialogs' own family.
    d.meter = [](CBarToolDialogs::SMeter& meter) {
        // The upbeat and the show mode are results only: the dialog is not given their incoming
        // values, yet both are overwritten on acceptance.
        CMeterDlg dialog(int(meter.from), int(meter.to), meter.song, meter.split, meter.meter, meter.grouping,
                         ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        meter.meter = dialog.Meter();
        meter.grouping = dialog.Grouping();
        meter.from = dialog.FromIndex();
        meter.to = dialog.ToIndex();
        meter.split = dialog.Split();
        meter.upbeat = dialog.Upbeat();
        meter.showMode = dialog.ShowMode();
        return true;
    };
    d.scaleMeter = [](long& from, long& to) {
        // Whatever the caller holds in from and to is not shown; both are pure outputs, in ticks.
        CScaleMeterDlg dialog(ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        from = dialog.FromTicks();
        to = dialog.ToTicks();
        return true;
    };
    d.barsPerLine = [](int& count, CBarToolDialogs::SMeasureRange& range) {
        CCantrixView* view = ToolDialogView();
        KE::CSong* song = view ? view->GetSong() : nullptr;
        // The score is needed besides the song because its current location is handed to the
        // dialog.
        if (!song || !view->GetScore()) return false;
        CBarsPerLineDlg dialog(song, view->GetScore()->GetCurrentLocation(), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        count = dialog.BarsPerLine();
        // The range handed back counts measures one higher than m_measure does. A region from the
        // start of measure 0 to the start of measure 4 becomes 1 to 4, since lastMeasureOf gives
        // 3.
        range.from = dialog.FromLocation().m_measure + 1;
        range.to = lastMeasureOf(dialog.FromLocation(), dialog.ToLocation()) + 1;
        return true;
    };
    d.layoutDefault = [](CBarToolDialogs::SMeasureRange& range, int& mask) {
        CCantrixView* view = ToolDialogView();
        KE::CSong* song = view ? view->GetSong() : nullptr;
        if (!song || !view->GetScore()) return false;
        CLayoutDefaultDlg dialog(song, view->GetScore()->GetCurrentLocation(), view);
        if (dialog.exec() != QDialog::Accepted) return false;
        mask = int(dialog.KindsMask());
        // Uses the same one-higher, inclusive numbering as the range in barsPerLine; the two slots
        // fill the same range type and should stay in step.
        range.from = dialog.FromLocation().m_measure + 1;
        range.to = lastMeasureOf(dialog.FromLocation(), dialog.ToLocation()) + 1;
        return true;
    };
    d.bracketNames = [](std::string& full, std::string& abbreviated) {
        CBracketStaffGroupNameDlg dialog(ToolDialogView());
        dialog.SetNames(QString::fromStdString(full), QString::fromStdString(abbreviated));
        if (dialog.exec() != QDialog::Accepted) return false;
        full = dialog.Name().toStdString();
        abbreviated = dialog.Abbreviation().toStdString();
        return true;
    };
    d.dynamicMark = [](int& type, int& position) {
        CDynamicMarkDlg dialog(type, position, ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        type = dialog.TypeCode();
        position = dialog.PositionCode();
        return true;
    };
    d.adjustmentMeter = [](KE::CMeterDef& meter, KE::CMeterDef& grouping) {
        // This form of the meter dialog takes no measure range or song, so just the meter and its
        // grouping are carried back.
        CMeterDlg dialog(meter, grouping, ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        meter = dialog.Meter();
        grouping = dialog.Grouping();
        return true;
    };
    d.deviceDelay = &openDeviceDelay;
    // Reports false when there is no application object, as well as when opening the document
    // fails.
    d.openDocument = [](const QString& path) { return GetQVApp() && GetQVApp()->OpenDocumentFile(path); };
}

void FillSignToolDialogs(CSignToolDialogs& d) {
    // The song comes from the caller here, so the view serves only as the parent and a null view
    // does not stop the dialog.
    d.transcribeGraceNotes = [](KE::CSong& song, STranscribeGraceRange& range) {
        CTranscribeGraceNotesDlg dialog(&song, range.firstTrack, range.lastTrack, range.start, range.end,
                                        ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        range.firstTrack = dialog.FromStaff();
        range.lastTrack = dialog.ToStaff();
        range.start = dialog.FromLocation();
        range.end = dialog.ToLocation();
        return true;
    };
}

void FillNoteToolDialogs(CNoteToolDialogs& d) {
    d.noteVelocity = [](int& velocity, bool& useForNewNotes) {
        CNoteVelocityConstantDlg dialog(velocity, useForNewNotes, ToolDialogView());
        if (dialog.exec() != QDialog::Accepted) return false;
        velocity = dialog.Velocity();
        useForNewNotes = dialog.UseForNewNotes();
        return true;
    };
}

// Writes into the sets that the Current() calls return. It has to run before a tool calls one of
// these slots, and running it again just assigns the same slots anew.
void FillToolDialogs() {
    FillBarToolDialogs(CBarToolDialogs::Current());
    FillSignToolDialogs(CSignToolDialogs::Current());
    FillNoteToolDialogs(CNoteToolDialogs::Current());
}

}  // namespace CX
