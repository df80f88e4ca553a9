/*
 * Puts chord symbols into the song's display style and settles, once per symbol, whether a root
 * with an accidental is spelled sharp or flat. After an engraving pass RefreshAfterEngraving hands
 * runs of measures to Refresh, which walks the symbols in order and calls Respell for them.
 * CollectNotes supplies the notes of a measure with letter, accidental and times, and Respell
 * compares how well both spellings fit them through NoteFitsChord. Notes and symbols are measured
 * in the same song ticks, and the symbol's fixed flag keeps a later pass from choosing again.
 */
#include "scrivel/chords/ChordNameRespelling.h"

#include <algorithm>

#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

constexpr int kSharpCode = 1;
constexpr int kDoubleSharpCode = 2;
constexpr int kNaturalCode = 3;
constexpr int kFlatCode = 4;
constexpr int kDoubleFlatCode = 5;
constexpr int kNoneCode = 16;

// C 0 .. B 6.
int LetterIndex(char letter) {
    // The table starts at A, so letter has to be an upper-case A to G to stay inside it.
    static constexpr int kIndex[7] = {5, 6, 0, 1, 2, 3, 4};  // A .. G
    return kIndex[letter - 'A'];
}

// The double remainder wraps negative indexes too: -1 gives B, 7 gives C.
char LetterAt(int index) { return "CDEFGAB"[((index % 7) + 7) % 7]; }

// Equal numbers, two meanings: kNaturalClass is the pitch class of a letter, kMajorScale the
// semitones from a root to a degree.
constexpr int kNaturalClass[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};

// The shown or hidden forms of a code are read as the plain accidental.
int PlainAccidental(int code) {
    if (code == kNoneCode) return kNoneCode;
    const int plain = code % 8;
    return plain >= kSharpCode && plain <= kDoubleFlatCode ? plain : kNoneCode;
}

// d is the accidental the degree has in the root's major scale; the result is that moved a
// semitone down or up. -1 means no code reaches that far, such as a double flat lowered.
int WantedAccidental(int d, int alteration) {
    if (alteration == 0) return d;
    if (alteration < 0) {
        switch (d) {
        case kSharpCode:
            return kNaturalCode;
        case kDoubleSharpCode:
            return kSharpCode;
        case kFlatCode:
            return kDoubleFlatCode;
        case kNoneCode:
            return kFlatCode;
        default:
            return -1;
        }
    }
    switch (d) {
    case kSharpCode:
        return kDoubleSharpCode;
    case kFlatCode:
        return kNaturalCode;
    case kDoubleFlatCode:
        return kFlatCode;
    case kNoneCode:
        return kSharpCode;
    default:
        return -1;
    }
}

int RootKind(char accidental) { return accidental == '#' ? kSharpCode : accidental == 'b' ? kFlatCode : kNoneCode; }

struct SRootSpelling {
    char letter;
    char accidental;
};

}  // namespace

// Tests the letter first, then the accidental. Example, root E with a flat, degree 3: the letter
// is (2 + 3) % 7 = 5, an A; the root class is 4 - 1 = 3, and 3 + 5 - 9 = -1, which wraps to 11 and
// back to -1, so the A needs a flat. A G# fails at the letter, though it sounds the same.
bool CChordNameRespelling::NoteFitsChordMember(int noteLetter, int noteAccidental, char rootLetter, int rootKind,
                                               int degree, int alteration) {
    const int root = LetterIndex(rootLetter);
    const int letter = (root + degree) % 7;
    if (noteLetter != letter) return false;
    const int rootClass = kNaturalClass[root] + (rootKind == kSharpCode ? 1 : rootKind == kFlatCode ? -1 : 0);
    int shift = ((rootClass + kMajorScale[degree] - kNaturalClass[letter]) % 12 + 12) % 12;
    if (shift > 6) shift -= 12;
    static constexpr int kCodeOfShift[5] = {kDoubleFlatCode, kFlatCode, kNoneCode, kSharpCode, kDoubleSharpCode};
    if (shift < -2 || shift > 2) return false;
    const int d = kCodeOfShift[shift + 2];
    const int note = PlainAccidental(noteAccidental);
    if (alteration == 0) return note == d || (d == kNoneCode && note == kNaturalCode);
    const int wanted = WantedAccidental(d, alteration);
    return wanted >= 0 && note == wanted;
}

