#pragma once
// CEngraveBiabStyle: the accompaniment style (a style name of the outside
// accompaniment program and a variation letter) in force from a slice of the
// conductor on. It is stored in its own pass of the song file.
#include <string>

#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/EngraveStyleMarkLink.h"

namespace KE {

// Undo state of an accompaniment style: the engraved object's, then name,
// variation and font. Left out: the drawn twin (run-time).
class CEngraveBiabStyleUndoSnapshot : public CEngraveUndoSnapshot {
public:
    std::string name;
    std::string variation = "A";
    LONG font = 0;
};

class CEngraveBiabStyle : public CTrackMeasureSliceEngrave, public CEngraveStyleMarkLink {
    DECLARE_SERIAL(CEngraveBiabStyle)
public:
    CEngraveBiabStyle() = default;
    // The drawn twins forget the mark.
    ~CEngraveBiabStyle() override;
    CEngraveBiabStyle(CUndoManager* undo, CTrackMeasureSlice* slice);

    // Only in the accompaniment-style pass: base record, name, variation, font.
    void Serialize(CArchive& ar) override;
    CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice) override;
    int IsConductorKind() const override { return 1; }
    int IsCellKind() const override { return 1; }
    int IsAccompanimentStyle() const override { return 1; }
    int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const override;
    // The drawn twin, bound to this object.
    void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex, CTrackMeasureSlice* slice,
                      const CEngravingFilter& filter) override;
    void SetLinkedOndrel(COndrel* drawn) override;
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    const std::string& GetStyleName() const { return m_name; }
    const std::string& GetVariation() const { return m_variation; }
    LONG GetFont() const { return m_nFont; }
    void SetStyleName(CUndoManager* undo, const std::string& name);
    void SetVariation(CUndoManager* undo, const std::string& variation);
    void SetFont(CUndoManager* undo, LONG font);

    // ---- the drawn style mark's link: the style name is the style file's
    // path, the variation its second text ----
    COndrel* GetDrawnTwin() const override { return m_pLinked; }
    void SetDrawnTwin(COndrel* twin) override { SetLinkedOndrel(twin); }
    void DeleteFromSong(CUndoManager* undo, bool) override { Delete(undo, 1); }
    CTrack* GetLinkTrack() const override { return GetTrack(); }
    bool GetSliceLocation(CLocation& location) const override;
    void InvalidateSlice() override { CEngrave::InvalidateSlice(); }
    std::string GetStyleFile() const override { return m_name; }
    void SetStyleFile(CUndoManager* undo, const std::string& path) override { SetStyleName(undo, path); }
    std::string GetSecondText() const override { return m_variation; }
    void SetSecondText(CUndoManager* undo, const std::string& text) override { SetVariation(undo, text); }
    LONG GetFontIndex() const override { return m_nFont; }
    void SetFontIndex(CUndoManager* undo, LONG index) override { SetFont(undo, index); }

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBiabStyleUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBiabStyleUndoSnapshot& s) {
        CTrackMeasureSliceEngrave::VisitSnapshotFields(visit, s);
        visit(m_name, s.name);
        visit(m_variation, s.variation);
        visit(m_nFont, s.font);
    }

private:
    std::string m_name;
    std::string m_variation = "A";
    LONG m_nFont = 0;
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
