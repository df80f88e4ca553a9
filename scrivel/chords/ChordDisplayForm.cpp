/*
 * Reads a chord name into root, bass, quality and kind, and writes it back in the style the
 * display options choose. Displayed runs the whole path: Parse lets SplitRootAndBass take the root
 * and an optional slash bass from the front, ParseRest must then use up all that remains, and
 * Format builds a suffix that Join sets behind root and bass. A text that does not read completely
 * is shown unchanged. Each reading step stores its result only on success, so a failed one leaves
 * the form as it was.
 */
#include "scrivel/chords/ChordDisplayForm.h"

#include <cctype>

namespace KE {

namespace {

char UpperNoteLetter(char c) {
    // The cast is needed because toupper is undefined for negative char values. The answer 0
    // doubles as "not a note letter" in the callers' tests.
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    return u >= 'A' && u <= 'G' ? u : 0;
}

int LetterPitchClass(char letter) {
    static constexpr int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A .. G
    // Takes only the capitals A to G, as UpperNoteLetter returns them; anything else would index
    // outside the table.
    return kClasses[letter - 'A'];
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(head[i])))
            return false;
    return true;
}

// Consumes the head when the text starts with it.
bool Take(std::string_view& text, std::string_view head, bool ignoreCase) {
    // The text is shortened only on a match, so a failed attempt leaves it whole for the next one
    // in a chain.
    if (!(ignoreCase ? StartsWithIgnoringCase(text, head) : StartsWith(text, head))) return false;
    text.remove_prefix(head.size());
    return true;
}

}  // namespace

bool CChordDisplayForm::SplitRootAndBass(std::string_view text, std::string& rest) {
    if (text.empty() || !UpperNoteLetter(text[0])) return false;
    CChordDisplayForm form;
    form.m_cRootLetter = UpperNoteLetter(text[0]);
    form.m_nRootPitchClass = LetterPitchClass(form.m_cRootLetter);
    size_t at = 1;
    // A "b" straight after the letter is read as a flat, so "bb7" is B flat with the rest "7".
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        form.m_cRootAccidental = text[at++];
        // A flat adds 11 instead of taking 1 away, which keeps the sum from going negative: Cb is
        // (0 + 11) % 12 = 11, and B# is (11 + 1) % 12 = 0.
        form.m_nRootPitchClass = (form.m_nRootPitchClass + (form.m_cRootAccidental == '#' ? 1 : 11)) % 12;
    }
    if (at < text.size() && text[at] == '/') {
        // A slash directly after the root must bring a note letter; "C/9" is refused as a whole.
        if (at + 1 >= text.size() || !UpperNoteLetter(text[at + 1])) return false;
        form.m_cBassLetter = UpperNoteLetter(text[at + 1]);
        at += 2;
        if (at < text.size() && (text[at] == '#' || text[at] == 'b')) form.m_cBassAccidental = text[at++];
    }
    *this = form;
    rest = std::string(text.substr(at));
    return true;
}

bool CChordDisplayForm::ParseRest(std::string_view r) {
    EChordDisplayType type = EChordDisplayType::Major;
    EChordDisplayKind kind = EChordDisplayKind::None;
    // The quality.
    if (StartsWith(r, "m") && !(r.size() > 1 && r[1] == 'a')) {
        // An "m" followed by "a" was kept out of this branch, because it begins "maj7" or "ma7",
        // which are read as kinds below.
        type = EChordDisplayType::Minor;
        if (StartsWithIgnoringCase(r.substr(1), "7/b5")) {
            type = EChordDisplayType::Diminished;
            kind = EChordDisplayKind::Seventh;
            // Five characters: the "m" and the four of "7/b5".
            r.remove_prefix(5);
        } else if (!StartsWith(r.substr(1), "in")) {
            r.remove_prefix(1);
            // Has to be tried before the plain "7" further down, which would leave "b5" over and
            // so refuse the text.
            if (Take(r, "7b5", true)) {
                type = EChordDisplayType::Diminished;
                kind = EChordDisplayKind::Seventh;
            }
        } else {
            r.remove_prefix(3);
        }
    } else if (Take(r, "dim", true)) {
        type = EChordDisplayType::Diminished;
        // "dim" alone stays a triad; only a 7 right behind it makes the diminished seventh.
        if (Take(r, "7", false)) kind = EChordDisplayKind::DiminishedSeventh;
    } else if (Take(r, "-", false)) {
        type = EChordDisplayType::Minor;
    } else if (Take(r, "o", false)) {
        type = EChordDisplayType::Diminished;
        // A bare "o" already means the seventh chord, unlike "dim": "Co" reads as Cdim7 and "Co/"
        // as Cm7b5.
        kind = Take(r, "/", false) ? EChordDisplayKind::Seventh : EChordDisplayKind::DiminishedSeventh;
    } else if (Take(r, "aug", true) || Take(r, "+", false)) {
        type = EChordDisplayType::Augmented;
    }
    // The kind.
    EChordDisplayKind stated = EChordDisplayKind::None;
    // Longer heads come before their own beginnings, otherwise "7" would match first and leave
    // "sus4" over. The quality read so far gives way to major, so "Cm7sus4" becomes C7sus4.
    if (Take(r, "7sus4", true)) {
        type = EChordDisplayType::Major;
        stated = EChordDisplayKind::SeventhSuspendedFourth;
    } else if (Take(r, "7", false)) {
        stated = EChordDisplayKind::Seventh;
        // Both spellings give one kind, so "C7/9" is shown as "C79".
        if (Take(r, "/9", false) || Take(r, "9", false)) stated = EChordDisplayKind::SeventhNinth;
    } else if (Take(r, "6", false)) {
        stated = EChordDisplayKind::Sixth;
    } else if (Take(r, "9", false)) {
        stated = EChordDisplayKind::Ninth;
    } else if (Take(r, "sus4", true) || Take(r, "(sus4)", true)) {
        // The form in brackets is the one Format writes after a quality, as in "Cm(sus4)".
        stated = EChordDisplayKind::SuspendedFourth;
    } else if (Take(r, "maj7", true)) {
        stated = EChordDisplayKind::MajorSeventh;
        if (Take(r, "/9", false) || Take(r, "9", false)) stated = EChordDisplayKind::MajorSeventhNinth;
    } else if (Take(r, "ma7", true)) {
        stated = EChordDisplayKind::MajorSeventh;
        if (Take(r, "/9", false)) stated = EChordDisplayKind::MajorSeventhNinth;
    } else if (Take(r, "(maj7)", true) || Take(r, "(ma7)", true)) {
        stated = EChordDisplayKind::MajorSeventh;
    }
    // A kind stated after one the quality already gave (Co7, Cm7b59) can be
    // read more than one way: such a text stays as it is.
    if (stated != EChordDisplayKind::None && kind != EChordDisplayKind::None) return false;
    if (stated != EChordDisplayKind::None) kind = stated;
    // Leftover characters refuse the text: "C7#9" still holds "#9" here.
    if (!r.empty()) return false;
    m_type = type;
    m_kind = kind;
    return true;
}

