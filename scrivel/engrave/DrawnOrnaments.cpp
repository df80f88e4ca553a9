/*
 * Makes ornament figures appear as signs instead of as the notes that sound.
 * ShowOrnamentsInWrittenMeasure works on the written chords: it collects the spans reaching into
 * the measure, decides for the heads whether they stay, move or vanish, rebuilds the chords, and
 * then marks grace chords and tremolos. BuildDrawnOrnaments collects the spans again for the drawn
 * chords, binds displaced heads to their notes, creates the signs and ties figures across
 * barlines; it needs the written measure from the first step. ClearDrawnOrnaments takes the signs
 * off again.
 */
#include "scrivel/engrave/DrawnOrnaments.h"

#include "scrivel/engrave/DrawnOrnamentChords.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace KE {

namespace {

// How far back an ornament that reaches into a measure is looked for; longer
// figures are anchored again at their continuation pieces.
constexpr int kLookBackMeasures = 64;

// Folds voice values other than upper and lower into single, so that voices can be compared and
// used as map keys.
int VoiceOf(int voice) { return voice == kVoiceUpper || voice == kVoiceLower ? voice : kVoiceSingle; }

// One ornament over the measure: an engraved ornament or a grace-note group.
struct SOrnamentSpan {
    // In the spans OrnamentsOver returns, at least one of these two pointers is set, and the
    // lookups test them to tell ornaments from grace groups. The span does not own what they point
    // to.
    CEngraveOrnament* ornament = nullptr;
    CEngraveGraceNoteGroup* group = nullptr;
    CLocation start, end;
    bool inclusive = false;
    int type = 0;

    // The end lies outside the range unless the span is inclusive, so a main note standing exactly
    // at the end of a grace group is normally not covered by it.
    bool Covers(const CLocation& at) const { return start <= at && (at < end || (inclusive && at == end)); }
    bool IsLaterMeasureStart(const CLocation& at) const {
        return at.m_measure > start.m_measure && at.m_slice.ToTicks() == 0;
    }
    // Grace notes before the beat of a main note that starts the measure
    // after `index`: they are written after that measure's barline.
    bool LeadsIntoMeasureAfter(int index) const {
        // A group that starts in measure 4 and ends at slice 0 of measure 5 answers true for index
        // 4 only. One that ends on a later slice of measure 5 does not qualify, because its main
        // note does not start that measure.
        return group && group->GetGraceKind() == kGraceBeforeBeat && start.m_measure == index &&
               end.m_measure == index + 1 && end.m_slice == CSlice(0, kSliceDenominator);
    }
};

// A chord's place: a negative position stands before the first beat, at
// the measure start with that many ticks of offset.
CLocation LocationOf(const SWrittenMeasure& w, const SWrittenChord& chord) {
    return CLocation(
        w.index, chord.position < 0 ? CSlice(0, kSliceDenominator, chord.position) : CSlice::FromTicks(chord.position));
}

// The ornaments whose range reaches into the measure, each once (the
// continuation pieces of a figure share its range).
std::vector<SOrnamentSpan> OrnamentsOver(CTrack& track, int index) {
    std::vector<SOrnamentSpan> spans;
    const int first = std::max(0, index - kLookBackMeasures);
    // The scan starts one measure ahead because a record stored there may have a range that begins
    // in this measure. It then runs backward to find long figures that are still going on.
    for (int m = index + 1; m >= first; --m) {
        CTrackMeasure* measure = track.GetMeasure(m, nullptr, CreateMissing::No);
        if (!measure) continue;
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext())
            for (CTrackMeasureOrnament* o = slice->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
                SOrnamentSpan span;
                int inclusive = 0;
                o->GetSpan(span.start, span.end, inclusive);
                span.inclusive = inclusive != 0;
                // This test goes by whole measures only, so a span that ends right at this
                // measure's start still passes. Covers makes the exact decision later for a single
                // location.
                if (span.end.m_measure < index || span.start.m_measure > index) continue;
                span.ornament = dynamic_cast<CEngraveOrnament*>(o);
                span.group = dynamic_cast<CEngraveGraceNoteGroup*>(o);
                if (!span.ornament && !span.group) continue;
                span.type = span.ornament ? span.ornament->GetOrnamentType() : span.group->GetOrnamentType();
                // The first record met stands for the figure, and since the scan runs backward
                // that is the one in the latest measure. For a trill over measures 3 to 6 with a
                // piece in each, index 4 keeps the piece from measure 5 and skips those from 4 and
                // 3.
                const bool known = std::any_of(spans.begin(), spans.end(), [&](const SOrnamentSpan& s) {
                    return s.type == span.type && s.start == span.start && s.end == span.end &&
                           bool(s.group) == bool(span.group);
                });
                if (!known) spans.push_back(span);
            }
    }
    return spans;
}

