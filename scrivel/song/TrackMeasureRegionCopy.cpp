// Copying a slice range of one track measure into a range of another, the
// measure by measure step of a track's region copy, and cutting the ties into
// a slice apart before a region is edited.
#include <cstdio>
#include <string>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE {

namespace {

constexpr int kErrTupletDividedByBarline = 16222;
constexpr int kErrTupletMembersMisaligned = 21444;

// d(x): a source position moved to the destination, keeping its tick offset.
CSlice mapSlice(const CSlice& x, const CSlice& sourceStart, const CSlice& destinationStart) {
    // Both offsets are stripped first so that they cannot enter the distance. With a source start
    // of 1/4, a destination start of 1/2 and x at 3/8 with offset 5, the result is 5/8 with offset
    // 5; an offset on the destination start is overwritten.
    CSlice r = destinationStart + (SliceWithoutOffset(x) - SliceWithoutOffset(sourceStart));
    r.m_offset = x.m_offset;
    return r;
}

}  // namespace

const char* GetTupletName(int tupletNumber) {
    switch (tupletNumber) {
    case 0:
        return "non-tuplet";
    case 3:
        return "triplet";
    case 5:
        return "quintuplet";
    default:
        return "tuplet";
    }
}

// Cuts the notes of this slice from their earlier pieces, at the slice's own tick. The pieces to
// cut are gathered before the first tie is broken, so the walk does not depend on links that are
// being changed. The measure must belong to a track with a conductor, which supplies the tick.
void CTrackMeasureSlice::DisconnectTies(CUndoManager* undo, CSplitNoteRecord* record, CListTieReConnect* ties) {
    CTrackMeasure* measure = GetTrackMeasure();
    CTrack* track = measure->GetTrack();
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    if (!conductor) KE_INTERNAL_ERROR();
    const std::int32_t tick = conductor->GetTickOfLocation(GetLocation());
    std::vector<CTrackMeasureNote*> continued;
    for (CTrackMeasureNote* n = m_pFirstNote; n; n = n->GetNextInSlice())
        if (n->GetPrevPiece()) continued.push_back(n);
    for (CTrackMeasureNote* later : continued) {
        CTrackMeasureNote* earlier = later->GetPrevPiece();
        // The pair and the reconnect entry are noted before the break, while the later piece still
        // leads to the earlier one. Either list may be null.
        if (record) record->push_back(SSplitNotePair{earlier, later});
        if (ties) ties->Add(tick, track, later->GetVoice(), later->GetPitch());
        CNoteChainOperations::Get().BreakTieBefore(undo, later, tick, tick);
    }
}

// Copies clefs, zones and slice contents from the half-open range sourceStart to sourceEnd. Zones
// come before slices, and tuplet links and slices are brought up to date last, when both are in
// place. The events map is passed on to each slice, so pieces of one played note in different
// slices get the same copied event.
void CTrackMeasure::CopyRegionFrom(CUndoManager* undo, CTrackMeasure* source, const SSliceContentFilter* filter,
                                   int noteCopy, const CSlice& sourceStart, const CSlice& sourceEnd,
                                   const CSlice& destinationStart, const CSlice& destinationEnd,
                                   std::int32_t tickOffset, std::map<CMidiEvent*, CMidiEvent*>& events, int verse) {
    if (!source) KE_INTERNAL_ERROR();
    MarkDirty();
    RequestEntryCheck();

    // Mid-measure clefs.
    for (CTrackMidMeasureClef* c = source->GetFirstMidMeasureClef(); c; c = c->GetNext()) {
        // The range test ignores the tick offset, while the copy keeps it. Leaving the loop at the
        // first clef past the range relies on the clefs being chained in rising position.
        const CSlice at = SliceWithoutOffset(c->GetPosition());
        if (at >= sourceEnd) break;
        if (at < sourceStart) continue;
        new CTrackMidMeasureClef(undo, mapSlice(c->GetPosition(), sourceStart, destinationStart), c->GetClef(), this);
    }

    // Zones starting in the destination range give way to the copied ones.
    for (bool deleted = true; deleted;) {
        // The walk starts again from the first zone after a deletion, because the deleted zone's
        // link can no longer be followed.
        deleted = false;
        for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
            if (z->GetStart() >= destinationStart && z->GetStart() < destinationEnd) {
                z->Delete(undo, 1);
                deleted = true;
                break;
            }
        }
    }
    CopyZones(undo, source, sourceStart, sourceEnd, destinationStart);

    // Slices with their notes, voice records and attached objects.
    std::vector<CTrackMeasureSlice*> slices;
    // Gathered before copying, so that slices created below cannot join the walk if the source is
    // this same measure.
    for (CTrackMeasureSlice* s = source->FindSliceAtOrAfter(sourceStart); s && s->GetValue() < sourceEnd;
         s = s->GetNext())
        slices.push_back(s);
    for (CTrackMeasureSlice* s : slices) {
        CTrackMeasureSlice* target = FindOrCreateSlice(mapSlice(s->GetValue(), sourceStart, destinationStart), undo,
                                                       CreateMissing::Yes, false);
        target->CopyContentsFrom(undo, s, filter, noteCopy, tickOffset, events, kVoiceAny, 0, verse);
    }

    RelinkTupletZones(undo);
    if (undo) RebuildSlices(undo, destinationStart, destinationEnd);
}

