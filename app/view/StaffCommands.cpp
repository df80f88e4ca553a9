/*
 * Carries out the staff commands on the current part of the view's song, from the menus and from
 * clicks on the staff controls. Command ids are dispatched and their menu state is worked out
 * here, while handlers take their tracks from the selected region, the remembered staff-menu track
 * or a dialog hook. An edit of the music runs between BeginEdit and EndEdit or EndEditAt, and once
 * BeginEdit has succeeded each way out has to close it. Play, solo and play-along flags live on
 * the staves and take effect only when they are carried over to the tracks. The staff menu's mute
 * and solo pass a null undo manager, while the same switches on the staff controls are recorded.
 */
#include "app/view/StaffCommands.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/SplitCommands.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/OptionsTrackTranscriber.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {
namespace {

// Null stands for no song as well as for no current part, so callers need just one test.
KE::CStaffArrangement* currentPart(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
}

KE::CUndoManager* undoOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetActiveUndoManager() : nullptr;
}

// A staff without a track counts as a conductor staff too. Code that has passed this test may
// therefore use GetTrack() without a null check.
bool isConductorStaff(const KE::CStaffDescription* staff) {
    return !staff->GetTrack() || staff->GetTrack()->IsConductor();
}

// Conductor staves are left out even when shown. A part with a conductor staff, one shown staff
// and one hidden staff counts 1.
int shownStaffCount(const KE::CStaffArrangement& part) {
    int count = 0;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false))
        if (!isConductorStaff(s) && s->IsShown()) ++count;
    return count;
}

// Takes a snapshot of the staff pointers, so that loops which change the staves do not hold a list
// position while they do it. The part still owns the staves.
std::vector<KE::CStaffDescription*> staves(const KE::CStaffArrangement& part) {
    std::vector<KE::CStaffDescription*> out;
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false))
        out.push_back(s);
    return out;
}

bool regionComplete(CCantrixView& view) { return view.Region().State == KE::CRangeSelectionEngine::kComplete; }

// The staves a region names, else those the user picks.
bool chooseTracks(CCantrixView& view, const QString& title, std::vector<KE::CTrack*>& tracks) {
    // A complete region decides alone. If nothing but conductor tracks is left of it, the result
    // is false and no dialog opens.
    if (regionComplete(view)) {
        view.Region().CollectTracks(tracks);
        std::erase_if(tracks, [](KE::CTrack* t) { return !t || t->IsConductor(); });
        return !tracks.empty();
    }
    // A hook that is not set counts like a cancelled dialog, so the command ends without a change.
    // The true passed here stands where the commands that use just the first chosen track pass
    // false.
    auto& ask = view.CommandDialogs().selectTracks;
    return ask && ask(title, true, nullptr, tracks) && !tracks.empty();
}

// Silences what sounds now after a mute change, keeping the volumes.
void silence(CCantrixView& view) {
    if (KE::CSong* song = view.GetSong()) song->SilenceOutputDevices(true);
}

}  // namespace

// The text is a function-local static, so the returned reference stays valid for callers.
// DeleteStaff shows it for both of its refusals.
const QString& CStaffCommands::OnlyOneStaffText() {
    static const QString text = QStringLiteral(
        "There is only one visible (non-hidden) staff in the song. It cannot be deleted.");
    return text;
}

const QString& CStaffCommands::RemoveChordNamesQuestion() {
    static const QString text = QStringLiteral(
        "This command permanently removes all chord names from the score. Use the Temporarily Hide Chord Names "
        "command in the View menu if you do not wish to permanently remove the chord names.  Do you wish to "
        "permanently remove the chord names?");
    return text;
}

const QString& CStaffCommands::StaffMenuHelpText() {
    static const QString text = QStringLiteral(
        "While holding down the 'S' key, click the mouse anywhere\non the staff that you wish to mute, un-mute, "
        "solo,\nselect, or change the sound assignment.\n\nAlternatively, select the Show Staff Controls option in "
        "the\nView menu, and click one of the four staff controls.");
    return text;
}