// Where groups overlap, the first one in the list wins. The result points into the vector, so the
// vector must not grow or go away while the pointer is in use.
const SOrnamentSpan* GroupAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at) {
    for (const SOrnamentSpan& s : spans)
        if (s.group && s.Covers(at)) return &s;
    return nullptr;
}

const SOrnamentSpan* OrnamentAt(const std::vector<SOrnamentSpan>& spans, const CLocation& at) {
    // The type test is a numeric range, so it depends on the order of the ornament constants: a
    // type numbered outside the two bounds is not found here.
    for (const SOrnamentSpan& s : spans)
        if (s.ornament && s.type >= kOrnamentTrill && s.type <= kOrnamentTremoloPair && s.Covers(at)) return &s;
    return nullptr;
}

// Where a note of the figure is shown: its own place, another place in the
// measure (kMoved with the position), or nowhere.
struct SPlace {
    bool hidden = false;
    // Tick to move the head to; -1 leaves it where it is. Tick 0 is a real target, so users test
    // for zero or more, and they test hidden first.
    LONG position = -1;
};

// Decides for one head of a figure from three facts: whether it stands at the figure's start,
// whether it stands at the start of a later measure, and whether the figure began in this measure.
// The caller passes the top pitch at the start and the main note because only a turn needs them.
SPlace PlaceOfFigureNote(const SOrnamentSpan& s, const CLocation& at, int pitch, int voice, int topPitchAtStart,
                         const CEngraveNote* mainNote) {
    SPlace place;
    const bool atStart = at == s.start;
    const bool again = s.IsLaterMeasureStart(at);
    const bool startHere = s.start.m_measure == at.m_measure;
    switch (s.type) {
    case kOrnamentTurnAtNote:
        // The turn begins on the upper neighbour; its main note, played
        // second, is written at the start.
        if (atStart) {
            // For a turn played 74 72 71 72 with the first 72 as main note, the 74 is hidden here,
            // the 72 moves to the start, and the 71 and the last 72 are hidden. Location, pitch
            // and voice must all match the main note, otherwise the second 72 would move as well.
            place.hidden = pitch == topPitchAtStart;
        } else if (mainNote && startHere && mainNote->GetStartLocation() == at && mainNote->GetPitch() == pitch &&
                   VoiceOf(mainNote->GetVoice()) == voice) {
            place.position = s.start.m_slice.ToTicks();
        } else {
            place.hidden = !again;
        }
        break;
    case kOrnamentArpeggioUp:
    case kOrnamentArpeggioDown:
        // The spread notes stand as one chord at the start.
        if (startHere) {
            if (!atStart) place.position = s.start.m_slice.ToTicks();
        } else {
            // In a later measure only the chord at the barline stays, as the continuation of the
            // spread chord; anything after it is hidden.
            place.hidden = !again;
        }
        break;
    case kOrnamentTremoloPair: {
        // Two chords of the pair are shown: the one at the start, and the second, written at the
        // midpoint although it sounds earlier. If the second sounds at tick 60 and the midpoint is
        // 480, its heads move to 480 and the remaining repetitions are hidden. With the midpoint
        // in another measure the second chord stays hidden too.
        place.hidden = !atStart;
        CTrackMeasureSlice* second = s.ornament->GetSecondSlice();
        if (!atStart && second && second->GetLocation() == at) {
            const CLocation middle = s.ornament->GetMidpointLocation();
            if (middle.m_measure == at.m_measure) {
                place.hidden = false;
                if (!(middle == at)) place.position = middle.m_slice.ToTicks();
            }
        }
        break;
    }
    default:
        // The other figures show the chord at their start, and once more at the start of a later
        // measure they reach into.
        place.hidden = !atStart && !again;
        break;
    }
    return place;
}

// The engraved notes of the track measure by position, voice and pitch.
using NoteKey = std::tuple<LONG, int, int>;

std::map<NoteKey, CEngraveNote*> NotesOf(CTrackMeasure& measure) {
    std::map<NoteKey, CEngraveNote*> notes;
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext())
        for (CTrackMeasureNote* n : slice->GetNotes())
            if (auto* note = dynamic_cast<CEngraveNote*>(n))
                notes.emplace(NoteKey(slice->GetValue().ToTicks(), VoiceOf(note->GetVoice()), note->GetPitch()), note);
    return notes;
}