bool CChordNameRespelling::NoteFitsChord(int noteLetter, int noteAccidental, char rootLetter, int rootKind,
                                         EChordDisplayType type, EChordDisplayKind kind) {
    // Degrees count from 0 at the root: 2 is the third, 4 the fifth, 6 the seventh, 1 the ninth.
    // The type settles third and fifth, the kind adds the rest.
    const auto member = [&](int degree, int alteration) {
        return NoteFitsChordMember(noteLetter, noteAccidental, rootLetter, rootKind, degree, alteration);
    };
    if (member(0, 0)) return true;
    switch (type) {
    case EChordDisplayType::Major:
        if (member(2, 0) || member(4, 0)) return true;
        break;
    case EChordDisplayType::Minor:
        if (member(2, -1) || member(4, 0)) return true;
        break;
    case EChordDisplayType::Diminished:
        if (member(2, -1) || member(4, -1)) return true;
        break;
    case EChordDisplayType::Augmented:
        if (member(2, 0) || member(4, 1)) return true;
        break;
    }
    switch (kind) {
    case EChordDisplayKind::Seventh:
        return type == EChordDisplayType::Diminished ? member(5, 0) : member(6, -1);
    case EChordDisplayKind::Sixth:
        return member(5, 0);
    case EChordDisplayKind::MajorSeventh:
        return member(6, 0);
    case EChordDisplayKind::Ninth:
        return member(1, 0);
    case EChordDisplayKind::SeventhNinth:
        return member(6, -1) || member(1, 0);
    case EChordDisplayKind::MajorSeventhNinth:
        return member(6, 0) || member(1, 0);
    case EChordDisplayKind::SuspendedFourth:
        return member(3, 0);
    case EChordDisplayKind::SeventhSuspendedFourth:
        return member(3, 0) || member(6, -1);
    default:
        return false;
    }
}

bool CChordNameRespelling::Respell(CUndoManager* undo, CEngraveChordName& name, LONG tick, LONG beat,
                                   const std::vector<SChordNote>* notes, const CChordNameDisplayOptions& options) {
    CChordDisplayForm form;
    // A text the form cannot read is left as written and its spelling stays open.
    if (!form.Parse(name.GetTextValue())) return false;
    const bool open = !name.IsSpellingFixed();
    if (open && notes && form.m_cRootAccidental) {
        // The two spellings of the same pitch: E# is F and Cb is B, never Fb or C.
        const int root = LetterIndex(form.m_cRootLetter);
        SRootSpelling flat{}, sharp{};
        // Example: Bb has A# as its other spelling; for Cb, LetterAt(-1) gives B without an
        // accidental.
        if (form.m_cRootAccidental == 'b') {
            flat = {form.m_cRootLetter, 'b'};
            const char below = LetterAt(root - 1);
            sharp = {below, below == 'E' || below == 'B' ? char(0) : '#'};
        } else {
            sharp = {form.m_cRootLetter, '#'};
            const char above = LetterAt(root + 1);
            flat = {above, form.m_cRootLetter == 'E' || form.m_cRootLetter == 'B' ? char(0) : 'b'};
        }
        LONG flatScore = 0, sharpScore = 0;
        for (const SChordNote& n : *notes) {
            if (n.end <= tick) continue;
            // The time sounding from the symbol on, plus one beat, so that short notes keep some
            // weight. With tick 480 and beat 480, a note from 0 to 960 weighs 480 + 480 = 960, and
            // one from 960 to 1200 weighs 240 + 480 = 720.
            const LONG weight = n.end - std::max(tick, n.start) + beat;
            if (NoteFitsChord(n.letter, n.accidental, flat.letter, RootKind(flat.accidental), form.m_type, form.m_kind))
                flatScore += weight;
            if (NoteFitsChord(n.letter, n.accidental, sharp.letter, RootKind(sharp.accidental), form.m_type,
                              form.m_kind))
                sharpScore += weight;
        }
        // A tie goes to the flat spelling, also when no note fits or the list is empty.
        const SRootSpelling chosen = flatScore < sharpScore ? sharp : flat;
        form.m_cRootLetter = chosen.letter;
        form.m_cRootAccidental = chosen.accidental;
    }
    const std::string text = form.Format(options);
    const bool changed = text != name.GetTextValue();
    if (changed) name.SetText(undo, text);
    // The choice is made once; a symbol whose notes are not known yet waits.
    if (open && notes) name.SetSpellingFixed(undo, 1);
    return changed;
}

