#include "scrivel/engrave/TrackGraceNotes.h"

#include <algorithm>
#include <vector>

#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/TrackNoteEditing.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE {

namespace {

constexpr int kErrGraceTooFarBefore = 13243;
constexpr int kErrGraceTooLong = 23121;
constexpr int kErrGraceCrowded = 13253;
constexpr LONG kLongestGraceNote = 120;

bool HasFreshNote(CTrackMeasureSlice* slice, bool mainVoicesOnly) {
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (!n->IsTieContinuation() && (!mainVoicesOnly || n->GetVoice() != kVoiceLower)) return true;
    return false;
}

// The first slice after the location (not at it) with a note that starts there.
CTrackMeasureSlice* NextAttackAfter(CTrack& track, const CLocation& at) {
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(at); s; s = track.GetNextSlice(s))
        if (s->GetLocation() > at && HasFreshNote(s, false)) return s;
    return nullptr;
}

// Notes shorter than a 32nd are what a played ornament quantises to; a 32nd
// or longer is written as the value it is.
constexpr LONG kShortestPlainValue = 60;

// Whether every note starting in the slice was played exactly where it is
// written: such input is written as it stands, never as grace notes.
bool PlayedAsWritten(CTrackMeasureSlice* slice, LONG tick) {
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (!n->IsTieContinuation() && n->GetAttackTime() != tick) return false;
    return true;
}

// Whether the notes from `at` to `main` can become grace notes before the
// beat: `length` ticks before `at` must be free of attacks and tuplets, the
// notes there single voice and struck there, and nothing sounding into the
// room of a grace note's pitch. Checked in full first, so that the move that
// follows cannot fail half way when there is no transaction to undo it.
bool HasRoomBeforeBeat(CTrack& track, CConductor& conductor, const CLocation& at, const CLocation& main, LONG length) {
    if (length <= 0 || conductor.GetTickOfLocation(at) < length) return false;
    CLocation room = at;
    conductor.OffsetLocation(room, -length);
    std::vector<int> gracePitches;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(at); s && s->GetLocation() <= main; s = track.GetNextSlice(s))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            if (n->GetVoice() != kVoiceSingle || n->IsTieContinuation() || n->GetPrevPiece()) return false;
            if (s->GetLocation() < main) gracePitches.push_back(n->GetPitch());
        }
    for (CTrackMeasureSlice* s = track.FindSliceAtOrBefore(at); s && s->GetLocation() >= room;
         s = track.FindSliceBefore(s))
        if (s->GetLocation() < at && s->GetFirstNote()) return false;
    CTrackMeasure* measure = track.GetMeasure(int(room.m_measure), nullptr, CreateMissing::No);
    if (!measure) return false;
    CTrackMeasureZone* zones[3] = {};
    measure->FindZonesAt(room.m_slice, &zones[0], &zones[1], &zones[2]);
    for (CTrackMeasureZone* z : zones)
        if (z && z->IsTuplet()) return false;
    std::vector<CTrackMeasureNote*> sounding;
    track.CollectNotesSoundingAt(room, sounding);
    for (CTrackMeasureNote* n : sounding)
        if (n->GetEndLocation() != at || n->GetVoice() != kVoiceSingle ||
            std::find(gracePitches.begin(), gracePitches.end(), n->GetPitch()) != gracePitches.end())
            return false;
    return true;
}

// Opens a nested transaction once and closes it when done.
class NestedTransaction {
public:
    NestedTransaction(CUndoManager* undo, const char* name) : m_undo(undo), m_name(name) {}
    ~NestedTransaction() {
        if (m_open) m_undo->EndTransaction(0, 1);
    }
    void Open() {
        if (m_open || !m_undo) return;
        m_undo->BeginTransaction(m_name, 0);
        m_open = true;
    }

private:
    CUndoManager* m_undo;
    const char* m_name;
    bool m_open = false;
};

