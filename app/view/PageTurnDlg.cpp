/*
 * Edits one number of ticks, by typing or by arrows that walk a fixed table of note lengths, and
 * draws the matching note beside it. m_ticks is the value that counts: the preview reads it, the
 * default button saves it and GetTicks returns it. m_step is only the arrows' place in the table.
 * Values set by the code go through show(), which also rewrites the box, while typed ones go
 * through onTextEdited, which leaves the text alone.
 */
#include "app/view/PageTurnDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/AppSettings.h"
#include "scrivel/draw/SymbolPreview.h"

namespace CX {

namespace {

// Only an exact match counts: 720 gives 5, while 500 is not in the table and gives the middle
// step, 4.
int StepOf(int ticks) {
    for (int i = 0; i < CPageTurnDlg::kStepCount; ++i)
        if (CPageTurnDlg::kSteps[i] == ticks) return i;
    return CPageTurnDlg::kMiddleStep;
}

// The note the ticks last, repainted with the value.
class CPageTurnPreview : public QWidget {
public:
    // Takes a reference to the dialog's own m_ticks, so an update() is enough to draw a new value.
    // Passing a temporary here would leave the reference dangling.
    explicit CPageTurnPreview(const int& ticks, QWidget* parent) : QWidget(parent), m_ticks(ticks) {
        setFixedSize(40, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        KE::CSymbolPreview::Draw(&painter, rect(), m_ticks);
    }

private:
    const int& m_ticks;
};

}  // namespace

CPageTurnDlg::CPageTurnDlg(int ticks, CAppSettings* settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("Anticipate Page Turn"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Page Turn Anticipation:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setValidator(new QIntValidator(0, 1000000, m_edit));
    m_edit->setMaximumWidth(80);
    row->addWidget(m_edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    row->addLayout(arrows);
    row->addWidget(new QLabel(QStringLiteral("ticks = "), this));
    m_preview = new CPageTurnPreview(m_ticks, this);
    row->addWidget(m_preview);
    row->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_save = buttons->addButton(QStringLiteral("Save As Default"), QDialogButtonBox::ActionRole);
    m_restore = buttons->addButton(QStringLiteral("Restore Default"), QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { RestoreDefault(); });
    // textEdited fires for the user's typing but not for setText, so show() does not come back
    // through this handler.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { onTextEdited(text); });

    m_step = StepOf(ticks);
    show(ticks);
}

// Takes a number, and its name hides QWidget::show() inside this class.
void CPageTurnDlg::show(int ticks) {
    m_ticks = ticks;
    m_edit->setText(QString::number(ticks));
    m_preview->update();
}

void CPageTurnDlg::onTextEdited(const QString& text) {
    // An empty box keeps the last value until something is typed.
    if (text.isEmpty()) return;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is not a number that fits an int leaves the last value in place.
    if (!ok) return;
    m_ticks = value;
    m_preview->update();
}

void CPageTurnDlg::Step(bool up) {
    // The arrows stop at both ends: at step 9 another step up stays on 2880. They count from
    // m_step, which typing does not move.
    m_step = std::clamp(m_step + (up ? 1 : -1), 0, kStepCount - 1);
    show(kSteps[m_step]);
}

void CPageTurnDlg::SaveAsDefault() {
    if (m_settings) m_settings->SetPageTurnAnticipation(m_ticks);
}

void CPageTurnDlg::RestoreDefault() {
    if (!m_settings) return;
    const int ticks = m_settings->GetPageTurnAnticipation();
    // The arrows must be placed again as well, or the next step would start from the old position.
    m_step = StepOf(ticks);
    show(ticks);
}

}  // namespace CX
