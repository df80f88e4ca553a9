#pragma once
// CEngraveLink: what a drawn object asks of the engraved object it draws. The
// engraved layer's base class implements it; tests use a small fake. The
// symbols add one interface per kind of engraved object on top of it.
namespace KE {

class CLocation;
class COndrel;
class CTrack;
class CUndoManager;

class CEngraveLink {
public:
    virtual ~CEngraveLink() = default;
    // The most recently bound drawn twin (head of the chain of twins).
    virtual COndrel* GetDrawnTwin() const = 0;
    virtual void SetDrawnTwin(COndrel* twin) = 0;
    // Deletes this engraved object from the song (undoable with the manager).
    virtual void DeleteFromSong(CUndoManager* manager, bool flag) = 0;

    // The track that holds the object; null while it hangs on none.
    virtual CTrack* GetLinkTrack() const { return nullptr; }
    // The location of the slice the object stands in; false outside a track
    // measure's slice.
    virtual bool GetSliceLocation(CLocation& location) const { return false; }
    // Marks the object's track measure for re-engraving.
    virtual void InvalidateSlice() {}
};

}  // namespace KE