// The highest pitch outside the lower voice at a location of the track.
int TopPitchAt(CTrack& track, const CLocation& at) {
    CTrackMeasure* measure = track.GetMeasure(at.m_measure, nullptr, CreateMissing::No);
    // Stays -1 when the measure is missing or no note outside the lower voice starts there; a turn
    // then finds no upper neighbour to hide.
    int top = -1;
    if (!measure) return top;
    for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext()) {
        if (!(slice->GetValue() == at.m_slice)) continue;
        for (CTrackMeasureNote* n : slice->GetNotes())
            if (VoiceOf(n->GetVoice()) != kVoiceLower) top = std::max(top, int(n->GetPitch()));
    }
    return top;
}

// Rebuilds the chord list with the heads where they are shown; ties between
// heads follow them, ties to hidden heads go.
void RegroupChords(SWrittenMeasure& w, const std::vector<std::vector<SPlace>>& places,
                   const std::vector<bool>& dropRest) {
    // Indexes into the old chord list that tell where a rebuilt head came from.
    struct SFrom {
        int chord, head;
    };
    std::vector<SWrittenChord> chords;
    // Runs parallel to chords, and its inner lists run parallel to their heads, so every push to
    // one needs a push to the other. Rests get an empty list.
    std::vector<std::vector<SFrom>> from;
    for (size_t c = 0; c < w.chords.size(); ++c) {
        const SWrittenChord& old = w.chords[c];
        if (old.rest) {
            if (!dropRest[c]) {
                chords.push_back(old);
                from.emplace_back();
            }
            continue;
        }
        SWrittenChord copy = old;
        copy.heads.clear();
        std::vector<SFrom> origin;
        for (size_t h = 0; h < old.heads.size(); ++h) {
            const SPlace& p = places[c][h];
            if (p.hidden || p.position >= 0) continue;
            copy.heads.push_back(old.heads[h]);
            origin.push_back({int(c), int(h)});
        }
        // A chord whose heads are all hidden or moved disappears and leaves no rest in its place.
        if (copy.heads.empty()) continue;
        chords.push_back(copy);
        from.push_back(origin);
    }
    // Moved heads come in a second pass, once the staying chords are in the new list. Otherwise a
    // head moving to a later place could make a second chord where one was about to be added.
    for (size_t c = 0; c < w.chords.size(); ++c)
        for (size_t h = 0; h < w.chords[c].heads.size(); ++h) {
            const SPlace& p = places[c][h];
            if (p.hidden || p.position < 0) continue;
            const SWrittenChord& old = w.chords[c];
            size_t target = chords.size();
            for (size_t k = 0; k < chords.size(); ++k)
                if (!chords[k].rest && chords[k].position == p.position && chords[k].voice == old.voice) target = k;
            if (target == chords.size()) {
                // The new chord inherits its other fields from the one the head leaves. It goes at
                // the end of the list, so from here on the chords need not be in order of
                // position.
                SWrittenChord made = old;
                made.heads.clear();
                made.position = p.position;
                chords.push_back(made);
                from.emplace_back();
            }
            const int pitch = old.heads[h].pitch;
            // Taken only after the push above, because growth of chords would leave the reference
            // dangling.
            const auto& heads = chords[target].heads;
            // A pitch the chord shows already gets no second head.
            if (std::any_of(heads.begin(), heads.end(), [&](const SWrittenHead& x) { return x.pitch == pitch; }))
                continue;
            chords[target].heads.push_back(old.heads[h]);
            from[target].push_back({int(c), int(h)});
        }
    // Heads by falling pitch, and the references between them renumbered.
    std::map<std::pair<int, int>, SHeadRef> moved;
    // For heads 60 67 64 the order becomes 1 2 0, so old head 1 is now head 0, old 2 is head 1 and
    // old 0 is head 2. The map records this by old chord and head for the tie references.
    for (size_t k = 0; k < chords.size(); ++k) {
        std::vector<size_t> order(chords[k].heads.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return chords[k].heads[a].pitch > chords[k].heads[b].pitch; });
        std::vector<SWrittenHead> heads;
        for (size_t i = 0; i < order.size(); ++i) {
            heads.push_back(chords[k].heads[order[i]]);
            const SFrom f = from[k][order[i]];
            moved[{f.chord, f.head}] = SHeadRef{int(k), int(i)};
        }
        chords[k].heads = heads;
    }
    // A reference to a head that was hidden or dropped as a duplicate is not in the map and
    // becomes unset.
    const auto remap = [&](SHeadRef& ref) {
        if (!ref.IsSet()) return;
        auto found = moved.find({ref.chord, ref.head});
        ref = found != moved.end() ? found->second : SHeadRef();
    };
    for (SWrittenChord& c : chords)
        for (SWrittenHead& h : c.heads) {
            remap(h.tiedFrom);
            remap(h.tiedTo);
        }
    // A head whose tie partner is hidden keeps no half tie.
    for (size_t k = 0; k < chords.size(); ++k)
        for (size_t i = 0; i < chords[k].heads.size(); ++i) {
            SWrittenHead& h = chords[k].heads[i];
            if (h.tiedTo.IsSet()) {
                // This needs the remapped references of the whole list, hence the separate loop. A
                // tie stays only if its end points back at this very head.
                const SWrittenHead& end = chords[size_t(h.tiedTo.chord)].heads[size_t(h.tiedTo.head)];
                if (!(end.tiedFrom == SHeadRef{int(k), int(i)})) h.tiedTo = SHeadRef();
            }
        }
    w.chords = std::move(chords);
    // Beams name their chords by index, and those indexes no longer hold.
    w.beams.clear();
}

