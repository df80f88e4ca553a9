#pragma once

#include <QChar>
#include <QPoint>
#include <Qt>

#include "app/shell/CommandTarget.h"

namespace CX {

class CShellView;

// What the frame hands an edit tool until the edit tools exist: mouse, keys,
// characters and the commands no one before it took.
class CEditTool : public CCommandTarget {
public:
    bool OnCommand(int /*id*/) override { return false; }

    virtual bool OnMouseDown(CShellView*, Qt::KeyboardModifiers, QPoint) { return false; }
    virtual void TrackPointer(CShellView*, QPoint) {}
    virtual void OnMouseMove(CShellView*, Qt::KeyboardModifiers, QPoint) {}
    virtual void OnMouseUp(CShellView*, Qt::KeyboardModifiers, QPoint) {}

    virtual bool OnKeyDown(CShellView*, int /*key*/, bool /*shift*/, bool /*ctrl*/) { return false; }
    virtual bool OnChar(CShellView*, QChar) { return false; }
    virtual void DeleteSelection(CShellView*) {}
    // True when Enter finishes the entry in progress.
    virtual bool EnterFinishesEntry() const { return false; }
    // True when the tool takes typed characters itself (no quick commands).
    virtual bool TakesTypedChars() const { return false; }
};

}  // namespace CX
