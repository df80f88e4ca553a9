/*
 * Lets the user choose two colours and previews each change through a callback. A picked colour or
 * a chosen preset updates the pair held here, and the swatches, the preset list and the `apply`
 * callback follow. OK hands the pair to `store`, while Cancel calls `apply` with the pair the
 * dialog was opened with, which undoes the preview. Either callback may be empty.
 */
#include "app/shell/ColorThemeDlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/ColorTheme.h"

namespace CX {

namespace {

void ShowSwatch(QPushButton* button, const QColor& color) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; min-width: 80px; min-height: 22px; }").arg(color.name()));
    // The tooltip gives the colour's hex name, such as #8ccbe9 for (140, 203, 233).
    button->setToolTip(color.name());
}

}  // namespace

CColorThemeDlg::CColorThemeDlg(const QColor& background, const QColor& button, ApplyFn apply, ApplyFn store,
                               QWidget* parent)
    : QDialog(parent),
      m_background(background),
      m_button(button),
      m_startBackground(background),
      m_startButton(button),
      m_apply(std::move(apply)),
      m_store(std::move(store)) {
    setObjectName(QStringLiteral("ColorThemeDlg"));
    setWindowTitle(QStringLiteral("Color Theme"));
    auto* form = new QFormLayout;
    m_backgroundButton = new QPushButton(this);
    m_backgroundButton->setObjectName(QStringLiteral("BackgroundColor"));
    m_buttonButton = new QPushButton(this);
    m_buttonButton->setObjectName(QStringLiteral("ButtonColor"));
    m_presets = new QComboBox(this);
    m_presets->setObjectName(QStringLiteral("ThemePresets"));
    // Rows are added in table order, so a combo index is also an index into Presets().
    for (const CColorTheme::SPreset& preset : CColorTheme::Presets())
        m_presets->addItem(QString::fromLatin1(preset.name));
    form->addRow(QStringLiteral("Background color"), m_backgroundButton);
    form->addRow(QStringLiteral("Button color"), m_buttonButton);
    form->addRow(QStringLiteral("Theme"), m_presets);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    ShowColors();
    SelectMatchingPreset();
    connect(m_backgroundButton, &QPushButton::clicked, this, [this] { PickColor(0); });
    connect(m_buttonButton, &QPushButton::clicked, this, [this] { PickColor(1); });
    // `activated` fires only for the user's own choice, so the setCurrentIndex call in
    // SelectMatchingPreset does not lead back into OnPresetChosen.
    connect(m_presets, &QComboBox::activated, this, [this](int index) { OnPresetChosen(index); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CColorThemeDlg::ShowColors() {
    ShowSwatch(m_backgroundButton, m_background);
    ShowSwatch(m_buttonButton, m_button);
}

void CColorThemeDlg::SelectMatchingPreset() {
    m_presets->setCurrentIndex(CColorTheme::MatchPreset(m_background, m_button));
}

void CColorThemeDlg::PickColor(int which) {
    const QColor start = which == 0 ? m_background : m_button;
    const QColor chosen = QColorDialog::getColor(
        start, this, which == 0 ? QStringLiteral("Background color") : QStringLiteral("Button color"));
    // Cancelling the colour dialog gives an invalid colour, which leaves the pair as it was.
    if (chosen.isValid()) OnColorChanged(which, chosen);
}

void CColorThemeDlg::OnColorChanged(int which, const QColor& color) {
    (which == 0 ? m_background : m_button) = color;
    ShowColors();
    if (m_apply) m_apply(m_background, m_button);
    // Moves the list to the preset that the new pair equals, or to row 0 when it equals none.
    SelectMatchingPreset();
}

void CColorThemeDlg::OnPresetChosen(int index) {
    const auto& presets = CColorTheme::Presets();
    if (index < 0 || index >= int(presets.size())) return;
    // "Custom Color" names the colours in the controls; it does not turn
    // the window black.
    if (index == 0) {
        // With the Blue Skies colours in force, choosing row 0 puts the list back on row 2; a pair
        // that matches no preset stays on row 0.
        SelectMatchingPreset();
        return;
    }
    m_background = QColor::fromRgb(presets[size_t(index)].background);
    m_button = QColor::fromRgb(presets[size_t(index)].button);
    ShowColors();
    SelectMatchingPreset();
    if (m_apply) m_apply(m_background, m_button);
}

void CColorThemeDlg::accept() {
    if (m_store) m_store(m_background, m_button);
    QDialog::accept();
}

void CColorThemeDlg::reject() {
    // Escape and the title bar's close button also end up here, so they undo the preview too.
    if (m_apply) m_apply(m_startBackground, m_startButton);
    QDialog::reject();
}

}  // namespace CX