// Grace chords of one group and voice are beamed together when there are
// several, with as many lines as the group's beam level.
void BeamGraceChords(SWrittenMeasure& w, const std::vector<std::pair<int, int>>& graceChords) {
    // Grouping by voice as well keeps two voices of one grace group on separate beams. A group
    // with a single chord in a voice keeps its own flags.
    std::map<std::pair<int, int>, std::vector<int>> byGroup;
    for (const auto& [chord, group] : graceChords) byGroup[{group, w.chords[size_t(chord)].voice}].push_back(chord);
    for (auto& [key, list] : byGroup) {
        if (list.size() < 2) continue;
        // The lists follow chord order, which need not be the order in time after moved or carried
        // chords were appended.
        std::sort(list.begin(), list.end(),
                  [&](int a, int b) { return w.chords[size_t(a)].position < w.chords[size_t(b)].position; });
        const int beam = w.NewBeam();
        w.beams[size_t(beam)].small = true;
        for (size_t i = 0; i < list.size(); ++i) {
            const int lines = w.chords[size_t(list[i])].flagCount;
            // The last chord passes 0 because no beam lines run on from it: three chords with two
            // flags pass 2, 2 and 0.
            w.AddToBeam(beam, list[i], lines, i + 1 < list.size() ? lines : 0);
        }
    }
}

int MeasureCountOf(CTrack& track) {
    CConductor* conductor = track.GetConductor();
    // A count of 0 without a conductor makes the caller treat this as the last measure, so grace
    // notes are kept here.
    return conductor ? conductor->GetMeasureCount() : 0;
}

// Grace notes before the beat whose main note starts this measure stand
// after its barline: chords before the first beat (negative positions, the
// ticks they lie before it), one per slice and voice of the measure before.
bool AddGraceNotesOfMeasureBefore(CTrack& track, const std::vector<SOrnamentSpan>& spans, int clef,
                                  SWrittenMeasure& w) {
    if (w.index <= 0) return false;
    CTrackMeasure* before = track.GetMeasure(w.index - 1, nullptr, CreateMissing::No);
    if (!before) return false;
    const LONG length = before->GetMeter().GetMeasureTicks();
    bool added = false;
    for (const SOrnamentSpan& s : spans) {
        if (!s.LeadsIntoMeasureAfter(w.index - 1)) continue;
        for (CTrackMeasureSlice* slice = before->GetFirstSlice(); slice; slice = slice->GetNext()) {
            const CLocation at = slice->GetLocation();
            if (!slice->GetValue().IsNormal() || at < s.start || !(at < s.end)) continue;
            // In a measure of 1920 ticks a slice at 1860 gives -60, which is 60 ticks before the
            // barline. A result of zero or more would collide with the measure's own beats and is
            // skipped.
            const LONG position = slice->GetValue().ToTicks() - length;
            if (position >= 0) continue;
            std::vector<CTrackMeasureNote*> notes = slice->GetNotes();
            std::stable_sort(notes.begin(), notes.end(), [](const CTrackMeasureNote* a, const CTrackMeasureNote* b) {
                return a->GetPitch() > b->GetPitch();
            });
            for (CTrackMeasureNote* note : notes) {
                // The continuation of a held note stays in its own measure, matching the heads
                // left visible there by ShowOrnamentsInWrittenMeasure.
                if (note->IsTieContinuation()) continue;
                const int voice = VoiceOf(note->GetVoice());
                auto chord = std::find_if(w.chords.begin(), w.chords.end(), [&](const SWrittenChord& c) {
                    return c.position == position && c.voice == voice;
                });
                if (chord == w.chords.end()) {
                    SWrittenChord made;
                    made.voice = voice;
                    made.position = position;
                    made.clef = clef;
                    w.chords.push_back(made);
                    // The push may move the chords in memory, so the iterator is taken afresh
                    // before a head is added.
                    chord = w.chords.end() - 1;
                }
                chord->heads.push_back(WrittenHeadOf(*note));
                added = true;
            }
        }
    }
    return added;
}

}  // namespace

