#pragma once
// The base of the tools whose marks run from one song place to another
// (hairpins, octave lines, pedal marks, lines, slurs): a click adds a mark
// and hands its end handle to the mouse, so the release sets its length;
// "e" or "s" held with an arrow moves its end or start by a whole measure.
#include <QString>

#include <functional>
#include <vector>

#include "app/tools/Tool.h"

namespace KE {
class CSpanningObject;
}  // namespace KE

namespace CX {

class CSpanningObjectTool : public CTool {
public:
    // What a family member tells the base about itself.
    struct SMoveCommands {
        int endNext, endPrevious, startPrevious, startNext;
    };

    explicit CSpanningObjectTool(CToolMgr& manager);

    // 1 while the drag that an add started is under way.
    int addDrag = 0;

    // The object's handle goes to the mouse: the view drags it until the
    // button is released. False when the object has no such handle.
    bool StartHandleDrag(KE::COndrel* object, long handleIndex);
    // Moves the first selected mark's end (or start) by a measure, one step
    // named after the tool's prefix. False when nothing is selected or refused.
    bool MoveEndpoint(bool end, bool previous);

    // The objects of the tool's class in selection order.
    template <class T>
    std::vector<T*> SelectedOf() const {
        std::vector<T*> out;
        for (KE::COndrel* o : SelectedObjects())
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    std::vector<KE::COndrel*> SelectedObjects() const;

    // ---- CTool ----
    bool AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) override;
    KE::COndrel* AcceptsSelection(int paletteCommand) override;
    void Deactivate(CTool* newTool, bool keepStatus) override;
    bool OnKeyDown(CCantrixView* view, int key, bool autoRepeat, bool shift, bool ctrl) override;
    bool OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers flags, QPoint point) override;
    bool ConstrainsObjectDrag() const override { return addDrag != 0; }
    // What the add's drag finishes joins the add's step.
    void OnObjectDragFinished() override {
        if (addDrag) OnAddDragFinished();
    }
    void OnEndObjectDrag() override { addDrag = 0; }
    bool OnToolCommand(int id) override;
    bool UpdateCmdUI(int command, bool& enabled, int& checked) const override;

protected:
    // ---- what each tool supplies ----
    virtual const CRuntimeClass* MarkClass() const = 0;
    virtual SMoveCommands MoveCommands() const = 0;
    // "Move Cresc End to " and the like.
    virtual QString MovePrefix(bool end) const = 0;
    virtual QString AddName() const = 0;
    // Adds the tool's mark at the hit place (inside the open step); null refuses.
    virtual KE::CSpanningObject* AddMark(CCantrixView* view) = 0;
    // The handle the mouse takes after an add (-1: none).
    virtual long AddedHandle(KE::CSpanningObject* mark) const = 0;
    // How far the add needs the layout: the measure after the clicked one.
    virtual long AddLayoutMeasure() const { return HitMeasure() + 1; }
    // The move commands' enabling beyond idle.
    virtual bool MoveNeedsSelection() const { return false; }
    // Called at the end of the drag an add started, inside the drag's step.
    virtual void OnAddDragFinished() {}
    // The arrows without a held key (the slur tool moves its slurs).
    virtual bool OnPlainArrow(CCantrixView* /*view*/, int /*key*/) { return false; }
    // The mark added at the click: one step, then its handle to the mouse.
    bool AddOnClick(CCantrixView* view, QPoint point);
    // Runs an edit on the selection as one named step (false: refused or kept nothing).
    bool RunMarkEdit(const QString& name, const std::function<bool()>& edit, unsigned commandId = 0);
    void ShowMessage(const QString& text) const;

private:
    // The view drags handles for this tool.
    void PrepareDrags(CCantrixView* view);
};

}  // namespace CX