// Moving the main note onto the beat leaves it cut at the places where the
// grace notes ended or it started; nothing starts there any more.
void JoinPiecesLeftBehind(CUndoManager* undo, CTrack& track, const CLocation& at, const CLocation& main) {
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(at); s && s->GetLocation() <= main;
         s = track.GetNextSlice(s)) {
        if (!(at < s->GetLocation()) || !s->GetFirstNote()) continue;
        std::vector<CTrackMeasureNote*> pieces;
        bool leftBehind = true;
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            pieces.push_back(n);
            leftBehind = leftBehind && n->GetPrevPiece() && n->IsTieContinuation() && !n->HasNoteHeadOverride();
        }
        if (!leftBehind) continue;
        s->SetNoteEndMarks(0);
        for (CTrackMeasureNote* n : pieces) n->Delete(undo, 1);
    }
}

// Runs one grace-note write as a nested step of `undo`'s transaction: a write
// the engine refuses is rolled back alone; without an undo manager it throws.
template <class Write>
void WriteGraceNotesAsNestedStep(CUndoManager* undo, const char* name, Write write) {
    const bool nested = undo != nullptr;
    if (nested) undo->BeginTransaction(name, 0);
    try {
        write();
    } catch (const COndrelException&) {
        if (!nested) throw;
        undo->RollBackTransaction();
        SetLastEngineError(0, "", "");
        return;
    }
    if (nested) undo->EndTransaction(0, 1);
}

// Grace notes from `at` (on a beat) to the main note at `main` become grace
// notes before that beat, and the main note moves onto it; the room was checked.
void WriteGraceNotesBeforeBeat(CUndoManager* undo, CTrack& track, const CLocation& at, const CLocation& main) {
    WriteGraceNotesAsNestedStep(undo, "nested write grace notes before the beat", [&] {
        if (CTrackMeasureSlice* slice = track.GetSliceAtLocation(main, undo, SliceCreation::None))
            slice->CarrySoundingNotes(undo);
        if (CTrackGraceNotes::AddGraceNoteGroup(undo, track, at, main, kGraceOnBeat, kGraceStemAuto, 1))
            if (CTrackMeasureSlice* slice = track.GetSliceAtLocation(at, nullptr, SliceCreation::None))
                if (auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(slice->FindGraceNoteGroup())) {
                    group->SetKind(undo, kGraceBeforeBeat, nullptr);
                    JoinPiecesLeftBehind(undo, track, at, main);
                }
    });
}

// Grace notes from the song's first beat `at` to the main note at `main`
// become a group on the beat; nothing sounds before them.
void WriteGraceNotesOnSongStart(CUndoManager* undo, CTrack& track, const CLocation& at, const CLocation& main) {
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(at); s && s->GetLocation() <= main; s = track.GetNextSlice(s))
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetVoice() != kVoiceSingle || n->IsTieContinuation() || n->GetPrevPiece()) return;
    WriteGraceNotesAsNestedStep(undo, "nested write grace notes on the beat", [&] {
        CTrackGraceNotes::AddGraceNoteGroup(undo, track, at, main, kGraceOnBeat, kGraceStemAuto, 1);
    });
}

}  // namespace

// A group hangs on its beat: before the beat that is after the grace notes,
// possibly on the next barline, so the measures around the location are searched.
CEngraveGraceNoteGroup* CTrackGraceNotes::FindGroupAt(CTrack& track, const CLocation& at) {
    for (int m = int(at.m_measure) - 1; m <= int(at.m_measure) + 1; ++m) {
        CTrackMeasure* measure = track.GetHeldMeasure(m);
        for (CTrackMeasureSlice* s = measure ? measure->GetFirstSlice() : nullptr; s; s = s->GetNext())
            for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(o);
                if (group && group->GetStartLocation() <= at && at <= group->GetEndLocation()) return group;
            }
    }
    return nullptr;
}

