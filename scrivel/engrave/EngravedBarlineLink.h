#pragma once
// CEngravedBarlineLink: the drawn barline's link to a conductor measure's
// engraved end barline. The barline record belongs to the song model, which
// knows nothing of drawn objects, so the engraved layer keeps one link per
// record beside it and hands that to the drawn barline.
#include "scrivel/symbols/EngraveBarlineLink.h"

namespace KE {

class CEngraveBarline;

class CEngravedBarlineLink : public CEngraveBarlineLink {
public:
    // The record's link, made the first time it is asked for. Safe to call
    // from the layout thread.
    static CEngravedBarlineLink* For(CEngraveBarline* barline);

    explicit CEngravedBarlineLink(CEngraveBarline* barline) : m_barline(barline) {}
    CEngraveBarline* GetBarline() const { return m_barline; }

    COndrel* GetDrawnTwin() const override;
    void SetDrawnTwin(COndrel* twin) override;
    // Empties the conductor measure's barline slot (undoably).
    void DeleteFromSong(CUndoManager* undo, bool flag) override;
    CTrack* GetLinkTrack() const override;
    void InvalidateSlice() override;
    LONG GetStyle() const override;
    // Outside 0..7 is an internal error: the drawn barline has no such style.
    void SetStyle(CUndoManager* undo, LONG style) override;

private:
    CEngraveBarline* m_barline;
};

}  // namespace KE
