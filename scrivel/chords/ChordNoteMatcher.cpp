/*
 * Names a chord from held notes by scoring suffix table entries against them.
 * FindBestChordMatchingNotes gives ScoreNoteList a copy of each entry with rotations 0 to 2; the
 * scorer writes the root and bass it assumes into that copy and compares the notes with the
 * semitones from GetStructureIntervals. The best-scoring copy becomes the result, so its root and
 * bass belong to the winning rotation.
 */
#include "scrivel/chords/ChordNoteMatcher.h"

#include <iterator>

#include "scrivel/chords/RecordChordNoteList.h"

namespace KE {

namespace {
// These index both Intervals and found, and the matching loop runs in this order, so the order
// also settles which interval claims a note.
enum { kRoot, kThird, kFourth, kFifth, kSeventh, kNinth, kEleventh, kThirteenth };

struct SQualityIntervals {
    int third, fourth, fifth, seventh;
};
// By quality, in the order of the quality codes.
constexpr SQualityIntervals kQualityIntervals[] = {
    {4, -1, 7, -1}, {4, -1, 7, 10}, {4, -1, 7, 11}, {4, -1, 7, 9},  {3, -1, 7, -1}, {3, -1, 7, 10}, {3, -1, 7, 11},
    {3, -1, 6, -1}, {3, -1, 6, 9},  {3, -1, 6, 10}, {4, -1, 8, -1}, {0, 5, 7, -1},  {0, 5, 7, 10},
};

// For a natural ninth of 14, field 1 gives 14, field 2 gives 13 and field 3 gives 15; other values
// mean absent.
int Alteration(int field, int natural) {
    switch (field) {
    case 1:
        return natural;
    case 2:
        return natural - 1;
    case 3:
        return natural + 1;
    default:
        return -1;
    }
}
}  // namespace

CChordNoteMatcher::Intervals CChordNoteMatcher::GetStructureIntervals(const CChordNameFormat& structure) {
    Intervals out{0, -1, -1, 7, -1, -1, -1, -1};
    const int quality = structure.m_nQuality;
    if (quality >= 0 && quality < int(std::size(kQualityIntervals))) {
        const SQualityIntervals& q = kQualityIntervals[quality];
        out[kThird] = q.third;
        out[kFourth] = q.fourth;
        out[kFifth] = q.fifth;
        out[kSeventh] = q.seventh;
    }
    // An altered fifth replaces the quality's own, so this must follow the table lookup.
    if (structure.m_nFifth == 2) out[kFifth] = 6;
    if (structure.m_nFifth == 3) out[kFifth] = 8;
    out[kNinth] = Alteration(structure.m_nNinth, 14);
    out[kEleventh] = Alteration(structure.m_nEleventh, 17);
    out[kThirteenth] = Alteration(structure.m_nThirteenth, 21);
    return out;
}

int CChordNoteMatcher::ScoreNoteList(ChordSuffixEntry& entry, const std::vector<int>& notes, int rotation) {
    if (notes.empty()) return -1;
    // The bass is taken before rotation. For E G C (64, 67, 72) with rotation 2, work becomes 72,
    // 76, 79: root 0, bass 3 * 4 = 12.
    entry.format.m_nBass = rotation == 0 ? kChordNoBass : 3 * (notes.front() % 12);
    const Intervals iv = GetStructureIntervals(entry.format);
    std::vector<int> work = notes;
    for (int k = 0; k < rotation; ++k) {
        const int lowest = work.front();
        work.erase(work.begin());
        work.push_back(lowest + 12);
    }
    const int root = work.front();
    entry.format.m_nRoot = 3 * (root % 12);

    int unmatched = static_cast<int>(work.size());
    int points = 0;
    bool found[8] = {};
    for (int n : work) {
        // Modulo 24 keeps a ninth (14) apart from a second (2); a root doubled one octave up (12)
        // stays unmatched.
        const int d = (n - root) % 24;
        int hit = -1;
        // The first interval that matches claims the note: a third of 0 (the
        // suspended chords) is never found, the root takes it.
        for (int i = kRoot; i <= kThirteenth; ++i)
            if (d == iv[i]) {
                hit = i;
                break;
            }
        if (hit < 0) continue;
        found[hit] = true;
        --unmatched;
        if (hit == kSeventh) points += 1000;
        if (hit == kNinth) points += 100;
        if (hit == kEleventh) points += 50;
        if (hit == kThirteenth) points += 25;
    }
    auto present = [&](int i) { return found[i] || iv[i] < 0; };
    int score = points + 10000;
    // An absent interval counts as present. C E G scores 14010 as a major triad but 14000 + 10 -
    // 350 = 13660 as a seventh chord, so the plainer name wins.
    if (present(kThird) && present(kFifth) && present(kFourth)) score = points + (found[kSeventh] ? 15000 : 14000);
    if (rotation == 0) score += 10;
    for (int i : {kThird, kFourth, kFifth})
        if (iv[i] >= 0 && !found[i]) score -= 550;
    if (iv[kSeventh] >= 0 && !found[kSeventh]) {
        bool extension = false;
        for (int i : {kNinth, kEleventh, kThirteenth})
            if (iv[i] >= 0 && found[i]) extension = true;
        score -= extension ? 130 : 350;
    }
    // A missing extension practically rules the entry out: C E G tried with an added ninth falls
    // to 14010 - 20000 = -5990, below the -1 that best starts from.
    for (int i : {kNinth, kEleventh, kThirteenth})
        if (iv[i] >= 0 && !found[i]) score -= 20000;
    score -= 250 * unmatched;
    return score;
}

bool CChordNoteMatcher::FindBestChordMatchingNoteList(const CRecordChordNoteList& list, CChordNameFormat& chord) {
    return FindBestChordMatchingNotes(list.GetNoteNumbers(), chord);
}

bool CChordNoteMatcher::FindBestChordMatchingNotes(const std::vector<int>& notes, CChordNameFormat& chord) {
    if (notes.size() < 3) return false;
    int best = -1;
    for (const ChordSuffixEntry& tableEntry : ChordSuffixTable)
        for (int k = 0; k < 3; ++k) {
            ChordSuffixEntry entry = tableEntry;
            const int score = ScoreNoteList(entry, notes, k);
            if (score > best) {
                best = score;
                chord = entry.format;
            }
        }
    return true;
}

}  // namespace KE
