/*
 * Keeps a free text or symbol of a track measure: it creates, copies, stores, moves and edits the
 * object, and links it to its drawn twin. The setters call PrepareModify or Touch before they
 * change a field, so that the undo state holds the old values. Some edits also invalidate the
 * slice themselves, while others leave that to the caller. Saving and restoring for undo run
 * through one shared field list.
 */
#include "scrivel/engrave/EngraveFreeText.h"

#include <cstdio>

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveFreeText, CEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveFreeText::~CEngraveFreeText() { ReleaseDrawnTwins(m_pLinked); }

CEngraveFreeText::CEngraveFreeText(CUndoManager* undo, CTrackMeasure* measure, const CSlice& position)
    : CTrackMeasureFreeText(undo), m_position(position) {
    if (!measure) return;
    measure->AddEngraveObject(undo, this);
    measure->MarkDirty();
}

// The font is mapped only once the copy has joined the target, as the index has to fit the
// target's song. With no target the copy belongs to no measure and its font stays at the default
// 0.
CEngraveFreeText::CEngraveFreeText(CUndoManager* undo, const CEngraveFreeText& source, CTrackMeasure* target,
                                   const CSlice& position)
    : CTrackMeasureFreeText(undo),
      m_position(position),
      m_text(source.m_text),
      m_bSymbol(source.m_bSymbol),
      m_x(source.m_x),
      m_y(source.m_y),
      m_nFrame(source.m_nFrame) {
    if (!target) return;
    target->AddEngraveObject(undo, this);
    m_nFont = MapFontIndexFrom(undo, &source, source.m_nFont);
    target->MarkDirty();
}

void CEngraveFreeText::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        StoreSlice(ar, m_position);
        // The reading branch takes the fields back in this same order and width. Font and frame
        // width pass through 16 signed bits, which keeps the frame value -1 for no frame.
        ar << m_text << std::int16_t(m_nFont) << std::int32_t(m_x) << std::int32_t(m_y) << std::int16_t(m_nFrame)
           << BYTE(m_bSymbol);
        return;
    }
    // An object read without an owner is accepted; only an owner of another class is refused.
    if (GetOwner() && !DYNAMIC_DOWNCAST(CTrackMeasure, GetOwner()))
        RaiseDamagedSongData(&ar, "a free text outside a measure");
    LoadSlice(ar, m_position);
    CheckStoredSlice(&ar, m_position, "a free text");
    m_text = ar.ReadString();
    m_nFont = ar.ReadShort();
    m_x = ar.ReadLong();
    m_y = ar.ReadLong();
    m_nFrame = ar.ReadShort();
    // Objects before schema 466 hold no such byte; reading one would take a byte of whatever
    // follows.
    m_bSymbol = schema >= 466 ? ar.ReadByte() : 0;
}

void CEngraveFreeText::SetLinkedOndrel(COndrel* drawn) {
    // A drawn symbol links itself while its free-text base is being built,
    // when it is not a CSymbol yet.
    CheckDrawnTwinClass(drawn, "CFreeText");
    m_pLinked = drawn;
}

void CEngraveFreeText::ScaleSlice(CUndoManager* undo, int d, int n) {
    // A position that is not normal stays as it is, and no undo state is taken for it.
    if (!m_position.IsNormal()) return;
    PrepareModify(undo);
    m_position = ScaleSlicePosition(m_position, d, n);
}

void CEngraveFreeText::SetSymbol(CUndoManager* undo, int code) {
    PrepareModify(undo);
    char text[16];
    // Code 65 gives a backslash and "065". Even the longest int, with its sign, fits in the 16
    // bytes.
    std::snprintf(text, sizeof text, "\\%03i", code);
    m_text = text;
    m_bSymbol = 1;
}

void CEngraveFreeText::MarkAsSymbol(CUndoManager* undo) {
    PrepareModify(undo);
    m_bSymbol = 1;
}

void CEngraveFreeText::SetSlice(CUndoManager* undo, const CSlice& position) {
    PrepareModify(undo);
    m_position = position;
}

void CEngraveFreeText::SetText(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_text = text;
    InvalidateSlice();
}

void CEngraveFreeText::SetFont(CUndoManager* undo, LONG font) {
    Touch(undo);
    m_nFont = font;
}

void CEngraveFreeText::SetOffset(CUndoManager* undo, int x, int y) {
    Touch(undo);
    m_x = x;
    m_y = y;
}

// On false the location is left untouched.
bool CEngraveFreeText::GetSliceLocation(CLocation& location) const {
    auto* measure = dynamic_cast<CTrackMeasure*>(GetOwner());
    if (!measure) return false;
    location = CLocation(measure->GetIndex(), m_position);
    return true;
}

void CEngraveFreeText::SetAnchorSlice(CUndoManager* undo, const CSlice& slice) {
    SetSlice(undo, slice);
    InvalidateSlice();
}

void CEngraveFreeText::SetBoxMargin(CUndoManager* undo, LONG margin) {
    Touch(undo);
    m_nFrame = margin;
}

void CEngraveFreeText::MoveToMeasure(CUndoManager* undo, CTrack* track, LONG measure) {
    if (!track || measure < 0) KE_INTERNAL_ERROR();
    CTrackMeasure* target = track->GetMeasure(int(measure), undo, CreateMissing::Yes);
    if (!target) KE_INTERNAL_ERROR();
    // Moving within the same measure changes nothing, not even the undo state.
    if (target == GetOwner()) return;
    // Both measures are drawn anew: the one it leaves and the one it joins.
    InvalidateSlice();
    MoveTo(undo, target);
    InvalidateSlice();
}

void CEngraveFreeText::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveFreeTextUndoSnapshot&>(*snapshot));
}

}  // namespace KE
