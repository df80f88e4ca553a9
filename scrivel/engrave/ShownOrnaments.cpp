/*
 * Rewrites one measure's chord list from played notes to the notes a score shows. A first pass in
 * ShowOrnamentsInWrittenMeasure gives each head an SPlace that leaves, moves or hides it, and
 * RegroupChords carries these places out, renumbering chords and ties. Grace notes carried over
 * from the measure before are appended after that, because the places are indexed by the old list.
 * A second pass over the new list marks grace and tremolo chords. Beams and durations come last,
 * since they need the final chords and flag counts.
 */
#include "scrivel/engrave/ShownOrnaments.h"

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
#include "scrivel/engrave/OrnamentSpans.h"
#include "scrivel/engrave/PopulateMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// A chord's place: a negative position stands before the first beat, at
// the measure start with that many ticks of offset.
CLocation LocationOf(const SWrittenMeasure& w, const SWrittenChord& chord) {
    return CLocation(
        w.index, chord.position < 0 ? CSlice(0, kSliceDenominator, chord.position) : CSlice::FromTicks(chord.position));
}
// Where a note of the figure is shown: its own place, another place in the
// measure (kMoved with the position), or nowhere.
struct SPlace {
    // With both defaults the head stays where it is; where hidden is set, RegroupChords ignores
    // the position.
    bool hidden = false;
    LONG position = -1;
};

SPlace PlaceOfFigureNote(const SOrnamentSpan& s, const CLocation& at, int pitch, int voice, int topPitchAtStart,
                         const CEngraveNote* mainNote) {
    SPlace place;
    const bool atStart = at == s.start;
    // A figure reaching over a barline lets notes stand again at the later measure's start; the
    // tremolo pair alone takes no account of this.
    const bool again = s.IsLaterMeasureStart(at);
    const bool startHere = s.start.m_measure == at.m_measure;
    switch (s.type) {
    case kOrnamentTurnAtNote:
        // The turn begins on the upper neighbour; its main note, played
        // second, is written at the start.
        if (atStart) {
            // For a turn D C B C with C as main note, the D at the start is hidden, the first C
            // moves to the start, and the B and the last C are hidden.
            place.hidden = pitch == topPitchAtStart;
        } else if (mainNote && startHere && mainNote->GetStartLocation() == at && mainNote->GetPitch() == pitch &&
                   OrnamentVoiceOf(mainNote->GetVoice()) == voice) {
            place.position = s.start.m_slice.ToTicks();
        } else {
            place.hidden = !again;
        }
        break;
    case kOrnamentArpeggioUp:
    case kOrnamentArpeggioDown:
        // The spread notes stand as one chord at the start.
        if (startHere) {
            // The chord at the start gathers the later notes of its measure. A start in an earlier
            // measure cannot be reached from here, so there only the notes at a later measure's
            // start stay.
            if (!atStart) place.position = s.start.m_slice.ToTicks();
        } else {
            place.hidden = !again;
        }
        break;
    case kOrnamentTremoloPair: {
        place.hidden = !atStart;
        CTrackMeasureSlice* second = s.ornament->GetSecondSlice();
        // The first notes of the pair stay at the start and those of the second slice move to the
        // midpoint, unless they stand there already. When the midpoint falls in another measure
        // they stay hidden.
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
        place.hidden = !atStart && !again;
        break;
    }
    return place;
}

// The highest pitch outside the lower voice at a location of the track.
int TopPitchAt(CTrack& track, const CLocation& at) {
    // A missing measure is not created and yields -1, which equals no pitch, so PlaceOfFigureNote
    // then hides nothing at the start of a turn.
    CTrackMeasure* measure = track.GetMeasure(at.m_measure, nullptr, CreateMissing::No);
    int top = -1;
    if (!measure) return top;
    for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext()) {
        if (!(slice->GetValue() == at.m_slice)) continue;
        for (CTrackMeasureNote* n : slice->GetNotes())
            if (OrnamentVoiceOf(n->GetVoice()) != kVoiceLower) top = std::max(top, int(n->GetPitch()));
    }
    return top;
}