bool CChordDisplayForm::Parse(std::string_view text) {
    CChordDisplayForm form;
    // Owns the remainder while ParseRest looks at it through a view.
    std::string rest;
    if (!form.SplitRootAndBass(text, rest) || !form.ParseRest(rest)) return false;
    *this = form;
    return true;
}

std::string CChordDisplayForm::Displayed(const std::string& text, const CChordNameDisplayOptions& options) {
    CChordDisplayForm form;
    return form.Parse(text) ? form.Format(options) : text;
}

std::string CChordDisplayForm::Format(const CChordNameDisplayOptions& options) const {
    // The two diminished seventh chords have symbols that cover quality and kind together, so they
    // are settled before the suffix is put together from parts.
    if (m_type == EChordDisplayType::Diminished && m_kind == EChordDisplayKind::DiminishedSeventh)
        return Join(options.m_nDiminishedSeventh == 2 ? "o" : "dim7");
    // The half-diminished chord is kept as diminished with a plain seventh, the pair ParseRest
    // stores for "m7b5", "m7/b5" and "o/".
    if (m_type == EChordDisplayType::Diminished && m_kind == EChordDisplayKind::Seventh)
        return Join(options.m_nHalfDiminished != 0 ? "o/" : "m7b5");
    std::string suffix;
    switch (m_type) {
    case EChordDisplayType::Minor:
        suffix = options.m_nMinor == 1 ? "m" : options.m_nMinor == 2 ? "-" : "min";
        break;
    case EChordDisplayType::Diminished:
        suffix = "dim";
        break;
    case EChordDisplayType::Augmented:
        suffix = options.m_nAugmented == 0 ? "aug" : options.m_nAugmented == 1 ? "+" : "";
        break;
    case EChordDisplayType::Major:
        break;
    }
    // Noted before the kind is added, since it decides the capital: major seventh is "Cmaj7" alone
    // but "CmMaj7" after a minor "m".
    const bool afterQuality = !suffix.empty();
    switch (m_kind) {
    case EChordDisplayKind::None:
        break;
    case EChordDisplayKind::Seventh:
        suffix += "7";
        break;
    case EChordDisplayKind::DiminishedSeventh:
        suffix = "dim7";
        break;
    case EChordDisplayKind::Sixth:
        suffix += "6";
        break;
    case EChordDisplayKind::MajorSeventh:
        if (options.m_nMajorSeventh == 0) suffix += afterQuality ? "Maj7" : "maj7";
        if (options.m_nMajorSeventh == 1) suffix += afterQuality ? "Ma7" : "ma7";
        break;
    case EChordDisplayKind::Ninth:
        suffix += "9";
        break;
    case EChordDisplayKind::SeventhNinth:
        suffix += "79";
        break;
    case EChordDisplayKind::MajorSeventhNinth:
        if (options.m_nMajorSeventh == 0)
            suffix += afterQuality ? "Maj79" : "maj79";
        else
            suffix += afterQuality ? "Ma79" : "ma79";
        break;
    case EChordDisplayKind::SuspendedFourth:
        // The brackets set the suspension apart from a quality before it: "Csus4", but "Cm(sus4)".
        suffix += m_type != EChordDisplayType::Major ? "(sus4)" : "sus4";
        break;
    case EChordDisplayKind::SeventhSuspendedFourth:
        suffix += "7sus4";
        break;
    }
    return Join(suffix);
}

std::string CChordDisplayForm::Join(const std::string& suffix) const {
    std::string text(1, m_cRootLetter);
    if (m_cRootAccidental) text += m_cRootAccidental;
    // The bass goes between root and suffix, the order SplitRootAndBass reads: C over G with "m7"
    // gives "C/Gm7". A zero letter or accidental means there is none and adds nothing.
    if (m_cBassLetter) {
        text += '/';
        text += m_cBassLetter;
        if (m_cBassAccidental) text += m_cBassAccidental;
    }
    return text + suffix;
}

}  // namespace KE
