#pragma once
// What the score view asks of the active edit tool while it drags handles
// and texts. The edit tools implement it; until then tests use a small one.
#include <QString>

namespace KE {
class COndrel;
class COndrelDC;
struct COndrelDragRecord;
}  // namespace KE

namespace CX {

class CViewDragTool {
public:
    virtual ~CViewDragTool() = default;

    virtual bool AllowsHandleDrag() const { return true; }
    // The name of the handle drag's undo step.
    virtual QString DragTransactionName() const { return QStringLiteral("Drag"); }
    virtual void BeginHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag) {
        (void)object, (void)dc, (void)drag;
    }
    // Moves the object by the delta; true when the song changed.
    virtual bool DragMove(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y, long dx,
                          long dy) = 0;
    // The button went up: the tool finishes the object's drag.
    virtual void EndHandleDrag(KE::COndrel* object, KE::COndrelDC* dc, KE::COndrelDragRecord& drag, long x, long y) {
        (void)object, (void)dc, (void)drag, (void)x, (void)y;
    }
    // Whether text drags are held to one direction.
    virtual bool ConstrainsMove() const { return false; }
    virtual void TextDragStarted() {}
    virtual void TextDragEnded() {}
};

}  // namespace CX
