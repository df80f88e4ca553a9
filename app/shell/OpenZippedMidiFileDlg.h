#pragma once
// The choice among several MIDI files unpacked from one zip; a zip may bring
// hundreds, so the list can be narrowed to the names holding a typed text.
#include <QStringList>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QListWidget;

namespace CX {

class COpenOneOfMultipleZippedMidiFilesDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 378;

    COpenOneOfMultipleZippedMidiFilesDlg(const QStringList& names, const QString& folder, QWidget* parent = nullptr);

    // The selected name, when it is among those the filter shows.
    QString SelectedName() const;
    QListWidget* List() const { return m_list; }
    QLineEdit* Filter() const { return m_filter; }

private:
    void applyFilter(const QString& text);

    QListWidget* m_list;
    QLineEdit* m_filter;
};

}  // namespace CX