// Works in two passes over the chords. The first only fills in places, because those are indexed
// by the chord list as it came in; the list is rebuilt and extended afterward, and the second pass
// looks the spans up again by location to set kinds, flags and tremolo strokes. An empty measure
// or one without spans is left untouched.
void ShowOrnamentsInWrittenMeasure(CTrack& track, CTrackMeasure& measure, SEngravedMeasure& out) {
    SWrittenMeasure& w = out.written;
    if (w.chords.empty()) return;
    const std::vector<SOrnamentSpan> spans = OrnamentsOver(track, w.index);
    if (spans.empty()) return;
    const std::map<NoteKey, CEngraveNote*> notes = NotesOf(measure);

    std::vector<std::vector<SPlace>> places(w.chords.size());
    std::vector<bool> dropRest(w.chords.size(), false);
    bool regroup = false;
    // In the last measure there is no following one to carry the grace notes, so they stay visible
    // before the barline.
    const bool nextMeasureShown = w.index + 1 < MeasureCountOf(track);
    for (size_t c = 0; c < w.chords.size(); ++c) {
        const SWrittenChord& chord = w.chords[c];
        const CLocation at = LocationOf(w, chord);
        places[c].resize(chord.heads.size());
        const SOrnamentSpan* g = chord.rest ? nullptr : GroupAt(spans, at);
        // The main note at the group's end is excluded, since it is written at full size in its
        // own place.
        if (g && !(at == g->end) && g->LeadsIntoMeasureAfter(w.index) && nextMeasureShown) {
            // Pieces of notes held through the grace notes stay.
            for (size_t h = 0; h < chord.heads.size(); ++h)
                places[c][h].hidden = !chord.heads[h].tiedFrom.IsSet() && !chord.heads[h].tiedFromEarlierMeasure;
            regroup = true;
            out.graceNotesIntoNext = true;
            continue;
        }
        if (VoiceOf(chord.voice) == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s || s->type == kOrnamentNone) continue;
        if (chord.rest) {
            // A figure with gaps leaves no rests inside the written note.
            dropRest[c] = s->start < at;
            regroup = regroup || dropRest[c];
            continue;
        }
        const int top = TopPitchAt(track, s->start);
        const CEngraveNote* main = s->type == kOrnamentTurnAtNote ? s->ornament->GetMainNote() : nullptr;
        for (size_t h = 0; h < chord.heads.size(); ++h) {
            places[c][h] = PlaceOfFigureNote(*s, at, chord.heads[h].pitch, VoiceOf(chord.voice), top, main);
            regroup = regroup || places[c][h].hidden || places[c][h].position >= 0;
        }
    }
    // Rebuilding must come before grace notes are added from the measure before: places and
    // dropRest have no entries for those extra chords.
    if (regroup) RegroupChords(w, places, dropRest);
    const bool carried = AddGraceNotesOfMeasureBefore(track, spans, out.clef, w);

    // Tremolo strokes, and the small chords of grace-note groups.
    std::vector<std::pair<int, int>> graceChords;
    std::vector<const SOrnamentSpan*> groups;
    for (size_t c = 0; c < w.chords.size(); ++c) {
        SWrittenChord& chord = w.chords[c];
        if (chord.rest) continue;
        const CLocation at = LocationOf(w, chord);
        if (const SOrnamentSpan* g = GroupAt(spans, at)) {
            // A main note is no grace note, and what is left of a group carried into the next
            // measure is a piece of a held note. Both keep their normal kind.
            if (at == g->end || (g->LeadsIntoMeasureAfter(w.index) && nextMeasureShown)) continue;
            chord.kind = g->group->GetGraceKind() == kGraceOnBeat ? kChordGraceOnBeat : kChordGraceBeforeBeat;
            chord.graceStemSetting = g->group->GetStemDirectionValue();
            // Limits the flags to one to three: a beam level of 0 gives 1, and 5 gives 3.
            chord.flagCount = std::clamp(g->group->GetBeamLevel(), 1, 3);
            chord.tuplet = 0;
            const auto where = std::find(groups.begin(), groups.end(), g);
            // For a new group the distance equals the present size of groups, which is the index
            // the push on the next line gives it.
            graceChords.push_back({int(c), int(where - groups.begin())});
            if (where == groups.end()) groups.push_back(g);
            continue;
        }
        if (VoiceOf(chord.voice) == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s || (s->type != kOrnamentTremoloSingle && s->type != kOrnamentTremoloPair)) continue;
        if (auto* tremolo = dynamic_cast<CEngraveTremelo*>(s->ornament)) {
            chord.tremoloKind = s->type;
            chord.tremoloStrokes = tremolo->GetStrokeValue();
        }
    }
    // A group whose main note lies in the lower voice turns its stems down.
    for (const auto& [chord, group] : graceChords) {
        const CLocation target = groups[size_t(group)]->end;
        for (const SWrittenChord& other : w.chords)
            if (!other.rest && CLocation(w.index, CSlice::FromTicks(other.position)) == target &&
                VoiceOf(other.voice) == kVoiceLower)
                w.chords[size_t(chord)].graceMainInLowerVoice = true;
    }
    BeamGraceChords(w, graceChords);

    // Tremolo strokes alone change no chord's place, so the durations still hold.
    if (!regroup && !carried && graceChords.empty()) return;
    // Moved and hidden heads leave gaps, so normal chords are measured anew. Grace chords keep the
    // duration they have.
    for (SWrittenChord& chord : w.chords)
        if (chord.kind == kChordNormal) chord.duration = 0;
    SetChordDurations(w);
}

