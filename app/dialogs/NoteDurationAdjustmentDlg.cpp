/*
 * Edits the tick offsets of a duration table that the opener owns and the dialog holds by
 * reference. load() copies the table into the text fields and store() parses the fields back, so
 * typed values stay text until a button asks for them. Save stores the fields and closes. Clear,
 * Import and Restore Default write the table at once and then reload the fields, so Cancel does
 * not bring the earlier values back. Save As Default sends the typed values to the program
 * settings and leaves the table alone.
 */
#include "app/dialogs/NoteDurationAdjustmentDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/PromptService.h"
#include "scrivel/draw/SymbolPreview.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// One chooser shared by all dialogs of this class, built on the first call. It is returned by
// reference so that SetImportChooser can replace it, and an empty one tests as false.
CNoteDurationAdjustmentDlg::CFileChooser& importChooser() {
    static CNoteDurationAdjustmentDlg::CFileChooser chooser;
    return chooser;
}

// Tries the installed chooser first, then Qt's plain dialog when there are no settings, and
// otherwise the program's own dialog opened on the songs folder. An empty result means that
// nothing was chosen.
QString chooseSongFile(CAppSettings* settings, QWidget* parent) {
    if (importChooser()) return importChooser()(parent);
    const QString title = QStringLiteral("Import Note Duration Adjustments");
    const QString filter = QStringLiteral("Ondrel File (*.ond)");
    if (!settings) return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // Kind and folder are static, so they are set before the dialog is constructed. The folder is
    // cleared again before the dialog runs, so that it is not left over for a later one.
    CCustomFileDialog::NextFileDialogKind = kDialogOpen;
    CCustomFileDialog::NextFileDialogFolder = settings->GetSongsFolder();
    CCustomFileDialog dialog(*settings, title, QStringLiteral("ond"), {filter}, QString(), parent);
    CCustomFileDialog::NextFileDialogFolder.clear();
    // constFirst() needs a non-empty list, so an accepted dialog without a file counts as
    // cancelled.
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

// One written note of a row, drawn with the music font.
class CDurationPicture : public QWidget {
public:
    CDurationPicture(int duration, QWidget* parent) : QWidget(parent), m_duration(duration) { setFixedSize(36, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        KE::CSymbolPreview::Draw(&painter, rect(), m_duration);
    }

private:
    int m_duration;
};

}  // namespace

CNoteDurationAdjustmentDlg::CNoteDurationAdjustmentDlg(KE::CNoteDurationAdjustmentTable& table, CAppSettings* settings,
                                                       QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_table(table), m_settings(settings) {
    setWindowTitle(QStringLiteral("Note Duration Adjustment"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Two columns of rows, as the durations pair up: plain value, then its triplet.
    for (int column = 0; column < 2; ++column) {
        auto* heading = new QLabel(QStringLiteral("Adjustment\n(in ticks)"), this);
        grid->addWidget(heading, 0, column * 3 + 1);
    }
    for (int row = 0; row < kRowCount; ++row) {
        const int column = row % 2, line = row / 2 + 1;
        grid->addWidget(new CDurationPicture(RowDuration(row), this), line, column * 3);
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::number(2000 + row));
        // Matches the six characters that ReadAdjustment looks at, so no typed digit is silently
        // dropped.
        field->setMaxLength(6);
        field->setFixedWidth(70);
        grid->addWidget(field, line, column * 3 + 1);
        // The dialog owns the field as its parent; the array only refers to it, indexed by table
        // row.
        m_fields[size_t(row)] = field;
    }
    grid->setColumnMinimumWidth(2, 24);
    layout->addLayout(grid);
    auto* quarter = new QLabel(QStringLiteral("one quarter note = 480 ticks"), this);
    layout->addWidget(quarter);
    auto* tip = new QLabel(QStringLiteral("Tip: adjustments should usually be negative, so that played durations are "
                                          "shorter than written durations."),
                           this);
    tip->setWordWrap(true);
    layout->addWidget(tip);

    auto* buttons = new QGridLayout;
    auto button = [this](const QString& text, int id) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Qt would otherwise let a focused push button take over the Enter key; with this off,
        // Enter stays with Save, the default button set below.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* save = button(QStringLiteral("Save"), 1653);
    QPushButton* saveApply = button(QStringLiteral("Save and Apply"), 3);
    QPushButton* clear = button(QStringLiteral("Clear"), 42943);
    QPushButton* import = button(QStringLiteral("Import..."), 1324);
    QPushButton* saveDefault = button(QStringLiteral("Save As Default"), 1700);
    QPushButton* restoreDefault = button(QStringLiteral("Restore Default"), 1701);
    QPushButton* cancel = button(QStringLiteral("Cancel"), 2);
    save->setDefault(true);
    buttons->addWidget(save, 0, 0);
    buttons->addWidget(saveApply, 0, 1);
    buttons->addWidget(cancel, 0, 2);
    buttons->addWidget(clear, 1, 0);
    buttons->addWidget(import, 1, 1);
    buttons->addWidget(MakeHelpButton(), 1, 2);
    buttons->addWidget(saveDefault, 2, 0);
    buttons->addWidget(restoreDefault, 2, 1);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(false); });
    connect(saveApply, &QPushButton::clicked, this, [this] { OnSave(true); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(saveDefault, &QPushButton::clicked, this, [this] { OnSaveAsDefault(); });
    connect(restoreDefault, &QPushButton::clicked, this, [this] { OnRestoreDefault(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after the loop above, because load() writes to every entry of m_fields.
    load();
}

// A row number is also the table's class number. load() reads by that number while store() and
// OnClear() write by the duration returned here, so both must name the same class.
int CNoteDurationAdjustmentDlg::RowDuration(int row) { return KE::CNoteDurationAdjustmentTable::ClassBound(row); }

// Never fails: text without a leading number gives 0. For example " -12x" skips the blank, notes
// the sign, collects 12, stops at the x and returns -12, while "abc" returns 0.
int CNoteDurationAdjustmentDlg::ReadAdjustment(const QString& text) {
    // As the C library reads a number: blanks, a sign, then digits up to the first other character.
    const QString field = text.left(6);
    int i = 0;
    while (i < field.size() && field[i].isSpace()) ++i;
    // Either sign is stepped over, but only one: "--5" stops at the second sign and gives 0.
    bool negative = false;
    if (i < field.size() && (field[i] == QLatin1Char('-') || field[i] == QLatin1Char('+')))
        negative = field[i++] == QLatin1Char('-');
    // Six characters hold at most 999999, so the sum cannot overflow an int.
    int value = 0;
    for (; i < field.size() && field[i] >= QLatin1Char('0') && field[i] <= QLatin1Char('9'); ++i)
        value = value * 10 + (field[i].unicode() - '0');
    return negative ? -value : value;
}

// Stays in force for later dialogs too; passing an empty function brings the file dialog back.
void CNoteDurationAdjustmentDlg::SetImportChooser(CFileChooser chooser) { importChooser() = std::move(chooser); }

void CNoteDurationAdjustmentDlg::load() {
    for (int row = 0; row < kRowCount; ++row)
        m_fields[size_t(row)]->setText(QString::number(m_table.GetClassOffset(row)));
}

// Takes its target as a parameter so that OnSaveAsDefault can collect the fields without touching
// the opener's table.
void CNoteDurationAdjustmentDlg::store(KE::CNoteDurationAdjustmentTable& into) const {
    for (int row = 0; row < kRowCount; ++row)
        into.SetOffset(RowDuration(row), ReadAdjustment(m_fields[size_t(row)]->text()));
}

// The fields are stored and the flag is set before accept() ends the dialog, so the opener finds
// both ready. Both save buttons store the same values; only ApplyFlag() tells them apart.
void CNoteDurationAdjustmentDlg::OnSave(bool apply) {
    store(m_table);
    m_apply = apply;
    accept();
}

// Zeroes the table itself, class by class, then shows the result; anything typed but not saved is
// lost.
void CNoteDurationAdjustmentDlg::OnClear() {
    for (int row = 0; row < kRowCount; ++row) m_table.SetOffset(RowDuration(row), 0);
    load();
}

void CNoteDurationAdjustmentDlg::OnImport() {
    const QString path = chooseSongFile(m_settings, this);
    if (path.isEmpty()) return;
    KE::CSongLoadOptions options;
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    const KE::CEngineResult result = KE::CSong::LoadFromFile(path.toStdString(), options, song);
    // The order matters: the song pointer is tested before its table is asked for. A failed load
    // reports the engine's text, while a readable song without a table gets the fixed message.
    if (!result || !song || !song->GetNoteDurationTable()) {
        // The fields stay as they were.
        CPromptService::Current().Ask(result ? QStringLiteral("The song file holds no note duration adjustments.")
                                             : QString::fromStdString(result.Text()),
                                      EPromptButtons::Ok, EPromptIcon::Warning, this);
        return;
    }
    // Only the duration table is taken over. The loaded song is destroyed when this method
    // returns.
    m_table.CopyTable(*song->GetNoteDurationTable());
    load();
}

// Stores the values as typed, even if they were never saved to the table, and keeps the dialog
// open. Without settings the button does nothing.
void CNoteDurationAdjustmentDlg::OnSaveAsDefault() {
    if (!m_settings) return;
    KE::CNoteDurationAdjustmentTable fields;
    store(fields);
    m_settings->SetDurationAdjustments(fields);
}

void CNoteDurationAdjustmentDlg::OnRestoreDefault() {
    if (!m_settings) return;
    // The stored defaults are read over the table's own, so a missing value keeps the built-in one.
    KE::CNoteDurationAdjustmentTable defaults;
    m_settings->GetDurationAdjustments(defaults);
    // The table is overwritten together with the fields, so the restored values hold even without
    // a later Save.
    m_table.CopyTable(defaults);
    load();
}

}  // namespace CX
