/*
 * Builds and reads the pieces that several dialogs have in common, and finds the program settings
 * and the view a dialog set belongs to. The functions keep no state between calls, but some work
 * in pairs: ChosenFontParts() reads the pointers that FillFontPartsList() stored in the items, and
 * ReadRangeFields() relies on the field order set by MakeRangeFields().
 */
#include "app/dialogs/DialogFields.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/shell/DialogWithHelp.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

void FillFontPartsList(QListWidget* list, KE::CSong& song) {
    list->clear();
    KE::CStaffArrangement* current = song.GetCurrentStaffArrangement();
    // A song without a part list leaves the widget empty.
    for (KE::CStaffArrangement* part = song.GetPartList() ? song.GetPartList()->GetHead() : nullptr; part;
         part = part->GetNext()) {
        QString name = QString::fromStdString(part->GetName());
        if (name.isEmpty()) {
            if (part != current) continue;
            name = QStringLiteral("Currently Selected Part");
        }
        // Constructing the item with the list as parent inserts it at once; setSelected() below
        // has no effect on an item that is in no list.
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(part)));
        if (part == current) item->setSelected(true);
    }
}

std::vector<KE::CStaffArrangement*> ChosenFontParts(QListWidget* list, KE::CSong& song) {
    std::vector<KE::CStaffArrangement*> parts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            parts.push_back(static_cast<KE::CStaffArrangement*>(list->item(i)->data(Qt::UserRole).value<void*>()));
    // The result is empty only if nothing is selected and the song has no current part either.
    if (parts.empty() && song.GetCurrentStaffArrangement()) parts.push_back(song.GetCurrentStaffArrangement());
    return parts;
}

QDialogButtonBox* AddDialogButtons(CDialogWithHelp* dialog, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->addButton(dialog->MakeHelpButton(), QDialogButtonBox::HelpRole);
    // QDialog::accept is virtual, so a dialog that overrides it gets its own checks run when OK is
    // pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

CAppSettings* ProgramSettings() {
    CQVApp* app = GetQVApp();
    return app ? app->GetSettings() : nullptr;
}

CCantrixView* ViewOfDialogs(const CViewCommandDialogs& dialogs) {
    // The set is matched by address, not by content, so the caller must pass the very object that
    // the view holds and not a copy.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<CCantrixView*>(widget); view && &view->CommandDialogs() == &dialogs) return view;
    return nullptr;
}

// Both combos are created here and handed back through the references, still empty. The grid
// itself has no parent, so the caller must add it to a layout.
QGridLayout* MakeStaffCombos(QWidget* parent, QComboBox*& from, QComboBox*& to) {
    auto* staves = new QGridLayout;
    from = new QComboBox(parent);
    from->setObjectName(QStringLiteral("1383"));
    to = new QComboBox(parent);
    to->setObjectName(QStringLiteral("1386"));
    staves->addWidget(new QLabel(QStringLiteral("From Staff:"), parent), 0, 0);
    staves->addWidget(from, 0, 1);
    staves->addWidget(new QLabel(QStringLiteral("To Staff:"), parent), 1, 0);
    staves->addWidget(to, 1, 1);
    return staves;
}

QGroupBox* MakeRangeFields(QWidget* parent, QLineEdit* (&fields)[6]) {
    auto* range = new QGroupBox(QStringLiteral("Range"), parent);
    auto* grid = new QGridLayout(range);
    const char* const labels[3] = {"Measure:", "Beat:", "Tick:"};
    const int ids[6] = {1022, 1353, 1354, 1023, 1355, 1356};
    for (int row = 0; row < 2; ++row) {
        grid->addWidget(new QLabel(row == 0 ? QStringLiteral("From") : QStringLiteral("To"), range), row, 0);
        for (int i = 0; i < 3; ++i) {
            // Column 0 holds "From" or "To", after which labels and fields alternate. The beat (i
            // = 1) has its label in column 3 and its field in column 4; in the "To" row that field
            // is fields[4], named "1355".
            grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), range), row, 1 + i * 2);
            auto* field = new QLineEdit(range);
            field->setObjectName(QString::number(ids[row * 3 + i]));
            field->setFixedWidth(60);
            grid->addWidget(field, row, 2 + i * 2);
            fields[row * 3 + i] = field;
        }
    }
    return range;
}

QLineEdit* ReadRangeFields(QLineEdit* const (&fields)[6], int (&values)[6]) {
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // Spaces around the number are allowed, but an empty field fails. A failed field leaves 0
        // in its value and the later values are not written, so callers must not use the array
        // unless null is returned.
        values[i] = fields[i]->text().trimmed().toInt(&ok);
        if (!ok) return fields[i];
    }
    return nullptr;
}

}  // namespace CX