namespace {

// The engraved ornament behind a drawn sign.
class CEngraveOrnamentRecord : public COrnamentRecord {
public:
    // Holds a reference without owning it, so the ornament must outlive the record and the sign
    // that carries the record.
    explicit CEngraveOrnamentRecord(CEngraveOrnament& ornament) : m_ornament(ornament) {}

    int GetType() const override { return m_ornament.GetOrnamentType(); }
    void SetType(CUndoManager* undo, int type) override { m_ornament.SetOrnamentType(undo, type); }
    bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const override {
        // The engraved order is (no lower, no upper, upper, lower).
        return m_ornament.GetAccidentals(aboveOnly, belowOnly, above, below);
    }
    void SetAccidentals(CUndoManager* undo, int above, int below, bool apply) override {
        m_ornament.SetAccidentals(undo, above, below, apply);
    }
    bool GetWavyLine() const override {
        auto* trill = dynamic_cast<CEngraveTrill*>(&m_ornament);
        // Ornaments other than trills report no wavy line, and the setter ignores them.
        return trill && trill->GetWavyLine();
    }
    void SetWavyLine(CUndoManager* undo, bool on) override {
        if (auto* trill = dynamic_cast<CEngraveTrill*>(&m_ornament)) trill->SetWavyLine(undo, on);
    }
    void GetRange(CLocation& start, CLocation& end, bool& inclusive) const override {
        m_ornament.GetRange(start, end, inclusive);
    }
    void Remove(CUndoManager* undo, bool restore, bool pieces, bool main) override {
        m_ornament.Remove(undo, restore, pieces, main);
    }
    void RemoveRestoringNotes(CUndoManager* undo) override { m_ornament.RemoveRestoringNotes(undo); }
    // Takes the earliest attack in the first slice and the latest release in the last slice,
    // leaving out the lower voice. Attacks at 960 and 955 give 955.
    void GetSoundingRange(LONG& first, LONG& last) const override {
        // The largest 32-bit value and 0 mark ends not found yet. Each is replaced by the tick of
        // the range's own start or end, but without a conductor they are returned as they are.
        first = 2147483647;
        last = 0;
        bool inclusive = false;
        CLocation start, end;
        m_ornament.GetRange(start, end, inclusive);
        const std::vector<CTrackMeasureSlice*> slices = m_ornament.SlicesOfRange(inclusive);
        const auto notesOf = [](CTrackMeasureSlice* slice, auto&& take) {
            for (CTrackMeasureNote* n : slice->GetNotes())
                if (auto* note = dynamic_cast<CEngraveNote*>(n); note && VoiceOf(note->GetVoice()) != kVoiceLower)
                    take(*note);
        };
        if (!slices.empty()) {
            notesOf(slices.front(), [&](CEngraveNote& n) { first = std::min<LONG>(first, n.GetAttackTime()); });
            notesOf(slices.back(), [&](CEngraveNote& n) { last = std::max<LONG>(last, n.GetReleaseTime()); });
        }
        CConductor* conductor = m_ornament.GetConductor();
        if (!conductor) return;
        if (first == 2147483647) first = conductor->GetTickOfLocation(start);
        if (last == 0) last = conductor->GetTickOfLocation(end);
    }

private:
    CEngraveOrnament& m_ornament;
};

// Returns null for types without a sign of their own, such as the tremolos. The record is moved
// into the sign; when no sign is made it is destroyed on return.
COrnament* MakeSign(CChord& chord, CEngraveOrnament& ornament) {
    std::unique_ptr<COrnamentRecord> record = MakeOrnamentRecord(ornament);
    switch (ornament.GetOrnamentType()) {
    case kOrnamentTrill:
    case kOrnamentTrillWavy:
        return new CTrill(&chord, &ornament, std::move(record));
    case kOrnamentTurnAtNote:
    case kOrnamentTurnAfterNote:
        return new CTurn(&chord, &ornament, std::move(record));
    case kOrnamentMordentUp:
    case kOrnamentMordentDown:
        return new CMordent(&chord, &ornament, std::move(record));
    case kOrnamentArpeggioUp:
    case kOrnamentArpeggioDown:
        return new CArpeggio(&chord, &ornament, std::move(record));
    default:
        return nullptr;
    }
}

std::vector<CChord*> ChordsOf(const CMeasure& measure) {
    std::vector<CChord*> chords;
    for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
        if (auto* chordCell = dynamic_cast<CChordCell*>(cell))
            for (CChord* chord : chordCell->GetChords()) chords.push_back(chord);
    return chords;
}

// A shown note carried on into a later measure of its figure is tied to the
// head that shows it again at that measure's start.
void TieContinuations(CMeasure& before, CMeasure& after, const std::vector<SOrnamentSpan>& spans) {
    for (CChord* later : ChordsOf(after)) {
        if (later->IsRest() || later->GetSlice().ToTicks() != 0) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, later->GetChordLocation());
        // The chord must continue a figure from an earlier measure. One that only begins at this
        // barline has nothing to be tied to.
        if (!s || !s->IsLaterMeasureStart(later->GetChordLocation())) continue;
        for (CChord* earlier : ChordsOf(before)) {
            if (earlier->IsRest() || earlier->m_voice != later->m_voice) continue;
            const CLocation at = earlier->GetChordLocation();
            // The earlier end is either the figure's first chord or its continuation at a barline.
            // For a figure from the middle of measure 3 into measure 5, the tie into 4 leaves from
            // the start, and the tie into 5 leaves from the chord at the start of 4.
            if (!(at == s->start || (s->start < at && at.m_slice.ToTicks() == 0))) continue;
            TieOrnamentContinuation(*earlier, *later);
        }
    }
}

