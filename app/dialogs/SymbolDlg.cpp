/*
 * Shows a category combo over a symbol grid and returns the code chosen there. The combo drives
 * the grid through OnCategoryChanged, and Run wraps the whole as a modal call.
 */
#include "app/dialogs/SymbolDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/DialogFields.h"
#include "app/tools/SymbolGrid.h"

namespace CX {

CSymbolDlg::CSymbolDlg(int code, bool addMode, QWidget* parent) : CDialogWithHelp(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Select Symbol"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* label = new QLabel(QStringLiteral("Symbol Category:"), this);
    row->addWidget(label);
    m_categories = new QComboBox(this);
    label->setBuddy(m_categories);
    row->addWidget(m_categories);
    row->addStretch(1);
    FillSymbolCategoryCombo(*m_categories);
    m_grid = new CSymbolGridCtl(this);
    // 375 x 139 dialog units: room for a row of about a dozen cells.
    m_grid->setMinimumSize(560, 230);
    layout->addWidget(m_grid, 1);
    AddDialogButtons(this, layout);
    // The combo must be filled before Init, which is handed it, and is connected after, so a
    // selection made during Init does not reach OnCategoryChanged.
    m_grid->Init(addMode ? 0 : kCategoryOfCode, code, 120, true, nullptr, m_categories);
    connect(m_categories, &QComboBox::currentIndexChanged, this, [this] { OnCategoryChanged(); });
}

int CSymbolDlg::GetSymbol() const { return m_grid->SelectedCode(); }

void CSymbolDlg::OnCategoryChanged() {
    if (m_categories->currentIndex() < 0) return;
    const int category = m_categories->currentData().toInt();
    // Does nothing when the grid already shows the category, so a combo change that merely follows
    // the grid does not reload it.
    if (category != m_grid->Category()) m_grid->ShowCategory(category, m_categories, 0);
}

bool CSymbolDlg::Run(int& code, bool addMode) {
    CSymbolDlg dialog(code, addMode, QApplication::activeWindow());
    // On cancel the caller's code stays untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    code = dialog.GetSymbol();
    return true;
}

}  // namespace CX
