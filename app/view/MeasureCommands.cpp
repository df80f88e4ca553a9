/*
 * Deletes a range of measures, transcribes the rhythms of tracks anew and switches parts between
 * concert and transposed pitch. OnCommand dispatches by id, and OnUpdate disables the same
 * commands during playback, which the handlers also check for themselves. Each of the three
 * changes asks its questions first, so Cancel leaves no edit to roll back, and then works between
 * BeginEdit and EndEditAt. An engine exception while deleting or transcribing is shown in the
 * status line and ends the edit with EndEdit(false).
 */
#include "app/view/MeasureCommands.h"

#include <QApplication>

#include <algorithm>
#include <vector>

#include "app/shell/PromptService.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/SplitCommands.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {
namespace {

constexpr long kLyricTolerance = 60;

KE::CUndoManager* undoOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetActiveUndoManager() : nullptr;
}

}  // namespace

bool CMeasureCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case kCmdDeleteMeasures:
        DeleteMeasures(view);
        return true;
    case kCmdRetranscribe:
        Retranscribe(view);
        return true;
    case CommandId::StaffTransposeActual:
    case CommandId::StaffTransposeInstrumentKey:
        // The id counts as handled even when the wizard cannot open, as during playback.
        if (!view.IsPlaying() && view.CommandDialogs().transposeWizard)
            view.CommandDialogs().transposeWizard(id == CommandId::StaffTransposeActual);
        return true;
    case kCmdShowConcertPitches:
        ShowPitches(view, false);
        return true;
    case kCmdShowTransposedPitches:
        ShowPitches(view, true);
        return true;
    default:
        return false;
    }
}

bool CMeasureCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& /*text*/) {
    switch (id) {
    case kCmdDeleteMeasures:
    case kCmdRetranscribe:
    case CommandId::StaffTransposeActual:
    case CommandId::StaffTransposeInstrumentKey:
        enabled = !view.IsPlaying();
        return true;
    case kCmdShowConcertPitches:
    case kCmdShowTransposedPitches: {
        enabled = !view.IsPlaying();
        KE::CStaffArrangement* part = view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
        // Without a part transposed is false, so the concert item carries the tick; the two items
        // act as a pair of which one is checked.
        const bool transposed = part && part->GetShowTransposedPitches();
        checked = id == kCmdShowTransposedPitches ? transposed : !transposed;
        return true;
    }
    default:
        return false;
    }
}

void CMeasureCommands::DeleteMeasures(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    KE::CScore* score = view.GetScore();
    auto& ask = view.CommandDialogs().deleteMeasures;
    if (view.IsPlaying() || !song || !score || !song->GetConductor() || !ask) return;
    const int count = song->GetConductor()->GetMeasureCount();
    int first = 0;
    int last = 0;
    CRangeSelection& region = view.Region();
    if (region.State == KE::CRangeSelectionEngine::kComplete) {
        first = region.StartLocation.m_measure;
        // A region ending on the first slice of a measure does not take in that measure: from
        // measure 4 to the start of 8 gives 4 to 7, but to a later point in 8 gives 4 to 8. The
        // max keeps one measure when the region both starts and ends at the start of 4.
        last = std::max(first, int(region.EndLocation.m_measure) - (region.EndLocation.m_slice.IsZero() ? 1 : 0));
    } else {
        first = last = int(std::max(0L, view.GetCurrentPageMeasure()));
    }
    if (!ask(first, last)) return;
    // The dialog's answer is brought into the song, and last is held at or above first, so that
    // the count passed to DeleteMeasures is at least 1.
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view.ShowStatusText(QStringLiteral("Deleting measure . . ."));
    // Deleting the song's end leaves the view on the page before it.
    long page = first;
    // Of 20 measures, deleting 10 to 19 leaves the view on 9, deleting 4 to 7 leaves it on 4,
    // where the old measure 8 now stands, and deleting all of them gives 0.
    if (last >= count - 1) page = std::max(0, first - 1);
    view.SetCurrentPageMeasure(page);
    if (!view.BeginEdit(QStringLiteral("Delete Measures"))) {
        QApplication::restoreOverrideCursor();
        return;
    }
    bool ok = true;
    try {
        // Takes a start and a count, so 4 to 7 is passed as 4 and 4.
        score->DeleteMeasures(first, last - first + 1);
    } catch (const KE::COndrelException& e) {
        ok = false;
        view.ShowStatusText(QString::fromStdString(e.GetMessage()));
    }
    QApplication::restoreOverrideCursor();
    // Leaves before the region is cleared and with the engine's message still in the status line.
    if (!ok) return view.EndEdit(false);
    // The region's locations refer to measures that have just gone.
    region.Clear();
    if (view.EndEditAt(KE::kAllMeasures)) view.ShowStatusText(QString());
    view.SetCurrentPageMeasure(page);
    view.EngraveAndLayout(page, true);
}

