/*
 * Builds one check box per component and, on OK, calls the callbacks of the components whose box
 * changed. FrameComponents reads the main window's state into such a list, pairing each label with
 * its present state and a way to change it. Install ties both together behind the bar manager's
 * command. The dialog itself knows nothing of the frame, only the list it was given.
 */
#include "app/dialogs/ShowWindowComponentsDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/shell/ThreeLevelPalette.h"
#include "app/shell/ToolBarMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/DisplayCommands.h"
#include "app/view/StaffCommands.h"

namespace CX {
CShowWindowComponentsDlg::CShowWindowComponentsDlg(std::vector<SComponent> components, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_components(std::move(components)) {
    setWindowTitle(QStringLiteral("Show and hide window components"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (const SComponent& c : m_components) {
        auto* box = new QCheckBox(c.label, this);
        box->setChecked(c.shown);
        // Fills column by column, four boxes deep: box 5 goes to row 5 % 4 = 1, column 5 / 4 = 1.
        // The size is read before the push below, so it is the new box's index.
        grid->addWidget(box, int(m_boxes.size()) % 4, int(m_boxes.size()) / 4);
        m_boxes.push_back(box);
    }
    AddDialogButtons(this, layout);
}

void CShowWindowComponentsDlg::accept() {
    // Boxes and components share one index, since the constructor adds exactly one box per
    // component.
    for (size_t i = 0; i < m_components.size(); ++i) {
        const bool on = m_boxes[i]->isChecked();
        // The comparison is needed, not just a saving: some callbacks send a toggle command, which
        // would flip a component whose box was left alone.
        if (on != m_components[i].shown && m_components[i].apply) m_components[i].apply(on);
        m_components[i].shown = on;
    }
    CDialogWithHelp::accept();
}

std::vector<CShowWindowComponentsDlg::SComponent> CShowWindowComponentsDlg::FrameComponents(CCantrixMainFrame& frame) {
    CToolBarMgr* bars = frame.BarManager();
    // Null when the active score view is not a CCantrixView; the staff controls entry then starts
    // unchecked and its callback does nothing.
    auto* view = dynamic_cast<CCantrixView*>(frame.GetActiveScoreView());
    // The wanted state is ignored because the command carries only an id; this relies on accept
    // calling it for changed boxes only. The id is captured by value, as the parameter is gone
    // when the callback runs.
    auto send = [&frame](int id) { return [&frame, id](bool) { frame.OnCmdMsg(id); }; };
    std::vector<SComponent> list;
    list.push_back({QStringLiteral("Playlist"), bars && bars->PlayListWanted(), [bars](bool on) {
                        if (bars) bars->SetPlayListShown(on);
                    }});
    list.push_back({QStringLiteral("Toolbar"), bars && bars->PlayToolBarWanted(), [bars](bool on) {
                        if (bars) bars->SetPlayToolBarShown(on);
                    }});
    list.push_back({QStringLiteral("Main palette"), frame.IsPaletteShown(), send(CThreeLevelPalette::kPaletteId)});
    list.push_back({QStringLiteral("Detail palette"),
                    (frame.PaletteFlags() & CCantrixMainFrame::kDetailPaletteShown) != 0,
                    send(CThreeLevelPalette::kThirdLevelBarId)});
    list.push_back({QStringLiteral("Song tabs"), frame.SongTabsShown(), send(CommandId::ViewSongTabs)});
    list.push_back({QStringLiteral("Status bar"), bars && bars->StatusBarWanted(), send(CommandId::ViewStatusBar)});
    list.push_back({QStringLiteral("Staff controls"), view && view->TrackControls().IsShown(), [view](bool) {
                        if (view) view->OnCommand(CStaffCommands::kCmdToggleStaffControls);
                    }});
    list.push_back({QStringLiteral("Playback position"), CDisplayCommands::PlaybackPositionArrows(),
                    send(CDisplayCommands::kCmdTogglePlaybackPositionArrows)});
    return list;
}

void CShowWindowComponentsDlg::Install(CCantrixMainFrame& frame) {
    if (!frame.BarManager()) return;
    // The list is gathered anew at each opening, so the boxes show the state of that moment.
    frame.BarManager()->SetComponentsDialog([&frame] {
        CShowWindowComponentsDlg dialog(FrameComponents(frame), &frame);
        dialog.exec();
    });
}

}  // namespace CX
