#pragma once
// CFontDescription: a font request of the song font table. A field whose
// inherit flag is set is taken from the part's base font.
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "undo/UndoObj.h"

namespace KE {

class CFontContext;
class CSongFont;

// The Windows LOGFONT fields the drawing context takes for other renderings.
struct CLogFont {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 1;       // DEFAULT_CHARSET
    BYTE lfOutPrecision = 4;  // OUT_TT_PRECIS
    BYTE lfClipPrecision = 4;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    std::string lfFaceName;  // at most 31 characters
};

class CFontDescription : public CObject, public CUndoObj {
    DECLARE_SERIAL(CFontDescription)
public:
    LONG m_inheritPitchAndFamily = 1;
    LONG m_inheritFace = 1;
    LONG m_inheritSize = 1;
    LONG m_inheritWeight = 1;
    LONG m_pitchAndFamily = 0;
    std::string m_face;
    LONG m_size = 0;    // tenths of a point
    LONG m_weight = 0;  // 400 normal, 700 bold
    LONG m_italic = 0;  // never inherited

    // Fields to be filled by loading or CopyFrom; records no creation.
    CFontDescription();
    // Each field of value 0 (or an empty face) is inherited.
    CFontDescription(CUndoManager* manager, LONG pitchAndFamily, const std::string& face, LONG size, LONG weight,
                     LONG italic);
    CFontDescription(const CFontDescription& other);
    CFontDescription& operator=(const CFontDescription& other);

    // Setters for descriptions that dialogs build: no undo.
    void SetPitchAndFamily(LONG value);
    void SetFaceName(const std::string& face);
    void SetSize(LONG size);
    void SetWeight(LONG weight);

    // De-duplication: pitch and family are not compared, and weights count
    // only as bold (600 and above) or not.
    bool Equal(const CFontDescription& other) const;
    bool NotEqual(const CFontDescription& other) const { return !Equal(other); }
    // Copies the inherited fields from the source (flags stay set); returns
    // whether any field is inherited.
    bool InheritFrom(CUndoManager* manager, const CFontDescription& source);
    void ToLogFont(CLogFont& out, CFontContext& context, LONG size, LONG zoom) const;

    void Serialize(CArchive& ar) override;

    // Undo: self-snapshot of every field but the owner (a back-link that
    // never changes); restoring also lets the owner resolve the font again.
    CUndoObj* Clone() const override;
    void CopyFrom(const CUndoObj* other) override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    // The fields copies and snapshots take.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CFontDescription& s) {
        visit(m_inheritPitchAndFamily, s.m_inheritPitchAndFamily);
        visit(m_inheritFace, s.m_inheritFace);
        visit(m_inheritSize, s.m_inheritSize);
        visit(m_inheritWeight, s.m_inheritWeight);
        visit(m_pitchAndFamily, s.m_pitchAndFamily);
        visit(m_face, s.m_face);
        visit(m_size, s.m_size);
        visit(m_weight, s.m_weight);
        visit(m_italic, s.m_italic);
    }

    // The song font that holds this description (its resolved font goes stale
    // when undo restores the description).
    void SetOwner(CSongFont* owner) { m_pOwner = owner; }

private:
    void CopyFields(const CFontDescription& o);
    CSongFont* m_pOwner = nullptr;
};

// Pixel height of a size in tenths of a point, converted to logical units by
// the context's vertical ratio.
LONG FontLogicalHeight(LONG size, CFontContext& context);

}  // namespace KE