void CChordNameRespelling::Refresh(CSong& song, CUndoManager* undo, int first, int last, bool useSongOptions,
                                   const NoteSource* source) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return;
    const int count = conductor->GetMeasureCount();
    // A negative last means up to the last measure; with no measures it becomes -1 and the loop
    // does not run.
    if (last < 0 || last >= count) last = count - 1;
    first = std::max(first, 0);
    const CChordNameDisplayOptions options = useSongOptions
                                                 ? CChordNameDisplayOptions(song.GetChordNameDisplayOptions())
                                                 : CChordNameDisplayOptions();
    // Declared outside the loop, so the latest symbol stays pending across barlines. It may be
    // respelled more than once; when a call with notes has fixed its spelling, later ones just
    // format it.
    struct SPending {
        CEngraveChordName* name = nullptr;
        LONG tick = 0;
        LONG beat = 0;
    } previous;
    std::vector<SChordNote> notes;
    for (int m = first; m <= last; ++m) {
        CConductorMeasure* measure = conductor->GetMeasureAt(m);
        if (!measure) continue;
        // Notes are gathered only for a symbol whose root is still open.
        bool gathered = false;
        // CollectNotes appends, so the notes of the measure before have to go.
        notes.clear();
        const auto respell = [&](const SPending& p) {
            const std::vector<SChordNote>* list = nullptr;
            if (source && !p.name->IsSpellingFixed()) {
                // One call of source per measure serves all its open symbols.
                if (!gathered) (*source)(m, notes);
                gathered = true;
                list = &notes;
            }
            Respell(undo, *p.name, p.tick, p.beat, list, options);
        };
        const LONG start = measure->GetStartTick();
        const CMeterDef& meter = measure->GetMeter();
        for (CTrackMeasureSlice* slice = measure->GetFirstSlice(); slice; slice = slice->GetNext())
            for (CTrackMeasureSliceEngrave* object : slice->GetAttachedObjects()) {
                if (!object->IsChordName()) continue;
                if (previous.name) respell(previous);
                const LONG offset = slice->GetValue().ToTicks();
                previous = {static_cast<CEngraveChordName*>(object), start + offset,
                            meter.GetBeatUnitAt(offset, false)};
            }
        if (previous.name) respell(previous);
    }
}