bool CTrackGraceNotes::AddGraceNoteGroup(CUndoManager* undo, CTrack& track, const CLocation& start,
                                         const CLocation& end, int kind, int stem, int slash) {
    CTrackMeasure* measure = track.GetMeasure(int(start.m_measure), undo, CreateMissing::Yes);
    if (!measure) KE_INTERNAL_ERROR();
    if (kind == kGraceBeforeBeat) {
        const LONG beat = measure->GetMeter().GetBeatUnitTicks();
        if (beat > 0 && start.m_slice.ToTicks() % beat == 0) return false;
    }
    if (start.m_measure == end.m_measure) {
        CTrackMeasureZone* zones[3] = {};
        measure->FindZonesAt(start.m_slice, &zones[0], &zones[1], &zones[2]);
        for (CTrackMeasureZone* z : zones)
            if (z && z->GetStart() >= start.m_slice && end.m_slice >= z->GetEndSlice()) return false;
    }
    const CLocation& at = kind == kGraceOnBeat ? start : end;
    CTrackMeasureSlice* owner = track.GetSliceAtLocation(at, undo, SliceCreation::MeasureAndSlice);
    if (!owner) KE_INTERNAL_ERROR();
    auto* group = new CEngraveGraceNoteGroup(undo, owner, start, end, kind, stem, slash);
    group->SetBeamLevel(undo, 0);
    track.MarkMeasuresDirty(int(start.m_measure), int(end.m_measure));
    return true;
}

bool CTrackGraceNotes::GetGraceNoteGap(CTrack& track, const CLocation& at, LONG& gap, CEngraveGraceNoteGroup*& group) {
    group = FindGroupAt(track, at);
    if (!group) return false;
    const CLocation end = group->GetEndLocation();
    if (at >= end) return false;
    gap = RequireConductor(track).GetTickDistance(at, end);
    if (CTrackMeasureSlice* slice = track.GetSliceAtLocation(at, nullptr, SliceCreation::None))
        for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
            if (auto* note = dynamic_cast<CEngraveNote*>(n)) gap = std::min(gap, note->GetWrittenLengthInMeasure());
    return true;
}

bool CTrackGraceNotes::CheckGraceNoteRange(CUndoManager* undo, CTrack& track, int kind, const CLocation& startIn,
                                           const CLocation& endIn) {
    CLocation start = startIn, end = endIn;
    CEngraveGraceNoteGroup* group = FindGroupAt(track, start);
    if (!group) group = FindGroupAt(track, end);
    if (group) {
        const CLocation gs = group->GetStartLocation(), ge = group->GetEndLocation();
        if (gs <= start && end <= ge) {
            if (group->GetGraceKind() != kind) group->SetKindField(undo, kind);
        } else {
            group->Delete(undo, 1);
            start = std::min(start, gs);
            end = std::max(end, ge);
        }
    }
    CConductor& conductor = RequireConductor(track);
    const LONG gap = conductor.GetTickDistance(start, end);
    auto holdsMainNote = [](CTrackMeasureSlice* s) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetVoice() != kVoiceLower && !n->IsTieContinuation()) return true;
        return false;
    };
    CTrackMeasureSlice* from = nullptr;
    if (kind == kGraceOnBeat) {
        for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(end); s && !from; s = track.GetNextSlice(s))
            if (holdsMainNote(s)) from = s;
    } else {
        for (CTrackMeasureSlice* s = track.FindSliceAtOrBefore(start); s && !from; s = track.FindSliceBefore(s))
            if (holdsMainNote(s)) from = s;
    }
    if (!from) return true;
    LONG longest = 0;
    for (CTrackMeasureNote* n = from->GetFirstNote(); n; n = n->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n)) longest = std::max(longest, note->GetWrittenLength(1));
    if (longest != 0 && longest / 3 >= gap) return true;
    SetLastEngineError(kErrGraceTooFarBefore, "Grace note is too far before anchor note.", "");
    return false;
}

