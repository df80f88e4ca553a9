/*
 * Splits staves into hands, drums or voices, rewrites staves as solo notes and carries out the
 * fix-ups suggested for an imported song. Choices come from the view's CommandDialogs hooks, and a
 * missing hook counts as a cancel. Each change is a named edit on the view: begin it, stop the
 * layout worker, change the tracks through the song's undo manager, then end it with a new layout
 * or roll it back. Hand splits make the new tracks and their brace first, put them in the source's
 * place in the current part, and only then delete the source.
 */
#include "app/view/SplitCommands.h"

#include <QApplication>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/StaffCommands.h"
#include "scrivel/devices/DeviceDrumKitLookup.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/ImportFixUp.h"
#include "scrivel/transcribe/OptionsTrackTranscriber.h"
#include "scrivel/transcribe/TrackHandSplit.h"
#include "scrivel/transcribe/TranscriptionDriver.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace CX {
namespace {

constexpr long kLyricTolerance = 60;

// Null when no CQVApp exists; callers then keep the default options and switches.
CAppSettings* settings() {
    CQVApp* app = GetQVApp();
    return app ? app->GetSettings() : nullptr;
}

// Callers fetch this inside each edit, after BeginEdit(), rather than keeping a pointer from one
// step to the next.
KE::CUndoManager* undoOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetActiveUndoManager() : nullptr;
}

KE::CLocation songStart() { return KE::CLocation(0, KE::CSlice::FromTicks(0)); }

// The start of the measure after the last one.
KE::CLocation songEnd(KE::CSong& song) {
    // Measures count from 0, so in a song of 8 measures this is measure 8, tick 0, just past the
    // last note position. Without a conductor it equals songStart() and the range is empty.
    return KE::CLocation(song.GetConductor() ? song.GetConductor()->GetMeasureCount() : 0, KE::CSlice::FromTicks(0));
}

// One staff from the dialog, the region's first staff preselected.
KE::CTrack* chooseOneTrack(CCantrixView& view, const QString& title) {
    auto& ask = view.CommandDialogs().selectTracks;
    std::vector<KE::CTrack*> chosen;
    // An unfinished region has no dependable first staff, so only a complete one preselects.
    KE::CTrack* preselected = view.Region().State == KE::CRangeSelectionEngine::kComplete ? view.Region().FromTrack
                                                                                          : nullptr;
    // Null stands for a missing hook, a cancelled dialog and an empty choice alike; callers leave
    // without opening an edit.
    if (!ask || !ask(title, false, preselected, chosen) || chosen.empty()) return nullptr;
    return chosen.front();
}

void stopLayout(CCantrixView& view) {
    if (KE::CScore* score = view.GetScore()) score->StopLayoutThread();
}

QString engineError(const QString& fallback) {
    std::string message;
    // The text runSplit() stored from an exception is found here; the fallback serves a split that
    // returned false with no text set.
    KE::GetLastEngineError(&message, nullptr);
    return message.empty() ? fallback : QString::fromStdString(message);
}

// A new part showing only these staves.
void addPartShowing(KE::CSong& song, KE::CUndoManager* undo, const std::string& name, bool unique,
                    const std::vector<KE::CTrack*>& tracks) {
    auto* part = new KE::CStaffArrangement(undo, song.GetPartList(), KE::Placement::After);
    part->SetName(undo, name, unique);
    // The conductor goes in ahead of the tracks, because showConductorStaves() looks for it only
    // as the first staff of a part.
    if (KE::CConductor* conductor = song.GetConductor())
        part->AddStaffDescription(undo, conductor, KE::Placement::After, nullptr);
    for (KE::CTrack* track : tracks) part->AddStaffDescription(undo, track, KE::Placement::After, nullptr);
}

