/*
 * Keeps an accompaniment style's name, variation and font at a slice, and gives the drawn mark
 * access to them. A new style files itself in its slice and marks the measure dirty. Saving and
 * loading happen in one storage pass, so the class takes no part in the others. The setters call
 * Touch before storing a value, and CreateOndrel hands the object itself to the text maker so that
 * the drawing can be bound to it.
 */
#include "scrivel/engrave/EngraveBiabStyle.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTextMakers.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBiabStyle, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveBiabStyle::~CEngraveBiabStyle() { ReleaseDrawnTwins(m_pLinked); }

namespace {
// Both directions of Serialize are gated by this number, so changing it would make the class skip
// the styles in existing files.
constexpr WORD kAccompanimentStylePass = 609;
}  // namespace

CEngraveBiabStyle::CEngraveBiabStyle(CUndoManager* undo, CTrackMeasureSlice* slice) : CTrackMeasureSliceEngrave(undo) {
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveBiabStyle::Serialize(CArchive& ar) {
    // Returns before the base record too. Reading even that in another pass would consume data
    // belonging to something else.
    if (GetStoragePass(ar) != kAccompanimentStylePass) return;
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        // The font index is narrowed to 16 signed bits, so it has to fit that range to come back
        // unchanged.
        ar << m_name << m_variation << std::int16_t(m_nFont);
        return;
    }
    m_name = ar.ReadString();
    m_variation = ar.ReadString();
    m_nFont = ar.ReadShort();
}

// The constructor files the copy in the target slice, and the copy starts with no drawn twin.
CTrackMeasureSliceEngrave* CEngraveBiabStyle::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveBiabStyle(undo, slice);
    copy->m_name = m_name;
    copy->m_variation = m_variation;
    // The index is mapped from the source object rather than copied as it stands.
    copy->m_nFont = copy->MapFontIndexFrom(undo, this, m_nFont);
    return copy;
}

// The filter alone decides; the staff is not consulted.
int CEngraveBiabStyle::IsHidden(const CStaffDescription*, const CEngravingFilter& filter) const {
    return filter.m_bHideAccompanimentStyles ? 1 : 0;
}

void CEngraveBiabStyle::CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                                     CTrackMeasureSlice* slice, const CEngravingFilter& filter) {
    CDrawnTextMakers::Make(EDrawnText::BiabStyle, undo, score, track, measureIndex, slice, filter, *this);
}

void CEngraveBiabStyle::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CBiabStyle");
    m_pLinked = drawn;
}

void CEngraveBiabStyle::SetStyleName(CUndoManager* undo, const std::string& name) {
    Touch(undo);
    m_name = name;
}

void CEngraveBiabStyle::SetVariation(CUndoManager* undo, const std::string& variation) {
    Touch(undo);
    m_variation = variation;
}

void CEngraveBiabStyle::SetFont(CUndoManager* undo, LONG font) {
    Touch(undo);
    m_nFont = font;
}

// Succeeds only when the owner is a slice that belongs to a measure. Otherwise it returns false
// and leaves location as the caller had it.
bool CEngraveBiabStyle::GetSliceLocation(CLocation& location) const {
    auto* slice = dynamic_cast<CTrackMeasureSlice*>(GetOwner());
    if (!slice || !slice->GetTrackMeasure()) return false;
    location = slice->GetLocation();
    return true;
}

void CEngraveBiabStyle::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot having made the snapshot, which gives it this class's own
    // type.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveBiabStyleUndoSnapshot&>(*snapshot));
}

}  // namespace KE
