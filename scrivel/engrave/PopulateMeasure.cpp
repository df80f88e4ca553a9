/*
 * Turns one track measure into written chords, note heads and rests, and gives each chord its
 * duration. PopulateWrittenMeasure walks the slices once, building chords and linking ties, and
 * records per voice which intervals sound; the later rest passes read those intervals and the
 * chords made so far, so their order matters. Rests are appended behind the notes, so the chord
 * list need not be in time order, and chords are referred to by index because the list grows.
 * SetChordDurations then runs on the complete list and hands over to ApplyGraceNoteTiming, which
 * needs the durations.
 */
#include "scrivel/engrave/PopulateMeasure.h"

#include <algorithm>
#include <map>
#include <utility>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// Folds every other value into the single voice, so the result can index the three-element arrays
// used below.
int VoiceOf(int voice) { return voice == kVoiceUpper || voice == kVoiceLower ? voice : kVoiceSingle; }

// Shows a meter when it is forced, when no state is carried, or when it differs from the state. A
// hidden meter leaves the state alone: after 4/4, a hidden 3/4 measure followed by a visible 3/4
// one still shows 3/4 at the second.
void ChooseMeterSymbol(CTrackMeasure& measure, const SPopulateContext& context, SEngravedMeasure& out) {
    CConductorMeasure* cm = measure.GetConductorMeasure();
    if (!cm || cm->GetMeterVisibility() == kMeterHide) return;
    if (context.filter && context.filter->m_bNoMeterSymbols) return;
    if (cm->IsUpbeat()) {
        // The meter of the measure that follows, which is the piece's meter:
        // that measure does not show it again.
        if (auto* next = dynamic_cast<CConductorMeasure*>(cm->GetMeasureAt(cm->GetIndex() + 1))) {
            out.showMeter = true;
            out.shownMeter = next->GetMeter();
            // Storing the meter here makes the next measure compare equal, so it stays silent
            // unless its meter is forced.
            if (context.meterState) *context.meterState = out.shownMeter;
        }
        return;
    }
    // A denominator of 0 means no separate display meter is set, and the real one is used.
    const CMeterDef meter = cm->GetDisplayedMeter().m_den != 0 ? cm->GetDisplayedMeter() : cm->GetMeter();
    CMeterDef* state = context.meterState;
    if (cm->GetMeterVisibility() == kMeterShow || !state || !(meter == *state)) {
        out.showMeter = true;
        out.shownMeter = meter;
        if (state) *state = meter;
    }
}

// Reads chord.voice to pick the zone, so the voice must be set first. The zone of the chord's own
// voice wins over the single-voice zone; outside a tuplet the chord's tuplet fields stay
// untouched.
void SetTuplet(CTrackMeasure& measure, const CSlice& at, SWrittenChord& chord) {
    CTrackMeasureZone* zones[3] = {};
    measure.FindZonesAt(at, &zones[0], &zones[1], &zones[2]);
    CTrackMeasureZone* zone = zones[chord.voice] ? zones[chord.voice] : zones[kVoiceSingle];
    if (!zone || !zone->IsTuplet()) return;
    chord.tuplet = zone->GetTupletNumber();
    chord.tupletStart = zone->GetStart().ToTicks();
    chord.tupletLength = zone->GetEndSlice().ToTicks() - chord.tupletStart;
}

