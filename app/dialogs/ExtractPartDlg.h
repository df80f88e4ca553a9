#pragma once
// "Extract Part": the user picks staves of the current part; the dialog
// switches to a part that shows exactly those staves, or makes a new named
// part of them (optionally muting the others), in one "Select Part" step.
#include <functional>
#include <vector>

#include "app/shell/DialogWithHelp.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace KE {
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CAddPartDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2155;
    static constexpr const char* kNameCaption = "Part Name for New Selection of Staves";

    // The view (may be null in tests) runs the edit; `inRange` tells the
    // staves of the view's region, which start selected.
    CAddPartDlg(KE::CSong& song, CCantrixView* view, std::function<bool(const KE::CTrack*)> inRange,
                QWidget* parent = nullptr);

    // How the new part's name is asked; unset: the "Part Name" dialog.
    // Gets the proposed name, answers false when cancelled.
    std::function<bool(const QString& proposed, QString& name)> askName;

    QListWidget* StavesList() const { return m_staves; }
    QCheckBox* MuteCheck() const { return m_mute; }
    QPushButton* SelectAllButton() const { return m_selectAll; }

    void accept() override;

private:
    bool runEdit(const std::function<void()>& change);

    KE::CSong& m_song;
    CCantrixView* m_view;
    QListWidget* m_staves;
    QCheckBox* m_mute;
    QPushButton* m_selectAll;
};

}  // namespace CX