// Remakes here the source zones that overlap the copied range, moved to the destination. A zone is
// constructed with a start but no end, so the last end in each voice group is remembered for the
// closing step below.
void CTrackMeasure::CopyZones(CUndoManager* undo, CTrackMeasure* source, const CSlice& sourceStart,
                              const CSlice& sourceEnd, const CSlice& destinationStart) {
    const CSlice barline = GetLength();
    CTrackMeasureZone* lastMade[3] = {nullptr, nullptr, nullptr};
    CSlice lastEnd[3];
    std::vector<CTrackMeasureZone*> zones;
    for (CTrackMeasureZone* z = source->GetFirstZone(); z; z = z->GetNext()) zones.push_back(z);
    for (CTrackMeasureZone* z : zones) {
        CSlice s = z->GetStart();
        CSlice t = z->GetEndSlice();
        // A zone that just touches the range does not count: one ending exactly at sourceStart or
        // starting exactly at sourceEnd is passed over.
        if (!(s < sourceEnd) || !(t > sourceStart)) continue;
        CSlice b = mapSlice(s, sourceStart, destinationStart);
        CSlice e = mapSlice(t, sourceStart, destinationStart);
        if (b >= barline) break;
        if (e > barline) {
            if (z->GetTupletNumber() != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "The %s at measure %i would be divided by a barline.",
                              GetTupletName(z->GetTupletNumber()), source->GetIndex() + 1);
                RaiseEngineError(kErrTupletDividedByBarline, text, nullptr);
            }
            // Zones that are not tuplets may be cut at the barline: in a measure of length 1, one
            // mapped to 3/4 through 5/4 ends at 1.
            e = barline;
        }
        // A zone that began before the copied range starts with it here: the
        // destination before the range is not the copy's to change.
        if (b < destinationStart) b = destinationStart;
        // Clipping can leave nothing of a zone, and such a zone is not made.
        if (!(b < e)) continue;
        if (b.m_den != kSliceDenominator || !b.IsOnGridOf15())
            RaiseEngineError(kErrTupletMembersMisaligned, "Action would result in misalignment of tuplet members",
                             nullptr);
        const int group = z->GetVoiceGroup();
        if (group < 0 || group > 2) KE_INTERNAL_ERROR();
        lastMade[group] = new CTrackMeasureZone(undo, this, b, group, z->GetTupletNumber());
        lastEnd[group] = e;
    }
    // A copied tuplet that ends before the barline must not run on.
    auto endsEarlier = [&](int a, int b) { return !lastMade[b] || lastEnd[b] < lastEnd[a]; };
    // Looks at the last zone made in each group and, for a tuplet ending inside the measure,
    // starts a zone with tuplet number 0 at its end. The single voice is compared with the upper
    // one, the other two with the single voice. For example, a single-voice triplet ending at 1/2
    // gets a zone there if no upper zone was made, but not if the last upper one ends at 3/4.
    for (int g = 0; g < 3; ++g) {
        CTrackMeasureZone* z = lastMade[g];
        if (!z || !z->IsTuplet() || !(lastEnd[g] < barline)) continue;
        bool wanted = g == kVoiceSingle ? endsEarlier(g, kVoiceUpper) : endsEarlier(g, kVoiceSingle);
        if (!wanted) continue;
        bool present = false;
        // A zone of the same group that already starts at that point does the job, so a second one
        // is not added.
        for (CTrackMeasureZone* o = m_pFirstZone; o && !present; o = o->GetNext())
            present = o->GetVoiceGroup() == g && o->GetStart() == lastEnd[g];
        if (!present) new CTrackMeasureZone(undo, this, lastEnd[g], g, 0);
    }
}

}  // namespace KE