// A single-voice note that starts together with notes of the upper or lower
// voice cannot be a chord of its own there (it would end where it starts):
// it joins the voice whose notes end with it, else the voice that has
// nothing there, else the nearer one by pitch.
int JoinedVoice(const std::vector<CTrackMeasureNote*>& notes, const CTrackMeasureNote& note) {
    bool present[3] = {};
    int lowestUpper = 128;
    for (const CTrackMeasureNote* n : notes) {
        const int v = VoiceOf(n->GetVoice());
        present[v] = true;
        if (v == kVoiceUpper) lowestUpper = std::min<int>(lowestUpper, n->GetPitch());
    }
    // With no upper or lower notes in the slice there is nothing to join.
    if (!present[kVoiceUpper] && !present[kVoiceLower]) return kVoiceSingle;
    const CLocation end = note.GetEndLocation();
    // The upper voice is tried first, so it wins when notes of both voices end together with this
    // one.
    for (int v : {kVoiceUpper, kVoiceLower})
        for (const CTrackMeasureNote* n : notes)
            if (VoiceOf(n->GetVoice()) == v && n->GetEndLocation() == end) return v;
    if (!present[kVoiceUpper]) return kVoiceUpper;
    if (!present[kVoiceLower]) return kVoiceLower;
    // Both voices are present here, so lowestUpper is a real pitch and no longer the starting 128.
    // With a lowest upper note of 64, a 64 joins the upper voice and a 60 the lower.
    return note.GetPitch() >= lowestUpper ? kVoiceUpper : kVoiceLower;
}

// The head of the measure before that a tie over the barline comes from.
const SWrittenHead* EarlierHead(const SEngravedMeasure* previous, int pitch, int& clef) {
    // The first head of that pitch that is tied onward wins. The clef is written only on a match,
    // and the returned pointer is valid only as long as the previous measure's chords are
    // unchanged.
    if (!previous) return nullptr;
    for (const SWrittenChord& c : previous->written.chords)
        for (const SWrittenHead& h : c.heads)
            if (h.pitch == pitch && h.tiedToNextMeasure) {
                clef = c.clef;
                return &h;
            }
    return nullptr;
}

}  // namespace

// Spelling kind 1 marks an explicit spelling and 2 one that is not explicit. Notes that are not a
// CEngraveNote, or have no spelling, keep the head's defaults.
SWrittenHead WrittenHeadOf(const CTrackMeasureNote& note) {
    SWrittenHead head;
    head.pitch = note.GetPitch();
    if (auto* piece = dynamic_cast<const CEngraveNote*>(&note)) {
        int value = 0;
        bool isExplicit = false;
        if (piece->GetSpelling(value, isExplicit)) {
            head.spellingKind = isExplicit ? 1 : 2;
            head.spellingValue = value;
        }
        head.courtesy = piece->HasCourtesyAccidental();
    }
    return head;
}

int WrittenPitchOffset(const CTrack& track) {
    const CSong* song = track.GetSong();
    const CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    return track.GetWrittenPitchOffset(part && part->GetShowTransposedPitches());
}