bool CTrackGraceNotes::PrepareNewGraceNoteOrAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& at,
                                                         LONG& length, int kindIn, bool& newGroup,
                                                         CLocation& mainNote) {
    CConductor& conductor = RequireConductor(track);
    newGroup = false;
    auto offset = [&](const CLocation& l, LONG ticks) {
        CLocation out = l;
        conductor.OffsetLocation(out, ticks);
        return out;
    };
    CEngraveGraceNoteGroup* group = FindGroupAt(track, at);
    if (!group) group = FindGroupAt(track, offset(at, length));
    const int kind = group ? group->GetGraceKind() : kindIn;
    mainNote = offset(at, length);
    NestedTransaction nested(undo, "nested PrepareNewGraceNoteOrAppoggiatura");
    bool adjustGroup = false;
    CTrackMeasureSlice* atOrAfter = track.FindSliceAtOrAfter(at);
    const bool noteFollows = atOrAfter && atOrAfter->GetFirstNote();
    if (kind == kGraceOnBeat && noteFollows) {
        if (!group) newGroup = true;
        if (!group || group->GetEndLocation() == at) {
            mainNote = offset(at, length);
            nested.Open();
            const std::int32_t tick = conductor.GetTickOfLocation(mainNote);
            CTrackMeasureSlice* slice = track.GetSliceAtLocation(mainNote, undo, SliceCreation::MeasureAndSlice);
            std::vector<CEngraveNote*> continuing;
            for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
                if (auto* note = dynamic_cast<CEngraveNote*>(n);
                    note && note->GetVoice() != kVoiceLower && note->IsTiedFromPrevious())
                    continuing.push_back(note);
            for (CEngraveNote* note : continuing) {
                CEngraveNote* first = note->GetFirstPiece();
                first->SplitPlayedNoteAt(undo, mainNote, tick, first->GetReleaseTime());
                first->DeleteNote(undo);
            }
        }
        adjustGroup = group != nullptr;
    } else if (kind == kGraceOnBeat) {
        if (!group) newGroup = true;
        adjustGroup = group != nullptr;
    } else if (!group) {
        newGroup = true;
        if (CTrackMeasureSlice* next = NextAttackAfter(track, at))
            length = conductor.GetTickDistance(at, next->GetLocation());
        mainNote = offset(at, length);
    } else {
        adjustGroup = true;
    }
    if (adjustGroup) {
        nested.Open();
        for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(group->GetStartLocation()); s && s->GetLocation() < at;
             s = track.GetNextSlice(s)) {
            std::vector<CEngraveNote*> cut;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                if (auto* note = dynamic_cast<CEngraveNote*>(n);
                    note && note->GetVoice() != kVoiceLower && note->GetWrittenEnd() > at)
                    cut.push_back(note);
            for (CEngraveNote* note : cut) note->SetWrittenEnd(undo, at, 0, nullptr);
        }
        if (at < group->GetStartLocation()) group->SetStartLocation(undo, at);
        if (mainNote > group->GetEndLocation()) group->SetEndLocation(undo, mainNote);
    }
    if (CTrackMeasureSlice* next = NextAttackAfter(track, at)) {
        const LONG distance = conductor.GetTickDistance(at, next->GetLocation());
        if (length >= distance) length = distance;
    }
    if (length <= kLongestGraceNote) return true;
    SetLastEngineError(kErrGraceTooLong, "Grace note cannot be longer than a 16th note.", "");
    return false;
}