void CChordNameRespelling::CollectNotes(const CMeasureEngravingPass& pass, CSong& song, int measure,
                                        std::vector<SChordNote>& notes) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    CConductor* conductor = song.GetConductor();
    if (!part || !conductor) return;
    const auto startOf = [conductor](int index) {
        const CConductorMeasure* m = conductor->GetMeasureAt(index);
        return m ? m->GetStartTick() : 0;
    };
    POSITION pos = nullptr;
    for (CStaffDescription* staff = part->GetFirstStaffDescription(pos, true); staff;
         staff = part->GetNextStaffDescription(pos, false)) {
        CTrack* track = staff->GetTrack();
        if (!staff->IsShown() || !track || track->IsConductor() || track->IsDrumTrack()) continue;
        const SEngravedMeasure* engraved = pass.FindMeasure(track, measure);
        if (!engraved || engraved->clef == kClefPercussion) continue;
        const SWrittenMeasure& w = engraved->written;
        const LONG start = startOf(measure);
        for (const SWrittenChord& chord : w.chords) {
            if (!chord.HasHeads() || chord.IsSmall()) continue;
            for (const SWrittenHead& head : chord.heads) {
                // A head that continues a tie is skipped, because the walk below already gives the
                // note's first head its whole length; counting both would weigh it twice.
                if (head.tiedFromEarlierMeasure || head.chainStartsInEarlierMeasure || head.tiedFrom.IsSet()) continue;
                SChordNote note;
                // Wrapped into 0 to 6 for steps below 0 as well, in the numbering of LetterIndex
                // (C is 0) that NoteFitsChordMember compares with.
                note.letter = int(((StepOfStaffPosition(head.staffPosition, chord.clef) % 7) + 7) % 7);
                note.accidental = head.accidental;
                note.start = start + chord.position;
                // The end of the whole tied note, over the barlines it crosses.
                const SWrittenMeasure* in = &w;
                int index = measure;
                const SWrittenChord* c = &chord;
                const SWrittenHead* h = &head;
                // Follows the tie from head to head, at most 4096 steps, so that a ring of links
                // could not hang the pass. end is overwritten at each head and the last one
                // stands. Example: start 1920, position 1440, duration 480 gives 3840; tied over
                // to a head at 3840 lasting 480 it becomes 4320.
                for (int guard = 0; guard < 4096; ++guard) {
                    note.end = startOf(index) + c->position + std::max(c->duration, c->writtenDuration);
                    if (h->tiedTo.IsSet()) {
                        // tiedTo counts within the measure the walk has reached, so in has to move
                        // together with c, h and index at a barline.
                        c = &in->chords[size_t(h->tiedTo.chord)];
                        h = &c->heads[size_t(h->tiedTo.head)];
                        continue;
                    }
                    if (!h->tiedToNextMeasure) break;
                    const SEngravedMeasure* next = pass.FindMeasure(track, index + 1);
                    if (!next) break;
                    // The earliest head of the same pitch marked as tied from before continues the
                    // note; without one the end found so far stands.
                    const SWrittenChord* found = nullptr;
                    const SWrittenHead* foundHead = nullptr;
                    for (const SWrittenChord& nc : next->written.chords)
                        for (const SWrittenHead& nh : nc.heads)
                            if (nh.tiedFromEarlierMeasure && nh.pitch == h->pitch &&
                                (!found || nc.position < found->position)) {
                                found = &nc;
                                foundHead = &nh;
                            }
                    if (!found) break;
                    in = &next->written;
                    ++index;
                    c = found;
                    h = foundHead;
                }
                notes.push_back(note);
            }
        }
    }
}

void CChordNameRespelling::RefreshAfterEngraving(CMeasureEngravingPass& pass, CSong& song, CUndoManager* undo,
                                                 const std::vector<int>& measures) {
    const NoteSource source = [&pass, &song](int measure, std::vector<SChordNote>& notes) {
        CollectNotes(pass, song, measure, notes);
    };
    // Runs of consecutive measures, so that a symbol meets the measures after it.
    for (size_t i = 0; i < measures.size();) {
        // Example: measures 3, 4, 5, 9 make two calls, 3 to 5 and 9 to 9. An empty list makes
        // none.
        size_t j = i + 1;
        while (j < measures.size() && measures[j] == measures[j - 1] + 1) ++j;
        Refresh(song, undo, measures[i], measures[j - 1], true, &source);
        i = j;
    }
}

}  // namespace KE
