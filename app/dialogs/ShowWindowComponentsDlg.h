#pragma once
// "Show and hide window components": the play list, toolbar, palettes, song
// tabs, status bar, staff controls and playback position, each switched on
// OK only when its box changed.
#include <QString>

#include <functional>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;

namespace CX {

class CCantrixMainFrame;

class CShowWindowComponentsDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2254;

    struct SComponent {
        QString label;
        bool shown = false;
        // Shows or hides it; called only when the box changed.
        std::function<void(bool show)> apply;
    };

    explicit CShowWindowComponentsDlg(std::vector<SComponent> components, QWidget* parent = nullptr);

    // The main window's eight components, read now.
    static std::vector<SComponent> FrameComponents(CCantrixMainFrame& frame);
    // The bar manager's "multiple selections..." command opens the dialog on the frame.
    static void Install(CCantrixMainFrame& frame);

    QCheckBox* Box(int index) const { return m_boxes[size_t(index)]; }
    int Count() const { return int(m_boxes.size()); }

    void accept() override;

private:
    std::vector<SComponent> m_components;
    std::vector<QCheckBox*> m_boxes;
};

}  // namespace CX
