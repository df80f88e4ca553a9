#include "scrivel/engrave/EngravedBarlineLink.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/EngraveBarline.h"

namespace KE {

CEngravedBarlineLink* CEngravedBarlineLink::For(CEngraveBarline* barline) {
    if (!barline) return nullptr;
    // A record freed by undo may leave its address to a new one: the link
    // holds nothing but the address, so it serves the new record as well.
    static std::mutex lock;
    static std::unordered_map<const CEngraveBarline*, std::unique_ptr<CEngravedBarlineLink>> links;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<CEngravedBarlineLink>& link = links[barline];
    if (!link) link = std::make_unique<CEngravedBarlineLink>(barline);
    return link.get();
}

COndrel* CEngravedBarlineLink::GetDrawnTwin() const { return m_barline->GetLinkedOndrel(); }

void CEngravedBarlineLink::SetDrawnTwin(COndrel* twin) { m_barline->SetLinkedOndrel(twin); }

void CEngravedBarlineLink::DeleteFromSong(CUndoManager* undo, bool) {
    auto* measure = dynamic_cast<CConductorMeasure*>(m_barline->GetMeasure());
    if (!measure) KE_INTERNAL_ERROR();
    // Every staff ends the measure with this barline.
    measure->MarkColumnDirty();
    measure->ClearBarline(undo);
}

CTrack* CEngravedBarlineLink::GetLinkTrack() const { return m_barline->GetTrack(); }

void CEngravedBarlineLink::InvalidateSlice() { m_barline->InvalidateSlice(); }

LONG CEngravedBarlineLink::GetStyle() const { return m_barline->GetStyle(); }

void CEngravedBarlineLink::SetStyle(CUndoManager* undo, LONG style) {
    if (style < kBarlineSingle || style > kBarlineInvisible) KE_INTERNAL_ERROR();
    m_barline->SetStyle(undo, int(style));
    if (auto* measure = dynamic_cast<CConductorMeasure*>(m_barline->GetMeasure())) measure->MarkColumnDirty();
}

}  // namespace KE
