/*
 * Couples a font request to a cached process-wide index: loading or copying a description drops
 * the cached index, so the next lookup resolves the new request.
 */
#include "scrivel/foundation/SongFont.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/GlobalFontArray.h"

namespace KE {

IMPLEMENT_SERIAL(CSongFont, CObject, VERSIONABLE_SCHEMA | 600)

CSongFont::CSongFont() : CUndoObj(nullptr) { m_description.SetOwner(this); }

CSongFont::CSongFont(const CFontDescription& description) : CUndoObj(nullptr), m_description(description) {
    m_description.SetOwner(this);
}

CSongFont::~CSongFont() { m_description.SetOwner(nullptr); }

void CSongFont::ReleaseGlobalFont() {
    // The exchange reads and clears the index in one step, so of two concurrent callers only one
    // gets it and releases the device fonts.
    const LONG index = m_globalIndex.exchange(kNoGlobalFont);
    if (index != kNoGlobalFont) GetGlobalFontArray().ReleaseDeviceFonts(index);
}

void CSongFont::Serialize(CArchive& ar) {
    m_description.Serialize(ar);
    if (ar.IsLoading()) m_globalIndex.store(kNoGlobalFont);
}

CUndoObj* CSongFont::Clone() const { return new CSongFont(); }

void CSongFont::CopyFrom(const CUndoObj* other) {
    const auto* o = dynamic_cast<const CSongFont*>(other);
    if (!o) return;
    CopySnapshotFields(*this, *o);
    m_globalIndex.store(kNoGlobalFont);
}

}  // namespace KE
