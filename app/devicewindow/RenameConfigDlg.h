#pragma once
// Names a configuration: a new one, a copy of the viewed one, or the viewed
// one itself. Commas are refused (the stored list separates with them) and
// so is a name another configuration has.
#include <QString>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QPushButton;

namespace KE {
class CMidiDeviceConfigManager;
}

namespace CX {

class CRenameConfigDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 193;
    static constexpr const char* kCommaMessage = "Commas not allowed in configuration name";
    static constexpr const char* kTakenMessage =
        "The configuration cannot be saved with this name because another configuration has the same name.";

    CRenameConfigDlg(const QString& name, KE::CMidiDeviceConfigManager& manager, bool newMode, bool cloneMode,
                     QWidget* parent = nullptr);

    QString Name() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    KE::CMidiDeviceConfigManager& m_manager;
    QString m_name;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace CX
