#pragma once
// One position of a written measure and the pieces written there, highest
// pitch first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scrivel/events/EventPool.h"
#include "scrivel/transcribe/MeasurePos.h"

namespace KE {

class CWrittenMeasure;
struct CWrittenSegment;

class CWrittenSlice {
public:
    CWrittenSlice(CWrittenMeasure* measure, std::int32_t tick) : m_measure(measure), m_tick(tick) {}

    // Nearly every measure carries one from the measure before it.
    static void* operator new(std::size_t size) { return CEventPool::AllocateObject(size); }
    static void operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

    CWrittenMeasure* GetMeasure() const { return m_measure; }
    std::int32_t GetTick() const { return m_tick; }
    SMeasurePos GetPos() const;
    const std::vector<CWrittenSegment*>& GetPieces() const { return m_pieces; }
    bool IsEmpty() const { return m_pieces.empty(); }
    // Inserted before the first piece of a lower pitch.
    void AddPiece(CWrittenSegment* piece);
    void RemovePiece(CWrittenSegment* piece);
    // The first piece of the pitch, in the voice (kWrittenVoiceAny: any).
    CWrittenSegment* FindPiece(int pitch, int voice) const;
    bool HasStruckPiece(int voice) const;
    // The voice of the first (highest) piece, or -1 without pieces.
    int GetFirstVoice() const;
    // The pitch that separates the voices here: the mean of the highest piece
    // not in the upper voice and the piece above it (that piece alone when it
    // is the highest); 71 when every piece is in the upper voice or there is none.
    int GetReferencePitch() const;

    // Voices whose notes end here (bit per voice): the slice then stays a
    // written position even when nothing starts at it.
    unsigned endMarks = 0;
    // Voices that ask for a rest here (bit per voice), as a user's rest does.
    unsigned restMarks = 0;

private:
    CWrittenMeasure* m_measure;
    std::int32_t m_tick;
    std::vector<CWrittenSegment*> m_pieces;
};

}  // namespace KE
