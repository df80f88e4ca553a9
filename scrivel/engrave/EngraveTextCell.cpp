/*
 * Stores a slice object's text, font index and hidden flag, and edits the text as one string whose
 * lines are found by scanning for breaks. The setters and line edits call PrepareModify or Touch
 * before they change a field. Loading depends on the schema of the archive, and undo uses one
 * field visitor for both saving and restoring.
 */
#include "scrivel/engrave/EngraveTextCell.h"

#include <algorithm>

#include "platform/core/Archive.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/Utilities.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveTextCell, CTrackMeasureSliceEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveTextCell::CEngraveTextCell(CUndoManager* undo, CTrackMeasureSlice* slice) : CTrackMeasureSliceEngrave(undo) {
    // Without a slice the cell stays detached; a given slice must already belong to a track
    // measure.
    if (!slice) return;
    slice->AddEngraveObject(undo, this);
    slice->GetTrackMeasure()->MarkDirty();
}

void CEngraveTextCell::Serialize(CArchive& ar) {
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CTrackMeasureSliceEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_text << std::int16_t(m_nFont) << BYTE(m_bHidden);
        return;
    }
    m_text = ar.ReadString();
    m_nFont = ar.ReadShort();
    // Older records hold no such byte, and reading one would shift everything after it.
    m_bHidden = schema >= 523 ? ar.ReadByte() : 0;
    // Old texts break lines with a bare LF: "a\nb" becomes "a\r\nb".
    if (schema < 478) {
        std::string text;
        for (char c : m_text) {
            if (c == '\n') text += '\r';
            text += c;
        }
        m_text = text;
    }
}

void CEngraveTextCell::SetText(CUndoManager* undo, const std::string& text) {
    PrepareModify(undo);
    m_text = text;
    InvalidateSlice();
}

void CEngraveTextCell::SetFont(CUndoManager* undo, LONG font) {
    Touch(undo);
    m_nFont = font;
}

void CEngraveTextCell::SetHidden(CUndoManager* undo, int hidden) {
    PrepareModify(undo);
    m_bHidden = hidden;
    InvalidateSlice();
}

std::string CEngraveTextCell::GetLine(int n) const { return GetCellLine(m_text, n); }

bool CEngraveTextCell::GetLine(int line, std::string& text) const {
    // The text is assigned even when the result is false.
    text = GetCellLine(m_text, line);
    return line >= 0 && line < CountCellLines(m_text);
}

void CEngraveTextCell::SetLine(CUndoManager* undo, int n, const std::string& text) {
    Touch(undo);
    size_t p = 0;
    int missing = 0;
    for (int i = 0; i < n; ++i) {
        while (p < m_text.size() && m_text[p] != '\r' && m_text[p] != '\n') ++p;
        if (p >= m_text.size()) {
            // Line breaks to add so that line n exists: for "a\rb" and n = 3 the text ends at i =
            // 1, so two are appended before the new text.
            missing = n - i;
            break;
        }
        IsLineBreakAt(m_text, p);
        ++p;
    }
    std::string tail;
    if (!missing) {
        size_t e = p;
        while (e < m_text.size() && m_text[e] != '\r' && m_text[e] != '\n') ++e;
        tail = m_text.substr(e);
    }
    m_text = m_text.substr(0, std::min(p, m_text.size())) + std::string(size_t(missing), '\n') + text + tail;
}

void CEngraveTextCell::CopyLineFrom(CUndoManager* undo, const std::string& source, int sourceLine, int targetLine) {
    Touch(undo);
    std::string text = m_text;
    ReplaceTextLine(text, targetLine, GetTextLine(source, sourceLine));
    // Blanking the last line therefore shortens the text.
    TrimTrailingLineBreaks(text);
    m_text = text;
}

bool CEngraveTextCell::DeleteIfBlank(CUndoManager* undo) {
    if (!IsBlankText(m_text)) return false;
    Delete(undo, 1);
    return true;
}

COndrel* CEngraveTextCell::GetTextCell() const { KE_INTERNAL_ERROR(); }

bool CEngraveTextCell::GetSliceLocation(CLocation& location) const {
    auto* slice = dynamic_cast<CTrackMeasureSlice*>(GetOwner());
    if (!slice || !slice->GetTrackMeasure()) return false;
    location = slice->GetLocation();
    return true;
}

void CEngraveTextCell::SetVerse(CUndoManager* undo, LONG verse, const std::string& text) {
    if (verse < 0) KE_INTERNAL_ERROR();
    SetLine(undo, int(verse), text);
}

void CEngraveTextCell::CopyTextFrom(CUndoManager* undo, const CEngraveTextCell& source) {
    // Records no undo state itself; Clone uses it on a cell just created.
    m_text = source.m_text;
    m_nFont = MapFontIndexFrom(undo, &source, source.m_nFont);
    m_bHidden = source.m_bHidden;
}

void CEngraveTextCell::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // The cast relies on CreateSnapshot, so a kind with its own snapshot must derive it from this
    // type.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveTextCellUndoSnapshot&>(*snapshot));
}

}  // namespace KE
