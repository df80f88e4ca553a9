#pragma once
// A tool of a kind whose editing is not built yet: it has its name and its
// palette command, so menus, the palette and the lookups find it, and it
// takes no selection and edits nothing.
#include "app/tools/Tool.h"

namespace CX {

class CToolStandIn : public CTool {
public:
    CToolStandIn(CToolMgr& manager, const char* menuName, const char* plainName, int command, int toolbar);

    int GetCommandId() const override { return m_command; }
    QString GetName(bool withAccelerator) const override;
    int GetPaletteToolbarId() const override { return m_toolbar; }
    // Until the tool's own menu exists: the mouse modes.
    std::vector<SToolMenuItem> GetMenuItems() const override;

private:
    const char* m_menuName;
    const char* m_plainName;
    int m_command;
    int m_toolbar;
};

}  // namespace CX
