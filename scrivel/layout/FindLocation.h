#pragma once
// CFindLocation: turns a point on a page into a place in the song: the
// system, staff and measure under it, a time position chosen by a mode, and
// the voice, staff step and pitch there. One request object per point, on
// the caller's stack; callers read the result fields.
#include <vector>

#include "scrivel/foundation/Slice.h"
#include "scrivel/layout/LocationHit.h"

namespace KE {

class CMeasure;
class COndrel;
class COndrelDC;
class CScore;
class CStaff;
class CSystem;
class CTrack;
class CVerticalMeasure;
class CVerticalSlice;

// How Find chooses the time position among the candidates around x.
enum : LONG {
    kFindEarlier = 0,      // the last candidate at or left of x
    kFindNearest = 1,      // the nearer of the two around x
    kFindBetween = 2,      // a position between them, by x, in the column nearest x
    kFindBetween2 = 3,     // the same, the column among real positions only
    kFindNearestGrid = 4,  // the nearer, grid steps and zone starts included
    kFindLater = 5,        // the first candidate right of x (grid included)
    kFindNearestNote = 6,  // the nearer of the positions holding a selected voice's notes
};

struct CFindLocationRequest {
    COndrel* root = nullptr;  // the page searched
    LONG x = 0;
    LONG y = 0;
    COndrelDC* dc = nullptr;
    LONG newSliceVoice = 0;
    bool includeConductor = false;
    bool wantNoteHead = false;
    LONG mode = kFindEarlier;
    // 0 single voice, 1 upper, 2 lower, 3 any.
    LONG voiceSelector = 3;
    CStaff* staffHint = nullptr;
    CTrack* trackHint = nullptr;
    COndrel* noteHeadRoot = nullptr;
};

class CFindLocation {
public:
    explicit CFindLocation(const CFindLocationRequest& request);

    // False when the point lies left of the system, no staff or candidate was
    // found, or a wanted note head is missing.
    bool Find();

    // Two of Find's steps, each reading what the steps before it found.
    // The candidate positions of the chosen measure: its columns (for
    // kFindNearestNote only those with the selected voices' notes on the
    // track) and, for kFindNearestGrid and kFindLater, the staff measure's
    // grid steps and zone starts, in position order, once each.
    void CollectHits();
    // The note head under the point (when wanted) or the voice of the chord
    // at the chosen time, and the pitch there; false only when a wanted note
    // head is missing.
    bool FindVoiceAndPitch();

    // ---- results ----
    CSystem* m_system = nullptr;
    CStaff* m_staff = nullptr;
    CTrack* m_track = nullptr;
    CVerticalMeasure* m_verticalMeasure = nullptr;
    LONG m_measureNumber = -1;
    CMeasure* m_staffMeasure = nullptr;
    CSlice m_slice;
    CVerticalSlice* m_verticalSlice = nullptr;
    LONG m_xInSlice = 0;
    LONG m_staffStep = 0;
    LONG m_yInStaff = 0;
    LONG m_stepRemainder = 0;
    COndrel* m_noteHead = nullptr;
    LONG m_pitch = 0;
    LONG m_voice = 3;
    LONG m_zoneGroup = 0;
    LONG m_zoneStart = 0;
    LONG m_zoneEnd = 0;
    std::vector<CLocationHit> m_hits;

private:
    bool findSystem();
    bool findStaff();
    void preferTrack();
    void findVerticalMeasure();
    void addHit(const CLocationHit& hit);
    bool chooseSlice();
    LONG xOfPosition(LONG ticks) const;

    CFindLocationRequest m_request;
    CScore* m_score = nullptr;
};

}  // namespace KE