void PopulateWrittenMeasure(CTrack& track, CTrackMeasure& measure, const SPopulateContext& context,
                            SEngravedMeasure& out) {
    // Everything left from an earlier pass is dropped, so context.previous must not point at this
    // same object.
    out = SEngravedMeasure();
    SWrittenMeasure& w = out.written;
    w.index = measure.GetIndex();
    w.meter = measure.GetMeter();
    w.grouping = measure.GetBeatGrouping();
    w.length = w.meter.GetMeasureTicks();
    out.clef = measure.GetClef();
    out.key = measure.GetWrittenKey();
    // A part shown at concert pitch draws the sounding key, which a
    // transposing track's notes, held at their sounding pitch, are spelled in.
    const CSong* song = track.GetSong();
    const CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (part && !part->GetShowTransposedPitches()) out.key = measure.GetSoundingKey();
    // A conductor track gets its clef, key and meter values but no chords and no meter symbol.
    if (track.IsConductor()) return;
    ChooseMeterSymbol(measure, context, out);

    // Filled as the slices are walked, so a tied note finds its earlier piece here only if that
    // piece was already given a head in this measure.
    std::map<const CTrackMeasureNote*, SHeadRef> headOf;
    // Per voice: the intervals its notes sound, and where they end.
    struct Sounding {
        LONG from, to;
    };
    std::vector<Sounding> sounding[3];
    // Returns an index because a later push_back may move the chords and leave pointers dangling.
    // The duration is left for SetChordDurations.
    auto newChord = [&](int voice, LONG position, const CSlice& at, bool rest) {
        SWrittenChord c;
        c.voice = voice;
        c.position = position;
        c.rest = rest;
        c.clef = measure.GetClefAt(at, 1);
        SetTuplet(measure, at, c);
        w.chords.push_back(std::move(c));
        return int(w.chords.size()) - 1;
    };

    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext()) {
        const CSlice& at = slice->GetValue();
        const LONG position = at.ToTicks();
        // A slice exactly at the measure length is already outside the measure.
        if (position < 0 || position >= w.length) continue;
        std::vector<CTrackMeasureNote*> notes = slice->GetNotes();
        // Heads end up highest first, which the rest placement relies on when it takes the front
        // head as the top and the back head as the bottom of a chord. Equal pitches keep their
        // slice order.
        StableSortFew(notes, [](const CTrackMeasureNote* a, const CTrackMeasureNote* b) {
            return a->GetPitch() > b->GetPitch();
        });
        int chordOfVoice[3] = {-1, -1, -1};
        for (CTrackMeasureNote* note : notes) {
            int voice = VoiceOf(note->GetVoice());
            if (voice == kVoiceSingle) voice = JoinedVoice(notes, *note);
            if (chordOfVoice[voice] < 0) {
                chordOfVoice[voice] = newChord(voice, position, at, false);
                // A tuplet member's length kept by note entry; the stored
                // length of plain chords (collapsed ties) is not written here.
                SWrittenChord& made = w.chords.back();
                if (made.tuplet > 0)
                    if (CTrackMeasureSliceVoice* record = slice->GetVoiceRecord(voice, nullptr, CreateMissing::No))
                        made.durationWithOrnaments = record->GetCollapsedTie();
            }
            const int chordIndex = chordOfVoice[voice];
            SWrittenHead head = WrittenHeadOf(*note);
            CTrackMeasureNote* prev = note->GetPrevPiece();
            if (note->IsTieContinuation() && prev) {
                auto found = headOf.find(prev);
                if (found != headOf.end()) {
                    head.tiedFrom = found->second;
                } else {
                    // A piece before that has no head here counts as lying in an earlier measure.
                    // These values stand when the previous measure was not engraved or holds no
                    // matching head.
                    head.tiedFromEarlierMeasure = true;
                    head.chainStartsInEarlierMeasure = true;
                    int clef = out.clef;
                    if (const SWrittenHead* earlier = EarlierHead(context.previous, head.pitch, clef)) {
                        head.earlierStaffPosition = earlier->staffPosition;
                        head.earlierAccidental = earlier->accidental;
                        head.earlierClef = clef;
                        // The flag stays true only if the head found is itself tied from
                        // something; a head that begins the tie clears it.
                        head.chainStartsInEarlierMeasure = earlier->tiedFromEarlierMeasure || earlier->tiedFrom.IsSet();
                    }
                }
            }
            CTrackMeasureNote* next = note->GetNextPiece();
            // Only a following piece in another measure counts; a tie inside this measure is
            // linked from its later end, through tiedTo below.
            if (next && next->IsTieContinuation() && next->GetSlice() &&
                next->GetSlice()->GetTrackMeasure() != &measure)
                head.tiedToNextMeasure = true;
            // Looked up only now, after newChord may have moved the vector.
            SWrittenChord& chord = w.chords[size_t(chordIndex)];
            chord.heads.push_back(head);
            const SHeadRef ref{chordIndex, int(chord.heads.size()) - 1};
            headOf[note] = ref;
            if (head.tiedFrom.IsSet()) w.Head(head.tiedFrom).tiedTo = ref;
            const CLocation end = note->GetEndLocation();
            // A note that ends in another measure sounds to the end of this one. The lower bound
            // on the next line keeps an interval from ending before it starts.
            const LONG to = end.m_measure == w.index ? std::min<LONG>(end.m_slice.ToTicks(), w.length) : w.length;
            sounding[voice].push_back({position, std::max(to, position)});
        }
        // A voice that asks for a rest here gets one when none of its notes sounds.
        for (int voice = kVoiceSingle; voice <= kVoiceLower; ++voice) {
            if (chordOfVoice[voice] >= 0 || !slice->GetRestMark(voice)) continue;
            // Both comparisons are strict, so a note from 0 to 480 does not block a rest asked for
            // at 480, but does block one at 240.
            const bool busy = std::any_of(sounding[voice].begin(), sounding[voice].end(),
                                          [&](const Sounding& s) { return s.from < position && position < s.to; });
            if (!busy) chordOfVoice[voice] = newChord(voice, position, at, true);
        }
    }
    out.notesPresent = std::any_of(w.chords.begin(), w.chords.end(), [](const SWrittenChord& c) { return !c.rest; });

    // A voice falls silent where its notes end: a rest there, unless a note
    // of that voice still sounds or a chord of it already starts there.
    for (int voice = kVoiceSingle; voice <= kVoiceLower; ++voice) {
        // With an upper note from 0 to 480 and a lower one from 0 to 960 in a measure of 1920, the
        // upper voice rests from 480 and the lower from 960. The single voice is handled first, so
        // a rest it gets at a position also keeps the other two from adding theirs there.
        for (const Sounding& s : sounding[voice]) {
            const LONG e = s.to;
            if (e >= w.length) continue;
            // Rests added by this loop count too, so two notes of a voice that end together yield
            // one rest.
            const bool taken = std::any_of(w.chords.begin(), w.chords.end(),
                                           [&](const SWrittenChord& c) { return c.voice == voice && c.position == e; });
            const bool busy = std::any_of(sounding[voice].begin(), sounding[voice].end(),
                                          [&](const Sounding& o) { return o.from < e && e < o.to; });
            // A single-voice chord there takes over from both voices.
            const bool startsThere = std::any_of(w.chords.begin(), w.chords.end(), [&](const SWrittenChord& c) {
                return c.position == e && (voice == kVoiceSingle || c.voice == kVoiceSingle);
            });
            if (!taken && !busy && !startsThere) newChord(voice, e, CSlice::FromTicks(e), true);
        }
    }

    // A measure whose notes start after its first beat begins with a rest,
    // whether or not a rest was asked for there.
    if (!w.chords.empty() &&
        std::none_of(w.chords.begin(), w.chords.end(), [](const SWrittenChord& c) { return c.position == 0; }))
        newChord(kVoiceSingle, 0, CSlice::FromTicks(0), true);

    // A rest cannot run across the edge of a tuplet zone (it would be written
    // in neither zone's values): a voice silent at such an edge rests anew.
    for (CTrackMeasureZone* z = measure.GetFirstZone(); z; z = z->GetNext()) {
        if (!z->IsTuplet()) continue;
        const int voice = VoiceOf(z->GetVoiceGroup());
        for (const LONG edge : {z->GetStart().ToTicks(), z->GetEndSlice().ToTicks()}) {
            // The measure's own start and end need no split, as no rest crosses them.
            if (edge <= 0 || edge >= w.length) continue;
            // Without an earlier chord there is no running rest to cut. For a rest at 0 and an
            // otherwise silent single-voice tuplet from 480 to 960, the first edge adds a rest at
            // 480 and the second another at 960.
            const bool before = std::any_of(w.chords.begin(), w.chords.end(), [&](const SWrittenChord& c) {
                return (c.voice == voice || voice == kVoiceSingle) && c.position < edge;
            });
            const bool taken = std::any_of(w.chords.begin(), w.chords.end(), [&](const SWrittenChord& c) {
                return c.position == edge && (c.voice == voice || voice == kVoiceSingle || c.voice == kVoiceSingle);
            });
            const bool busy = std::any_of(sounding[voice].begin(), sounding[voice].end(),
                                          [&](const Sounding& s) { return s.from < edge && edge < s.to; });
            if (before && !taken && !busy) newChord(voice, edge, CSlice::FromTicks(edge), true);
        }
    }

    // Reached with no chords only when there was neither a note nor a requested rest, since the
    // passes above add rests only beside existing chords. An upbeat measure stays empty.
    if (w.chords.empty()) {
        CConductorMeasure* cm = measure.GetConductorMeasure();
        if (!cm || !cm->IsUpbeat()) {
            const int rest = newChord(kVoiceSingle, 0, CSlice::FromTicks(0), true);
            w.chords[size_t(rest)].wholeMeasureRest = true;
        }
    }
    // Must come last: each rest added above can shorten the chord before it.
    SetChordDurations(w);
}