// True means that the id belongs to this class, not that something changed: a handler that returns
// early because of playback or a cancelled dialog still counts as handled.
bool CStaffCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case kCmdToggleStaffControls:
        ToggleStaffControls(view);
        return true;
    case kCmdHideStaff:
        HideStaff(view);
        return true;
    case CommandId::StaffShowAndHide:
        ShowAndHideStaves(view);
        return true;
    case kCmdDeleteStaff:
        DeleteStaff(view);
        return true;
    case CommandId::StaffClone:
        CloneStaff(view);
        return true;
    case kCmdMergeStaves:
        MergeStaves(view);
        return true;
    case kCmdStaffMenuSelect:
        StaffMenuSelect(view);
        return true;
    case CommandId::StaffMenuMute:
        StaffMenuMute(view);
        return true;
    case kCmdStaffMenuSolo:
        StaffMenuSolo(view);
        return true;
    case kCmdSoloAll:
        SoloAll(view);
        return true;
    case kCmdStaffMenu:
        StaffMenu(view);
        return true;
    case CommandId::StaffHideRestingStaves:
        ToggleHideRestingStaves(view);
        return true;
    case kCmdRemoveChordNames:
        RemoveChordNames(view);
        return true;
    case kCmdApplyTemplate:
        ApplyTemplate(view);
        return true;
    case CommandId::StaffAssignUnspecifiedDevice:
        AssignUnspecifiedDevice(view);
        return true;
    case kCmdCopyFormatting:
        CopyFormatting(view);
        return true;
    case kCmdHideLyricsInSelectedStaves:
        HideLyricsInSelectedStaves(view);
        return true;
    case kCmdSetEasyNotesStaves:
        SetEasyNotesStaves(view);
        return true;
    case kCmdStaffSetup:
        // With the multi-staff hook set, the command ends here. Without it, control falls into the
        // single-staff set-up below, where id is still kCmdStaffSetup and so the selected staff is
        // used instead of the staff-menu track.
        if (view.CommandDialogs().multiStaffSetup) {
            MultiStaffSetup(view);
            return true;
        }
        [[fallthrough]];
    case CommandId::StaffMenuInstrumentSound: {
        if (view.IsPlaying()) return true;
        KE::CTrack* track = id == CommandId::StaffMenuInstrumentSound ? view.StaffMenuTrack() : SelectedStaff(view);
        KE::CStaffArrangement* part = currentPart(view);
        // With no track from the menu or the region, the first visible staff is set up.
        if (!track && part)
            if (KE::CStaffDescription* first = part->GetFirstVisibleStaffDescription(true)) track = first->GetTrack();
        // The track may come from the menu or the region, so it must be checked to have a staff in
        // the current part before an edit opens.
        if (!track || !part || !part->FindStaffDescriptionOfTrack(track)) return true;
        auto& setup = view.ProductHooks().staffSetup;
        if (!view.BeginEdit(QStringLiteral("Staff Setup"))) return true;
        // The hook runs inside the open edit, so its changes belong to that edit. A missing hook
        // and a cancelled dialog both close it with false.
        if (!setup || !setup(track)) {
            view.EndEdit(false);
            return true;
        }
        view.EndEditAt(KE::kAllMeasures);
        return true;
    }
    default:
        return false;
    }
}

// Writes just the outputs that matter for the id and leaves the others as the caller set them.
// False does not mean an unknown command: StaffShowAndHide, for one, is run by OnCommand but has
// no state here.
bool CStaffCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text) {
    const bool stopped = !view.IsPlaying();
    KE::CStaffArrangement* part = currentPart(view);
    switch (id) {
    case kCmdToggleStaffControls:
        // Matches OnStaffControlsClick, which ignores clicks in page view.
        enabled = !view.IsPageView();
        checked = view.TrackControls().IsShown() && !view.IsPageView();
        return true;
    case kCmdHideStaff:
        enabled = stopped && regionComplete(view);
        return true;
    case kCmdDeleteStaff:
        enabled = stopped;
        text = SelectedStaff(view) ? QStringLiteral("Delete staff") : QStringLiteral("Delete staff...");
        return true;
    case CommandId::StaffClone:
        enabled = stopped;
        // The dots announce a dialog. CloneStaff asks for a staff exactly when SelectedStaff finds
        // none, so both must keep using the same test.
        text = SelectedStaff(view) ? QStringLiteral("Clone staff") : QStringLiteral("Clone staff...");
        return true;
    case kCmdMergeStaves:
        enabled = stopped;
        text = regionComplete(view) && view.Region().FromTrack != view.Region().ToTrack
                   ? QStringLiteral("Merge staves")
                   : QStringLiteral("Merge staves...");
        return true;
    case CommandId::StaffMenuMute:
    case kCmdStaffMenuSolo: {
        KE::CStaffDescription* staff = part && view.StaffMenuTrack()
                                           ? part->FindStaffDescriptionOfTrack(view.StaffMenuTrack())
                                           : nullptr;
        enabled = true;
        // Mute is stored the other way round, as a plays flag: the mute entry is checked when
        // GetPlays() is 0, the solo entry when GetSolo() is not 0. Without a staff for the menu
        // track neither is checked.
        checked = staff && (id == CommandId::StaffMenuMute ? !staff->GetPlays() : staff->GetSolo() != 0);
        return true;
    }
    case kCmdSoloAll:
        enabled = true;
        checked = part && part->AreAllShownStavesSoloed();
        return true;
    case CommandId::StaffHideRestingStaves:
        enabled = true;
        checked = view.GetSong() && view.GetSong()->GetHideRestingStaves();
        return true;
    case kCmdRemoveChordNames:
    case kCmdCopyFormatting:
    case kCmdApplyTemplate:
    case kCmdStaffSetup:
        enabled = stopped;
        return true;
    default:
        return false;
    }
}

