#pragma once
// The choice among several MIDI files unpacked from one zip.
#include <QStringList>

#include "app/shell/DialogWithHelp.h"

class QListWidget;

namespace CX {

class COpenOneOfMultipleZippedMidiFilesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 378;

    COpenOneOfMultipleZippedMidiFilesDlg(const QStringList& names, const QString& folder, QWidget* parent = nullptr);

    QString SelectedName() const;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
};

}  // namespace CX
