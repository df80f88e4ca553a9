#pragma once
// COrnament: the drawn sign of an engraved ornament on one chord: the base of
// arpeggios, mordents, turns and trills. It is rebuilt by every engraving
// pass; what the user set lives in the engraved ornament, which it reads
// through COrnamentRecord. The chord owns it and it draws in the chord's
// coordinates.
#include <memory>
#include <string>

#include "scrivel/foundation/Location.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/symbols/OrnamentRecord.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

class CChord;
class CEngraveOrnamentLink;
class CNoteHead;

class COrnament : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(COrnament)

public:
    ~COrnament() override;

    CChord* GetChord() const { return m_chord; }
    // Only the chord clears it (when it lets go of its ornament).
    void SetChord(CChord* chord) { m_chord = chord; }
    CEngraveOrnamentLink* GetEngraveOrnament() const { return m_engrave; }
    // Null once the engraved ornament let go of its drawn twins.
    COrnamentRecord* GetRecord() const { return m_engrave ? m_record.get() : nullptr; }

    // Where the sign's origin lies relative to the chord: above the chord's
    // top, and at least half a space above the staff, clear of a tie arc.
    CPoint GetSymbolPosition(COndrelDC* dc) const;
    bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const;
    void SetAccidentals(CUndoManager* undo, int above, int below, bool apply);
    CLocation GetStartLocation() const;
    CLocation GetEndLocation() const;
    CLocation GetEndLocation(bool& inclusive) const;
    void GetSoundingRange(LONG& first, LONG& last) const;
    // The accidental marks of the sign under an `ornaments` element.
    void WriteAccidentalMarks(tinyxml2::XMLElement* ornaments) const;
    int GetType() const;

    // ---- what the kinds answer ----
    virtual void RemoveOrnament(CUndoManager* undo);
    virtual bool CanHaveAccidentals() const { return false; }
    // Whether the attack or length of the chord's notes may change meanwhile.
    virtual bool AllowsTimingEdits() const { return true; }
    // The glyph whose height places the sign above the chord; 0 none.
    virtual BYTE GetPlacementGlyph() const { return 0; }
    virtual LONG GetPlacementGap() const { return 32; }

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Ornament"; }
    COndrel* GetParent() const override;
    CTrack* GetTrack() const override;
    bool GetOwnLocation(CLocation& location) const override;
    bool GetLocation(CLocation& location) const override { return GetOwnLocation(location); }
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    bool CanPlay() const override { return true; }
    bool SetPlaying(bool on) override;
    void DrawPlaying(COndrelDC* dc, DWORD word) override;

protected:
    // Linked to the engraved ornament and made the chord's sign (a sign it
    // had before is deleted).
    COrnament(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record);

    // The top of the chord (staff, marks and fingerings left out).
    LONG ChordTop(COndrelDC* dc) const;

private:
    CChord* m_chord;
    CEngraveOrnamentLink* m_engrave = nullptr;
    std::unique_ptr<COrnamentRecord> m_record;
};

// A handle to a chord's ornament: the chord's track, measure, slice and
// voice. The kinds' handles find only signs of their own class.
class COrnamentPtr : public COndrelPtr {
public:
    explicit COrnamentPtr(COrnament* ornament);
    COrnamentPtr(CScore* score, CTrack* track, const CLocation& location, int voice);
    COrnamentPtr(const COrnamentPtr& other) = default;

    COndrelPtr* Clone() const override { return new COrnamentPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    int m_voice = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
