#pragma once
// "Select Symbol": the symbol grid under a category combo. In an add mode it
// opens on "All Symbols", else on the starting code's own category; OK gives
// the grid's chosen code.
#include "app/shell/DialogWithHelp.h"

class QComboBox;

namespace CX {

class CSymbolGridCtl;

class CSymbolDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2012;

    CSymbolDlg(int code, bool addMode, QWidget* parent = nullptr);

    // The grid's chosen code (the starting code until one is chosen).
    int GetSymbol() const;
    void OnCategoryChanged();
    QComboBox* Categories() const { return m_categories; }
    CSymbolGridCtl* Grid() const { return m_grid; }

    // Runs the dialog; false when cancelled, else the chosen code.
    static bool Run(int& code, bool addMode);

private:
    QComboBox* m_categories = nullptr;
    CSymbolGridCtl* m_grid = nullptr;
};

}  // namespace CX
