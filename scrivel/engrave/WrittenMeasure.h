#pragma once
// SWrittenMeasure: what the per-measure engraving steps work on and write
// into for one staff measure: its chords and rests in time order with their
// note heads, the beams that join them, and every layout result the steps
// decide (written values, beam counts, stems, note-head sides, accidental
// columns, rest positions, dots, tie sides, spelled staff positions and
// accidentals). It is filled from the track measure by the engraving pass
// and read back by the drawn symbols; none of it is stored with the song.
//
// Staff positions count staff steps from the top line down (0 top line,
// 4 middle line, 8 bottom line; 32 drawing units a step). Lengths are in
// ticks, positions in ticks from the measure start.
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Types.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/MeterDef.h"

namespace KE {

// No accidental (the initial code of a note head).
constexpr int kNoAccidentalCode = 16;
// A beam node whose stem end is not fitted yet.
constexpr int kNoStemEnd = -2147483647 - 1;

// A reference to a note head of the measure: chord and head index.
struct SHeadRef {
    int chord = -1;
    int head = -1;
    bool IsSet() const { return chord >= 0; }
    bool operator==(const SHeadRef& o) const { return chord == o.chord && head == o.head; }
};

struct SWrittenHead {
    // ---- given ----
    int pitch = 60;
    // The user's spelling of the piece: 0 none, 1 a letter above the key's
    // tonic letter, 2 a relative enharmonic shift; and its value.
    int spellingKind = 0;
    int spellingValue = 0;
    bool courtesy = false;
    // The tie into this head: from a head of this measure, or from a note of
    // an earlier measure (whose staff position, code and clef are given).
    SHeadRef tiedFrom;
    bool tiedFromEarlierMeasure = false;
    bool chainStartsInEarlierMeasure = false;
    int earlierStaffPosition = 0;
    int earlierAccidental = kNoAccidentalCode;
    int earlierClef = kClefTreble;
    // A written continuation of a chord of the measure before: that chord's
    // position there (-1 otherwise).
    LONG earlierPosition = -1;
    // The tie out of this head (to a head of this measure, or past the barline).
    SHeadRef tiedTo;
    bool tiedToNextMeasure = false;
    // The stored arc of the outgoing tie: 0 none, 1 up, 2 down.
    int storedTieDirection = 0;
    bool hidden = false;

    // ---- results ----
    int octaveShift = 0;
    int staffPosition = 0;
    int accidental = kNoAccidentalCode;
    int leftOfStem = 0;
    // A column number while accidentals are ordered.
    int accidentalColumn = 0;
    // Shown by the other voice's head at the same place.
    bool shared = false;
    int dotOffsetY = 0;
    // -64 above, 64 below; 0 without an outgoing tie.
    int tieSide = 0;

    bool operator==(const SWrittenHead&) const = default;
};

// How the steps find the chords of the measure. The two kinds of grace
// chord are the small chords (drawn at cue size): the grace notes of a group
// before the beat take their time from the note before, those of a group on
// the beat from the main note after them.
enum : int {
    kChordNormal = 0,
    kChordGraceBeforeBeat = 3,
    kChordGraceOnBeat = 4,
};

enum class RestHiding { Shown, LeftOut, Revealed };

struct SWrittenChord {
    // ---- given ----
    int voice = 0;
    int kind = kChordNormal;
    bool rest = false;
    // A rest filling the whole measure.
    bool wholeMeasureRest = false;
    LONG position = 0;
    LONG duration = 0;
    // 0 or negative: the main note of grace notes on the beat is written
    // from the beat, this far before its own place.
    LONG startOffset = 0;
    // Length with the ornaments of its slice voice; 0 without.
    LONG durationWithOrnaments = 0;
    // Tuplet count of the zone (0 plain), and the zone's start and length.
    int tuplet = 0;
    LONG tupletStart = 0;
    LONG tupletLength = 0;
    // Tremolos: duration kind 10 (one chord) or 11 (two chords) and strokes.
    int tremoloKind = 0;
    int tremoloStrokes = 0;
    int clef = kClefTreble;
    // Heads by falling pitch (the first is the top one).
    std::vector<SWrittenHead> heads;
    // A rest the user hid: left out, or drawn apart while the part reveals
    // hidden rests.
    RestHiding restHiding = RestHiding::Shown;
    // Small chords: the grace group's stem setting (1 up, 2 down, 3 automatic)
    // and whether its main note is in the lower voice.
    int graceStemSetting = 0;
    bool graceMainInLowerVoice = false;

