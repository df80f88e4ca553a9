#include "app/tools/ToolMenu.h"

#include <QAction>
#include <QMenu>

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"

namespace CX {

QMenu* CToolMenu::Build(const std::vector<SToolMenuItem>& items, const QString& title, QWidget* parent,
                        CToolMgr& tools) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QStringLiteral("ToolMenu"));
    for (const SToolMenuItem& item : items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        // The hint after the tab shows at the right; typed codes are not shortcuts.
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.command);
    }
    CCantrixMainFrame* frame = &tools.Frame();
    QObject::connect(menu, &QMenu::triggered, frame, [frame](QAction* action) {
        if (const int id = CommandOf(action); id > 0) frame->OnCmdMsg(id);
    });
    QObject::connect(menu, &QMenu::aboutToShow, frame, [menu, &tools] {
        for (QAction* action : menu->actions()) tools.UpdateCommandState(action);
    });
    return menu;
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
