#include "app/tools/ToolStandIn.h"

namespace CX {

CToolStandIn::CToolStandIn(CToolMgr& manager, const char* menuName, const char* plainName, int command, int toolbar)
    : CTool(manager), m_menuName(menuName), m_plainName(plainName), m_command(command), m_toolbar(toolbar) {}

QString CToolStandIn::GetName(bool withAccelerator) const {
    return QString::fromLatin1(withAccelerator ? m_menuName : m_plainName);
}

std::vector<SToolMenuItem> CToolStandIn::GetMenuItems() const {
    return {{35706, "Select mode\tEnter, Esc, or Right Click"}, {35705, "Add mode\tEnter, Esc, or Right Click"}};
}

}  // namespace CX
