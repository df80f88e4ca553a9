/*
 * Answers questions about a key signature from small tables indexed by pitch class, scale degree
 * or number of accidentals. The tonic's pitch class is the base: degrees are measured from it, and
 * scale steps, the staff position and the in-key test build on degrees. Transposing moves the
 * tonic and looks up which signature reaches the new one with fewer accidentals. Two separate
 * spellers name pitches, one by fixed rules for chord roots and one from paired tables with a
 * preferred accidental.
 */
#include "scrivel/foundation/KeySigDef.h"

#include "scrivel/foundation/Clef.h"

namespace KE {

// The two counts of a row add up to 12.
const LONG g_keyEnharmonicPairs[3][4] = {
    {6, kKeyFlats, 6, kKeySharps},
    {5, kKeyFlats, 7, kKeySharps},
    {7, kKeyFlats, 5, kKeySharps},
};

namespace {
// Flats in the major key on each pitch class, C first; 8 marks a tonic that no key of up to seven
// flats has. Transpose relies on 8 being larger than a real count.
const LONG kFlatsNeeded[12] = {0, 5, 8, 3, 8, 1, 6, 8, 4, 8, 2, 7};
const LONG kSharpsNeeded[12] = {0, 7, 2, 8, 4, 8, 6, 1, 8, 3, 8, 5};
// Indexed by degree above the tonic. Notes outside the scale move one semitone to the neighbouring
// scale note, so both directions land in the scale from each of the 12 degrees.
const LONG kStepUp[12] = {2, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 1};
const LONG kStepDown[12] = {1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2};
// Letters count from C = 0 to B = 6. Pitch class 1 is C under sharps and D under flats.
const LONG kLetterOfPcSharp[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
const LONG kLetterOfPcFlat[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
// Indexed by the count minus one: one sharp gives 4, the letter G.
const LONG kTonicLetterSharps[6] = {4, 1, 5, 2, 6, 3};
const LONG kTonicLetterFlats[6] = {3, 6, 2, 5, 1, 4};
// Letters only, indexed by the count 0..7; the callers add the accidental from a threshold on the
// count.
const char kMajorSharp[] = "CGDAEBFC";
const char kMajorFlat[] = "CFBEADGC";
const char kMinorSharp[] = "AEBFCGDA";
const char kMinorFlat[] = "ADGCFBEA";

// Spellings of each pitch class, two characters each, one row per count 0..6.
const char* const kSharpPrimary[7] = {
    "C C#D D#E F F#G G#A A#B ", "C C#D D#E E#F#G G#A A#B ", "B#C#D D#E E#F#G G#A A#B ", "B#C#D D#E E#F#FxG#A A#B ",
    "B#C#CxD#E E#F#FxG#A A#B ", "B#C#CxD#E E#F#FxG#GxA#B ", "B#C#CxD#DxE#F#FxG#GxA#B ",
};
const char* const kSharpAlternate[7] = {
    "C DbD EbE F GbG AbA BbB ", "C DbD EbE F F#G AbA BbB ", "C C#D EbE F F#G AbA BbB ", "C C#D EbE F F#G G#A BbB ",
    "C C#D D#E F F#G G#A BbB ", "C C#D D#E F F#G G#A A#B ", "C C#D D#E E#F#G G#A A#B ",
};
const char* const kFlatPrimary[7] = {
    "C C#D D#E F F#G G#A A#B ", "C C#D D#E F F#G G#A BbB ", "C C#D EbE F F#G G#A BbB ", "C C#D EbE F F#G AbA BbB ",
    "C DbD EbE F F#G AbA BbB ", "C DbD EbE F GbG AbA BbB ", "C DbD EbE F GbG AbA BbCb",
};
const char* const kFlatAlternate[7] = {
    "C DbD EbE F GbG AbA BbB ", "C DbD EbE F GbG AbA BbCb", "C DbD EbFbF GbG AbA BbCb", "C DbD EbFbF GbG AbBdBbCb",
    "C DbEdEbFbF GbG AbBdBbCb", "C DbEdEbFbF GbAdAbBdBbCb", "DdDbEdEbFbF GbAdAbBdBbCb",
};

// The second step brings negative pitches into range: -1 gives -1, then 11.
LONG PitchClassOf(LONG pitch) { return ((pitch % 12) + 12) % 12; }

LONG AccidentalOfChar(char c) {
    switch (c) {
        // clang-format off
        case ' ': return 3;
        case '#': return 1;
        case 'b': return 4;
        case 'd': return 5;
        case 'x': return 2;
        default: return 16;
        // clang-format on
    }
}
}  // namespace

std::string CKeySigDef::GetTonicName(bool major) const {
    std::string s;
    if (m_kind == kKeyNoAccidentals) {
        s = major ? "C" : "A";
    } else {
        // A count out of range is named as if it were 0.
        const LONG n = (m_count >= 0 && m_count <= 7) ? m_count : 0;
        const bool sharps = m_kind == kKeySharps;
        s = major ? (sharps ? kMajorSharp : kMajorFlat)[n] : (sharps ? kMinorSharp : kMinorFlat)[n];
        // The sharp enters the name at F sharp, which is six sharps in major and three in minor.
        // For flats the first such tonic is B flat, at two flats in major and five in minor.
        if (sharps && n >= (major ? 6 : 3)) s += "\\076";
        if (!sharps && n >= (major ? 2 : 5)) s += "\\079";
    }
    s += major ? " Major" : " Minor";
    return s;
}

std::string CKeySigDef::GetPlainMajorName() const {
    if (m_kind == kKeyNoAccidentals) return "C";
    const LONG n = (m_count >= 0 && m_count <= 7) ? m_count : 0;
    const bool sharps = m_kind == kKeySharps;
    std::string s(1, (sharps ? kMajorSharp : kMajorFlat)[n]);
    if (sharps && n >= 6) s += '#';
    if (!sharps && n >= 2) s += 'b';
    return s;
}

LONG CKeySigDef::GetTonicPitchClass() const {
    // Without accidentals the tonic is C whatever the kind says. Otherwise the table is searched
    // backwards: 3 flats are found at index 3, E flat.
    if (m_count == 0) return 0;
    const LONG* table = m_kind == kKeyFlats ? kFlatsNeeded : kSharpsNeeded;
    for (LONG pc = 0; pc < 12; ++pc)
        if (table[pc] == m_count) return pc;
    return 0;
}

LONG CKeySigDef::GetDegree(LONG pitch) const {
    const LONG p = ((pitch % 256) + 256) % 256;
    // With two sharps the tonic is 2, so pitch 62 gives degree 0 and pitch 61 gives 11.
    return ((p - GetTonicPitchClass() + 12) % 12 + 12) % 12;
}

LONG CKeySigDef::StepPitch(LONG pitch, bool up) const {
    // In C major pitch 61 has degree 1, so it goes up to 62 and down to 60.
    const LONG d = GetDegree(pitch);
    return up ? pitch + kStepUp[d] : pitch - kStepDown[d];
}

LONG CKeySigDef::GetTonicNear60() const {
    // These twelve pitches hold each pitch class once, so the search finds the tonic: B flat major
    // gives 70.
    for (LONG p = 60; p <= 71; ++p)
        if (GetDegree(p) == 0) return p;
    return 60;
}

LONG CKeySigDef::GetTonicStaffPosition(LONG clef) const {
    const LONG pitch = GetTonicNear60();
    const LONG* letters = m_kind == kKeyFlats ? kLetterOfPcFlat : kLetterOfPcSharp;
    // Seven staff steps to the octave: E flat is pitch 63, letter 2 in octave 5, so step 37.
    const LONG step = letters[pitch % 12] + 7 * (pitch / 12);
    return GetStaffPositionForClefByte(BYTE(step), clef);
}

LONG CKeySigDef::GetTonicLetterIndex() const {
    // No accidentals and seven accidentals both give 0, since C, C sharp and C flat share the
    // letter C.
    if (m_count < 1 || m_count > 6) return 0;
    return (m_kind == kKeySharps ? kTonicLetterSharps : kTonicLetterFlats)[m_count - 1];
}

void CKeySigDef::Transpose(LONG semitones) {
    const LONG s = semitones % 12;
    if (s == 0) return;
    if (m_count < 0 || m_count > 7) m_count = 0;
    // Adding 120 keeps the sum positive for downward moves before the remainder is taken.
    const LONG pc = (GetTonicPitchClass() + s + 120) % 12;
    const LONG f = kFlatsNeeded[pc];
    const LONG h = kSharpsNeeded[pc];
    // Fewer accidentals win: up 2 from C reaches D, where 8 stands against 2 sharps, so the key
    // gets 2 sharps. Counts tie only on pitch classes 0 and 6; for 6 the direction decides, six
    // sharps going up and six flats going down.
    if (f < h) {
        m_count = f;
        m_kind = kKeyFlats;
    } else if (f > h) {
        m_count = h;
        m_kind = kKeySharps;
    } else if (pc == 0) {
        m_count = 0;
    } else if (s > 0) {
        m_count = h;
        m_kind = kKeySharps;
    } else {
        m_count = f;
        m_kind = kKeyFlats;
    }
}

void CKeySigDef::SpellPitchClass(LONG pitchClass, char& letter, LONG& accidental) const {
    const bool sharps = m_kind == kKeySharps;
    const bool flats = m_kind == kKeyFlats;
    auto set = [&](char l, LONG a) {
        letter = l;
        accidental = a;
    };
    switch (PitchClassOf(pitchClass)) {
        // clang-format off
        case 0: set('C', 3); break;
        case 1: sharps && m_count > 0 ? set('C', 1) : set('D', 4); break;
        case 2: set('D', 3); break;
        // D sharp needs at least two sharps, so one sharp still gives E flat.
        case 3: sharps && m_count > 1 ? set('D', 1) : set('E', 4); break;
        // F flat and C flat only in the keys whose scales hold them (Cb and
        // Gb major): a root E in B flat major reads E, never F flat.
        case 4: flats && m_count > 6 ? set('F', 4) : set('E', 3); break;
        case 5: set('F', 3); break;
        case 6: sharps && m_count > 0 ? set('F', 1) : set('G', 4); break;
        case 7: set('G', 3); break;
        case 8: sharps && m_count > 0 ? set('G', 1) : set('A', 4); break;
        case 9: set('A', 3); break;
        case 10: set('B', 4); break;
        default: flats && m_count > 5 ? set('C', 4) : set('B', 3); break;
        // clang-format on
    }
}

void CKeySigDef::SpellPitch(LONG pitch, bool preferPrimary, bool omitInKey, char& letter, LONG& accidental, bool& inKey,
                            LONG preference) const {
    // A key without accidentals and without a preference takes the flat tables, where row 0 offers
    // C sharp as primary and D flat as alternate.
    const LONG pref = preference ? preference : m_kind;
    const bool sharpSide = pref == 1 || pref == 2;
    char preferred = 'd';
    // clang-format off
    if (pref == 1) preferred = '#';
    else if (pref == 2) preferred = 'x';
    else if (pref == 4) preferred = 'b';
    else if (pref == 3) preferred = ' ';
    // clang-format on
    // The tables stop at six; seven accidentals spell as six (C sharp and
    // C flat major differ from them only in B sharp and F flat).
    LONG row = m_count < 0 ? 0 : (m_count > 6 ? 6 : m_count);
    const LONG pc = PitchClassOf(pitch);
    const char* primary = (sharpSide ? kSharpPrimary : kFlatPrimary)[row] + 2 * pc;
    const char* alternate = (sharpSide ? kSharpAlternate : kFlatAlternate)[row] + 2 * pc;
    const bool p = primary[1] == preferred;
    const bool a = alternate[1] == preferred;
    const char* chosen;
    // A spelling that carries the preferred accidental beats preferPrimary, which decides only
    // when both or neither carry it. With one flat, pitch 61 offers C sharp and D flat, and the
    // flat wins.
    if (!p && !a)
        chosen = preferPrimary ? primary : alternate;
    else if (a && !p)
        chosen = alternate;
    else if (a && p)
        chosen = preferPrimary ? primary : alternate;
    else
        chosen = primary;
    letter = chosen[0];
    accidental = AccidentalOfChar(chosen[1]);
    const LONG degree = GetDegree(pitch);
    // These are the five degrees outside the major scale.
    inKey = !(degree == 1 || degree == 3 || degree == 6 || degree == 8 || degree == 10);
    if (inKey && omitInKey) accidental = 16;
}

bool CKeySigDef::IsEquivalentPair(const CKeySigDef& other) const {
    auto matches = [](const CKeySigDef& k, LONG count, LONG kind) {
        return k.m_count == count && (count == 0 || k.m_kind == kind);
    };
    for (const auto& pair : g_keyEnharmonicPairs) {
        if (matches(*this, pair[0], pair[1]) && matches(other, pair[2], pair[3])) return true;
        if (matches(*this, pair[2], pair[3]) && matches(other, pair[0], pair[1])) return true;
    }
    return false;
}

bool CKeySigDef::GetEnharmonicEquivalent(CKeySigDef& out) const {
    for (const auto& pair : g_keyEnharmonicPairs) {
        // Both halves of a row are tried, so the lookup works in either direction; out stays
        // untouched when no row matches.
        if (m_count == pair[0] && m_kind == pair[1]) {
            out = CKeySigDef(pair[2], pair[3]);
            return true;
        }
        if (m_count == pair[2] && m_kind == pair[3]) {
            out = CKeySigDef(pair[0], pair[1]);
            return true;
        }
    }
    return false;
}

}  // namespace KE
