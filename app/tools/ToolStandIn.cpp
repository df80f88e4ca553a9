/*
 * Answers a tool's name and menu from values fixed at construction, so kinds differ only in their
 * constructor arguments.
 */
#include "app/tools/ToolStandIn.h"

#include "app/shell/CommandId.h"

namespace CX {

// Both names are kept as bare pointers, not copied, so the strings must outlive the tool, as
// literals do.
CToolStandIn::CToolStandIn(CToolMgr& manager, const char* menuName, const char* plainName, int command, int toolbar)
    : CTool(manager), m_menuName(menuName), m_plainName(plainName), m_command(command), m_toolbar(toolbar) {}

QString CToolStandIn::GetName(bool withAccelerator) const {
    return QString::fromLatin1(withAccelerator ? m_menuName : m_plainName);
}

std::vector<SToolMenuItem> CToolStandIn::GetMenuItems() const {
    return {{CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
            {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"}};
}

}  // namespace CX