void CTrackGraceNotes::ConvertToAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& from,
                                             const CLocation& to) {
    CConductor& conductor = RequireConductor(track);
    struct SCandidate {
        CLocation at;
        LONG tick;
        bool exact;
    };
    std::vector<SCandidate> candidates;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(from); s && s->GetLocation() <= to;
         s = track.GetNextSlice(s)) {
        if (!HasFreshNote(s, false)) continue;
        const CTrackMeasureZone* single = s->GetZone(kVoiceSingle);
        const CTrackMeasureZone* upper = s->GetZone(kVoiceUpper);
        if ((single && single->IsTuplet()) || (upper && upper->IsTuplet())) continue;
        const LONG tick = conductor.GetTickOfLocation(s->GetLocation());
        candidates.push_back({s->GetLocation(), tick, PlayedAsWritten(s, tick)});
    }
    constexpr LONG kNoNeighbour = 1920;
    auto distanceToNext = [&](size_t i) {
        return i + 1 < candidates.size() ? candidates[i + 1].tick - candidates[i].tick : kNoNeighbour;
    };
    // Candidates first..last may be grace notes of the one after them only
    // when each is shorter than a 32nd and they were not played exactly as
    // written.
    auto graceSized = [&](size_t first, size_t main) {
        bool exact = candidates[main].exact;
        for (size_t k = first; k < main; ++k) {
            if (candidates[k + 1].tick - candidates[k].tick >= kShortestPlainValue) return false;
            exact = exact && candidates[k].exact;
        }
        return !exact;
    };
    for (size_t i = 0; i < candidates.size(); ++i) {
        const SCandidate& anchor = candidates[i];
        if (anchor.at.m_slice.ToTicks() % 240 != 0) continue;
        const LONG a = anchor.tick;
        const LONG r = distanceToNext(i);
        // Grace notes before the beat: walk back while the notes are close enough.
        size_t taken = 0;
        LONG h = 0;
        LONG b = kNoNeighbour;
        for (size_t j = i; j-- > 0;) {
            const LONG o = a - candidates[j].tick;
            const bool stop = o > 120 || (o <= 60 && r * 12 / 33 < o) || (o > 60 && taken == 0 && r / 7 < o);
            if (stop) {
                b = candidates[j + 1].tick - candidates[j].tick;
                break;
            }
            ++taken;
            h = o;
        }
        if (taken >= 1) {
            bool make = false;
            if (h > 60 && b / 7 >= h)
                make = true;
            else if (h > 60 && taken < 2)
                make = false;
            else
                make = b * 12 / 33 >= h;
            if (make && graceSized(i - taken, i)) {
                AddGraceNoteGroup(undo, track, candidates[i - taken].at, anchor.at, kGraceBeforeBeat, kGraceStemAuto,
                                  1);
                continue;
            }
        }
        // Grace notes on the beat: the main note follows closely.
        const bool atMeasureStart = anchor.at.m_slice.ToTicks() == 0;
        bool made = false;
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            const LONG d = candidates[j].tick - a;
            if (d > 120) break;
            const LONG e = distanceToNext(j);
            const bool room = d <= 60 ? e * 12 / 33 >= d : e / 7 >= d;
            if (room && (atMeasureStart || b / 3 >= d)) {
                // Written on the beat the main note would be counted from
                // the beat while it starts after it: the grace notes go
                // before the beat and the main note onto it. Without room
                // there they stay notes of their own value, except on the
                // song's first beat, which has no time before it: there they
                // stay on the beat and the main note is counted from it
                // rather than written as a 64th and tied pieces.
                if (graceSized(i, j)) {
                    if (HasRoomBeforeBeat(track, conductor, anchor.at, candidates[j].at, d))
                        WriteGraceNotesBeforeBeat(undo, track, anchor.at, candidates[j].at);
                    else if (a < d)
                        WriteGraceNotesOnSongStart(undo, track, anchor.at, candidates[j].at);
                }
                made = true;
                break;
            }
        }
        if (made) continue;
        // An appoggiatura played into a chord: its short note is written
        // before the chord's long notes.
        if (i + 1 < candidates.size() && candidates[i + 1].at.m_measure == anchor.at.m_measure &&
            candidates[i + 1].tick - a >= 120)
            ConvertChordAppoggiatura(undo, track, anchor.at);
    }
    // Outside a recording, tidying changes only tuplet zones: a measure of
    // nothing kept as its state with a plain zone stays as it is.
    const bool recording = undo && undo->IsTransactionOpen();
    const CTrackMeasureArray* measures = track.GetMeasureArray();
    for (int m = int(from.m_measure); m <= int(to.m_measure); ++m) {
        const SBlankMeasureState* kept = measures && !recording ? measures->GetState(m) : nullptr;
        if (kept && kept->zoneTuplet == 0) continue;
        if (CTrackMeasure* measure = track.GetMeasure(m, nullptr, CreateMissing::No))
            measure->TidyZones(undo, /*strict=*/false);
    }
    SimplifySplitVoicesToSingleVoicesByDiscountingGraceNotes(undo, track, from, to);
}

