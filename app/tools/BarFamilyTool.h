#pragma once
// What the barline, rebar, clef, key, meter, layout, bracket and dynamic
// tools share: one edit as one undo step with the engine's refusal rolled
// back, the selected objects of a class, the menu check state over a
// selection, the view's range of measures and the plain message boxes.
#include <functional>
#include <vector>

#include "app/tools/Tool.h"
#include "app/tools/ToolMenu.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"

namespace KE {
class CConductor;
}  // namespace KE

namespace CX {

class CBarFamilyTool : public CTool {
public:
    using CTool::CTool;

    // One named undo step around `edit`; false from the edit or an engine
    // error rolls it back (the error's message shows). `measure`: the first
    // measure the edit changed, engraved again when the step ends.
    bool RunEdit(const QString& name, long measure, const std::function<bool()>& edit, unsigned commandId = 0,
                 bool refuseWhilePlaying = true);
    // The selected objects of a class, in selection order.
    template <class T>
    std::vector<T*> Selected() const {
        std::vector<T*> out;
        KE::CScore* score = Score();
        if (!score) return out;
        KE::POSITION pos = nullptr;
        for (KE::COndrel* o = score->GetFirstSelected(pos); o; o = score->GetNextSelected(pos))
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    template <class T>
    T* FirstSelectedOf() const {
        return dynamic_cast<T*>(FirstSelected());
    }
    // Check state of a value over the selected objects: the first one decides
    // checked or unchecked, a difference among them is indeterminate.
    template <class T, class V>
    static int SelectionCheck(const std::vector<T*>& objects, V value, const std::function<V(T*)>& of) {
        if (objects.empty()) return CToolMenu::kUnchecked;
        if (of(objects.front()) != value) return CToolMenu::kUnchecked;
        for (T* o : objects)
            if (of(o) != value) return CToolMenu::kIndeterminate;
        return CToolMenu::kChecked;
    }
    // In select mode with nothing selected the tool goes to add mode.
    void EnterAddModeIfNothingSelected();
    // The view's staff-range selection, when one is complete.
    bool ViewRange(KE::CLocation& start, KE::CLocation& end, KE::CTrack** first = nullptr,
                   KE::CTrack** last = nullptr) const;
    KE::CConductor* Conductor() const;
    // A plain message box (information icon when asked).
    static void Inform(const QString& text, bool informationIcon = true);
    // The first shown staff's track of the current part.
    KE::CTrack* FirstVisibleTrack() const;
};

}  // namespace CX
