#include "app/tools/ToolMenu.h"

#include <QAction>
#include <QMenu>

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"

namespace CX {

namespace {

// Commands go through the frame; states come from the tools as each popup opens.
void Hook(QMenu* menu, CToolMgr& tools) {
    CCantrixMainFrame* frame = &tools.Frame();
    QObject::connect(menu, &QMenu::triggered, frame, [frame, menu](QAction* action) {
        // A popup's items reach the menus above it too: each menu runs its own.
        if (!menu->actions().contains(action)) return;
        if (const int id = CToolMenu::CommandOf(action); id > 0) frame->OnCmdMsg(id);
    });
    QObject::connect(menu, &QMenu::aboutToShow, frame, [menu, &tools] {
        const CToolMgr::CStatePass pass(tools);
        for (QAction* action : menu->actions()) tools.UpdateCommandState(action);
    });
}

}  // namespace

QMenu* CToolMenu::Build(const std::vector<SToolMenuItem>& items, const QString& title, QWidget* parent,
                        CToolMgr& tools) {
    auto* top = new QMenu(title, parent);
    top->setObjectName(QStringLiteral("ToolMenu"));
    Hook(top, tools);
    std::vector<QMenu*> open{top};
    for (const SToolMenuItem& item : items) {
        QMenu* menu = open.back();
        if (item.command == kSubmenuStart) {
            auto* popup = new QMenu(QString::fromLatin1(item.text ? item.text : ""), menu);
            menu->addMenu(popup);
            Hook(popup, tools);
            open.push_back(popup);
        } else if (item.command == kSubmenuEnd) {
            // An end without a start is ignored: the rows stay in the menu.
            if (open.size() > 1) open.pop_back();
        } else if (item.command == 0) {
            menu->addSeparator();
        } else {
            // The hint after the tab shows at the right; typed codes are not shortcuts.
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            action->setData(item.command);
        }
    }
    return top;
}

void CToolMenu::ApplyState(QAction* action, bool enabled, int checked) {
    action->setEnabled(enabled);
    const QString base = action->property("cxBaseText").isValid() ? action->property("cxBaseText").toString()
                                                                  : action->text();
    action->setProperty("cxBaseText", base);
    action->setProperty("cxCheckState", checked);
    if (checked == kNoCheck) {
        action->setCheckable(false);
        action->setText(base);
        return;
    }
    action->setCheckable(true);
    action->setChecked(checked == kChecked);
    action->setText(checked == kIndeterminate ? QStringLiteral("\u2013 ") + base : base);
}

int CToolMenu::CommandOf(const QAction* action) {
    return action && action->data().isValid() ? action->data().toInt() : 0;
}

}  // namespace CX