// Parts the split made get the conductor's staff hidden; a song read back
// shows every conductor's staff, so the view shows them from the start.
void showConductorStaves(KE::CSong& song, KE::CUndoManager* undo) {
    for (KE::CStaffArrangement* part = song.GetPartList()->GetHead(); part; part = part->GetNext()) {
        KE::CStaffDescription* first = part->GetFirstStaffDescriptionFast();
        // Only a hidden first staff that belongs to the conductor is changed, so other staves
        // hidden on purpose stay hidden.
        if (first && first->GetTrack() && first->GetTrack()->IsConductor() && first->IsHidden())
            first->SetHiddenState(undo, KE::kStaffShown);
    }
}

// The two hands take the source's staff in the current part; true when it showed the source.
bool replaceStaffByHands(KE::CSong& song, KE::CUndoManager* undo, KE::CTrack* source, KE::CTrack* right,
                         KE::CTrack* left) {
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    KE::CStaffDescription* staff = part ? part->FindStaffDescriptionOfTrack(source) : nullptr;
    // Nothing has been changed at this point, so a false return leaves the current part as it was.
    if (!staff || staff->IsHidden()) return false;
    // The source's staff is the anchor for the new ones and so is removed last. Staves A, S, B
    // become A, S, R, B, then A, S, R, L, B, and finally A, R, L, B.
    KE::CStaffDescription* r = part->AddStaffDescription(undo, right, KE::Placement::After, staff);
    part->AddStaffDescription(undo, left, KE::Placement::After, r);
    part->RemoveStaffDescription(undo, staff);
    return true;
}

// The two hands of an earlier split the track belongs to: a brace over two
// neighbouring staves named "<name> RH" and "<name> LH".
struct SSplitHandPair {
    KE::CTrack* right = nullptr;
    KE::CTrack* left = nullptr;
    std::string name;
};

bool splitHandPairOf(KE::CSong& song, KE::CTrack* track, SSplitHandPair& pair) {
    KE::CConductor* conductor = song.GetConductor();
    KE::CEngraveBracketList* list = conductor ? KE::CEngraveBracketList::GetOfMeasure(nullptr, *conductor, 0, false)
                                              : nullptr;
    if (!list) return false;
    // Gives the name without its hand, or an empty string when the ending is missing or nothing
    // stands before it. "Piano RH" asked for "RH" gives "Piano"; "Piano LH" asked for "RH" gives
    // an empty string.
    const auto handName = [](const std::string& name, const char* hand) {
        const std::string tail = std::string(" ") + hand;
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0
                   ? name.substr(0, name.size() - tail.size())
                   : std::string();
    };
    for (KE::CEngraveBracket* bracket : list->GetBrackets()) {
        KE::CTrack* right = bracket->GetFirstTrack();
        KE::CTrack* left = bracket->GetLastTrack();
        if (bracket->GetKind() != KE::kEngraveBrace || !right || !left || right == left) continue;
        if (track != right && track != left) continue;
        // The left hand must directly follow the right in the track list. Hands that were moved
        // apart or swapped are no longer a pair, and the chosen staff is then split on its own.
        if (song.GetTrackList()->GetTrackAfter(right) != left) continue;
        const std::string name = handName(right->GetName(), "RH");
        // Both hands must share the base name: "Piano RH" with "Piano LH" is a pair, "Piano RH"
        // with "Organ LH" is not.
        if (name.empty() || name != handName(left->GetName(), "LH")) continue;
        pair = {right, left, name};
        return true;
    }
    return false;
}

// The shared steps of hand splitting: the new tracks, the lyrics, the bracket. False: nothing usable was made.
bool splitHandsOf(CCantrixView& view, KE::CTrack* source, KE::SHandSplitResult& hands) {
    // The song and its conductor are dereferenced without a test, so callers check both first. The
    // source track and its staves remain; replacing and deleting them is left to the caller.
    KE::CSong& song = *view.GetSong();
    KE::CUndoManager* undo = undoOf(view);
    KE::CTranscriptionOptions options;
    CSplitCommands::ReadTranscriptionOptions(options);
    // Tracks may already have been added when this returns false, so the caller has to roll the
    // edit back.
    if (!KE::CTrackHandSplit::Split(*source, undo, options, hands) || !hands.rightHand || !hands.leftHand) return false;
    KE::CTrackHandSplit::CopyLyrics(*source, *hands.rightHand, undo);
    const std::string name = source->GetName();
    KE::RemoveEngraveBracketOfTrack(undo, *song.GetConductor(), source);
    KE::AddEngraveBracket(undo, *song.GetConductor(), hands.rightHand, hands.leftHand, 0, &name);
    return true;
}

