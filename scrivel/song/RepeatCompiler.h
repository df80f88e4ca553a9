#pragma once
// Turns the repeat marks of the conductor measures (repeat starts, repeat
// ends, numbered endings) into the compiled chains of play-order
// instructions. Repeats do not nest; a repeat is played as many times as the
// largest verse count of the lyrics inside it, at least twice.
#include <string>

namespace KE {

class CBranchInstruction;
class CConductor;
class CConductorMeasure;
class CUndoManager;

class CRepeatCompiler {
public:
    CRepeatCompiler(CConductor* conductor, CUndoManager* undo) : m_pConductor(conductor), m_pUndo(undo) {}

    // Rebuilds every compiled chain. Internal error without measures.
    void Compile();

    // Largest verse count of the engraved lyrics of measures first..last over
    // every track but the conductor, minus 1 (-1 when there is none).
    static int CountLyricSlots(CConductor* conductor, int first, int last);

private:
    CConductorMeasure* measure(int index) const;
    int visits(int index) const;
    void add(int first, int attach, int continuation, const std::string& label, int count);
    int onRepeatStart(CConductorMeasure* m);
    int onEnding(CConductorMeasure* m);
    int onRepeatEnd(CConductorMeasure* m);
    int emitEnding(int attach);
    void finish();

    CConductor* m_pConductor;
    CUndoManager* m_pUndo;
    int m_nCount = 0;
    int cur = 0;
    int sec = 0;
    int endingStart = 0;
    int introPending = 1;
    int rep = 0;
    int rewalking = 0;
    int passesComputed = 0;
    int passesLeft = 0;
    int repeatOpen = 0;
    int inEnding = 0;
    int lastBeforeEnding = 0;
    int expectedEndings = -1;
    int afterLastEnding = -1;
    int endingIndex = 0;
    CBranchInstruction* last = nullptr;
};

}  // namespace KE
