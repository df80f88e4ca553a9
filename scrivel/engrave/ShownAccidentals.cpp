/*
 * Turns each head's absolute accidental into the form to be drawn. ApplyTiesAndCourtesyAccidentals
 * settles the spelling: a tied head copies its source, otherwise an explicit respelling is tried,
 * and codes become hidden or courtesy forms. ResolveMeasureAccidentals then walks the measure cell
 * by cell with one state per step and hides what is already in force. It reads the positions and
 * forms the first pass leaves in the heads, so it belongs second. A code is a base plus an
 * alteration: sharp is 1 plain, 9 courtesy, 17 hidden and 33 tied over.
 */
#include "scrivel/engrave/ShownAccidentals.h"

#include <algorithm>

#include "scrivel/engrave/PitchSpelling.h"

namespace KE {

namespace {

constexpr int kNatural = 3;
constexpr int kStepCount = 76;
// The order of sharps and of flats, by letter C .. B.
constexpr int kSharpRank[7] = {2, 4, 6, 1, 3, 5, 7};
constexpr int kFlatRank[7] = {6, 4, 2, 7, 5, 3, 1};

int Alteration(int code) { return code % 8; }
bool IsCourtesy(int code) { return code >= 9 && code <= 13; }
bool IsTiedOver(int code) { return code >= 33 && code <= 37; }

// Strips any earlier form before adding the base, so a hidden sharp 17 can become a courtesy 9.
// The code for no accidental has no alteration to carry and passes through.
int Form(int code, int base) { return code == kNoAccidentalCode ? code : base + Alteration(code); }

// The note tied into this one, within the measure or from an earlier one.
bool TieSource(SWrittenMeasure& m, const SWrittenHead& h, int& position, int& accidental, LONG& clef) {
    if (h.tiedFrom.IsSet()) {
        const SWrittenHead& from = m.Head(h.tiedFrom);
        position = from.staffPosition;
        accidental = from.accidental;
        clef = m.chords[size_t(h.tiedFrom.chord)].clef;
        return true;
    }
    if (h.tiedFromEarlierMeasure) {
        position = h.earlierStaffPosition;
        accidental = h.earlierAccidental;
        clef = h.earlierClef;
        return true;
    }
    return false;
}

}  // namespace

int GetKeyAccidentalForLetter(const CKeySigDef& key, int letter) {
    const int count = int(key.m_count);
    if (count <= 0 || letter < 0 || letter > 6) return kNatural;
    // With two flats the letters of rank 1 and 2, B and E, give 4 and the other letters stay
    // natural.
    if (key.m_kind == kKeyFlats) return kFlatRank[letter] <= count ? 4 : kNatural;
    if (key.m_kind == kKeySharps) return kSharpRank[letter] <= count ? 1 : kNatural;
    return kNatural;
}

int HiddenAccidental(int code) { return Form(code, 16); }
int CourtesyAccidental(int code) { return Form(code, 8); }
int TiedOverAccidental(int code) { return Form(code, 32); }

void ApplyTiesAndCourtesyAccidentals(SWrittenMeasure& m, const SShownAccidentalsContext& context) {
    // A source within the measure must have its final spelling before the head tied from it copies
    // it, so that a chain of ties passes the first spelling along.
    for (int c : m.TimeOrder()) {
        if (!m.chords[size_t(c)].HasHeads()) continue;
        const LONG clef = m.chords[size_t(c)].clef;
        for (SWrittenHead& h : m.chords[size_t(c)].heads) {
            int position = 0, accidental = 0;
            LONG sourceClef = 0;
            const bool tied = TieSource(m, h, position, accidental, sourceClef);
            // Under another clef the source's staff position would mean a different pitch, so such
            // a head keeps its own spelling, or its explicit one, and is only hidden below.
            if (tied && sourceClef == clef) {
                h.staffPosition = position;
                h.accidental = accidental;
            } else if (h.spellingKind == 1) {
                const int pitch = std::clamp(h.pitch + h.octaveShift, 0, 127);
                int code = 0;
                int staffPosition = h.staffPosition;
                if (SpellWithKeyDegree(pitch, h.spellingValue, context.key, clef, code, staffPosition) &&
                    code != h.accidental) {
                    h.accidental = code;
                    h.staffPosition = staffPosition;
                }
            } else if (h.spellingKind == 2) {
                const int steps = h.spellingValue == 2 || h.spellingValue == -2 ? 2 : 1;
                const bool upward = h.spellingValue > 0;
                int staffPosition = h.staffPosition;
                int code = h.accidental;
                // The steps work on local copies, so when the second of two fails the head keeps
                // its spelling instead of stopping halfway.
                bool possible = true;
                for (int i = 0; i < steps && possible; ++i)
                    possible = RespellByLetter(clef, upward, staffPosition, code);
                if (possible && code != h.accidental) {
                    h.accidental = code;
                    h.staffPosition = staffPosition;
                }
            }
            if (tied)
                h.accidental = HiddenAccidental(h.accidental);
            else if (h.courtesy)
                h.accidental = CourtesyAccidental(h.accidental);
        }
    }
}

void ResolveMeasureAccidentals(SWrittenMeasure& m, const SShownAccidentalsContext& context) {
    struct SState {
        int code = kNatural;
        int cell = -1;
    };
    SState state[kStepCount];
    for (int s = 0; s < kStepCount; ++s) state[s].code = GetKeyAccidentalForLetter(context.key, s % 7);
    const std::vector<std::span<const int>>& cells = m.Cells();
    for (size_t cellIndex = 0; cellIndex < cells.size(); ++cellIndex) {
        const int cell = int(cellIndex);
        for (int c : cells[cellIndex]) {
            SWrittenChord& chord = m.chords[size_t(c)];
            if (!chord.HasHeads()) continue;
            for (SWrittenHead& h : chord.heads) {
                const LONG step = StepOfStaffPosition(h.staffPosition, chord.clef);
                const int k = h.accidental;
                if (step < 0 || step >= kStepCount) {
                    h.accidental = kNoAccidentalCode;
                    continue;
                }
                SState& s = state[step];
                // Here repeats are marked rather than hidden: with a sharp in force a plain 1
                // becomes 9, while a repeated natural gets no sign.
                if (context.parenthesisedAccidentals) {
                    if (k == s.code) h.accidental = k == kNatural ? kNoAccidentalCode : CourtesyAccidental(k);
                    s = {k, cell};
                    continue;
                }
                // A note tied over the barline does not repeat its accidental.
                int fromPosition = 0, fromCode = 0;
                LONG fromClef = 0;
                const bool tiedOver = h.chainStartsInEarlierMeasure &&
                                      TieSource(m, h, fromPosition, fromCode, fromClef) &&
                                      fromPosition == h.staffPosition;
                // A hidden head in a cell that has already set this step must not overwrite that
                // state.
                if (tiedOver && !(s.cell == cell && h.hidden)) {
                    h.accidental = TiedOverAccidental(k);
                    s = {h.accidental, cell};
                }
                if (IsCourtesy(k) || IsTiedOver(k)) {
                    s = {Alteration(k), cell};
                    continue;
                }
                const int a = Alteration(k);
                // Only alterations are compared. In C major a first F sharp (1 against 3) is
                // shown; the next one in a later cell finds 1 in force and becomes 17 at the end
                // of the loop.
                if (a != Alteration(s.code)) {
                    h.accidental = a;
                    s = {k, cell};
                    continue;
                }
                // In C major a tied-over F sharp leaves kNoAccidentalCode in force, whose
                // alteration 0 matches no real one, so the next F sharp shows its sign. In G major
                // the key already gives the sharp, so 17 is in force and the next one is hidden.
                if (IsTiedOver(s.code)) {
                    s.code = a == GetKeyAccidentalForLetter(context.key, int(step % 7)) ? HiddenAccidental(k)
                                                                                        : kNoAccidentalCode;
                    s.cell = cell;
                    if (h.hidden) h.accidental = HiddenAccidental(k);
                    continue;
                }
                // Equal heads within the cell that set the accidental each keep it, unless the
                // head is marked hidden.
                if (s.cell != cell || h.hidden) h.accidental = HiddenAccidental(k);
            }
        }
    }
}

}  // namespace KE