// The two hands' notes gathered on one track and split again; the new hands
// take the old ones' staves and names.
bool splitHandPairAgain(CCantrixView& view, const SSplitHandPair& pair) {
    KE::CSong& song = *view.GetSong();
    KE::CUndoManager* undo = undoOf(view);
    KE::CTranscriptionOptions options;
    CSplitCommands::ReadTranscriptionOptions(options);
    KE::CTrack* both = song.GetTrackList()->AddTrack(undo, KE::Placement::After, pair.left);
    if (!both) return false;
    // splitHandsOf() labels the new brace with this track's name, so it takes the pair's base
    // name, "Piano" for "Piano RH" and "Piano LH".
    both->SetName(undo, pair.name.c_str(), 0);
    both->CopyStaffSettings(undo, pair.right, 0);
    KE::COptionsTrackTranscriber transcriber(options);
    both->MergeTracks(undo, transcriber, {pair.right, pair.left}, false);
    // splitHandsOf() carries lyrics from its source to the new right hand, so the old right hand's
    // words have to be on the gathering track before it runs.
    KE::CTrackHandSplit::CopyLyrics(*pair.right, *both, undo);
    KE::SHandSplitResult hands;
    // splitHandsOf() removes only the bracket of the track it is given, here the gathering track;
    // the old pair's brace has to go separately.
    KE::RemoveEngraveBracketOfTrack(undo, *song.GetConductor(), pair.right);
    if (!splitHandsOf(view, both, hands)) return false;
    // Each hand is replaced by itself, so this also works when the current part shows just one of
    // them. The old staff is the anchor for the new one and is removed after it.
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement())
        for (auto [old, now] : {std::pair{pair.right, hands.rightHand}, std::pair{pair.left, hands.leftHand}})
            if (KE::CStaffDescription* staff = part->FindStaffDescriptionOfTrack(old)) {
                part->AddStaffDescription(undo, now, KE::Placement::After, staff);
                part->RemoveStaffDescription(undo, staff);
            }
    // The gathering track was only a means to merge the notes and goes with the old hands.
    // Deleting them before EnsurePartsShowAllTracks() means that call no longer finds them in the
    // track list.
    for (KE::CTrack* track : {pair.right, pair.left, both}) song.GetTrackList()->DeleteTrack(undo, track);
    song.EnsurePartsShowAllTracks(undo);
    showConductorStaves(song, undo);
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement()) part->ClearNewStaffMarks(undo);
    return true;
}

// One split as one named step: the layout worker stopped first, the wait
// cursor shown, an engine error rolled back with its text in the status bar.
void runSplit(CCantrixView& view, const QString& name, const QString& busyText, const QString& failText,
              const std::function<bool()>& work) {
    // Qt stacks override cursors, so each path out needs its own restore, the refused edit
    // included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!view.BeginEdit(name)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    if (!busyText.isEmpty()) view.ShowStatusText(busyText);
    stopLayout(view);
    bool ok = false;
    try {
        ok = work();
    } catch (const KE::COndrelException& e) {
        // Stored as the engine's last error, so that engineError() below shows this text instead
        // of the general one.
        KE::SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
        ok = false;
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // The region is kept here, since the rollback brings its tracks back. With an empty
        // failText, as for drums, the failure shows no text.
        view.EndEdit(false);
        if (!failText.isEmpty()) view.ShowStatusText(engineError(failText));
        return;
    }
    // The region may point at tracks the split has deleted, so it is cleared before the view lays
    // out again.
    view.Region().Clear();
    view.EndEditAt(KE::kAllMeasures);
    if (!busyText.isEmpty()) view.ShowStatusText(QString());
}

}  // namespace

