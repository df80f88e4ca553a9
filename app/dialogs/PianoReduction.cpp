/*
 * Merges chosen staves into one temporary track, splits that into a right-hand and a left-hand
 * track, and builds a part in which the conductor and the two hands show. Run collects the tracks
 * from a completed region selection, passes them through the merge dialog and hands them to
 * Reduce. Reduce does the work between BeginEdit and EndEdit, giving the same undo manager to the
 * song changes. Its stages depend on each other: the split needs the merged track, the brace needs
 * both hands, and the new part is derived from the current one after that has gained the hands.
 */
#include "app/dialogs/PianoReduction.h"

#include <QApplication>

#include <algorithm>
#include <string>

#include "app/dialogs/PartPreparation.h"
#include "app/shell/MidiConfigService.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/SplitCommands.h"
#include "app/view/ViewCommandDialogs.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/SoundChangeCells.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/OptionsTrackTranscriber.h"
#include "scrivel/transcribe/TrackHandSplit.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace CX {

// Does nothing during playback, without a song, or when no merge dialog is hooked into the view.
// Without a completed selection the dialog starts from an empty list.
void CPianoReduction::Run(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    auto& ask = view.CommandDialogs().mergeTracks;
    if (view.IsPlaying() || !song || !ask) return;
    std::vector<KE::CTrack*> chosen;
    if (view.Region().State == KE::CRangeSelectionEngine::kComplete) view.Region().CollectTracks(chosen);
    // The conductor is no source for the merge; Reduce keeps it apart as the track that carries
    // the brace.
    std::erase_if(chosen, [](KE::CTrack* t) { return !t || t->IsConductor(); });
    std::string name = "Piano";
    std::string shortName = "Pno";
    if (!ask(chosen, name, shortName)) return;
    Reduce(view, chosen);
}

// The result turns true only after the new part is finished. A track that could not be added, a
// failed split or a song with no current part returns false, yet still passes through
// EndEdit(true) below.
bool CPianoReduction::Reduce(CCantrixView& view, const std::vector<KE::CTrack*>& chosen) {
    KE::CSong* song = view.GetSong();
    // These tests come before BeginEdit, so a refusal leaves no edit open. The conductor is
    // dereferenced later for the brace.
    if (!song || chosen.size() < 2 || !song->GetConductor()) return false;
    if (!view.BeginEdit(QString::fromLatin1(kEditName))) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Layout has its own thread, so it is stopped before the tracks and staves change under it.
    if (KE::CScore* score = view.GetScore()) score->StopLayoutThread();
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    KE::CTranscriptionOptions options;
    CSplitCommands::ReadTranscriptionOptions(options);
    bool made = false;
    try {
        view.ShowStatusText(QStringLiteral("Merging staves before splitting hands..."));
        KE::CTrack* first = chosen.front();
        KE::CTrack* merged = song->GetTrackList()->AddTrack(undo, KE::Placement::After, first);
        if (merged) {
            merged->CopyStaffSettings(undo, first, false);
            KE::COptionsTrackTranscriber transcriber(options);
            merged->MergeTracks(undo, transcriber, chosen, false);
            // The merged staves' own sound changes would switch the piano to
            // their instruments part way through.
            KE::CreateSoundChangeCells(merged, undo);
            KE::DeleteSoundChangeCells(merged, undo);
            merged->SetName(undo, "Piano");
            merged->SetShortName(undo, "Pno");
            merged->SetInstrumentSound(undo, 0, merged->GetProgram(), true);
            view.ShowStatusText(QStringLiteral("Splitting hands..."));
            KE::SHandSplitResult hands;
            if (KE::CTrackHandSplit::Split(*merged, undo, options, hands) && hands.rightHand && hands.leftHand) {
                // Lyrics are read from the merged track, so they must be copied before it is
                // deleted; merged must not be used after that.
                KE::CTrackHandSplit::CopyLyrics(*merged, *hands.rightHand, undo);
                song->GetTrackList()->DeleteTrack(undo, merged);
                song->EnsurePartsShowAllTracks(undo);
                view.Region().Clear();
                const std::string piano = "Piano";
                KE::AddEngraveBracket(undo, *song->GetConductor(), hands.rightHand, hands.leftHand, 0, &piano);
                KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
                // The old part gains the hands, hidden.
                if (part && part->GetFirstStaffDescriptionFast()) {
                    KE::CStaffDescription* anchor = part->GetFirstStaffDescriptionFast();
                    for (KE::CTrack* hand : {hands.rightHand, hands.leftHand}) {
                        // A hand that already has a staff in the part is reused, and only a
                        // missing one is added. The anchor moves along, so added staves follow in
                        // the order first staff, right hand, left hand.
                        KE::CStaffDescription* staff = part->FindStaffDescriptionOfTrack(hand);
                        if (!staff) staff = part->AddStaffDescription(undo, hand, KE::Placement::After, anchor);
                        staff->SetHiddenState(undo, 1);
                        anchor = staff;
                    }
                }
                if (part) {
                    if (part->GetName().empty()) part->SetName(undo, "Conductor", false);
                    KE::CStaffArrangement* reduction = CPartPreparation::CreateDerivedPart(undo, *song, part,
                                                                                           kPartName);
                    song->SetCurrentStaffArrangement(undo, reduction);
                    // Everything but the conductor is hidden first, so the loop below has to show
                    // only the hands again.
                    CPartPreparation::HideAllButConductor(undo, *reduction);
                    KE::POSITION pos = nullptr;
                    for (KE::CStaffDescription* s = reduction->GetFirstStaffDescription(pos, false); s;
                         s = reduction->GetNextStaffDescription(pos, false)) {
                        KE::CTrack* track = s->GetTrack();
                        if (!track || track->IsConductor()) continue;
                        const bool hand = track == hands.rightHand || track == hands.leftHand;
                        if (hand) {
                            s->SetHiddenState(undo, 0);
                        } else {
                            // Only the hands sound in the reduction.
                            s->SetPlays(undo, 0);
                        }
                    }
                    // The part's play states onto the tracks; the conductor keeps its own.
                    pos = nullptr;
                    // This second pass runs once the play states are settled: a staff whose
                    // GetPlays is 0 mutes its track, any other value unmutes it.
                    for (KE::CStaffDescription* s = reduction->GetFirstStaffDescription(pos, false); s;
                         s = reduction->GetNextStaffDescription(pos, false))
                        if (s->GetTrack() && !s->GetTrack()->IsConductor())
                            s->GetTrack()->SetMuted(undo, s->GetPlays() == 0);
                    made = true;
                }
            }
        }
    } catch (const KE::COndrelException& e) {
        // The failure path must undo both setups itself, the wait cursor and the open edit,
        // because it returns before the normal ending. The message stays in the status bar.
        QApplication::restoreOverrideCursor();
        view.EndEdit(false);
        view.ShowStatusText(QString::fromStdString(e.GetMessage()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    view.EndEdit(true);
    view.ShowStatusText(QString());
    // Engraving waits until the edit is closed, and runs even when made is false, since the merged
    // staff may have stayed in the song.
    view.EngraveAndLayout(0, true);
    return made;
}

}  // namespace CX
