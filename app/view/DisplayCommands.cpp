#include "app/view/DisplayCommands.h"

#include <exception>
#include <memory>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/ViewDialogs.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

bool g_positionArrows = true;

struct SObjectType {
    int id;
    int KE::CHideTypesOfObjects::*member;
    const char* name;
};

const SObjectType kObjectTypes[] = {
    {CDisplayCommands::kCmdToggleLyrics, &KE::CHideTypesOfObjects::m_HideLyrics, "Lyrics"},
    {CDisplayCommands::kCmdToggleChordNames, &KE::CHideTypesOfObjects::m_HideChordNames, "Chord Names"},
    {CDisplayCommands::kCmdToggleRehearsalMarks, &KE::CHideTypesOfObjects::m_HideRehearsalMarks, "RehearsalMarks"},
    {CDisplayCommands::kCmdToggleInstrumentSoundChanges, &KE::CHideTypesOfObjects::m_HideInstrumentSoundChanges,
     "InstrumentSoundChanges"},
    {CDisplayCommands::kCmdToggleOrnaments, &KE::CHideTypesOfObjects::m_HideOrnaments, "Ornaments"},
    {CDisplayCommands::kCmdToggleBrackets, &KE::CHideTypesOfObjects::m_HideBrackets, "Brackets"},
};

const SObjectType* objectType(int id) {
    for (const SObjectType& t : kObjectTypes)
        if (t.id == id) return &t;
    return nullptr;
}

KE::CStaffArrangement* partOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
}

QString g_lastStatus;

CMainToolBar* mainToolBar() {
    CQVApp* app = GetQVApp();
    auto* frame = app ? dynamic_cast<CCantrixMainFrame*>(app->GetMainWindow()) : nullptr;
    return frame ? frame->MainToolBar() : nullptr;
}

void timedStatus(const QString& text) {
    g_lastStatus = text;
    if (CQVApp* app = GetQVApp())
        if (CMainFrameLink* frame = app->GetMainFrame()) frame->SetStatusText(text);
}

}  // namespace

bool CDisplayCommands::PlaybackPositionArrows() { return g_positionArrows; }

const QString& CDisplayCommands::LastStatusText() { return g_lastStatus; }

bool CDisplayCommands::OnCommand(CCantrixView& view, int id) {
    if (objectType(id)) {
        ToggleObjectType(view, id);
        return true;
    }
    switch (id) {
    case kCmdToggleInstrumentNames:
        ToggleInstrumentNames(view);
        return true;
    case kCmdCollapseMultipleMeasureRests:
        CollapseMultipleMeasureRests(view);
        return true;
    case kCmdTogglePlaybackPositionArrows:
        g_positionArrows = !g_positionArrows;
        view.InvalidateScore();
        return true;
    case kCmdPageLayout:
        PageLayout(view);
        return true;
    case kCmdRefreshCurrentPage:
        RefreshCurrentPage(view);
        return true;
    case kCmdRefreshEntireScore:
        RefreshEntireScore(view);
        return true;
    case kCmdKeepAdjustedTempo:
        KeepAdjustedTempo(view);
        return true;
    case kCmdCopyLyricsBetweenStaves:
        CopyLyricsBetweenStaves(view);
        return true;
    case kCmdAddKaraokeLineBreaks:
        AddKaraokeLineBreaks(view);
        return true;
    default:
        return false;
    }
}

bool CDisplayCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked) {
    if (objectType(id)) {
        enabled = !view.IsPlaying();
        checked = IsObjectTypeShown(view, id);
        return true;
    }
    switch (id) {
    case kCmdToggleInstrumentNames:
        enabled = true;
        checked = partOf(view) && partOf(view)->GetHideInstrumentNames() == 0;
        return true;
    case kCmdCollapseMultipleMeasureRests:
        enabled = !view.IsPlaying();
        checked = view.GetSong() && view.GetSong()->GetCollapseMultiMeasureRests() != 0;
        return true;
    case kCmdTogglePlaybackPositionArrows:
        enabled = true;
        checked = g_positionArrows;
        return true;
    default:
        return false;
    }
}

bool CDisplayCommands::IsObjectTypeShown(CCantrixView& view, int id) {
    const SObjectType* type = objectType(id);
    KE::CStaffArrangement* part = partOf(view);
    if (!type || !part) return false;
    KE::CHideTypesOfObjects types;
    part->GetHiddenObjectTypes(types);
    return types.*(type->member) == 0;
}