bool CTrackGraceNotes::ConvertChordAppoggiatura(CUndoManager* undo, CTrack& track, const CLocation& at) {
    CTrackMeasureSlice* slice = track.GetSliceAtLocation(at, nullptr, SliceCreation::None);
    if (!slice) return false;
    constexpr LONG kLongestAppoggiatura = 60;
    constexpr std::int32_t kLongChordNote = 90;
    std::vector<CEngraveNote*> shortNotes, longNotes;
    bool shortLower = false, longLower = false, shortUpper = false, longUpper = false;
    LONG length = kLongestAppoggiatura;
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice()) {
        auto* note = dynamic_cast<CEngraveNote*>(n);
        if (!note || note->IsTiedFromPrevious()) continue;
        const bool lower = note->GetVoice() == kVoiceLower;
        // Short is shorter than a 32nd, long as the chord's own notes are
        // played; a chord with notes in between is one chord of short notes.
        const std::int32_t played = note->GetPlayedDuration();
        if (played >= kShortestPlainValue && played < kLongChordNote) return false;
        if (played < kShortestPlainValue) {
            shortNotes.push_back(note);
            (lower ? shortLower : shortUpper) = true;
            length = std::min(length, note->GetWrittenLengthInMeasure());
        } else {
            longNotes.push_back(note);
            (lower ? longLower : longUpper) = true;
        }
    }
    if (!((shortLower && longLower) || (shortUpper && longUpper)) || length <= 0) return false;
    CConductor& conductor = RequireConductor(track);
    // A chord struck exactly on its place is written as it stands.
    if (PlayedAsWritten(slice, conductor.GetTickOfLocation(at))) return false;
    CLocation main = at;
    conductor.OffsetLocation(main, length);
    if (main.m_measure != at.m_measure) return false;
    // The short notes are written before the beat, the chord on it.
    if (!HasRoomBeforeBeat(track, conductor, at, main, length)) return false;
    // The long notes move to where the short ones end; a note already
    // starting there would be written over.
    if (CTrackMeasure* measure = track.GetMeasure(int(at.m_measure), nullptr, CreateMissing::No);
        !measure || measure->HasNoteAt(main.m_slice, kVoiceAny, /*firstPiecesOnly=*/true))
        return false;
    const bool nested = undo != nullptr;
    if (nested) undo->BeginTransaction("nested convert appoggiatura", 0);
    try {
        track.GetSliceAtLocation(main, undo, SliceCreation::MeasureAndSlice);
        for (CEngraveNote* note : shortNotes) note->SetWrittenDuration(undo, length, 1);
        for (CEngraveNote* note : longNotes) {
            // Written from the main location on, still sounding from its own attack.
            note->SplitPlayedNoteAt(undo, main, note->GetAttackTime(), note->GetReleaseTime());
            note->DeleteNote(undo);
        }
        if (AddGraceNoteGroup(undo, track, at, main, kGraceOnBeat, kGraceStemAuto, 1))
            if (auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(slice->FindGraceNoteGroup())) {
                group->SetKind(undo, kGraceBeforeBeat, nullptr);
                JoinPiecesLeftBehind(undo, track, at, main);
            }
    } catch (const COndrelException&) {
        if (nested) undo->RollBackTransaction();
        SetLastEngineError(0, "", "");
        return false;
    }
    if (nested) undo->EndTransaction(0, 1);
    return true;
}

