/*
 * Runs the score's edit commands on a track and, for whole-measure clefs and lyrics, selects the
 * result. Undo comes from SongUndo, which gives null while the song's undo is off; AddRest then
 * makes a manager of its own, the others pass the null on. AddRest and ChangeVoice work inside a
 * CUndoEdit and turn an engine exception into their return value, while the clef and lyric
 * commands let one pass to the caller. ChangeClefFromMeasure only works out a range for
 * ChangeClefOfMeasures, and ShiftLyrics ends in SelectTextCellsOfTrack.
 */
#include "scrivel/symbols/ScoreEdits.h"

#include <memory>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveTextLink.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/ScoreEditSupport.h"
#include "scrivel/symbols/UndoEdit.h"

namespace KE {

namespace {}  // namespace

bool AddRest(CScore& score, CTrack* track, const CLocation& location, LONG length, LONG tupletNumber, int voice) {
    CUndoManager* undo = SongUndo(score);
    // Without the song's undo the rest is written inside a manager of its own.
    std::unique_ptr<CUndoManager> temporary;
    if (!undo) {
        temporary = std::make_unique<CUndoManager>();
        undo = temporary.get();
    }
    // Declared after the temporary manager, so the edit is destroyed first and never outlives the
    // manager it points to.
    CUndoEdit edit(undo, "Add Rest");
    try {
        CConductor* conductor = score.GetConductor();
        CLocation end = location;
        // The conductor turns the length into an end location; without a conductor the end stays
        // equal to the start.
        if (conductor) conductor->OffsetLocation(end, length);
        CEngraveServices::Require().AddRest(undo, track, location, end, tupletNumber, voice);
        // Reached only when the engraving call did not throw; an exception skips it and the edit
        // is left unended.
        edit.End();
        return true;
    } catch (const COndrelException&) {
        return false;
    }
}

// Works in three passes: gather the heads, check them, then change them. The check covers every
// head before the first SetVoice, so a refusal comes before any note has changed.
int ChangeVoice(CScore& score, int voice) {
    CSelectedOndrelList* selection = score.GetSelection();
    if (!selection) KE_INTERNAL_ERROR();
    CUndoManager* undo = SongUndo(score);
    CUndoEdit edit(undo, "Change Voice");
    try {
        std::vector<CNoteHead*> heads;
        POSITION pos = nullptr;
        for (COndrel* o = score.GetFirstSelected(pos); o; o = score.GetNextSelected(pos)) {
            if (auto* head = dynamic_cast<CNoteHead*>(o)) {
                heads.push_back(head);
            } else if (auto* chord = dynamic_cast<CChord*>(o)) {
                // A selected rest is passed over without an error. An object that is neither head
                // nor chord is accepted only when the target is kVoiceSingle.
                if (!chord->IsRest())
                    heads.insert(heads.end(), chord->GetNoteHeads().begin(), chord->GetNoteHeads().end());
            } else if (voice != kVoiceSingle) {
                KE_INTERNAL_ERROR();
            }
        }
        CEngraveServices* services = CEngraveServices::Get();
        if (voice == kVoiceLower && services)
            for (CNoteHead* h : heads)
                if (services->FindOrnament(h->GetChord()->GetTrack(), h->GetHeadLocation()))
                    RaiseEngineError(26118, "An ornamented note cannot be reassigned to lower voice.");
        for (CNoteHead* h : heads) {
            h->SetVoice(voice);
            if (CTrack* track = h->GetChord()->GetTrack()) {
                const LONG m = h->GetHeadLocation().m_measure;
                track->MarkMeasuresDirty(m, m);
            }
        }
        // The selection follows the notes into their voice.
        for (COndrelPtr* p = score.GetFirstSelectedPtr(pos); p; p = score.GetNextSelectedPtr(pos)) {
            // The selection's handles carry a voice of their own, so they are updated too, or they
            // would still name the old one.
            if (auto* h = dynamic_cast<CNoteHeadPtr*>(p)) h->m_voice = voice;
            if (auto* c = dynamic_cast<CChordPtr*>(p)) c->m_voice = voice;
        }
        edit.End();
        return 1;
    } catch (const COndrelException&) {
        return 0;
    }
}

void ChangeClefOfMeasures(CScore& score, CTrack* track, LONG first, LONG last, LONG clef) {
    if (!track) return;
    track->SetClefForMeasures(SongUndo(score), first, last, clef);
    // One handle stands for the whole range: the clef slot before the start of its first measure.
    CClefPtr handle(&score, track, CLocation(first, CSlice(kSliceBeforeStart, kOrderClef)));
    score.SelectPtrIfAllowed(&handle);
}

void ChangeClefFromMeasure(CScore& score, CTrack* track, LONG measure, LONG clef) {
    CTrackMeasure* tm = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    if (!tm) return;
    const int own = tm->GetClef();
    LONG last = measure;
    for (LONG i = measure + 1; i < track->GetMeasureCount(); ++i) {
        CTrackMeasure* next = track->GetMeasure(i, nullptr, CreateMissing::No);
        // Stops at the first measure that is missing, shows another clef or changes clef midway.
        // If measures 4 to 6 share a clef and 7 differs, a call for 4 changes 4 to 6.
        if (!next || next->GetClef() != own || next->HasMidMeasureClefOtherThan(own)) break;
        last = i;
    }
    ChangeClefOfMeasures(score, track, measure, last, clef);
}

void SetMidMeasureClef(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG clef) {
    // Unlike the lookups that only read, this one makes a missing measure and passes the undo
    // manager along.
    CTrackMeasure* tm = track ? track->GetMeasure(measure, SongUndo(score), CreateMissing::Yes) : nullptr;
    if (tm) tm->SetMidMeasureClef(slice, clef);
}

void ShiftLyrics(CScore& score, CTrack* track, bool right, CLocation& from, CLocation& to, int verse) {
    if (!track) return;
    score.ClearSelection(false);
    track->ShiftLyrics(SongUndo(score), right, from, to, verse);
    // Has to follow the shift, which rewrites from and to through their references.
    SelectTextCellsOfTrack(score, track, from, to);
}

void SelectTextCellsOfTrack(CScore& score, CTrack* track, const CLocation& from, const CLocation& to) {
    CEngraveServices* services = CEngraveServices::Get();
    if (!track || !services) return;
    for (LONG m = from.m_measure; m <= to.m_measure && m < track->GetMeasureCount(); ++m) {
        CTrackMeasure* tm = track->GetMeasure(m, nullptr, CreateMissing::No);
        for (CTrackMeasureSlice* slice = tm ? tm->GetFirstSlice() : nullptr; slice;
             slice = track->GetNextSlice(slice)) {
            const CLocation at = slice->GetLocation();
            // The walk can run on into the next measure; the outer loop takes that one up itself,
            // so no slice is handled twice.
            if (at.m_measure != m) break;
            if (at < from) continue;
            // Both ends of the range are included, and the first slice past the end finishes the
            // whole search, not just this measure.
            if (at > to) return;
            if (!services->FindTextCell(track, at, ETextCellKind::Lyric, nullptr, false)) continue;
            // The selection keeps a copy of the handle.
            CTextCellPtr handle(&score, track, at.m_measure, at.m_slice, kLyricKind, RUNTIME_CLASS(CLyric));
            score.SelectPtr(&handle, 0);
        }
    }
}

}  // namespace KE
