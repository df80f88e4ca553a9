/*
 * Changes the meter of a range of measures and makes a copy of the song with scaled note values. A
 * click in add mode or the edit command picks the measures, and both go to SetTimeSignature, which
 * fills a request, lets the dialog alter it and applies it in one edit step. Scaling instead
 * changes the tempo inside a step, writes a MIDI file, ends the step with false and hands the file
 * to the opener. The dialogs are callbacks in CBarToolDialogs, and an unset one counts as
 * cancelled.
 */
#include "app/tools/MeterTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/Meter.h"

namespace CX {

bool CMeterTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CMeter::classCMeter));
    return false;
}

KE::COndrel* CMeterTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedOf<KE::CMeter>(); }

QString CMeterTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Meter") : QStringLiteral("Meter");
}

std::vector<SToolMenuItem> CMeterTool::GetMenuItems() const {
    return {{CommandId::MeterChange, "&Change meter\tShift + Enter"},
            {CommandId::MeterScale, "Scale (multiply or divide) meter"}};
}

const std::vector<STypedCommand>* CMeterTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> none;
    return &none;
}

// Both ends are inclusive measure indexes. False comes back for a missing measure, a cancelled
// dialog, an empty range or an edit that did not go through.
bool CMeterTool::SetTimeSignature(long from, long to) {
    KE::CSong* song = Song();
    KE::CScore* score = Score();
    KE::CConductor* conductor = Conductor();
    if (!song || !conductor || !conductor->GetMeasureAt(int(from))) return false;
    CBarToolDialogs::SMeter request;
    request.song = song;
    bool split = false;
    try {
        // A split measure starts a group whose next measure shares its
        // number; near the song's end the boundary test alone says yes for
        // any measure numbered apart from the one before.
        const int next = int(from) + 1;
        split = KE::CMeasureNumbering::IsMeasureNumberBoundary(*song, int(from)) != 0 &&
                next < int(song->GetMeasureNumberList().size()) &&
                KE::CMeasureNumbering::SharesMeasureNumberWithPrevious(*song, next) != 0;
    } catch (const std::exception&) {
        // A failure while reading the measure numbering counts as not split, so the dialog still
        // opens with the ordinary meter.
        split = false;
    }
    KE::CConductorMeasure* cm = conductor->GetMeasureAt(int(from));
    // The meter displayed in a split measure can differ from the conductor's, so the dialog starts
    // from the displayed one where there is one.
    request.meter = split && cm->HasDisplayedMeter() ? cm->GetDisplayedMeter() : conductor->GetMeter(int(from));
    request.grouping = conductor->GetBeatGrouping(int(from));
    // The run end is the first measure past the run: a run from 4 with its end at 9 gives 8 as the
    // last measure.
    if (to < 0) to = conductor->FindMeterRunEnd(int(from)) - 1;
    request.from = from;
    request.to = to;
    request.split = split;
    request.upbeat = cm->IsUpbeat() != 0;
    auto& dialog = CBarToolDialogs::Current().meter;
    if (!dialog || !dialog(request)) return false;
    from = request.from;
    // The dialog may have changed both ends. With 10 measures an answer of 3 to 20 is cut to 3 to
    // 9, and a start of 12 leaves nothing to change.
    to = std::min<long>(request.to, conductor->GetMeasureCount() - 1);
    if (to < from) return false;
    score->ClearSelection(false);
    const bool done = RunEdit(QStringLiteral("Set Time Signature"), from, [&] {
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        // A split measure only gets a new displayed meter; the last measure, grouping, upbeat and
        // visibility in the request are not used.
        if (request.split) {
            conductor->GetMeasureAt(int(from))->SetDisplayedMeter(undo, request.meter);
            score->RepaginateAfterSongChange(from);
            return true;
        }
        StatusBar()->SetMessage(QStringLiteral("Changing the meter may take a while..."));
        long last = to;
        const KE::CMeterDef old = conductor->GetMeter(int(from));
        if (from == to && old.GetMeasureTicks() < request.meter.GetMeasureTicks()) {
            // The longer meter first takes the room of one more measure after this one.
            KE::CMeterDef before, groupingBefore, after, groupingAfter;
            // Going from 3/4 to 4/4 on a single measure, the split falls after three quarters and
            // leaves 1/4. One measure of that meter goes in after `from`, and `last` moves up by
            // one so that the call below covers both.
            request.meter.SplitAt(KE::CSlice::FromTicks(old.GetMeasureTicks()), before, groupingBefore, after,
                                  groupingAfter);
            score->InsertMeasures(from + 1, 1, after, groupingAfter);
            last = to + 1;
        }
        // The second argument is a count, so 4 to 6 gives 3. A refusal ends the edit with false
        // before the upbeat and visibility are touched.
        if (!score->SetMeterOfMeasures(from, last - from + 1, request.meter, request.grouping, true)) return false;
        conductor->SetUpbeat(undo, int(from), request.upbeat);
        conductor->SetMeterVisibility(undo, int(from), int(last), request.showMode);
        song->MarkAllMeasuresDirty(true);
        return true;
    });
    StatusBar()->ClearMessage();
    if (done) {
        score->WaitForLayout();
        KE::CMeterPtr ptr(score, FirstVisibleTrack(), from);
        score->SelectPtrIfAllowed(&ptr);
    }
    return done;
}

