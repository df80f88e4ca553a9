#pragma once
// "Note Duration Adjustment": the ticks by which played notes of thirteen
// written durations end before or after their written end. Edits a table
// the opener owns (a copy of the song's); Save and "Save and Apply" store
// the fields into it.
#include <QString>
#include <array>
#include <functional>

#include "app/shell/DialogWithHelp.h"

class QLineEdit;
class QPushButton;

namespace KE {
class CNoteDurationAdjustmentTable;
}

namespace CX {

class CAppSettings;

class CNoteDurationAdjustmentDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1791;
    static constexpr int kRowCount = 13;

    // `settings` holds the program's default table and the songs folder; may be null.
    CNoteDurationAdjustmentDlg(KE::CNoteDurationAdjustmentTable& table, CAppSettings* settings,
                               QWidget* parent = nullptr);

    // The written duration of a row, in ticks (30 .. 1920).
    static int RowDuration(int row);
    // A field's text as an adjustment: the leading decimal integer, 0 when there is none.
    static int ReadAdjustment(const QString& text);

    bool ApplyFlag() const { return m_apply; }
    QLineEdit* Field(int row) const { return m_fields[size_t(row)]; }

    // The song file whose table "Import..." takes; empty: cancelled. Tests
    // answer in place of the file dialog.
    using CFileChooser = std::function<QString(QWidget* parent)>;
    static void SetImportChooser(CFileChooser chooser);

    // The buttons' actions.
    void OnSave(bool apply);
    void OnClear();
    void OnImport();
    void OnSaveAsDefault();
    void OnRestoreDefault();

private:
    void load();
    void store(KE::CNoteDurationAdjustmentTable& into) const;

    KE::CNoteDurationAdjustmentTable& m_table;
    CAppSettings* m_settings;
    bool m_apply = false;
    std::array<QLineEdit*, kRowCount> m_fields{};
};

}  // namespace CX