void CTrackGraceNotes::SimplifySplitVoicesToSingleVoicesByDiscountingGraceNotes(CUndoManager* undo, CTrack& track,
                                                                                const CLocation& from,
                                                                                const CLocation& to) {
    std::vector<std::pair<CLocation, CLocation>> ranges;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(from); s && s->GetLocation() <= to;
         s = track.GetNextSlice(s)) {
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
            auto* group = dynamic_cast<CEngraveGraceNoteGroup*>(o);
            if (!group) continue;
            const CLocation gs = group->GetStartLocation(), ge = group->GetEndLocation();
            CTrackMeasure* measure = s->GetTrackMeasure();
            for (CTrackMeasureZone* z = measure->GetFirstZone(); z; z = z->GetNext()) {
                if (!z->IsSplit()) continue;
                const CLocation zs(measure->GetIndex(), z->GetStart());
                const CLocation ze = z->GetEndLocation();
                if (!(zs <= ge && gs < ze) || !z->HasGraceGroupSpan()) continue;
                ranges.emplace_back(zs, ze);
            }
        }
    }
    if (ranges.empty()) return;
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<CLocation, CLocation>> merged;
    for (const auto& r : ranges)
        if (!merged.empty() && !(merged.back().second < r.first))
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    const bool nested = undo != nullptr;
    if (nested) undo->BeginTransaction("SimplifySplitVoicesToSingleVoicesByDiscountingGraceNotes", 0);
    try {
        for (const auto& [a, b] : merged) {
            CTrackNoteEditing::SetVoiceZonesInRange(undo, track, a, b, 0, kVoiceSingle, /*keep=*/false);
            // The notes go with their zones: a lower note left in a single
            // stretch would start beside the single voice's rest.
            for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(a); s && s->GetLocation() < b;
                 s = track.GetNextSlice(s))
                for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                    if (n->GetVoice() != kVoiceSingle) n->SetVoiceField(undo, kVoiceSingle);
        }
    } catch (const COndrelException&) {
        if (nested) undo->RollBackTransaction();
        return;
    }
    if (nested) undo->EndTransaction(0, 1);
}

SGraceNoteGeometry CTrackGraceNotes::s_geometry;

bool CTrackGraceNotes::FindGraceNoteLocation(CScore& score, CScrivelDC* dc, CTrack& track, CLocation& at,
                                             const SGraceNoteClick& click, bool& onTheBeat) {
    onTheBeat = false;
    CConductor& conductor = RequireConductor(track);
    const CLocation nextMeasure(at.m_measure + 1, g_sliceZero);
    auto isAttack = [](CTrackMeasureSlice* s) {
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (!n->GetPrevPiece()) return true;
        return false;
    };
    CLocation n = nextMeasure;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(at); s && s->GetLocation() < nextMeasure;
         s = track.GetNextSlice(s))
        if (isAttack(s)) {
            n = s->GetLocation();
            break;
        }
    if (!(n < nextMeasure)) {
        SetLastEngineError(kErrGraceCrowded, "The notes are too crowded to add this grace note.", "");
        return false;
    }
    const CLocation measureStart(at.m_measure, g_sliceZero);
    CLocation p = measureStart;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrBefore(at); s && s->GetLocation() >= measureStart;
         s = track.FindSliceBefore(s))
        if (s->GetLocation() < at && isAttack(s)) {
            p = s->GetLocation();
            break;
        }
    CEngraveGraceNoteGroup* group = FindGroupAt(track, n);
    // Device pixels of a distance in page units.
    auto pixels = [dc](LONG units) {
        return dc && s_geometry.toDevicePixels ? s_geometry.toDevicePixels(*dc, units) : units;
    };
    const auto finish = [&]() {
        conductor.OffsetLocation(at, -click.tickOffset);
        return true;
    };
    if (!group) {
        at = n;
        return click.before ? true : finish();
    }
    if (!click.before && group->GetGraceKind() == kGraceBeforeBeat) {
        at = group->GetStartLocation();
        return finish();
    }
    if (at.m_slice.IsZero() && pixels(-click.pixelOffset) >= click.minimumPixels) {
        onTheBeat = group->GetGraceKind() == kGraceOnBeat;
        return true;
    }
    const LONG tn = conductor.GetTickOfLocation(n), tx = conductor.GetTickOfLocation(at),
               tp = conductor.GetTickOfLocation(p);
    bool accepted = 2 * (tn - tx) >= tx - tp;
    LONG drawn = 0;
    if (!accepted && s_geometry.drawnDistance &&
        s_geometry.drawnDistance(score, track, at.m_measure, at.m_slice, n.m_slice, drawn))
        accepted = pixels(drawn) > click.minimumPixels;
    at = n;
    if (!accepted) return true;
    if (FindGroupAt(track, p) == group) {
        at = p;
        return true;
    }
    if (group->GetGraceKind() == kGraceOnBeat) {
        onTheBeat = true;
        return true;
    }
    return finish();
}

}  // namespace KE