void CSplitCommands::ReadTranscriptionOptions(KE::CTranscriptionOptions& options) {
    // Without settings the options keep the values they came with.
    if (CAppSettings* s = settings()) s->GetTranscriptionOptions(options);
}

// True means that the id belongs to this class, even when the command did nothing because the song
// was playing or the dialog was cancelled.
bool CSplitCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case kCmdSplitHands:
        SplitHands(view);
        return true;
    case kCmdSplitDrums:
        SplitDrums(view);
        return true;
    case kCmdSplitVoices:
        SplitVoices(view, false);
        return true;
    case kCmdSplitMelody:
        SplitVoices(view, true);
        return true;
    case kCmdConvertToSoloNotes:
        ConvertToSoloNotes(view);
        return true;
    default:
        return false;
    }
}

void CSplitCommands::SplitHands(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    // The conductor is required because splitHandsOf() works on its brackets without testing for
    // null.
    if (view.IsPlaying() || !song || !song->GetConductor()) return;
    KE::CTrack* source = chooseOneTrack(view, QStringLiteral("Split Hands"));
    if (!source) return;
    runSplit(view, QStringLiteral("Split Hands"), QStringLiteral("Splitting hands may take a while . . ."),
             QStringLiteral("The staff could not be split into hands."), [&] {
                 KE::CUndoManager* undo = undoOf(view);
                 // A staff that is already one hand of a split: both hands are divided again.
                 SSplitHandPair pair;
                 if (splitHandPairOf(*song, source, pair)) return splitHandPairAgain(view, pair);
                 KE::SHandSplitResult hands;
                 if (!splitHandsOf(view, source, hands)) return false;
                 // The extra part is made only when the current part showed the source. Otherwise
                 // placing the hands is left to EnsurePartsShowAllTracks() below.
                 if (replaceStaffByHands(*song, undo, source, hands.rightHand, hands.leftHand))
                     addPartShowing(*song, undo, "Split Hands", true, {hands.rightHand, hands.leftHand});
                 // Comes after replaceStaffByHands(), which needs the source's staff to place the
                 // hands.
                 song->GetTrackList()->DeleteTrack(undo, source);
                 song->EnsurePartsShowAllTracks(undo);
                 showConductorStaves(*song, undo);
                 if (KE::CStaffArrangement* part = song->GetCurrentStaffArrangement()) part->ClearNewStaffMarks(undo);
                 return true;
             });
}

void CSplitCommands::SplitDrums(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (view.IsPlaying() || !song) return;
    KE::CTrack* source = chooseOneTrack(view, QStringLiteral("Split Drums"));
    if (!source) return;
    // Declared outside the lambda so that the lookup lives until runSplit() returns. kits only
    // borrows: the hook's lookup comes first, and the one over the current MIDI configuration is
    // made when the hook gives none.
    std::unique_ptr<KE::CDeviceDrumKitLookup> ownKits;
    KE::CDrumKitLookup* kits = nullptr;
    if (auto& hook = view.CommandDialogs().drumKits) kits = hook();
    if (!kits)
        if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig()) {
            ownKits = std::make_unique<KE::CDeviceDrumKitLookup>(*config);
            kits = ownKits.get();
        }
    runSplit(view, QStringLiteral("Split Drums"), QString(), QString(), [&] {
        KE::CUndoManager* undo = undoOf(view);
        KE::CTranscriptionOptions options;
        ReadTranscriptionOptions(options);
        KE::COptionsTrackTranscriber transcriber(options);
        KE::CTrack* first = nullptr;
        KE::CTrack* last = nullptr;
        // With no kit lookup this is false without touching the track, and runSplit() ends the
        // edit as a failure.
        const bool ok = kits && source->SplitDrums(undo, *kits, transcriber, first, last, nullptr, nullptr, false);
        if (ok) {
            CStaffCommands::DeleteTracks(*song, undo, {source});
            showConductorStaves(*song, undo);
        }
        return ok;
    });
}

