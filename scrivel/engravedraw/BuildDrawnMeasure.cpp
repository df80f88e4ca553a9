#include "scrivel/engravedraw/BuildDrawnMeasure.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/Tie.h"
#include "scrivel/symbols/Tuplet.h"

namespace KE {

namespace {

// Gaps between an accidental and the head (or stem) it stands before, and
// between two accidentals; between the heads and the dots.
constexpr LONG kAccidentalGap = 28;
constexpr LONG kAccidentalToAccidental = 12;
constexpr LONG kDotGap = 24;
// A tie arches away from the stem.
constexpr LONG kTieAbove = -64;
constexpr LONG kTieBelow = 64;
constexpr LONG kHeadHalfHeight = 32;

int VoiceOf(int voice) { return voice == kVoiceUpper || voice == kVoiceLower ? voice : kVoiceSingle; }

bool IsDrawnAccidental(LONG code) { return (code >= 1 && code <= 5) || (code >= 9 && code <= 13); }

LONG HeadKindOf(int flagCount) {
    return flagCount <= -3 ? kHeadBreve : flagCount == -2 ? kHeadWhole : flagCount == -1 ? kHeadHalf : kHeadFilled;
}

// The engraved notes of the track measure by position, voice and pitch.
using NoteKey = std::tuple<LONG, int, int>;

// Sorted by key, the first of equal keys as the measure holds them first: a
// list and not a tree, as every measure is looked at twice (for itself and
// for the measure after it).
using NoteList = std::vector<std::pair<NoteKey, CEngraveNote*>>;

NoteList NotesOf(CTrackMeasure& measure) {
    NoteList notes;
    for (CTrackMeasureSlice* slice = measure.GetFirstSlice(); slice; slice = slice->GetNext()) {
        const LONG position = slice->GetValue().ToTicks();
        for (CTrackMeasureNote* n : slice->GetNotes())
            if (auto* note = dynamic_cast<CEngraveNote*>(n))
                notes.emplace_back(NoteKey(position, VoiceOf(note->GetVoice()), note->GetPitch()), note);
    }
    // A measure's few notes come nearly in order: sorted in place, stably.
    for (size_t i = 1; i < notes.size(); ++i)
        for (size_t k = i; k > 0 && notes[k].first < notes[k - 1].first; --k) std::swap(notes[k], notes[k - 1]);
    return notes;
}

CEngraveNote* FindNote(const NoteList& notes, const NoteKey& key) {
    const auto at = std::lower_bound(notes.begin(), notes.end(), key,
                                     [](const auto& entry, const NoteKey& k) { return entry.first < k; });
    return at != notes.end() && at->first == key ? at->second : nullptr;
}

// Where the notes of a chord are stored: a chord before the first beat
// (negative position) shows grace notes of the measure before.
struct SSource {
    CTrackMeasure* measure = nullptr;
    LONG position = 0;
};

SSource SourceOf(CTrackMeasure& measure, LONG position) {
    if (position >= 0) return {&measure, position};
    CTrack* track = measure.GetTrack();
    CTrackMeasure* before = track && measure.GetIndex() > 0
                                ? track->GetMeasure(measure.GetIndex() - 1, nullptr, CreateMissing::No)
                                : nullptr;
    if (!before) return {};
    return {before, before->GetMeter().GetMeasureTicks() + position};
}

// What stands left of the heads of a cell, for placing its accidentals.
struct SBlock {
    LONG top, bottom, left;
    bool accidental;
};

// An accidental waiting for its place.
struct SPendingAccidental {
    CNoteHead* head;
    int column;
    bool small;
};

// Accidentals right to left in the order of their columns, each as close to
// what already stands at its height as the gaps allow.
void PlaceAccidentals(const std::vector<CChord*>& chords, const std::vector<const SWrittenChord*>& written,
                      CScrivelDC& dc) {
    const LONG w = dc.Metrics().noteheadWidthLogical;
    CScratchVector<SBlock> blockBuffer;
    CScratchVector<SPendingAccidental> pendingBuffer;
    std::vector<SBlock>& blocks = *blockBuffer;
    std::vector<SPendingAccidental>& pending = *pendingBuffer;
    for (size_t c = 0; c < chords.size(); ++c) {
        CChord* chord = chords[c];
        const bool up = chord->m_stemDirection == kStemUp;
        const auto& heads = chord->GetNoteHeads();
        for (CNoteHead* h : heads) {
            const LONG y = dc.StaffStepToY(h->m_step);
            LONG left = chord->m_shift + (h->m_flipped ? (up ? w : -w) : 0);
            if (h->m_step <= -2 || h->m_step >= 10) left -= w / 4;
            blocks.push_back({y - kHeadHalfHeight, y + kHeadHalfHeight, left, false});
        }
        if (!heads.empty() && chord->m_stemDirection == kStemDown && chord->m_flags >= -1)
            blocks.push_back({dc.StaffStepToY(heads.front()->m_step), chord->m_stemEnd, chord->m_shift, false});
        for (size_t k = 0; k < heads.size(); ++k) {
            CNoteHead* h = heads[k];
            if (!IsDrawnAccidental(h->GetAccidentalCode())) continue;
            // Heads of the written chord keep its order; the drawn chord sorts by pitch.
            int column = 0;
            for (const SWrittenHead& wh : written[c]->heads)
                if (wh.staffPosition == h->m_step && wh.accidental == h->GetAccidentalCode())
                    column = wh.accidentalColumn;
            pending.push_back({h, column, chord->IsSmall()});
        }
    }
    StableSortFew(pending,
                  [](const SPendingAccidental& a, const SPendingAccidental& b) { return a.column < b.column; });
    for (const SPendingAccidental& p : pending) {
        const LONG code = p.head->GetAccidentalCode();
        const CRect g = dc.GetSymbolBounds(code, p.small, p.head->m_step, false, 0);
        LONG edge = 0;
        bool any = false;
        for (const SBlock& b : blocks) {
            if (b.bottom <= g.top || b.top >= g.bottom) continue;
            const LONG limit = b.left - (b.accidental ? kAccidentalToAccidental : kAccidentalGap);
            edge = any ? std::min(edge, limit) : limit;
            any = true;
        }
        if (!any) edge = -kAccidentalGap;
        const LONG x = edge - g.right;
        const LONG shift = p.head->GetChord()->m_shift;
        p.head->SetAccidentalOffset(x - shift);
        blocks.push_back({g.top, g.bottom, x + g.left, true});
    }
}

// Dots right of the chord's heads, on the space the pass chose.
void PlaceDots(CChord& chord, const SWrittenChord& written, CScrivelDC& dc) {
    if (chord.m_dots <= 0) return;
    const LONG full = dc.Metrics().noteheadWidthLogical;
    const LONG w = chord.IsSmall() ? full * 2 / 3 : full;
    const bool up = chord.m_stemDirection == kStemUp;
    LONG right = w;
    for (CNoteHead* h : chord.GetNoteHeads())
        if (h->m_flipped && up) right = 2 * w;
    for (CNoteHead* h : chord.GetNoteHeads()) {
        LONG y = h->m_step % 2 == 0 ? -32 : 0;
        for (const SWrittenHead& wh : written.heads)
            if (wh.staffPosition == h->m_step) y = wh.dotOffsetY;
        h->SetDotOffsets(right + kDotGap, y);
    }
}

// The marks stored with the chord's slice voice; a continuation the written
// values made has none of its own.
void AttachArticulation(CChord& chord, const SWrittenChord& c, CTrackMeasure& measure) {
    const SSource source = SourceOf(measure, c.position);
    if (c.continuation || !source.measure) return;
    for (CTrackMeasureSlice* slice = source.measure->GetFirstSlice(); slice; slice = slice->GetNext()) {
        if (slice->GetValue().ToTicks() != source.position || !slice->GetValue().IsNormal()) continue;
        CTrackMeasureSliceVoice* voice = slice->GetVoiceRecord(c.voice, nullptr, CreateMissing::No);
        if (CEngraveArticulation* record = voice ? FindOrAddEngraveArticulation(voice, nullptr, 0) : nullptr)
            CArticulation::CreateFromRecord(&chord, record);
        return;
    }
}

// A unison of the upper and lower voice that can share one head shows it
// once, with both stems: the other head stays for its stem and ties but is
// not drawn, and what it would show of the accidental goes to the head kept.
// Heads are given per chord in the written chord's order.
void ShareUnisonHeads(const std::vector<CChord*>& chords, const std::vector<const SWrittenChord*>& written,
                      const std::vector<const std::vector<CNoteHead*>*>& headsInOrder) {
    for (size_t c = 0; c < chords.size(); ++c) {
        const std::vector<CNoteHead*>& heads = *headsInOrder[c];
        for (size_t k = 0; k < heads.size() && k < written[c]->heads.size(); ++k) {
            if (!written[c]->heads[k].shared) continue;
            CNoteHead* hidden = heads[k];
            hidden->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
            const LONG code = hidden->GetAccidentalCode();
            if (!IsDrawnAccidental(code)) continue;
            for (size_t o = 0; o < chords.size(); ++o) {
                if (o == c || chords[o]->m_voice == chords[c]->m_voice) continue;
                for (CNoteHead* kept : chords[o]->GetNoteHeads())
                    if (kept->m_step == hidden->m_step && !IsDrawnAccidental(kept->GetAccidentalCode()))
                        kept->SetAccidentalCode(code);
            }
            // Placed with the head kept only.
            hidden->SetAccidentalCode((code & 7) + 16);
        }
    }
}

CChord* MakeChord(CChordCell* cell, const SWrittenChord& c) {
    CChord* chord = c.rest ? new CRest(cell, c.voice) : new CChord(cell, c.voice);
    chord->m_ornamentKind = c.kind;
    chord->m_clef = c.clef;
    chord->m_headKind = !c.rest && c.noteHeadKind > 0 ? c.noteHeadKind : HeadKindOf(c.flagCount);
    chord->m_flags = c.flagCount <= -2 ? -2 : std::max(c.flagCount, 0);
    chord->m_dots = c.dots;
    chord->SetSpan(c.writtenDuration > 0 ? c.writtenDuration : c.duration);
    chord->m_stemDirection = c.stemDirection;
    chord->m_stemEnd = c.stemEnd;
    chord->m_shift = c.horizontalOffset;
    chord->m_tremoloStrokes = c.tremoloStrokes;
    chord->m_twoChordTremolo = c.tremoloKind == 11;
    if (c.rest) {
        auto* rest = static_cast<CRest*>(chord);
        rest->m_step = c.restPosition;
        rest->m_wholeMeasure = c.wholeMeasureRest;
        if (c.restHiding == RestHiding::LeftOut) rest->SetFlags(kOndrelLeftOutByLayout, kFlagsSet);
        if (c.restHiding == RestHiding::Revealed) rest->SetFlags(kOndrelRevealedHidden, kFlagsSet);
    }
    return chord;
}

// A tie over a barline arches away from the stems, or from the other voice.
LONG CrossingTieSide(const CChord& chord) {
    if (chord.m_voice == kVoiceUpper) return kTieAbove;
    if (chord.m_voice == kVoiceLower) return kTieBelow;
    return chord.m_stemDirection == kStemUp ? kTieBelow : kTieAbove;
}

// Each chord of the measure's chord cells, in cell order, until `visit` returns true.
template <class Visit>
bool AnyChord(const CMeasure& measure, Visit&& visit) {
    for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
        if (auto* chordCell = dynamic_cast<CChordCell*>(cell))
            for (CChord* chord : chordCell->GetChords())
                if (visit(chord)) return true;
    return false;
}

}  // namespace

void ClearDrawnMeasure(CMeasure& measure) {
    for (auto* list : {&measure.GetTuplets(), &measure.GetBeams()}) {
        const std::vector<COndrel*> objects = *list;
        for (COndrel* o : objects) o->DeleteHierarchy(true, true, 0, 0);
    }
    // Ties first, while their heads still know their measures (a chord lets
    // go of its heads before it deletes them); a tie takes its piece in the
    // measure before or after with it.
    for (size_t left = measure.GetTies().size(); left > 0 && !measure.GetTies().empty(); --left)
        measure.GetTies().front()->DeleteHierarchy(true, true, 0, 0);
    if (!measure.GetTies().empty()) KE_INTERNAL_ERROR();
    const std::vector<CCell*> cells = measure.GetCellsOfKind(kStaffRowKind);
    for (CCell* cell : cells) {
        auto* clef = DYNAMIC_DOWNCAST(CClef, cell);
        if (cell->IsKindOf(RUNTIME_CLASS(CChordCell)) || cell->IsKindOf(RUNTIME_CLASS(CMeter)) ||
            (clef && !clef->IsStartOfMeasure()))
            cell->DeleteHierarchy(true, true, 0, 0);
    }
    if (!measure.GetTies().empty()) KE_INTERNAL_ERROR();
    if (CVerticalMeasure* vm = measure.GetVerticalMeasure()) vm->DeleteEmptySlices();
}

namespace {

// Without a track measure (a measure of nothing): no notes, grace notes or
// articulations to find.
void buildDrawn(CMeasure& measure, CTrackMeasure* trackMeasure, const SEngravedMeasure& engraved, COndrelDC* dc) {
    // Asked for only by heads: rests alone are built without a context.
    const auto sdc = [dc]() -> CScrivelDC& { return GetScrivelDC(dc); };
    const SWrittenMeasure& w = engraved.written;
    if (engraved.showMeter) new CMeter(&measure, engraved.shownMeter);
    for (const SClefChange& change : engraved.clefChanges)
        new CClef(CLocation(measure.GetMeasureIndex(), CSlice::FromTicks(change.position)), &measure, change.clef);

    // Every head shows its engraved note; a continuation the written values
    // made shows the note it continues.
    const NoteList notes = trackMeasure ? NotesOf(*trackMeasure) : NoteList();
    NoteList earlier;
    if (const SSource before = trackMeasure ? SourceOf(*trackMeasure, -1) : SSource();
        before.measure && before.measure != trackMeasure)
        earlier = NotesOf(*before.measure);
    // Lent per measure: a score of many staves builds a great many of them.
    CScratchVector<std::vector<CEngraveNote*>> noteOfBuffer;
    std::vector<std::vector<CEngraveNote*>>& noteOf = *noteOfBuffer;
    noteOf.resize(w.chords.size());
    for (int i : w.TimeOrder()) {
        const SWrittenChord& c = w.chords[size_t(i)];
        const SSource source = trackMeasure ? SourceOf(*trackMeasure, c.position) : SSource{nullptr, c.position};
        const NoteList& from = c.position < 0 ? earlier : notes;
        for (const SWrittenHead& h : c.heads) {
            CEngraveNote* note = FindNote(from, NoteKey(source.position, VoiceOf(c.voice), h.pitch));
            // A single-voice note may have joined a chord of the other voices.
            if (!note) note = FindNote(from, NoteKey(source.position, kVoiceSingle, h.pitch));
            // A part the measure before carried past the barline shows the note it continues.
            if (!note && h.earlierPosition >= 0) {
                note = FindNote(earlier, NoteKey(h.earlierPosition, VoiceOf(c.voice), h.pitch));
                if (!note) note = FindNote(earlier, NoteKey(h.earlierPosition, kVoiceSingle, h.pitch));
            }
            if (!note && h.tiedFrom.IsSet() && size_t(h.tiedFrom.head) < noteOf[size_t(h.tiedFrom.chord)].size())
                note = noteOf[size_t(h.tiedFrom.chord)][size_t(h.tiedFrom.head)];
            noteOf[size_t(i)].push_back(note);
        }
    }

    CScratchVector<CChord*> drawnBuffer, chordsBuffer;
    CScratchVector<std::vector<CNoteHead*>> headsOfBuffer;
    CScratchVector<const SWrittenChord*> writtenBuffer;
    CScratchVector<const std::vector<CNoteHead*>*> cellHeadsBuffer;
    std::vector<CChord*>& drawn = *drawnBuffer;
    drawn.assign(w.chords.size(), nullptr);
    std::vector<std::vector<CNoteHead*>>& headsOf = *headsOfBuffer;
    headsOf.resize(w.chords.size());
    std::vector<CChord*>& chords = *chordsBuffer;
    std::vector<const SWrittenChord*>& written = *writtenBuffer;
    std::vector<const std::vector<CNoteHead*>*>& cellHeads = *cellHeadsBuffer;
    for (const std::span<const int> cellChords : w.Cells()) {
        const LONG position = w.chords[size_t(cellChords.front())].position;
        auto* cell = new CChordCell(
            &measure, position < 0 ? CSlice(0, kSliceDenominator, position) : CSlice::FromTicks(position));
        chords.clear();
        written.clear();
        cellHeads.clear();
        // Pushed newest first: the single voice ends up first in the cell.
        for (auto it = cellChords.rbegin(); it != cellChords.rend(); ++it) {
            const SWrittenChord& c = w.chords[size_t(*it)];
            CChord* chord = MakeChord(cell, c);
            drawn[size_t(*it)] = chord;
            if (!c.rest) {
                const bool up = c.stemDirection == kStemUp;
                for (size_t k = 0; k < c.heads.size(); ++k) {
                    const SWrittenHead& h = c.heads[k];
                    auto* head = new CNoteHead(chord, h.staffPosition, noteOf[size_t(*it)][k]);
                    head->SetAccidentalCode(h.accidental);
                    head->m_octaveShift = h.octaveShift;
                    head->m_crossingTieSide = h.tieSide;
                    head->m_flipped = up ? h.leftOfStem == 0 : h.leftOfStem == 1;
                    headsOf[size_t(*it)].push_back(head);
                }
                PlaceDots(*chord, c, sdc());
            }
            if (trackMeasure) AttachArticulation(*chord, c, *trackMeasure);
            chords.push_back(chord);
            written.push_back(&c);
            cellHeads.push_back(&headsOf[size_t(*it)]);
        }
        ShareUnisonHeads(chords, written, cellHeads);
        if (std::any_of(written.begin(), written.end(), [](const SWrittenChord* c) { return !c->heads.empty(); }))
            PlaceAccidentals(chords, written, sdc());
    }

    for (const SWrittenBeam& b : w.beams) {
        if (b.nodes.empty()) continue;
        auto* beam = new CBeam(&measure);
        beam->SetDirection(b.direction);
        // The beaming step and the user's beam groups decided the counts.
        for (const SBeamNode& n : b.nodes) {
            CChord* chord = drawn[size_t(n.chord)];
            auto* node = new CBeamNode(chord);
            node->SetCounts(std::max(n.leftInner, 0), std::max(n.leftOuter, 0), std::max(n.rightInner, 0),
                            std::max(n.rightOuter, 0));
            node->SetStemEnd(n.stemEnd == kNoStemEnd ? chord->m_stemEnd : n.stemEnd);
            beam->AppendNode(node);
        }
    }

    for (size_t i = 0; i < w.chords.size(); ++i)
        for (size_t k = 0; k < w.chords[i].heads.size() && k < headsOf[i].size(); ++k) {
            const SWrittenHead& h = w.chords[i].heads[k];
            if (!h.tiedTo.IsSet()) continue;
            CNoteHead* end = headsOf[size_t(h.tiedTo.chord)].at(size_t(h.tiedTo.head));
            if (end->GetTieIn() || headsOf[i][k]->GetTieOut()) continue;
            auto* tie = new CTie(headsOf[i][k], end);
            tie->SetDirection(h.tieSide != 0 ? h.tieSide : CrossingTieSide(*drawn[i]));
        }

    // One tuplet number per group of a voice.
    std::map<std::tuple<int, LONG, LONG>, CTuplet*> tuplets;
    for (int i : w.TimeOrder()) {
        const SWrittenChord& c = w.chords[size_t(i)];
        if (c.tuplet <= 0 || c.IsSmall()) continue;
        CTuplet*& tuplet = tuplets[{VoiceOf(c.voice), c.tupletStart, c.tuplet}];
        if (!tuplet) tuplet = new CTuplet(&measure, CSlice::FromTicks(c.tupletStart), c.tuplet);
        tuplet->AddChord(drawn[size_t(i)]);
    }
    CTuplet::UpdateTupletPlacements(measure, dc);
}

}  // namespace

void BuildDrawnMeasure(CMeasure& measure, CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved,
                       COndrelDC* dc) {
    buildDrawn(measure, &trackMeasure, engraved, dc);
}

void BuildDrawnRests(CMeasure& measure, const SEngravedMeasure& engraved, COndrelDC* dc) {
    buildDrawn(measure, nullptr, engraved, dc);
}

int TieAcrossBarline(CMeasure& before, CMeasure& after) {
    int made = 0;
    AnyChord(before, [&](CChord* chord) {
        for (CNoteHead* head : chord->GetNoteHeads()) {
            CEngraveNoteLink* note = head->GetTieOut() ? nullptr : head->GetEngraveNote();
            if (!note) continue;
            // The note's next piece, or the part of this note the written
            // values carried past the barline.
            CEngraveNoteLink* next = note->GetNextPiece();
            CNoteHead* end = nullptr;
            AnyChord(after, [&](CChord* c) {
                for (CNoteHead* h : c->GetNoteHeads())
                    if (!h->GetTieIn() && h->GetEngraveNote() &&
                        (h->GetEngraveNote() == next || h->GetEngraveNote() == note)) {
                        end = h;
                        return true;
                    }
                return false;
            });
            if (!end) continue;
            auto* tie = new CTie(head, end);
            // The cell's side-choosing splays the ties of a chord over the barline too.
            tie->SetDirection(head->m_crossingTieSide != 0 ? head->m_crossingTieSide : CrossingTieSide(*chord));
            ++made;
        }
        return false;
    });
    return made;
}

void LayOutBeamsAndTies(CMeasure& measure, COndrelDC* dc) {
    CBeam::LayOutBeams(measure, dc);
    // Each tie is placed against the tie placed before it in its cell.
    std::map<const CChordCell*, CTie*> previous;
    const std::vector<COndrel*> ties = measure.GetTies();
    for (COndrel* o : ties) {
        auto* tie = dynamic_cast<CTie*>(o);
        if (!tie) continue;
        CTie* first = tie->GetFirstPieceOfTie() ? tie->GetFirstPieceOfTie() : tie;
        CChord* start = first->GetStartHead() ? first->GetStartHead()->GetChord() : nullptr;
        if (!start || !first->GetEndHead() || !first->GetEndHead()->GetChord()) continue;
        CTie*& before = previous[start->GetChordCell()];
        first->Layout(dc, before);
        before = first;
    }
}

}  // namespace KE
