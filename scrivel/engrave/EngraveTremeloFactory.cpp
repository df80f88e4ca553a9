/*
 * Turns written chords into the performed notes of a tremolo and creates the ornament object for
 * them. PerformNote measures the written length, derives the step and the number of repetitions,
 * shortens the original notes to one step and adds the rest, reporting the end of the range
 * through its end argument. CreateOrnament builds the object from a given range and settings.
 * Refusals record an error and yield false or null.
 */
#include "scrivel/engrave/EngraveTremeloFactory.h"

#include <algorithm>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/engrave/OrnamentPerformance.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// Below this a repetition would have no room to sound (and a quarter of it none at all).
constexpr LONG kShortestTremoloStep = 15;

// Returns false so that callers can record the error and leave in a single statement.
bool TremoloRoomRefusal() {
    SetLastEngineError(31921, "Not enough room for at least four tremelo notes. Try smaller ornament resolution.",
                       nullptr);
    return false;
}

// Returns 0 for an empty list, which PerformNote takes as nothing to perform.
LONG LongestOf(const std::vector<CEngraveNote*>& notes) {
    LONG m = 0;
    for (CEngraveNote* note : notes) m = std::max(m, note->GetWrittenLength(1));
    return m;
}

bool HasUntiedNoteOfVoices01(const CTrackMeasureSlice* slice) {
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (!n->GetPrevPiece() && (n->GetVoice() == kVoiceSingle || n->GetVoice() == kVoiceUpper)) return true;
    return false;
}

}  // namespace

CEngraveOrnament* CEngraveTremeloFactory::CreateOrnament(CUndoManager* undo, CTrack&, CTrackMeasureSlice* anchor,
                                                         const CLocation& start, const CLocation& end,
                                                         const SOrnamentSettings& settings) const {
    // A pair may end in another measure only at that measure's very start, which is the barline
    // itself and not yet a crossing.
    if (settings.type == kOrnamentTremoloPair && start.m_measure != end.m_measure && !end.m_slice.IsZero()) {
        Refuse(15645, "Pair of tremelo notes must belong to same measure.");
        return nullptr;
    }
    auto* tremolo = new CEngraveTremelo(undo, anchor, start, end);
    tremolo->SetOrnamentType(undo, settings.type);
    return tremolo;
}

bool CEngraveTremeloFactory::PerformNote(CUndoManager* undo, CTrack& track, const CLocation& at, LONG resolution,
                                         CLocation& end, int type) const {
    COrnamentPerformance p;
    if (!p.Begin(track, at)) return false;
    const int members = TupletKindOf(resolution);
    const std::vector<CEngraveNote*> first = p.Untied();
    const LONG m = LongestOf(first);
    if (m == 0) return false;
    const LONG r = std::min(resolution, GetMaxResolution());
    if (r < kShortestTremoloStep) return TremoloRoomRefusal();
    // Whole steps only: 500 ticks in steps of 120 give 4 repetitions, and the last 20 ticks stay
    // unfilled.
    const LONG n = m / r;

    if (type == kOrnamentTremoloSingle) {
        if (n < 4) return TremoloRoomRefusal();
        end = p.After(m);
        // Notes are released a quarter step early so that repetitions of the same pitch stay
        // apart. With m = 480 and r = 120 they start at 0, 120, 240 and 360 and are released at
        // 90, 210, 330 and 450.
        const LONG q = r / 4;
        for (CEngraveNote* note : first) {
            note->SetWrittenEnd(undo, p.After(r), 1, nullptr);
            note->SetReleaseTime(undo, p.TickAfter(r) - q, 1);
            // Starts at 2 because the original note, shortened above, already serves as the first
            // repetition; i * r is the end of repetition i.
            for (LONG i = 2; i <= n; ++i) {
                try {
                    p.Add(undo, *note, (i - 1) * r, r, note->GetPitch(), members, p.TickAfter(i * r) - q);
                } catch (const COndrelException&) {
                    return Refuse(14222, "Tremelo performance notes must have consistent tuplet type.");
                }
            }
        }
        return true;
    }

    // Two chords alternating.
    if (m < 2) return false;
    CTrackMeasureSlice* second = nullptr;
    // Slices holding only tied continuations or lower-voice notes are skipped, so the second chord
    // is the next one that really starts in the single or upper voice.
    for (CTrackMeasureSlice* s = track.GetNextSlice(p.Slice()); s && !second; s = track.GetNextSlice(s))
        if (HasUntiedNoteOfVoices01(s)) second = s;
    if (!second) return Refuse(18737, "To add tremelo pair, select two adjacent notes or chords.");
    std::vector<CEngraveNote*> pair;
    for (CTrackMeasureNote* n2 = second->GetFirstNote(); n2; n2 = n2->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n2); note && !note->GetPrevPiece()) pair.push_back(note);
    // Equal lengths are required because the pair shares one step and one count, and the range is
    // taken as twice the length of the first chord.
    if (LongestOf(pair) != m)
        return Refuse(15721, "First and second chords of tremelo must be adjacent and have same duration.");
    end = p.After(2 * m);
    // Ending exactly at the start of the next measure is allowed; anything later is refused. This
    // is checked before the first note is altered.
    if (end.m_measure > at.m_measure + 1 || (end.m_measure == at.m_measure + 1 && !end.m_slice.IsZero()))
        return Refuse(23886,
                      "The two note/chord tremelo cannot cross a barline. Rearrange note/chord pairs on before and "
                      "after barline.");
    const LONG quarter = r / 4;
    const LONG threeQuarters = 3 * r / 4;
    // The chords interleave. With m = 480 and r = 120 each has 4 strokes: the first chord at 0,
    // 240, 480 and 720, the second at 120, 360, 600 and 840, and the range ends at 960.
    for (CEngraveNote* note : first) {
        note->SetWrittenEnd(undo, p.After(r), 1, nullptr);
        note->SetReleaseTime(undo, p.TickAfter(r) - quarter, 1);
    }
    // The second chord moves from its written place to one step after the first. Its values are
    // copied before the deletion, and the new note is added only after the old one is gone.
    for (CEngraveNote* note : pair) {
        SOrnamentNote added;
        added.at = p.After(r);
        added.length = r;
        added.memberCount = members;
        added.voice = note->GetVoice();
        added.pitch = note->GetPitch();
        added.velocity = note->GetVelocity();
        added.releaseVelocity = note->GetReleaseVelocity();
        added.releaseTick = p.TickAfter(r) + threeQuarters;
        note->DeleteNote(undo);
        AddOrnamentNote(undo, track, added);
    }
    for (CEngraveNote* note : first)
        for (LONG i = 1; i < n; ++i)
            p.Add(undo, *note, 2 * i * r, r, note->GetPitch(), members, p.TickAfter(2 * i * r) + threeQuarters);
    // The pointers in pair refer to deleted notes, so the second chord is fetched again from its
    // new place before it is repeated.
    CTrackMeasureSlice* again = track.GetSliceAtLocation(p.After(r), nullptr, SliceCreation::None);
    if (!again) return false;
    std::vector<CEngraveNote*> repeated;
    for (CTrackMeasureNote* n2 = again->GetFirstNote(); n2; n2 = n2->GetNextInSlice())
        if (auto* note = dynamic_cast<CEngraveNote*>(n2); note && !note->GetPrevPiece()) repeated.push_back(note);
    for (CEngraveNote* note : repeated)
        for (LONG i = 1; i < n; ++i)
            p.Add(undo, *note, (2 * i + 1) * r, r, note->GetPitch(), members,
                  p.TickAfter((2 * i + 1) * r) + threeQuarters);
    return true;
}

}  // namespace KE
