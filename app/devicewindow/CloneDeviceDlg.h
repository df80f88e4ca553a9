#pragma once
// Copies an external device with its banks under a new name; the copy has
// no connection until the user connects it.
#include "app/shell/DialogWithHelp.h"

class QLineEdit;

namespace KE {
class CMidiDevice;
}

namespace CX {

class CCloneDeviceDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 468;

    explicit CCloneDeviceDlg(KE::CMidiDevice& source, QWidget* parent = nullptr);

    KE::CMidiDevice* NewDevice() const { return m_clone; }
    QLineEdit* NameEdit() const { return m_name; }

    void accept() override;

private:
    KE::CMidiDevice& m_source;
    KE::CMidiDevice* m_clone = nullptr;
    QLineEdit* m_name = nullptr;
};

}  // namespace CX