// Rebuilds the chord list with the heads where they are shown; ties between
// heads follow them, ties to hidden heads go.
void RegroupChords(SWrittenMeasure& w, const std::vector<std::vector<SPlace>>& places,
                   const std::vector<bool>& dropRest) {
    // Records a head's old chord and head index. The list from runs parallel to chords, head by
    // head, so each push to one needs a push to the other; rests get an empty entry.
    struct SFrom {
        int chord, head;
    };
    std::vector<SWrittenChord> chords;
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
            // Moved heads wait for the second pass, when every chord that stays is in the list and
            // can be found as a target.
            if (p.hidden || p.position >= 0) continue;
            copy.heads.push_back(old.heads[h]);
            origin.push_back({int(c), int(h)});
        }
        if (copy.heads.empty()) continue;
        chords.push_back(copy);
        from.push_back(origin);
    }
    for (size_t c = 0; c < w.chords.size(); ++c)
        for (size_t h = 0; h < w.chords[c].heads.size(); ++h) {
            const SPlace& p = places[c][h];
            if (p.hidden || p.position < 0) continue;
            const SWrittenChord& old = w.chords[c];
            // The list size stands for no match; the moved head then opens a chord of its own that
            // copies the old chord's other fields.
            size_t target = chords.size();
            for (size_t k = 0; k < chords.size(); ++k)
                if (!chords[k].rest && chords[k].position == p.position && chords[k].voice == old.voice) target = k;
            if (target == chords.size()) {
                SWrittenChord made = old;
                made.heads.clear();
                made.position = p.position;
                chords.push_back(made);
                from.emplace_back();
            }
            const int pitch = old.heads[h].pitch;
            const auto& heads = chords[target].heads;
            // A pitch the chord shows already gets no second head.
            if (std::any_of(heads.begin(), heads.end(), [&](const SWrittenHead& x) { return x.pitch == pitch; }))
                continue;
            chords[target].heads.push_back(old.heads[h]);
            from[target].push_back({int(c), int(h)});
        }
    // Heads by falling pitch, and the references between them renumbered.
    std::map<std::pair<int, int>, SHeadRef> moved;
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
    // Looks up where an old index pair has gone. A head that was hidden, or dropped because its
    // pitch was shown already, is not in the map, and the reference becomes unset. Each reference
    // may pass through this only once, as its new numbers would otherwise be looked up as old
    // ones.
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
                const SWrittenHead& end = chords[size_t(h.tiedTo.chord)].heads[size_t(h.tiedTo.head)];
                // The forward tie survives only if both ends name each other; when two heads claim
                // the same end, the one it does not name lets go.
                if (!(end.tiedFrom == SHeadRef{int(k), int(i)})) h.tiedTo = SHeadRef();
            }
        }
    w.chords = std::move(chords);
    // Beams are built on chord indices, which have just changed.
    w.beams.clear();
}

// Grace chords of one group and voice are beamed together when there are
// several, with as many lines as the group's beam level.
void BeamGraceChords(SWrittenMeasure& w, const std::vector<std::pair<int, int>>& graceChords) {
    // The key is group and voice, so two voices of one group get separate beams.
    std::map<std::pair<int, int>, std::vector<int>> byGroup;
    for (const auto& [chord, group] : graceChords) byGroup[{group, w.chords[size_t(chord)].voice}].push_back(chord);
    for (auto& [key, list] : byGroup) {
        if (list.size() < 2) continue;
        // Chords that were moved or carried in can stand at the end of the list, so list order
        // need not be time order.
        std::sort(list.begin(), list.end(),
                  [&](int a, int b) { return w.chords[size_t(a)].position < w.chords[size_t(b)].position; });
        const int beam = w.NewBeam();
        w.beams[size_t(beam)].small = true;
        for (size_t i = 0; i < list.size(); ++i) {
            const int lines = w.chords[size_t(list[i])].flagCount;
            // Three chords with two lines each pass 2, 2 and 0 as the last argument, since no
            // chord follows the last one.
            w.AddToBeam(beam, list[i], lines, i + 1 < list.size() ? lines : 0);
        }
    }
}

