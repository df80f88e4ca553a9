#pragma once
// CEngravingPass: the engraving pass as re-pagination's starter sees it: it
// turns the song's dirty measures into staff measures filled with drawn
// symbols, in the score's systems or in engraving systems at the end of the
// score (CreateEngravingSystem). The engraved layer implements it.
namespace KE {

class CLayoutDC;
class CScore;
class CSong;

class CEngravingPass {
public:
    virtual ~CEngravingPass() = default;
    virtual void EngraveMeasures(CSong& song, CScore& score, CLayoutDC& dc) = 0;
};

}  // namespace KE
