#pragma once
// CBracketItem: what a drawn bracket reads and changes of the engraved
// bracket it shows (a staff group stored with the conductor): its type, the
// first and last track of the group, the long and short group names and the
// adjustments of its two ends. The engraved layer implements it.
#include <string>

#include "platform/core/Types.h"
#include "scrivel/score/EngraveLink.h"

namespace KE {

class CTrack;
class CUndoManager;

// Bracket types: a square bracket; anything else is a brace.
constexpr LONG kSquareBracket = 1;
constexpr LONG kBrace = 2;

class CBracketItem : public CEngraveLink {
public:
    virtual LONG GetType() const = 0;
    virtual CTrack* GetFirstTrack() const = 0;
    virtual CTrack* GetLastTrack() const = 0;
    virtual std::string GetLongGroupName() const = 0;
    virtual std::string GetShortGroupName() const = 0;
    // Logical units added to the top and the bottom end.
    virtual LONG GetTopAdjustment() const = 0;
    virtual LONG GetBottomAdjustment() const = 0;

    // Each records the engraved bracket for undo first.
    virtual void SetType(CUndoManager* undo, LONG type) = 0;
    virtual void SetFirstTrack(CUndoManager* undo, CTrack* track) = 0;
    virtual void SetLastTrack(CUndoManager* undo, CTrack* track) = 0;
    virtual void SetGroupNames(CUndoManager* undo, const std::string& longName, const std::string& shortName) = 0;
    virtual void SetTopAdjustment(CUndoManager* undo, LONG value) = 0;
    virtual void SetBottomAdjustment(CUndoManager* undo, LONG value) = 0;
};

}  // namespace KE