    // ---- results ----
    int flagCount = 0;
    int dots = 0;
    LONG writtenDuration = 0;
    // A tied continuation made by the written-value step.
    bool continuation = false;
    // The ornaments of the slice voice no longer fit the written value.
    bool ornamentsRemoved = false;
    int beam = -1;
    int stemDirection = 0;  // 1 up, 2 down
    int stemEnd = 0;
    int horizontalOffset = 0;
    // The chord's x on the page, given by the layout before beams are fitted.
    int x = 0;
    int noteHeadKind = 0;
    int restPosition = 0;
    bool IsSmall() const { return kind == kChordGraceBeforeBeat || kind == kChordGraceOnBeat; }
    bool HasHeads() const { return !rest && !heads.empty(); }

    bool operator==(const SWrittenChord&) const = default;
};

// One chord of a beam with the beam lines it shares with its neighbours
// (inner) and has on each side (outer; more than inner gives a stub).
struct SBeamNode {
    int chord = -1;
    int leftInner = -1, leftOuter = -1, rightInner = -1, rightOuter = -1;
    // The stem end fitted to the beam line; kNoStemEnd until the beam is fitted.
    int stemEnd = kNoStemEnd;

    bool operator==(const SBeamNode&) const = default;
};

struct SWrittenBeam {
    std::vector<SBeamNode> nodes;
    int direction = 0;  // 0 not decided, 1 stems up, 2 stems down
    bool small = false;
    int LineCount() const;

    bool operator==(const SWrittenBeam&) const = default;
};

// The time order and cells of a measure's chords, kept with the chords'
// positions and voices they were worked out from: the steps ask for them
// many times a measure while moving neither. A copy starts empty, as its
// cells would point into the original's order. Made when first asked for
// and let go of once the measure is engraved, so that a score of many staves
// of empty measures does not keep one per staff measure; a measure of at most
// one chord needs none.
class CChordOrderCache {
public:
    CChordOrderCache() = default;
    CChordOrderCache(const CChordOrderCache&) {}
    CChordOrderCache& operator=(const CChordOrderCache&) {
        m_lists.reset();
        return *this;
    }
    // What the measure holds, not how it was last walked.
    bool operator==(const CChordOrderCache&) const { return true; }

private:
    friend struct SWrittenMeasure;
    struct SLists {
        std::vector<std::pair<LONG, int>> keys;
        std::vector<int> order;
        std::vector<std::span<const int>> cells;
    };
    // Lists let go of on this thread, kept for the next measure.
    static std::vector<std::unique_ptr<SLists>>& Pool();
    std::unique_ptr<SLists> m_lists;
};

struct SWrittenMeasure {
    int index = 0;
    CMeterDef meter;
    CMeterDef grouping;
    LONG length = 1920;
    int staffLines = 5;
    // Kept in the order they were made; walks use TimeOrder().
    std::vector<SWrittenChord> chords;
    std::vector<SWrittenBeam> beams;
    // Continuations that fall into the next measure (positions from its start).
    std::vector<SWrittenChord> carried;

    // Chord indexes by position, then voice (single, upper, lower), then age.
    // Both lists stay valid until a chord is added or removed or changes its
    // position or voice and either list is asked for again.
    const std::vector<int>& TimeOrder() const;
    // The chords of each cell (same position), in voice order.
    const std::vector<std::span<const int>>& Cells() const;
    // Lets go of both lists (what TimeOrder and Cells returned goes with
    // them; the thread keeps a few for the next measure); the next call works
    // them out again.
    void ReleaseOrder() const;
    SWrittenHead& Head(const SHeadRef& ref) { return chords[size_t(ref.chord)].heads[size_t(ref.head)]; }

    // ---- beams ----
    int NewBeam();
    // Appends a node with left counts a and right counts b (the first node's
    // left counts are 0); the previous node's right inner count and the new
    // node's left inner count become the smaller of the two sides.
    void AddToBeam(int beam, int chord, int a, int b);
    // Takes the chord out of its beam (no counts change on its neighbours).
    void RemoveFromBeam(int chord);
    // Every chord of the beam leaves it.
    void DissolveBeam(int beam);
    SBeamNode* NodeOf(int chord);
    // Drops emptied beams and renumbers the chords' beams.
    void CompactBeams();
    int LastChordOf(int beam) const;

    // Every field, the steps' results included.
    bool operator==(const SWrittenMeasure&) const = default;

private:
    // Brings the order and cells up to date with the chords.
    void UpdateOrder() const;
    mutable CChordOrderCache m_order;
};

}  // namespace KE