// Gives a track only when a complete region starts and ends on the same one. A region from one
// staff to another yields null, and callers then ask or fall back.
KE::CTrack* CStaffCommands::SelectedStaff(CCantrixView& view) {
    const CRangeSelection& region = view.Region();
    if (region.State != KE::CRangeSelectionEngine::kComplete || !region.FromTrack) return nullptr;
    return region.FromTrack == region.ToTrack ? region.FromTrack : nullptr;
}

void CStaffCommands::DeleteStaff(CCantrixView& view) {
    if (view.IsPlaying()) return;
    KE::CStaffArrangement* part = currentPart(view);
    if (!part) return;
    // The first of two checks: with one shown staff left there is nothing that may be deleted, so
    // the user is refused before having to choose.
    if (shownStaffCount(*part) <= 1) {
        CPromptService::Current().Ask(OnlyOneStaffText(), EPromptButtons::Ok, EPromptIcon::Warning, &view);
        return;
    }
    std::vector<KE::CTrack*> tracks;
    if (!chooseTracks(view, QStringLiteral("Delete Staff"), tracks)) return;
    // A song always keeps a shown staff: deleting every shown one is refused alike.
    int remaining = 0;
    // Counts the shown staves that would survive the choice. With A and B shown and C hidden,
    // choosing A and B leaves 0 and is refused although C would still exist; choosing A alone
    // leaves 1 and goes ahead.
    for (KE::CStaffDescription* s : staves(*part))
        if (!isConductorStaff(s) && s->IsShown() &&
            std::find(tracks.begin(), tracks.end(), s->GetTrack()) == tracks.end())
            ++remaining;
    if (remaining == 0) {
        CPromptService::Current().Ask(OnlyOneStaffText(), EPromptButtons::Ok, EPromptIcon::Warning, &view);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is already set, and Qt keeps override cursors on a stack, so the refusal
    // path has to restore it as well.
    if (!view.BeginEdit(QStringLiteral("Delete Staff"))) {
        QApplication::restoreOverrideCursor();
        return;
    }
    DeleteTracks(*view.GetSong(), undoOf(view), tracks);
    // The region holds track pointers that may be among those just deleted, so it is emptied
    // before the edit closes and the score is laid out again.
    view.Region().Clear();
    view.EndEditAt(KE::kAllMeasures);
    QApplication::restoreOverrideCursor();
    view.update();
}

// Works on the song alone and opens no edit, so the caller brackets it and passes the undo manager
// of that edit. The tracks leave the list first, and only then can the parts be matched to what
// remains.
void CStaffCommands::DeleteTracks(KE::CSong& song, KE::CUndoManager* undo, const std::vector<KE::CTrack*>& tracks) {
    for (KE::CTrack* track : tracks) song.GetTrackList()->DeleteTrack(undo, track);
    // No part keeps a staff of a track that left the song: it could not be read again.
    song.EnsurePartsShowAllTracks(undo);
}

void CStaffCommands::CloneStaff(CCantrixView& view) {
    if (view.IsPlaying() || !view.GetSong()) return;
    KE::CTrack* track = SelectedStaff(view);
    if (!track) {
        std::vector<KE::CTrack*> chosen;
        auto& ask = view.CommandDialogs().selectTracks;
        // Just the first chosen track is cloned. The choice is made before BeginEdit, so a
        // cancelled dialog leaves no edit open.
        if (!ask || !ask(QStringLiteral("Clone Staff"), false, nullptr, chosen) || chosen.empty()) return;
        track = chosen.front();
    }
    if (!view.BeginEdit(QStringLiteral("Clone Track"))) return;
    if (!view.GetSong()->GetTrackList()->CopyTrack(undoOf(view), track)) return view.EndEdit(false);
    // CopyTrack works on the track list alone; this call brings the parts in line with it, as
    // DeleteTracks does after a removal.
    view.GetSong()->EnsurePartsShowAllTracks(undoOf(view));
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::MergeStaves(CCantrixView& view) {
    if (view.IsPlaying() || !view.GetSong()) return;
    std::vector<KE::CTrack*> chosen;
    // The region merely fills in the list beforehand. The dialog is shown in any case and has the
    // last word on the tracks and both names.
    if (regionComplete(view)) view.Region().CollectTracks(chosen);
    std::erase_if(chosen, [](KE::CTrack* t) { return !t || t->IsConductor(); });
    std::string name;
    std::string shortName;
    auto& ask = view.CommandDialogs().mergeTracks;
    if (!ask || !ask(chosen, name, shortName) || chosen.empty()) return;
    if (!view.BeginEdit(QStringLiteral("Merge Staves"))) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    KE::CSong* song = view.GetSong();
    KE::CUndoManager* undo = undoOf(view);
    KE::CTranscriptionOptions options;
    CSplitCommands::ReadTranscriptionOptions(options);
    // One drum track among the chosen ones is enough to have the whole merge treated as drums.
    const bool drums = std::any_of(chosen.begin(), chosen.end(), [](KE::CTrack* t) { return t->IsDrumTrack(); });
    if (drums) {
        // Drum notes are one voice, and overlapping hits are one hit.
        options.splitVoices = 0;
        options.removeOverlaps = 1;
    }
    view.ShowStatusText(QStringLiteral("Merging staves..."));
    // The first chosen track sets the place of the merged one, which is added after it, and
    // supplies its staff settings.
    KE::CTrack* first = chosen.front();
    bool ok = false;
    // An exception must not leave this function past the open edit and the wait cursor. It becomes
    // status text, ok stays false, and the lines below restore the cursor and close the edit with
    // false.
    try {
        KE::CTrack* merged = song->GetTrackList()->AddTrack(undo, KE::Placement::After, first);
        if (merged) {
            merged->CopyStaffSettings(undo, first, false);
            if (drums) merged->SetDrumSettings(undo, true, 5, false, 60);
            KE::COptionsTrackTranscriber transcriber(options);
            merged->MergeTracks(undo, transcriber, chosen, true);
            // An empty name leaves the new track's name as it is, whereas the short name is
            // written even when empty.
            if (!name.empty()) merged->SetName(undo, name.c_str());
            merged->SetShortName(undo, shortName);
            // The region is moved from the source tracks to the merged one, so that a following
            // command acts on the result.
            view.Region().Clear();
            view.Region().SetTrackRange(merged, merged);
            view.Region().MarkComplete();
            // Set last, so a failed AddTrack or an exception in any step above counts as failure.
            ok = true;
        }
    } catch (const std::exception& e) {
        view.ShowStatusText(QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
    if (!ok) return view.EndEdit(false);
    // The progress text is removed only when EndEditAt reports success.
    if (view.EndEditAt(KE::kAllMeasures)) view.ShowStatusText(QString());
}

void CStaffCommands::HideStaff(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    if (view.IsPlaying() || !part) return;
    // Without a region the staff to hide is asked for.
    KE::CTrack* asked = nullptr;
    // A non-null asked replaces the region in the loop below. With a complete region it stays null
    // and every track within the range is hidden.
    if (!regionComplete(view)) {
        std::vector<KE::CTrack*> chosen;
        auto& ask = view.CommandDialogs().selectTracks;
        if (!ask || !ask(QStringLiteral("Hide Staff"), false, nullptr, chosen) || chosen.empty() || !chosen.front())
            return;
        asked = chosen.front();
    }
    if (!view.BeginEdit(QStringLiteral("Hide Staff"), false)) return;
    for (KE::CStaffDescription* s : staves(*part))
        if (s->GetTrack() && (asked ? s->GetTrack() == asked : view.Region().IsTrackInRange(s->GetTrack())))
            s->SetHiddenState(undoOf(view), KE::kStaffHidden);
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::ShowAndHideStaves(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    auto& ask = view.CommandDialogs().showAndHideStaves;
    if (!part || !ask) return;
    std::vector<KE::CTrack*> shown;
    // The list goes into the dialog as the staves shown now and comes back as the staves to show.
    // A track missing from it afterwards is hidden.
    for (KE::CStaffDescription* s : staves(*part))
        if (!isConductorStaff(s) && s->IsShown()) shown.push_back(s->GetTrack());
    if (!ask(shown)) return;
    if (!view.BeginEdit(QStringLiteral("Show and Hide Staves"))) return;
    // Each staff except the conductor's gets its state written, changed or not. Conductor staves
    // are not offered in the dialog, so they must be skipped here or they would be hidden for not
    // being in the list.
    for (KE::CStaffDescription* s : staves(*part))
        if (!isConductorStaff(s))
            s->SetHiddenState(undoOf(view), std::find(shown.begin(), shown.end(), s->GetTrack()) != shown.end()
                                                ? KE::kStaffShown
                                                : KE::kStaffHidden);
    view.GetSong()->InvalidateMeasureLayouts(undoOf(view));
    view.EndEdit(true);
    view.EngraveAndLayout(KE::kAllMeasures, true);
}

// Switches the flags on the staff alone, without undo. The caller must follow with
// ApplyMuteStatesToTracks, as StaffMenuSolo does, for the tracks to take the change.
void CStaffCommands::ToggleSolo(KE::CStaffArrangement& part, KE::CStaffDescription& staff) {
    (void)part;
    // Solo and play-along both count as on. A staff with solo 0 and play-along 1 gives !(0 || 1),
    // so it ends with both off, not with solo on. Play-along has to be read here, before the next
    // line clears it.
    staff.SetSolo(nullptr, !(staff.GetSolo() || staff.GetPlayAlong()));
    staff.SetPlayAlong(nullptr, 0);
}

void CStaffCommands::SoloAll(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    if (!part) return;
    // Read before the toggle, because the name of the edit tells what the toggle is about to do.
    const bool all = part->AreAllShownStavesSoloed();
    if (!view.BeginEdit(all ? QStringLiteral("Turn Off Solo All Instruments in Part")
                            : QStringLiteral("Solo All Instruments in Part"),
                        false))
        return;
    KE::CUndoManager* undo = undoOf(view);
    part->ToggleSoloAll(undo);
    // ToggleSoloAll changes the staves; this step carries the outcome over to the tracks, so it
    // has to come second.
    part->ApplyMuteStatesToTracks(undo);
    view.GetSong()->ResetOutputDeviceControllers();
    view.EndEdit(true);
    view.update();
}

void CStaffCommands::StaffMenuMute(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    KE::CTrack* track = view.StaffMenuTrack();
    KE::CStaffDescription* staff = part && track ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    if (!staff) return;
    // A sound switch, not an edit of the music: no undo step.
    staff->SetPlays(nullptr, !staff->GetPlays());
    // The part is asked whether the staff is silent, instead of the plays flag being copied. The
    // flag must already be switched at this point, or the answer would be the old one.
    track->SetMuted(nullptr, part->IsStaffSilent(staff));
    track->SetPlayFlag(nullptr, false);
    silence(view);
    view.update();
}

void CStaffCommands::StaffMenuSolo(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    KE::CTrack* track = view.StaffMenuTrack();
    KE::CStaffDescription* staff = part && track ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    if (!staff) return;
    ToggleSolo(*part, *staff);
    part->ApplyMuteStatesToTracks(nullptr);
    view.update();
}

void CStaffCommands::StaffMenuSelect(CCantrixView& view) {
    KE::CTrack* track = view.StaffMenuTrack();
    if (!track) return;
    // Cleared first, so that the toggle starts from an empty region and cannot extend or drop an
    // earlier selection.
    view.Region().Clear();
    view.Region().ToggleTrack(track, false);
    view.update();
}

void CStaffCommands::StaffMenu(CCantrixView& view) {
    KE::CTrack* track = SelectedStaff(view);
    if (!track) {
        CPromptService::Current().Ask(StaffMenuHelpText(), EPromptButtons::Ok, EPromptIcon::Information, &view);
        return;
    }
    // The menu's commands arrive later through OnCommand and read this track back, so it must be
    // set before the hook or the menu runs.
    view.SetStaffMenuTrack(track);
    const QPoint at = view.mapFromGlobal(QCursor::pos());
    // A set hook replaces the built-in menu entirely and gets the position in view coordinates;
    // the built-in menu maps it back to the screen.
    if (auto& hook = view.CommandDialogs().staffMenu) return hook(at);
    auto* menu = new QMenu(&view);
    // popup() returns at once, so the menu must outlive this function. It lives on the heap and
    // deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    KE::CStaffArrangement* part = currentPart(view);
    KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    auto add = [&](const QString& text, int id, bool checked) {
        QAction* action = menu->addAction(text);
        action->setCheckable(id == CommandId::StaffMenuMute || id == kCmdStaffMenuSolo);
        action->setChecked(checked);
        // The connected lambda runs after this function has returned, so it copies id. It holds
        // the view by reference, and passing the view as context object drops the connection when
        // the view is destroyed.
        QObject::connect(action, &QAction::triggered, &view, [&view, id] { view.OnCommand(id); });
    };
    add(QStringLiteral("&Select staff"), kCmdStaffMenuSelect, false);
    add(QStringLiteral("&Mute staff"), CommandId::StaffMenuMute, staff && !staff->GetPlays());
    add(QStringLiteral("S&olo staff"), kCmdStaffMenuSolo, staff && staff->GetSolo());
    add(QStringLiteral("&Instrument sound..."), CommandId::StaffMenuInstrumentSound, false);
    menu->popup(view.mapToGlobal(at));
}

void CStaffCommands::ToggleStaffControls(CCantrixView& view) {
    view.TrackControls().SetShown(!view.TrackControls().IsShown());
    // Showing the controls is a state of the view, so no edit opens and no undo step arises. The
    // song layout is invalidated before the full engraving that follows.
    if (KE::CScore* score = view.GetScore()) score->InvalidateSongLayout();
    view.EngraveAndLayout(KE::kAllMeasures, true);
    view.update();
}

void CStaffCommands::ToggleHideRestingStaves(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song) return;
    const int on = song->GetHideRestingStaves() ? 0 : 1;
    if (!view.BeginEdit(on ? QStringLiteral("Hide Resting Staves") : QStringLiteral("Show Resting Staves"), false))
        return;
    song->SetHideRestingStaves(on);
    // The choice is also stored in the program's settings when there are any. This comes after
    // BeginEdit, so a refused edit leaves the setting alone.
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) settings->Set(ESetting::HideEmptyStaves, on);
    song->InvalidateMeasureLayouts(undoOf(view));
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::RemoveChordNames(CCantrixView& view) {
    if (view.IsPlaying() || !view.GetScore()) return;
    // Any answer but Yes ends the command, and since the question comes before BeginEdit there is
    // no edit to close then.
    if (CPromptService::Current().Ask(RemoveChordNamesQuestion(), EPromptButtons::YesNo, EPromptIcon::Question,
                                      &view) != EPromptAnswer::Yes)
        return;
    if (!view.BeginEdit(QStringLiteral("Remove Chord Names"))) return;
    KE::CChordSymbols::RemoveChordNames(*view.GetScore(), 0, -1);
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::MultiStaffSetup(CCantrixView& view) {
    constexpr int kPartsButton = 48931;
    auto& ask = view.CommandDialogs().multiStaffSetup;
    // Each round opens an edit, runs the dialog inside it and closes it. Result 1 keeps the
    // changes and ends, the parts button opens the part list and then starts the set-up again, and
    // any other result ends without keeping them.
    while (ask && !view.IsPlaying()) {
        // Looked up anew in every round, because the part dialog between two rounds may have
        // changed the parts.
        KE::CStaffArrangement* part = currentPart(view);
        if (!part) return;
        KE::CTrack* first = regionComplete(view) ? view.Region().FromTrack : nullptr;
        if (!first)
            if (KE::CStaffDescription* staff = part->GetFirstVisibleStaffDescription(true)) first = staff->GetTrack();
        if (!view.BeginEdit(QStringLiteral("Staff Setup"))) return;
        const int result = ask(view, first);
        if (result == 1) {
            view.GetSong()->InvalidateMeasureLayouts(undoOf(view));
            view.EndEdit(true);
            view.EngraveAndLayout(0, true);
            return;
        }
        // The part list runs edits of its own: this one closes first.
        view.EndEdit(false);
        if (result != kPartsButton) return;
        if (auto& parts = view.CommandDialogs().partsDialog) parts(view, 1);
    }
}

// The caller owns the returned song. Null comes with a text in error that is not empty, so it can
// be shown as it stands.
std::unique_ptr<KE::CSong> CStaffCommands::ReadTemplateSong(const QString& path, QString& error) {
    std::unique_ptr<KE::CSong> source;
    KE::CSongLoadOptions options;
    options.quiet = true;
    const KE::CEngineResult read = KE::CSong::LoadFromFile(path.toStdString(), options, source);
    // A damaged template (read only in part) counts as unread.
    if (!read.ok || !source || read.code != 0 || source->WasReadIncomplete()) {
        error = QString::fromStdString(read.Text());
        // A file read in part can fail the test above without the engine giving any text, so a
        // message with the path stands in.
        if (error.isEmpty()) error = QStringLiteral("The template could not be read: ") + path;
        return nullptr;
    }
    return source;
}

void CStaffCommands::ApplyTemplate(CCantrixView& view) {
    auto& ask = view.CommandDialogs().templateFile;
    if (!ask || !view.GetSong()) return;
    const QString path = ask();
    if (path.isEmpty()) return;
    QString error;
    // The template is read before BeginEdit, so a bad file leaves the song untouched with no edit
    // to close.
    std::unique_ptr<KE::CSong> source = ReadTemplateSong(path, error);
    if (!source) {
        CPromptService::Current().Ask(error, EPromptButtons::Ok, EPromptIcon::Error, &view);
        return;
    }
    if (!view.BeginEdit(QStringLiteral("Apply Template to Part"))) return;
    // This part belongs to the template song, so source has to live until CopyFormat is done.
    KE::CStaffArrangement* from = source->GetCurrentStaffArrangement();
    KE::CStaffArrangement* to = currentPart(view);
    if (from && to) {
        // The template song is passed along because the format comes from another song;
        // CopyFormatting, which stays within one song, passes null there.
        to->CopyFormat(undoOf(view), from, source.get());
        view.GetSong()->InvalidateMeasureLayouts(undoOf(view));
    }
    view.EndEdit(true);
}

void CStaffCommands::AssignUnspecifiedDevice(CCantrixView& view) {
    if (!view.GetSong() || !view.BeginEdit(QStringLiteral("Assigned Unspecified Device to All Tracks"))) return;
    view.GetSong()->SetAllOutputDeviceNames(undoOf(view), "<unspecified>");
    view.EndEdit(true);
    view.ShowStatusText(QStringLiteral("Unspecified device has been assigned to all tracks"));
}

void CStaffCommands::CopyFormatting(CCantrixView& view) {
    KE::CStaffArrangement* current = currentPart(view);
    auto& ask = view.CommandDialogs().copyFormatting;
    if (view.IsPlaying() || !current || !ask) return;
    std::vector<KE::CStaffArrangement*> parts;
    if (!ask(parts)) return;
    // The current part is the source, so it is taken out of the targets. If nothing else was
    // chosen, the next line returns before an edit opens.
    std::erase_if(parts, [current](KE::CStaffArrangement* p) { return !p || p == current; });
    if (parts.empty() || !view.BeginEdit(QStringLiteral("Copy Formatting to Other Parts"))) return;
    for (KE::CStaffArrangement* part : parts) part->CopyFormat(undoOf(view), current, nullptr);
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::HideLyricsInSelectedStaves(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    auto& ask = view.CommandDialogs().hideLyrics;
    if (view.IsPlaying() || !part || !ask) return;
    std::vector<KE::CTrack*> tracks;
    for (KE::CStaffDescription* s : staves(*part))
        if (s->GetHideLyrics()) tracks.push_back(s->GetTrack());
    // Playback is tested a second time because it may have started while the dialog was open.
    if (!ask(tracks) || view.IsPlaying()) return;
    if (!view.BeginEdit(QStringLiteral("Hide Lyrics in Selected Staves"))) return;
    // The returned list is the whole new state: a staff whose track is not in it gets its lyrics
    // shown again, even if they were hidden before.
    for (KE::CStaffDescription* s : staves(*part))
        s->SetHideLyrics(undoOf(view), std::find(tracks.begin(), tracks.end(), s->GetTrack()) != tracks.end());
    view.GetSong()->InvalidateMeasureLayouts(undoOf(view));
    view.EndEditAt(KE::kAllMeasures);
}

void CStaffCommands::SetEasyNotesStaves(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    auto& ask = view.CommandDialogs().easyNotes;
    if (!part || !ask) return;
    SEasyNotes values;
    for (KE::CStaffDescription* s : staves(*part))
        if (s->GetPitchNamesInNoteheads()) {
            values.tracks.push_back(s->GetTrack());
            // The dialog takes one style, so the last staff that has one decides. With styles 1
            // and 2 on two staves it opens with 2, and unless that is changed every chosen staff
            // gets 2.
            values.style = s->GetPitchNamesInNoteheads();
        }
    if (!ask(values)) return;
    if (!view.BeginEdit(QStringLiteral("Set Easy Notes Staff(s)"))) return;
    const std::vector<KE::CTrack*>& tracks = values.tracks;
    for (KE::CStaffDescription* s : staves(*part)) {
        const bool on = std::find(tracks.begin(), tracks.end(), s->GetTrack()) != tracks.end();
        // Style 0 means off, so a chosen staff gets at least 1: a style of 0 from the dialog
        // becomes 1, and 2 stays 2. Staves not chosen are set to 0.
        s->SetPitchNamesInNoteheads(undoOf(view), on ? std::max(1, values.style) : 0);
        s->SetShowCourtesyAccidentals(undoOf(view), on && values.parenthesizedAccidentals ? 1 : 0);
    }
    view.GetSong()->MarkAllMeasuresDirty(true);
    view.EndEdit(true);
}

// Expects the staves' flags to be switched already and just carries them over to the tracks.
void CStaffCommands::OnMuteStatesChanged(CCantrixView& view) {
    KE::CStaffArrangement* part = currentPart(view);
    if (!part) return;
    // Sound switches are not recorded for undo.
    part->ApplyMuteStatesToTracks(nullptr);
    view.update();
}

// True means the click is used up, even when the edit was refused or the set-up cancelled. False
// leaves the click to the caller.
bool CStaffCommands::OnStaffControlsClick(CCantrixView& view, QPoint client, bool doubleClick, bool shift) {
    CTrackControls& controls = view.TrackControls();
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    KE::CStaffArrangement* part = currentPart(view);
    if (!controls.IsShown() || view.IsPageView() || !page || !part || page->GetSystems().empty()) return false;
    int id = 0;
    KE::CTrack* track = nullptr;
    KE::CStaffDescription* staff = nullptr;
    QRect rect;
    // Just the first system of the page is tested, which is why a page without systems was turned
    // away above. A hit fills in id, track and staff for the cases below.
    if (!controls.HitTest(client, page->GetSystems().front(), id, track, staff, rect)) return false;
    KE::CSong* song = view.GetSong();
    switch (id) {
    case CTrackControls::kMute: {
        if (!view.BeginEdit(shift ? QStringLiteral("Play All Staves") : QStringLiteral("Staff Mute or Unmute"), false))
            return true;
        KE::CUndoManager* undo = undoOf(view);
        // With Shift every staff is made to play and loses solo and play-along. Nothing can
        // silence a staff then, so the tracks are unmuted directly without asking the part.
        if (shift) {
            for (KE::CStaffDescription* s : staves(*part)) {
                s->SetPlays(undo, 1);
                s->SetPlayAlong(undo, 0);
                s->SetSolo(undo, 0);
                if (s->GetTrack()) {
                    s->GetTrack()->SetMuted(undo, false);
                    s->GetTrack()->SetPlayFlag(undo, false);
                }
            }
        } else {
            staff->SetPlays(undo, !staff->GetPlays());
            // Has to follow the switch above, since the part judges silence from the new flag.
            track->SetMuted(undo, part->IsStaffSilent(staff));
            track->SetPlayFlag(undo, false);
        }
        silence(view);
        view.EndEditAt(KE::kAllMeasures);
        view.update();
        return true;
    }
    case CTrackControls::kSolo: {
        if (!view.BeginEdit(QStringLiteral("Change Staff Solo"), false)) return true;
        KE::CUndoManager* undo = undoOf(view);
        // A double click is tested first, so it toggles play-along even with Shift held.
        if (doubleClick) {
            part->TogglePlayAlongStaff(staff, undo);
        } else if (shift) {
            part->ToggleSoloAll(undo);
        } else {
            // The same rule as in ToggleSolo, but recorded for undo.
            staff->SetSolo(undo, !(staff->GetSolo() || staff->GetPlayAlong()));
            staff->SetPlayAlong(undo, 0);
        }
        part->ApplyMuteStatesToTracks(undo);
        song->ResetOutputDeviceControllers();
        // Checked after all three branches, so a play-along staff that is still set after a plain
        // solo click also has its sound set again.
        if (KE::CStaffDescription* along = part->FindPlayAlongStaff())
            if (auto& sound = view.ProductHooks().setPlayAlongSound) sound(along->GetTrack());
        view.EndEditAt(KE::kAllMeasures);
        view.update();
        return true;
    }
    case CTrackControls::kSetup: {
        // An edit already open (a tool's) takes the set-up into it.
        KE::CUndoManager* undo = undoOf(view);
        const bool own = !(undo && undo->IsTransactionOpen());
        if (own && !view.BeginEdit(QStringLiteral("Staff Setup"), false)) return true;
        auto& setup = view.ProductHooks().staffSetup;
        const bool confirmed = setup && setup(track);
        // An edit opened elsewhere stays open for its owner to close, even when the set-up was
        // cancelled.
        if (own) {
            if (confirmed)
                view.EndEditAt(KE::kAllMeasures);
            else
                view.EndEdit(false);
        }
        return true;
    }
    case CTrackControls::kSelect:
        view.Region().ToggleTrack(track, shift);
        view.update();
        return true;
    default:
        return false;
    }
}

}  // namespace CX