int MeasureCountOf(CTrack& track) {
    CConductor* conductor = track.GetConductor();
    // Without a conductor the count is 0, so no next measure counts as shown and grace notes stay
    // in their own measure.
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
            // The group covers its start but not its end, which is where the main note stands.
            if (!slice->GetValue().IsNormal() || at < s.start || !(at < s.end)) continue;
            // In a measure of 1920 ticks, for instance, a slice at 1800 gets -120. Anything not
            // before the barline is passed over.
            const LONG position = slice->GetValue().ToTicks() - length;
            if (position >= 0) continue;
            std::vector<CTrackMeasureNote*> notes = slice->GetNotes();
            std::stable_sort(notes.begin(), notes.end(), [](const CTrackMeasureNote* a, const CTrackMeasureNote* b) {
                return a->GetPitch() > b->GetPitch();
            });
            for (CTrackMeasureNote* note : notes) {
                // The later piece of a held note stays in its own measure, matching the tie test
                // in ShowOrnamentsInWrittenMeasure; without this it would appear in both measures.
                if (note->IsTieContinuation()) continue;
                const int voice = OrnamentVoiceOf(note->GetVoice());
                auto chord = std::find_if(w.chords.begin(), w.chords.end(), [&](const SWrittenChord& c) {
                    return c.position == position && c.voice == voice;
                });
                if (chord == w.chords.end()) {
                    SWrittenChord made;
                    made.voice = voice;
                    made.position = position;
                    made.clef = clef;
                    w.chords.push_back(made);
                    // push_back may move the chords in memory, so the iterator is taken afresh.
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

void ShowOrnamentsInWrittenMeasure(CTrack& track, CTrackMeasure& measure, SEngravedMeasure& out) {
    SWrittenMeasure& w = out.written;
    if (w.chords.empty()) return;
    const std::vector<SOrnamentSpan> spans = OrnamentsOver(track, w.index);
    if (spans.empty()) return;
    const std::map<OrnamentNoteKey, CEngraveNote*> notes = EngravedNotesOf(measure);

    std::vector<std::vector<SPlace>> places(w.chords.size());
    std::vector<bool> dropRest(w.chords.size(), false);
    bool regroup = false;
    // In the last measure there is nowhere to carry grace notes to, so they stay and are shown
    // small here.
    const bool nextMeasureShown = w.index + 1 < MeasureCountOf(track);
    for (size_t c = 0; c < w.chords.size(); ++c) {
        const SWrittenChord& chord = w.chords[c];
        const CLocation at = LocationOf(w, chord);
        places[c].resize(chord.heads.size());
        const SOrnamentSpan* g = chord.rest ? nullptr : GroupAt(spans, at);
        // The chord at the group's end is the main note and stays. This test comes before the
        // voice test below, so grace notes of the lower voice are carried too.
        if (g && !(at == g->end) && g->LeadsIntoMeasureAfter(w.index) && nextMeasureShown) {
            // Pieces of notes held through the grace notes stay.
            for (size_t h = 0; h < chord.heads.size(); ++h)
                places[c][h].hidden = !chord.heads[h].tiedFrom.IsSet() && !chord.heads[h].tiedFromEarlierMeasure;
            regroup = true;
            out.graceNotesIntoNext = true;
            continue;
        }
        // Figures other than grace groups leave the lower voice untouched.
        if (OrnamentVoiceOf(chord.voice) == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s || s->type == kOrnamentNone) continue;
        if (chord.rest) {
            // A figure with gaps leaves no rests inside the written note.
            dropRest[c] = s->start < at;
            regroup = regroup || dropRest[c];
            continue;
        }
        // The start may lie in an earlier measure, so the pitch comes from the track and not from
        // w.
        const int top = TopPitchAt(track, s->start);
        const CEngraveNote* main = s->type == kOrnamentTurnAtNote ? s->ornament->GetMainNote() : nullptr;
        for (size_t h = 0; h < chord.heads.size(); ++h) {
            places[c][h] = PlaceOfFigureNote(*s, at, chord.heads[h].pitch, OrnamentVoiceOf(chord.voice), top, main);
            regroup = regroup || places[c][h].hidden || places[c][h].position >= 0;
        }
    }
    // RegroupChords empties the beams and renumbers the chords, so a measure with nothing hidden,
    // moved or dropped is spared it.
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
            // Held pieces left behind by carried grace notes remain ordinary chords, as does the
            // main note at the end.
            if (at == g->end || (g->LeadsIntoMeasureAfter(w.index) && nextMeasureShown)) continue;
            chord.kind = g->group->GetGraceKind() == kGraceOnBeat ? kChordGraceOnBeat : kChordGraceBeforeBeat;
            chord.graceStemSetting = g->group->GetStemDirectionValue();
            // A beam level of 0 still gives one flag, and a level of 5 gives three.
            chord.flagCount = std::clamp(g->group->GetBeamLevel(), 1, 3);
            chord.tuplet = 0;
            const auto where = std::find(groups.begin(), groups.end(), g);
            // For a new group the distance equals the list's size, which is the index it gets from
            // push_back.
            graceChords.push_back({int(c), int(where - groups.begin())});
            if (where == groups.end()) groups.push_back(g);
            continue;
        }
        if (OrnamentVoiceOf(chord.voice) == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s || (s->type != kOrnamentTremoloSingle && s->type != kOrnamentTremoloPair)) continue;
        if (auto* tremolo = dynamic_cast<CEngraveTremelo*>(s->ornament)) {
            chord.tremoloKind = s->type;
            chord.tremoloStrokes = tremolo->GetStrokeValue();
        }
    }
    // A group whose main note lies in the lower voice turns its stems down.
    for (const auto& [chord, group] : graceChords) {
        // The group's end is compared as a full location, so a main note in another measure
        // matches no chord here.
        const CLocation target = groups[size_t(group)]->end;
        for (const SWrittenChord& other : w.chords)
            if (!other.rest && CLocation(w.index, CSlice::FromTicks(other.position)) == target &&
                OrnamentVoiceOf(other.voice) == kVoiceLower)
                w.chords[size_t(chord)].graceMainInLowerVoice = true;
    }
    // The flag counts are set and the list no longer changes, so the indices given to AddToBeam
    // hold.
    BeamGraceChords(w, graceChords);

    // Tremolo strokes alone change no lengths. Otherwise notes may have gone, moved or become
    // small, so the normal chords drop their old durations before SetChordDurations runs.
    if (!regroup && !carried && graceChords.empty()) return;
    for (SWrittenChord& chord : w.chords)
        if (chord.kind == kChordNormal) chord.duration = 0;
    SetChordDurations(w);
}

}  // namespace KE