// The notes a chord shows away from their own place (an arpeggio's spread
// notes, a turn's main note, a tremolo's second chord) for the heads the
// drawn measure could not bind, in the written order of those heads.
void BindShownNotes(CChord& chord, const SWrittenMeasure& w, CTrackMeasure& measure, const SOrnamentSpan& s) {
    const LONG position = chord.GetSlice().ToTicks();
    const int voice = VoiceOf(chord.m_voice);
    const SWrittenChord* written = nullptr;
    for (const SWrittenChord& c : w.chords)
        if (!c.rest && c.position == position && VoiceOf(c.voice) == voice) written = &c;
    if (!written) return;
    const std::map<NoteKey, CEngraveNote*> here = NotesOf(measure);
    const std::vector<CTrackMeasureSlice*> slices = s.ornament->SlicesOfRange(s.inclusive);
    std::vector<CEngraveNoteLink*> notes;
    for (const SWrittenHead& h : written->heads) {
        // A head with a note of its pitch and voice at this very position needs no search
        // elsewhere.
        if (here.count(NoteKey(position, voice, h.pitch))) continue;
        CEngraveNote* found = nullptr;
        for (CTrackMeasureSlice* slice : slices)
            for (CTrackMeasureNote* n : slice->GetNotes())
                if (!found && n->GetPitch() == h.pitch && VoiceOf(n->GetVoice()) == voice && !n->IsTieContinuation())
                    found = dynamic_cast<CEngraveNote*>(n);
        // A null is added when nothing is found, so that later notes still line up with their
        // heads.
        notes.push_back(found);
    }
    if (!notes.empty()) BindUnboundHeads(chord, notes);
}

}  // namespace

