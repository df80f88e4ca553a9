#pragma once
// CDrawnObjectBuilder: what building a track's drawn objects asks of the
// engraving pass, which keeps what it engraved; the song reaches the pass
// only through this. BuildDrawnObjectsOfPart walks a part's staves over it.
namespace KE {

class CStaffArrangement;
class CTrack;

class CDrawnObjectBuilder {
public:
    virtual ~CDrawnObjectBuilder() = default;
    // Builds the drawn objects of the track's measures that need them;
    // returns the number of staff measures built.
    virtual int BuildDrawnObjectsOfTrack(CTrack& track) = 0;
};

// CTrack::BuildDrawnObjects for the track of every staff of the part, the
// conductor's included, in order, once per track; staves hidden from the
// part or for now are left out. Returns the staff measures built.
int BuildDrawnObjectsOfPart(CStaffArrangement& part, CDrawnObjectBuilder& builder);

}  // namespace KE