void CSplitCommands::SplitVoices(CCantrixView& view, bool melody) {
    KE::CSong* song = view.GetSong();
    if (view.IsPlaying() || !song) return;
    // Serves both as the dialog's title and as the name of the edit.
    const QString name = melody ? QStringLiteral("Split Melody and Accompaniment Notes")
                                : QStringLiteral("Split Voices");
    KE::CTrack* source = chooseOneTrack(view, name);
    if (!source) return;
    runSplit(view, name, QStringLiteral("Splitting staff may take a while . . ."),
             QStringLiteral("The staff could not be split."), [&] {
                 KE::CUndoManager* undo = undoOf(view);
                 KE::CTrack* upper = nullptr;
                 KE::CTrack* lower = nullptr;
                 const bool ok = melody ? source->SplitMelodyAndNonMelody(undo, upper, lower, false)
                                        : source->SplitUpperAndLowerVoiceIntoTwoTracks(undo, upper, lower);
                 // The source is deleted only once its notes are on the new tracks; on a false
                 // result runSplit() rolls back and the staff stays.
                 if (ok) {
                     CStaffCommands::DeleteTracks(*song, undo, {source});
                     showConductorStaves(*song, undo);
                 }
                 return ok;
             });
}

void CSplitCommands::ConvertToSoloNotes(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (view.IsPlaying() || !song || !song->GetConductor()) return;
    std::vector<KE::CTrack*> tracks;
    // The whole song is the default range; a complete region narrows it to its own staves and
    // locations.
    KE::CLocation from = songStart();
    KE::CLocation to = songEnd(*song);
    CRangeSelection& region = view.Region();
    if (region.State == KE::CRangeSelectionEngine::kComplete) {
        region.CollectTracks(tracks);
        from = region.StartLocation;
        to = region.EndLocation;
    } else {
        auto& ask = view.CommandDialogs().selectTracks;
        if (!ask || !ask(QStringLiteral("Convert Staff to Solo Notes"), true, nullptr, tracks)) return;
    }
    // A region can take in the conductor, which has no notes to convert. This is done before
    // BeginEdit(), so a choice with nothing left opens no edit.
    std::erase_if(tracks, [](KE::CTrack* t) { return !t || t->IsConductor(); });
    if (tracks.empty()) return;
    if (!view.BeginEdit(QStringLiteral("Convert Staff to Solo Notes"))) return;
    view.ShowStatusText(QStringLiteral("Convert staff to solo notes may take a while . . ."));
    stopLayout(view);
    KE::CTranscriptionOptions options;
    // Read before the three overrides below, which would otherwise be replaced by the user's
    // settings.
    ReadTranscriptionOptions(options);
    // Every note by itself, so that no chords form.
    options.splitVoices = 0;
    options.soloMode = 1;
    options.removeOverlaps = 1;
    try {
        // All the tracks share one edit: if the third of four fails, the two already converted are
        // rolled back with it. The region is not cleared on success, because the tracks are
        // rewritten in place and not replaced.
        for (KE::CTrack* track : tracks)
            KE::RetranscribeTrack(*track, undoOf(view), options, {}, from, to, kLyricTolerance);
    } catch (const KE::COndrelException& e) {
        view.EndEdit(false);
        view.ShowStatusText(QString::fromStdString(e.GetMessage()));
        return;
    }
    view.EndEditAt(KE::kAllMeasures);
    view.ShowStatusText(QString());
}