void CDisplayCommands::ToggleObjectType(CCantrixView& view, int id) {
    const SObjectType* type = objectType(id);
    KE::CStaffArrangement* part = partOf(view);
    if (!type || !part) return;
    KE::CHideTypesOfObjects types;
    part->GetHiddenObjectTypes(types);
    const bool wasHidden = types.*(type->member) != 0;
    types.*(type->member) = wasHidden ? 0 : 1;
    // Showing and hiding do not touch the music: allowed while playing.
    if (!view.BeginEdit(QStringLiteral("%1 %2").arg(wasHidden ? "Show" : "Hide", type->name), false)) return;
    part->SetHiddenObjectTypes(view.GetSong()->GetActiveUndoManager(), types);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::ToggleInstrumentNames(CCantrixView& view) {
    KE::CStaffArrangement* part = partOf(view);
    if (!part) return;
    const int mode = part->GetHideInstrumentNames();
    if (!view.BeginEdit(mode != 0 ? QStringLiteral("Show Instrument Names") : QStringLiteral("Hide Instrument Names"),
                        false))
        return;
    part->SetHideInstrumentNames(view.GetSong()->GetActiveUndoManager(), mode != 0 ? 0 : 1);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::CollapseMultipleMeasureRests(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    const int on = song->GetCollapseMultiMeasureRests();
    if (!view.BeginEdit(on ? QStringLiteral("Uncollapse Multiple Measure Rests")
                           : QStringLiteral("Collapse Multiple Measure Rests")))
        return;
    song->SetCollapseMultiMeasureRests(on ? 0 : 1);
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::PageLayout(CCantrixView& view) {
    if (view.IsPlaying()) {
        timedStatus(QStringLiteral("Cannot switch to page layout during playback"));
        return;
    }
    view.SetPageView(false);
}

void CDisplayCommands::RefreshCurrentPage(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    KE::CScorePage* page = view.GetCurrentPage();
    if (!song || view.IsPlaying()) return;
    if (!page) return RefreshEntireScore(view);
    if (!view.BeginEdit(QStringLiteral("Refresh Current Page"))) return;
    KE::CTrackList* tracks = song->GetTrackList();
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = tracks ? tracks->GetFirstTrack(pos) : nullptr; t;
         t = pos ? tracks->GetNextTrack(pos) : nullptr)
        t->MarkMeasuresDirty(int(page->GetFirstMeasure()), int(page->GetLastMeasure()));
    view.EndEdit(true);
    view.EngraveAndLayout(page->GetFirstMeasure(), true);
}

void CDisplayCommands::RefreshEntireScore(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    if (!view.BeginEdit(QStringLiteral("Refresh Entire Score"))) return;
    song->GetConductor()->MarkAllMeasuresDirty();
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::KeepAdjustedTempo(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    CMainToolBar* bar = mainToolBar();
    const int percent = view.Transport().tempoPercent ? view.Transport().tempoPercent()
                        : bar                         ? bar->GetTempoPercent()
                                                      : 100;
    if (!view.BeginEdit(QStringLiteral("Save Adjusted Tempo"))) return;
    try {
        KE::ScaleTempoInRange(song->GetActiveUndoManager(), song->GetConductor()->GetEventStream(),
                              float(percent * 0.01), 0, 0x7FFFFFFF);
    } catch (const std::exception&) {
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    // The song now plays at the kept tempo itself: the toolbar must not scale it a second time.
    if (view.Hooks().stepTempo)
        view.Hooks().stepTempo(0);
    else if (bar)
        bar->SetTempoPercent(100);
    view.EngraveAndLayout(0, true);
    timedStatus(QStringLiteral("Adjusted tempo saved"));
}

void CDisplayCommands::CopyLyricsBetweenStaves(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || view.IsPlaying()) return;
    KE::CConductor* conductor = song->GetConductor();
    CViewDialogs::SLyricsCopyChoice choice;
    KE::CTrack* last = nullptr;
    if (view.Region().State != KE::CRangeSelectionEngine::kComplete ||
        !view.Region().GetRange(choice.source, last, choice.from, choice.to)) {
        KE::CStaffArrangement* part = partOf(view);
        KE::POSITION pos = nullptr;
        KE::CStaffDescription* staff = part ? part->GetFirstStaffDescription(pos, true) : nullptr;
        choice.source = staff ? staff->GetTrack() : nullptr;
        const int lastMeasure = conductor->GetMeasureCount() - 1;
        choice.from = KE::CLocation(0, KE::g_sliceZero);
        choice.to = KE::CLocation(lastMeasure, conductor->GetMeasureLengthSlice(lastMeasure));
    }
    CViewDialogs& dialogs = CViewDialogs::Current();
    if (!dialogs.copyLyricsBetweenStaves || !dialogs.copyLyricsBetweenStaves(choice)) return;
    if (!choice.source || !choice.target || choice.source == choice.target) return;
    if (!view.BeginEdit(QStringLiteral("Copy Lyrics Between Staves"))) return;
    try {
        choice.target->AppendLyricVersesFrom(song->GetActiveUndoManager(), choice.source, choice.from.m_measure,
                                             choice.from, choice.to);
    } catch (const std::exception&) {
        view.EndEdit(false);
        return;
    }
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::AddKaraokeLineBreaks(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || !view.BeginEdit(QStringLiteral("Add Karaoke Line Breaks"))) return;
    song->AddKaraokeLineBreaks();
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
}

void CDisplayCommands::GetMeasureRangeForCommand(CCantrixView& view, int& first, int& last) {
    KE::CSong* song = view.GetSong();
    first = 0;
    last = song && song->GetConductor() ? song->GetConductor()->GetMeasureCount() - 1 : 0;
    KE::CLocation from, to;
    if (view.Region().State == KE::CRangeSelectionEngine::kComplete && view.Region().GetLocationRange(from, to)) {
        first = from.m_measure;
        last = to.m_slice.IsZero() ? to.m_measure - 1 : to.m_measure;
        if (last < first) last = first;
    }
}

}  // namespace CX