// With 5 to 8 as the view's range, a click in 6 offers 5 to 8, while a click in 12 passes -1 and
// takes the run from 12 on. The click counts as handled even when the dialog is cancelled.
bool CMeterTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    SHitOptions options;
    options.mode = KE::kFindNearest;
    if (!HitTest(view, point, options)) return false;
    long from = HitMeasure(), to = -1;
    KE::CLocation start, end;
    if (ViewRange(start, end) && start.m_measure <= from && end.m_measure >= from) {
        from = start.m_measure;
        to = end.m_measure;
    }
    SetTimeSignature(from, to);
    return true;
}

void CMeterTool::EditSelection() {
    EnterAddModeIfNothingSelected();
    if (KE::CMeter* meter = FirstSelectedOf<KE::CMeter>()) {
        KE::CLocation at;
        if (meter->GetCellLocation(at)) SetTimeSignature(at.m_measure, -1);
        return;
    }
    KE::CLocation start, end;
    if (ViewRange(start, end)) {
        SetTimeSignature(start.m_measure, end.m_measure);
        return;
    }
    if (IsAddMode()) Inform(QStringLiteral("Click in the measure where you want to change the meter."));
}

QString CMeterTool::SafeFileComponent(const QString& title) {
    QString out;
    for (QChar c : title) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control || c == ':') continue;
        out += c;
    }
    while (out.startsWith('.')) out.remove(0, 1);
    // The cut comes after trimming and keeps at most 64 UTF-16 units. "Act 1/2: Finale" comes out
    // as "Act 12 Finale", and a title with nothing left becomes "Song".
    out = out.trimmed().left(64);
    return out.isEmpty() ? QStringLiteral("Song") : out;
}

QString CMeterTool::ScaleMeter() {
    long from = 480, to = 480;
    auto& dialog = CBarToolDialogs::Current().scaleMeter;
    if (!dialog || !dialog(from, to) || from <= 0 || to <= 0) return {};
    CCantrixView* view = ActiveView();
    KE::CSong* song = Song();
    if (!view || !song) return {};
    StatusBar()->SetMessage(QStringLiteral("Scale Meter in progress..."));
    // A private folder of its own: nobody else can put a file at the name.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/cantrix-scale-XXXXXX"));
    if (!folder.isValid()) {
        StatusBar()->ClearMessage();
        return {};
    }
    const QString path = folder.filePath(SafeFileComponent(QString::fromStdString(song->GetTitle())) + ".mid");
    // The song is written under this second name and renamed when complete, so a failed write
    // never leaves half a file at `path`.
    const QString part = path + QStringLiteral(".part");
    bool written = false;
    if (!BeginToolEdit(QStringLiteral("Scale Meter (temporary)"), 0, true)) {
        StatusBar()->ClearMessage();
        return {};
    }
    try {
        // The scaling puts the old tempo back where its range ends: past the
        // last event, not at the end of all ticks, or the file would run on for days.
        KE::CConductor* conductor = Conductor();
        const std::int32_t end = std::max<std::int32_t>(conductor->GetSongEndTick(), conductor->GetLastEventTick()) + 1;
        // From 480 to 240 the tempo factor is 0.5 while the file's ratio is 480/240, the
        // reciprocal, so the halved note values still sound at the old speed. The float casts
        // matter: integer division would give 0.
        KE::ScaleTempoInRange(song->GetActiveUndoManager(), conductor->GetEventStream(), float(to) / float(from), 0,
                              end);
        // The file's division carries the ratio: its reader sees every value scaled.
        KE::CMidiExportOptions options;
        options.tempoNumerator = int(from);
        options.tempoDenominator = int(to);
        written = bool(KE::SaveSongAsMidiFile(*song, part.toStdString(), options));
    } catch (const KE::COndrelException&) {
        // The failure is only noted here, so that the edit step below is still ended and the tempo
        // change dropped.
        written = false;
    }
    // The tempo change was only for the copy.
    EndToolEdit(false);
    StatusBar()->ClearMessage();
    if (!written) {
        QFile::remove(part);
        Inform(QStringLiteral("The scaled song could not be written."), false);
        return {};
    }
    // The folder is static and shared by later scalings, so a file of the same title may already
    // be there, and QFile::rename does not overwrite.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        Inform(QStringLiteral("The scaled song could not be written."), false);
        return {};
    }
    auto& open = CBarToolDialogs::Current().openDocument;
    if (open) open(path);
    Inform(QStringLiteral("The scaled song has been saved in the temporary file %1 displayed here.").arg(path), false);
    return path;
}

bool CMeterTool::OnToolCommand(int id) {
    if (id == CommandId::MeterChange) {
        EditSelection();
        return true;
    }
    if (id == CommandId::MeterScale) {
        ScaleMeter();
        return true;
    }
    return CTool::OnToolCommand(id);
}

bool CMeterTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (command == CommandId::MeterChange) {
        // Changing the meter is off during playback; `checked` keeps the caller's value for both
        // commands.
        enabled = !IsPlaying();
        return true;
    }
    if (command == CommandId::MeterScale) {
        enabled = true;
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
