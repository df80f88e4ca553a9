/*
 * Fills, compares, converts and stores font requests. The setters tie each inherit flag to a zero
 * or empty value, InheritFrom later fills the flagged fields from a source, and ToLogFont turns
 * the result into device terms. Copies share one field list that leaves out the owner, so a copy
 * is never tied to the song font of its model.
 */
#include "scrivel/foundation/FontDescription.h"

#include <cstdlib>

#include "platform/core/Archive.h"
#include "scrivel/foundation/FontContext.h"
#include "scrivel/foundation/IncrementalSection.h"
#include "scrivel/foundation/SongFont.h"

namespace KE {

IMPLEMENT_SERIAL(CFontDescription, CObject, VERSIONABLE_SCHEMA | 600)

CFontDescription::CFontDescription() : CUndoObj(nullptr) {}

CFontDescription::CFontDescription(CUndoManager* manager, LONG pitchAndFamily, const std::string& face, LONG size,
                                   LONG weight, LONG italic)
    : CUndoObj(manager) {
    SetPitchAndFamily(pitchAndFamily);
    SetFaceName(face);
    SetSize(size);
    SetWeight(weight);
    m_italic = italic;
}

CFontDescription::CFontDescription(const CFontDescription& other) : CObject(), CUndoObj(nullptr) { CopyFields(other); }

CFontDescription& CFontDescription::operator=(const CFontDescription& other) {
    if (this != &other) CopyFields(other);
    return *this;
}

void CFontDescription::CopyFields(const CFontDescription& o) { CopySnapshotFields(*this, o); }

void CFontDescription::SetPitchAndFamily(LONG value) {
    m_pitchAndFamily = value;
    m_inheritPitchAndFamily = value == 0;
}

void CFontDescription::SetFaceName(const std::string& face) {
    m_face = face;
    m_inheritFace = face.empty();
}

void CFontDescription::SetSize(LONG size) {
    m_size = size;
    m_inheritSize = size == 0;
}

void CFontDescription::SetWeight(LONG weight) {
    m_weight = weight;
    m_inheritWeight = weight == 0;
}

// The inherit flags count too: a face filled in by InheritFrom differs from the same face set
// explicitly.
bool CFontDescription::Equal(const CFontDescription& o) const {
    return m_inheritFace == o.m_inheritFace && m_face == o.m_face && m_inheritSize == o.m_inheritSize &&
           m_size == o.m_size && m_inheritWeight == o.m_inheritWeight && (m_weight >= 600) == (o.m_weight >= 600) &&
           m_italic == o.m_italic;
}

// Because the flags stay set, a second call with another source replaces the values taken from the
// first.
bool CFontDescription::InheritFrom(CUndoManager* manager, const CFontDescription& source) {
    PrepareModify(manager);
    bool copied = false;
    if (m_inheritPitchAndFamily) {
        m_pitchAndFamily = source.m_pitchAndFamily;
        copied = true;
    }
    if (m_inheritFace) {
        m_face = source.m_face;
        copied = true;
    }
    if (m_inheritSize) {
        m_size = source.m_size;
        copied = true;
    }
    if (m_inheritWeight) {
        m_weight = source.m_weight;
        copied = true;
    }
    return copied;
}

LONG FontLogicalHeight(LONG size, CFontContext& context) {
    // 720 is 72 points per inch times ten, as sizes are in tenths. Size 120 at 96 pixels per inch
    // gives 120 x 96 / 720 = 16. The 64-bit product avoids overflow, and the division drops
    // fractions.
    const std::int64_t pixels = std::int64_t(size) * context.GetVerticalPixelsPerInch() / 720;
    LONG first = 0, second = 0;
    context.GetVerticalLogicalRatio(first, second);
    if (first == 0) return LONG(pixels);
    return LONG(pixels * second / first);
}

void CFontDescription::ToLogFont(CLogFont& out, CFontContext& context, LONG size, LONG zoom) const {
    const LONG logical = FontLogicalHeight(size ? size : m_size, context);
    out = CLogFont();
    // A negative lfHeight asks Windows for character height rather than cell height. Zoom is in
    // 64ths: a logical height of 16 at zoom 96 gives -24.
    out.lfHeight = -LONG(std::llabs(std::int64_t(logical) * zoom / 64));
    out.lfWeight = m_weight;
    out.lfItalic = BYTE(m_italic);
    out.lfPitchAndFamily = BYTE(m_pitchAndFamily);
    out.lfFaceName = m_face.substr(0, 31);
}

void CFontDescription::Serialize(CArchive& ar) {
    // The reading half below must take the same fields in the same order and widths. Size and
    // weight are stored as 16-bit words, so larger values would lose their upper bits.
    if (ar.IsStoring()) {
        ar << BYTE(m_inheritPitchAndFamily ? 1 : 0) << BYTE(m_inheritFace ? 1 : 0) << BYTE(m_inheritSize ? 1 : 0)
           << BYTE(m_inheritWeight ? 1 : 0) << WORD(m_pitchAndFamily);
        ar.WriteString(m_face);
        ar << WORD(m_size) << WORD(m_weight) << BYTE(m_italic);
        return;
    }
    const int v = GetArchiveFileVersion(ar);
    m_inheritPitchAndFamily = ar.ReadByte();
    m_inheritFace = ar.ReadByte();
    m_inheritSize = ar.ReadByte();
    m_inheritWeight = ar.ReadByte();
    m_pitchAndFamily = ar.ReadWord();
    m_face = ar.ReadString();
    m_size = ar.ReadWord();
    // A stored 12 becomes 120 tenths. A negative version leaves the size as read.
    if (v >= 0 && v < 509) m_size *= 10;  // older files store whole points
    m_weight = ar.ReadWord();
    m_italic = ar.ReadByte();
}

// Returns an empty description; the field values arrive separately through CopyFrom.
CUndoObj* CFontDescription::Clone() const { return new CFontDescription(); }

void CFontDescription::CopyFrom(const CUndoObj* other) {
    if (const auto* o = dynamic_cast<const CFontDescription*>(other)) CopyFields(*o);
}

void CFontDescription::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    CUndoObj::SaveOrRestoreSnapshot(save, snapshot);
    // Runs after the base class has handled the snapshot. Saving changes no field, so only a
    // restore has to reach the owner.
    if (!save && m_pOwner) m_pOwner->ReleaseGlobalFont();
}

}  // namespace KE
