#pragma once
// CEngraveLink: what a drawn object asks of the engraved object it draws. The
// engraved layer's base class implements it; tests use a small fake.
namespace KE {

class COndrel;
class CUndoManager;

class CEngraveLink {
public:
    virtual ~CEngraveLink() = default;
    // The most recently bound drawn twin (head of the chain of twins).
    virtual COndrel* GetDrawnTwin() const = 0;
    virtual void SetDrawnTwin(COndrel* twin) = 0;
    // Deletes this engraved object from the song (undoable with the manager).
    virtual void DeleteFromSong(CUndoManager* manager, bool flag) = 0;
};

}  // namespace KE
