#pragma once
// "Select Type of Controller Data": the controller table as a list, each
// controller that has events on the staves looked at marked with "*".
#include <set>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace CX {

class CSelectGenericControlTypeDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1818;
    static constexpr int kListId = 1441;

    // Opens on the controller; `used` are the controllers to mark.
    CSelectGenericControlTypeDlg(int controller, const std::set<int>& used, QWidget* parent = nullptr);

    // The chosen controller after OK.
    int Controller() const { return m_controller; }
    QListWidget* List() const { return m_list; }

    // A row of the list: "(%3i%s) %s".
    static QString ItemText(int controller, bool used, const char* name);

    void accept() override;

private:
    int m_controller;
    QListWidget* m_list = nullptr;
};

}  // namespace CX