void CMeasureCommands::Retranscribe(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    auto& ask = view.CommandDialogs().retranscribe;
    if (view.IsPlaying() || !song || !song->GetConductor() || !ask) return;
    std::vector<KE::CTrack*> tracks;
    // The selection only proposes the tracks, which the dialog may change; the range worked on
    // below is the whole song.
    if (view.Region().State == KE::CRangeSelectionEngine::kComplete) view.Region().CollectTracks(tracks);
    KE::CTranscriptionOptions options;
    CSplitCommands::ReadTranscriptionOptions(options);
    if (!ask(tracks, options)) return;
    // Done before the edit opens, so an answer holding only null or conductor tracks ends without
    // one.
    std::erase_if(tracks, [](KE::CTrack* t) { return !t || t->IsConductor(); });
    if (tracks.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view.ShowStatusText(QStringLiteral("Re-transcription in progress..."));
    if (!view.BeginEdit(QStringLiteral("Re-Transcribe Rhythms"))) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const KE::CLocation from(0, KE::CSlice::FromTicks(0));
    // The end is one past the last measure: for 20 measures the span runs from the start of 0 to
    // the start of 20.
    const KE::CLocation to(song->GetConductor()->GetMeasureCount(), KE::CSlice::FromTicks(0));
    try {
        for (KE::CTrack* track : tracks)
            KE::RetranscribeTrack(*track, undoOf(view), options, {}, from, to, kLyricTolerance);
    } catch (const KE::COndrelException& e) {
        // The user's cancel or an engine error: the song stays as it was.
        QApplication::restoreOverrideCursor();
        view.EndEdit(false);
        view.ShowStatusText(QString::fromStdString(e.GetMessage()));
        return;
    }
    QApplication::restoreOverrideCursor();
    view.EndEditAt(KE::kAllMeasures);
    view.ShowStatusText(QString());
}

// False only on Cancel. With no more than one part there is no question and all keeps the value it
// came with, so the caller must set it beforehand.
bool CMeasureCommands::AskApplyToAllParts(CCantrixView& view, const QString& question, bool& all) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetPartList() || song->GetPartList()->GetCount() <= 1) return true;
    QString text = question +
                   QStringLiteral(
                       "\n\nChoose 'Yes' to apply to all parts.\nChoose 'No' to apply to only to the current "
                       "part");
    if (KE::CStaffArrangement* part = song->GetCurrentStaffArrangement(); part && !part->GetName().empty())
        text += QStringLiteral(" (") + QString::fromStdString(part->GetName()) + QStringLiteral(")");
    text += QStringLiteral(".");
    const EPromptAnswer answer = CPromptService::Current().Ask(text, EPromptButtons::YesNoCancel, EPromptIcon::Question,
                                                               &view);
    if (answer == EPromptAnswer::Cancel) return false;
    all = answer == EPromptAnswer::Yes;
    return true;
}

void CMeasureCommands::ShowPitches(CCantrixView& view, bool transposed) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (view.IsPlaying() || !part) return;
    // Stands when no question is asked, so a song with one part takes the all-parts path.
    bool all = true;
    if (!AskApplyToAllParts(view,
                            transposed
                                ? QStringLiteral("Do you wish to show instrument pitch transpositions for all parts?")
                                : QStringLiteral("Do you wish to show concert pitches for all parts?"),
                            all))
        return;
    if (!view.BeginEdit(transposed ? QStringLiteral("Show Instrument Transposed Pitches")
                                   : QStringLiteral("Show Concert Pitches")))
        return;
    if (all) {
        song->SetConcertPitchForAllParts(undoOf(view), transposed);
    } else {
        part->SetShowTransposedPitches(undoOf(view), transposed ? 1 : 0);
        // The setter above is called for one part only, and the measures are then marked dirty
        // here as a separate step.
        song->MarkAllMeasuresDirty(true);
    }
    view.EndEditAt(KE::kAllMeasures);
}

}  // namespace CX