void SetChordDurations(SWrittenMeasure& measure) {
    // The chord of each voice that still waits for its end, or -1. The single voice is never open
    // together with the upper or lower one, because each side closes the other before it opens.
    int open[3] = {-1, -1, -1};
    auto endAt = [&](int& chord, LONG position) {
        if (chord < 0) return;
        SWrittenChord& c = measure.chords[size_t(chord)];
        // Chords of different voices at one position can close each other, which gives 0; a
        // negative length is cut to 0 as well.
        c.duration = std::max<LONG>(position - c.position, 0);
        chord = -1;
    };
    for (const std::span<const int> cell : measure.Cells()) {
        for (int index : cell) {
            const SWrittenChord& c = measure.chords[size_t(index)];
            // Grace notes before the beat take their time from the note before.
            if (c.kind == kChordGraceBeforeBeat) continue;
            const int voice = VoiceOf(c.voice);
            // A single chord at 0, upper and lower chords at 480 and a single chord at 960 in a
            // measure of 1920 last 480, 480, 480 and 960.
            if (voice == kVoiceSingle) {
                if (open[kVoiceSingle] >= 0) {
                    endAt(open[kVoiceSingle], c.position);
                } else {
                    endAt(open[kVoiceUpper], c.position);
                    endAt(open[kVoiceLower], c.position);
                }
                open[kVoiceUpper] = open[kVoiceLower] = -1;
            } else if (open[voice] >= 0) {
                endAt(open[voice], c.position);
            } else {
                endAt(open[kVoiceSingle], c.position);
            }
            open[voice] = index;
        }
    }
    for (int& chord : open) endAt(chord, measure.length);
    // A grace chord is spaced by the time it is played in.
    const std::vector<int>& order = measure.TimeOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        SWrittenChord& c = measure.chords[size_t(order[i])];
        if (!c.IsSmall()) continue;
        // Replaces any duration set above with the time to the next later position in any voice.
        // Chords at the same position are passed over, since they would give 0: a small chord at
        // 480 with others at 480 and 600 gets 120.
        LONG next = measure.length;
        for (size_t j = i + 1; j < order.size() && next == measure.length; ++j)
            if (measure.chords[size_t(order[j])].position > c.position)
                next = measure.chords[size_t(order[j])].position;
        c.duration = next - c.position;
    }
    // Needs the final durations, including those of the small chords set just above.
    ApplyGraceNoteTiming(measure);
}

void ApplyGraceNoteTiming(SWrittenMeasure& measure) {
    LONG graceTime[3] = {0, 0, 0};
    for (int index : measure.TimeOrder()) {
        SWrittenChord& c = measure.chords[size_t(index)];
        const int voice = VoiceOf(c.voice);
        // Starting from 0 lets this method run again without adding up old offsets.
        c.startOffset = 0;
        if (c.kind == kChordGraceOnBeat) {
            graceTime[voice] += c.duration - c.startOffset;
            continue;
        }
        // Two grace chords on the beat of 60 ticks each, followed by a main chord at 120, give it
        // an offset of -120, back to the beat at 0. A rest or another kind of chord takes no
        // offset, and the collected time is dropped.
        if (c.kind == kChordNormal && !c.rest && graceTime[voice] > 0) c.startOffset = -graceTime[voice];
        graceTime[voice] = 0;
        // Time collected in a voice does not survive a chord that takes over from it, so it cannot
        // shift a later, unrelated note.
        if (voice == kVoiceSingle)
            graceTime[kVoiceUpper] = graceTime[kVoiceLower] = 0;
        else
            graceTime[kVoiceSingle] = 0;
    }
}

}  // namespace KE
