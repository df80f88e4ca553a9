/*
 * Sets key signatures over a range of measures, for one staff or for every staff except the
 * conductor. A click in add mode or the edit command works out a range and a track, RunDialog lets
 * the user adjust them and stores the chosen key in the tool's fields, and Apply writes those
 * fields into the song inside RunEdit. Apply takes no key argument, so it must follow a RunDialog
 * that returned true, or it would write the previous answer again. A null track means the first
 * visible staff on the way into the dialog and all staves on the way out.
 */
#include "app/tools/KeySigTool.h"

#include <algorithm>

#include "app/tools/BarToolDialogs.h"
#include "app/view/CantrixView.h"
#include "scrivel/engrave/KeySignatureRange.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/KeySig.h"

namespace CX {

bool CKeySigTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back((&KE::CKeySig::classCKeySig));
    return false;
}

KE::COndrel* CKeySigTool::AcceptsSelection(int /*paletteCommand*/) { return FirstSelectedOf<KE::CKeySig>(); }

QString CKeySigTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&KeySig") : QStringLiteral("Key Signature");
}

std::vector<SToolMenuItem> CKeySigTool::GetMenuItems() const {
    return {{CommandId::KeySigChange, "Change key signature\tShift + Enter"},
            {0, nullptr},
            {CommandId::StaffShowConcertPitches, "Show &concert pitches\tcp"},
            {CommandId::StaffShowTransposedPitches, "      &instrument transposed pitches\tip"}};
}

const std::vector<STypedCommand>* CKeySigTool::GetTypedCommands() const {
    // Static because the caller receives a pointer, which has to stay valid after the call.
    static const std::vector<STypedCommand> table = {{"cp", CommandId::StaffShowConcertPitches},
                                                     {"ip", CommandId::StaffShowTransposedPitches}};
    return &table;
}

// Without a song or a current part the answer is false, so the tool then works with concert keys.
bool CKeySigTool::ShowsTransposed() const {
    KE::CSong* song = Song();
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    return part && part->GetShowTransposedPitches();
}

// On a false return the range and the stored answer keep their values, but a null track may
// already have been replaced by the first visible one.
bool CKeySigTool::RunDialog(long& first, long& last, KE::CTrack*& track) {
    if (!track) track = FirstVisibleTrack();
    KE::CTrackMeasure* m = track ? track->GetMeasure(int(first), nullptr, KE::CreateMissing::No) : nullptr;
    if (!m) return false;
    const bool transposed = ShowsTransposed();
    // The dialog starts from the key as the current view shows it: the written key when transposed
    // pitches are shown, the sounding key otherwise.
    const KE::CKeySigDef& key = transposed ? m->GetWrittenKey() : m->GetSoundingKey();
    CBarToolDialogs::SKeySignature request;
    request.song = Song();
    request.track = track;
    request.count = int(key.m_count);
    request.kind = int(key.m_kind);
    request.concertPitches = !transposed;
    request.naturals = m->GetKeyChangeFlag() != 0;
    request.first = first;
    request.last = last;
    auto& dialog = CBarToolDialogs::Current().keySignature;
    if (!dialog || !dialog(request)) return false;
    keyCount = request.count;
    keyKind = request.kind;
    // C major always cancels the key before it.
    naturals = request.naturals || request.count == 0;
    allStaves = request.allStaves;
    first = request.first;
    last = request.last;
    // Null makes Apply walk the track list instead of changing a single staff.
    track = allStaves ? nullptr : request.track;
    return true;
}

bool CKeySigTool::Apply(KE::CTrack* track, long first, long last) {
    KE::CSong* song = Song();
    if (!song) return false;
    // The key counts as a written one only for a single track in transposed view. For all staves
    // it is passed as a concert key, whatever the view shows.
    const bool concert = !(track && ShowsTransposed());
    return RunEdit(QStringLiteral("Set Key Signature"), first, [&] {
        KE::CUndoManager* undo = song->GetActiveUndoManager();
        if (track) {
            KE::SetKeySignatureOfMeasures(*track, undo, first, last, keyCount, keyKind, concert, naturals);
            return true;
        }
        KE::CTrackList* list = song->GetTrackList();
        // GetNext returns the track at pos and moves pos on, so the loop needs no step of its own.
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor())
                KE::SetKeySignatureOfMeasures(*t, undo, first, last, keyCount, keyKind, concert, naturals);
        return true;
    });
}

bool CKeySigTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    if (!IsAddMode() || !view) return false;
    SHitOptions options;
    options.mode = KE::kFindEarlier;
    if (!HitTest(view, point, options)) return false;
    long first = HitMeasure();
    // The viewed range's end may stand for "to the end": the song's last measure then.
    long last = Song()->GetViewRangeEnd();
    // Measures count from 0. With 32 measures and a view end of 500, last becomes 31; a conductor
    // without measures gives 0 rather than -1.
    if (KE::CConductor* conductor = Song()->GetConductor())
        last = std::min<long>(last, std::max(0, conductor->GetMeasureCount() - 1));
    KE::CLocation start, end;
    // The end of a view range replaces the value above, while the start stays at the clicked
    // measure.
    if (ViewRange(start, end)) last = end.m_measure;
    KE::CTrack* track = HitTrack();
    if (!RunDialog(first, last, track)) return false;
    Apply(track, first, last);
    return true;
}

void CKeySigTool::EditSelection() {
    EnterAddModeIfNothingSelected();
    long first = 0;
    long last = Score() ? Score()->GetLastMeasureIndex() : 0;
    KE::CTrack* track = nullptr;
    if (IsAddMode()) {
        KE::CLocation start, end;
        KE::CTrack* from = nullptr;
        KE::CTrack* to = nullptr;
        if (!ViewRange(start, end, &from, &to)) {
            Inform(QStringLiteral("Click location in score where you wish to insert key signature."));
            return;
        }
        first = start.m_measure;
        last = end.m_measure;
        // An end at the very start of a measure does not include that measure: a range from 4 to
        // the start of 8 gives 4 to 7. The second test keeps a range within one measure from
        // turning empty.
        if (end.m_slice.IsZero() && last > first) --last;
        // A range over several staves leaves the track null, so RunDialog begins with the first
        // visible staff.
        if (from == to) track = from;
    } else {
        if (SelectionCount() == 0) {
            Inform(QStringLiteral("Select key signature in score to change it."), false);
            return;
        }
        KE::CKeySig* key = FirstSelectedOf<KE::CKeySig>();
        if (!key) return;
        KE::CLocation at;
        if (!key->GetCellLocation(at)) return;
        first = at.m_measure;
        // The proposed range runs from the selected mark to the end it reports, asked for concert
        // or written keys to match the view.
        last = key->GetKeyRangeEnd(!ShowsTransposed());
        track = key->GetTrack();
    }
    if (RunDialog(first, last, track)) Apply(track, first, last);
}

bool CKeySigTool::OnToolCommand(int id) {
    if (id == CommandId::KeySigChange) {
        EditSelection();
        return true;
    }
    return CTool::OnToolCommand(id);
}

bool CKeySigTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    if (command == CommandId::KeySigChange) {
        enabled = !IsPlaying();
        return true;
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
