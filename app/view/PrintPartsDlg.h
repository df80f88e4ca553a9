#pragma once
// Print Parts: the song's parts in a list with select-all and unselect-all.
#include <QDialog>
#include <QStringList>
#include <vector>

class QListWidget;

namespace CX {

class CPrintPartsDlg : public QDialog {
public:
    CPrintPartsDlg(const QStringList& parts, QWidget* parent = nullptr);
    std::vector<int> ChosenParts() const;
    void SetChosen(int index, bool chosen);
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
};

}  // namespace CX