void CSplitCommands::OfferImportFixUps(CCantrixView& view) {
    // Without settings the switches keep their own defaults.
    SFixUpSwitches switches;
    if (CAppSettings* s = settings()) {
        switches.splitHands = s->Get(ESetting::AutoRecommendSplitHands) != 0;
        switches.guitarOctave = s->Get(ESetting::AutoRecommendGuitarTransposition) != 0;
        switches.reverseHands = s->Get(ESetting::AutoRecommendLHRHReversal) != 0;
        switches.soloInstrument = s->Get(ESetting::AutoRecommendSoloStaff) != 0;
        switches.keyboardToTop = s->Get(ESetting::AutoRecommendKeyboardAtTop) != 0;
    }
    OfferImportFixUps(view, switches);
}

void CSplitCommands::OfferImportFixUps(CCantrixView& view, const SFixUpSwitches& switches) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetConductor() || !switches.Any()) return;
    std::vector<KE::CImportFixUp> list;
    KE::CImportFixUp::Analyse(*song, switches, list);
    if (list.empty()) return;
    auto& ask = view.CommandDialogs().importFixUps;
    // The hook gets the list itself and may take entries out, so a list left empty counts as a
    // refusal.
    if (!ask || !ask(list) || list.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The fix-ups move and delete tracks the region may point at.
    view.Region().Clear();
    KE::CUndoManager* undo = nullptr;
    // Keyboard staves move first: the other fix-ups then act where the staves are.
    for (KE::CImportFixUp& fix : list) {
        if (fix.Kind() != KE::CImportFixUp::kKeyboardToTop) continue;
        stopLayout(view);
        view.ShowStatusText(QString::fromStdString(fix.Describe(false)));
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        KE::CStaffDescription* top = part ? part->GetFirstVisibleStaffDescription(true) : nullptr;
        // A refused edit skips this fix-up alone. Each one is an edit of its own, so they can also
        // be undone one by one.
        if (!top || !view.BeginEdit(QStringLiteral("Move Keyboard Stave(s) to Top"))) continue;
        undo = undoOf(view);
        KE::CTrack* w = fix.Track();
        KE::CTrack* v = fix.SecondTrack();
        // Makes w the upper of the two: when v stands directly before w in the track list, they
        // change places.
        if (v && song->GetTrackList()->GetTrackAfter(v) == w) std::swap(w, v);
        KE::RemoveEngraveBracketOfTrack(undo, *song->GetConductor(), w);
        if (v) KE::RemoveEngraveBracketOfTrack(undo, *song->GetConductor(), v);
        KE::CTrack* t = top->GetTrack();
        // Both go before the same top track, w first, which keeps their order: A, B, W, V becomes
        // W, A, B, V and then W, V, A, B. When w is on top already, neither is moved.
        if (w != t) {
            song->MoveTrackBefore(undo, w, t);
            if (v && v != t) song->MoveTrackBefore(undo, v, t);
        }
        // Taken from the fix-up and not from w, which may be the second track after the swap
        // above.
        const std::string name = fix.Track()->GetName();
        // A single keyboard staff gets a bracket that begins and ends on itself.
        KE::AddEngraveBracket(undo, *song->GetConductor(), w, v ? v : w, 0, &name);
        view.EndEditAt(-1);
    }
    // Runs by index because a hand split has to reach the entries after its own. The track is read
    // afresh on each pass, so a later fix-up sees the replacement.
    for (size_t i = 0; i < list.size(); ++i) {
        KE::CImportFixUp& fix = list[i];
        if (fix.Kind() == KE::CImportFixUp::kKeyboardToTop) continue;
        stopLayout(view);
        view.ShowStatusText(QString::fromStdString(fix.Describe(false)));
        KE::CTrack* track = fix.Track();
        switch (fix.Kind()) {
        case KE::CImportFixUp::kSplitHands: {
            if (!view.BeginEdit(QStringLiteral("Split Hands for staff: ") + QString::fromStdString(track->GetName())))
                break;
            undo = undoOf(view);
            KE::SHandSplitResult hands;
            bool ok = false;
            try {
                ok = splitHandsOf(view, track, hands);
                if (ok) {
                    // A copy, because the new part is named after the track has been deleted.
                    const std::string name = track->GetName();
                    // Frees the name for the new part: for a staff "Piano", the part that matches
                    // this track alone becomes "Piano Replaced", and the part with both hands can
                    // be called "Piano".
                    if (KE::CStaffArrangement* alone = song->GetPartList()->FindMatchingPart({track}, nullptr, nullptr))
                        alone->SetName(undo, name + " Replaced", false);
                    const bool shown = replaceStaffByHands(*song, undo, track, hands.rightHand, hands.leftHand);
                    song->GetTrackList()->DeleteTrack(undo, track);
                    if (shown) {
                        // Later fix-ups of the old staff act on its right hand.
                        for (size_t j = i + 1; j < list.size(); ++j) {
                            if (list[j].Track() == track) list[j].SetTrack(hands.rightHand);
                            if (list[j].SecondTrack() == track) list[j].SetSecondTrack(hands.rightHand);
                        }
                        addPartShowing(*song, undo, name, true, {hands.rightHand, hands.leftHand});
                    }
                    song->EnsurePartsShowAllTracks(undo);
                    showConductorStaves(*song, undo);
                }
            } catch (const KE::COndrelException& e) {
                // Only this split is rolled back; the loop goes on with the next fix-up.
                KE::SetLastEngineError(e.GetCode(), e.GetMessage().c_str(), e.GetDetail().c_str());
                ok = false;
            }
            if (ok)
                view.EndEditAt(-1);
            else
                view.EndEdit(false);
            break;
        }
        case KE::CImportFixUp::kReverseHands: {
            KE::CTrack* second = fix.SecondTrack();
            if (!second || !view.BeginEdit(QStringLiteral("Reverse Order of LH and RH Staves"))) break;
            undo = undoOf(view);
            // The old brackets go before the move, and a new one is set from second down to track,
            // the order the staves have afterwards.
            KE::RemoveEngraveBracketOfTrack(undo, *song->GetConductor(), track);
            KE::RemoveEngraveBracketOfTrack(undo, *song->GetConductor(), second);
            song->MoveTrack(undo, track, second);
            const std::string name = track->GetName();
            KE::AddEngraveBracket(undo, *song->GetConductor(), second, track, 0, &name);
            view.EndEditAt(-1);
            break;
        }
        case KE::CImportFixUp::kGuitarOctave: {
            if (!view.BeginEdit(QStringLiteral("Transpose Guitar Part"))) break;
            undo = undoOf(view);
            try {
                // Written an octave above the sound, as guitarists read.
                track->SetTransposition(undo, -12);
                KE::CTranscriptionOptions options;
                ReadTranscriptionOptions(options);
                // Follows the transposition, so that the notation is made anew with it. Both are
                // in one edit, so a failure here takes the transposition back too.
                KE::RetranscribeTrack(*track, undo, options, {}, songStart(), songEnd(*song), kLyricTolerance);
                view.EndEditAt(-1);
            } catch (const KE::COndrelException&) {
                view.EndEdit(false);
            }
            break;
        }
        case KE::CImportFixUp::kSoloInstrument: {
            if (!view.BeginEdit(QStringLiteral("Break Up Chords Into Sequential Notes"))) break;
            undo = undoOf(view);
            KE::CTranscriptionOptions options;
            ReadTranscriptionOptions(options);
            // The same three overrides as in ConvertToSoloNotes(), set after the settings are
            // read, but here for the whole song.
            options.soloMode = 1;
            options.removeOverlaps = 1;
            options.splitVoices = 0;
            try {
                KE::RetranscribeTrack(*track, undo, options, {}, songStart(), songEnd(*song), kLyricTolerance);
                view.EndEditAt(-1);
            } catch (const KE::COndrelException&) {
                view.EndEdit(false);
            }
            break;
        }
        default:
            break;
        }
    }
    // Refused edits and engine errors leave only the switch or the current pass, so this point is
    // reached and the wait cursor set before the loops is restored once.
    view.ShowStatusText(QString());
    QApplication::restoreOverrideCursor();
}

}  // namespace CX
