/*
 * Keeps a table with one maker function per engraved text kind: Register fills a slot, Make looks
 * it up and passes its arguments on unchanged. A kind has to be registered before its first Make.
 */
#include "scrivel/engrave/DrawnTextMakers.h"

#include <array>
#include <atomic>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// Static storage starts out null, which is how Make recognises a kind without a maker.
std::array<std::atomic<CDrawnTextMakers::Maker>, size_t(EDrawnText::Count)>& Makers() {
    static std::array<std::atomic<CDrawnTextMakers::Maker>, size_t(EDrawnText::Count)> makers{};
    return makers;
}

}  // namespace

void CDrawnTextMakers::Register(EDrawnText kind, Maker maker) {
    KE_CHECK(kind < EDrawnText::Count);
    Makers()[size_t(kind)].store(maker);
}

void CDrawnTextMakers::Make(EDrawnText kind, CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                            CTrackMeasureSlice* slice, const CEngravingFilter& filter,
                            CTrackMeasureSliceEngrave& engraved) {
    // An out-of-range kind becomes null, so one check covers both failures.
    const Maker maker = kind < EDrawnText::Count ? Makers()[size_t(kind)].load() : nullptr;
    KE_CHECK(maker != nullptr);
    maker(undo, score, track, measureIndex, slice, filter, engraved);
}

}  // namespace KE