std::unique_ptr<COrnamentRecord> MakeOrnamentRecord(CEngraveOrnament& ornament) {
    return std::make_unique<CEngraveOrnamentRecord>(ornament);
}

// Runs once the measure's chords are drawn. A chord inside a grace group takes its role from the
// group and gets no sign; other chords outside the lower voice are matched to an ornament. Rests
// are passed over, and neighbouring measures are needed only for the ties at the end.
void BuildDrawnOrnaments(CMeasure& measure, CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved,
                         COndrelDC* dc) {
    CTrack* track = trackMeasure.GetTrack();
    if (!track) return;
    const int index = trackMeasure.GetIndex();
    const std::vector<SOrnamentSpan> spans = OrnamentsOver(*track, index);
    if (spans.empty()) return;
    for (CChord* chord : ChordsOf(measure)) {
        if (chord->IsRest()) continue;
        const CLocation at = chord->GetChordLocation();
        if (const SOrnamentSpan* g = GroupAt(spans, at)) {
            chord->m_ornamentKind = g->group->GetChordRole(at);
            // The chord keeps the address of the group's link, not a copy, so it depends on the
            // group staying alive.
            chord->m_ornamentGroup = &g->group->GetLink();
            continue;
        }
        if (chord->m_voice == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s) continue;
        CEngraveOrnament& ornament = *s->ornament;
        chord->m_performanceKind = s->type;
        BindShownNotes(*chord, engraved.written, trackMeasure, *s);
        if (s->type == kOrnamentTremoloSingle || s->type == kOrnamentTremoloPair) {
            chord->m_twoChordTremolo = s->type == kOrnamentTremoloPair;
            // A tremolo is shown by strokes on the chords and needs no sign. In a pair, a chord
            // away from the figure's start is the second one.
            chord->m_secondTremoloChord = s->type == kOrnamentTremoloPair && !(at == s->start);
            continue;
        }
        const bool trill = s->type == kOrnamentTrill || s->type == kOrnamentTrillWavy;
        // A trill's sign goes on where a later measure takes it up; the other
        // signs stand at the start only.
        if (!(at == s->start) && !(trill && s->IsLaterMeasureStart(at))) continue;
        // The result serves only as a null test; ClearDrawnOrnaments later reaches the sign
        // through the chord.
        if (!MakeSign(*chord, ornament)) continue;
        if (at == s->start && ornament.NeedsAccidentalRefresh()) {
            char letter = ' ';
            int step = 0;
            // Accidentals depend on the letter and step of the written top head, which are known
            // only now. The request is cleared even when no letter is found, so it is not repeated
            // at the next build.
            if (GetTopHeadLetter(*chord, letter, step)) ornament.RefreshAccidentals(nullptr, letter, step);
            ornament.ClearAccidentalRefresh();
        }
    }
    // Ties into this measure's continuations, and out of it into the next one's.
    if (CScore* score = measure.FindScore()) {
        // Both sides are tied because either neighbour may have been drawn before this measure.
        // The spans passed must be those of the later measure, as its chords are the ones looked
        // up; hence the fresh list for the next measure.
        if (CMeasure* before = index > 0 ? FindStaffMeasure(*score, track, index - 1) : nullptr)
            TieContinuations(*before, measure, spans);
        if (CMeasure* after = FindStaffMeasure(*score, track, index + 1))
            TieContinuations(measure, *after, OrnamentsOver(*track, index + 1));
    }
    (void)dc;
}

void ClearDrawnOrnaments(CMeasure& measure) {
    for (CChord* chord : ChordsOf(measure))
        if (COndrel* sign = chord->GetOrnament()) {
            // The chord lets go of the sign before it is deleted, so it is not left with a pointer
            // to a destroyed object.
            chord->SetOrnament(nullptr, true);
            sign->DeleteHierarchy(false, true, 0, 0);
        }
}

}  // namespace KE
