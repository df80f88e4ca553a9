/*
 * Asks for two tick limits, left and right, each in a spin control with a field for typing and
 * arrows that move through a fixed list of steps. A typed limit sets both the value and the
 * arrows' position. The results change only when OK can read a number from both fields.
 */
#include "app/dialogs/LyricAlignmentDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <vector>

#include "app/dialogs/DialogFields.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/dialogs/TickSpin.h"
#include "scrivel/foundation/NoteValue.h"

namespace CX {
namespace {

// Must stay in ascending order, since PositionForLimit takes the first step that is large enough.
const std::vector<int> kLyricAlignmentSteps = {30, 60, 120, 240, 480};
constexpr int kLyricAlignmentStart = 2;

}  // namespace

int CLyricAlignmentDlg::PositionForLimit(int limit) {
    // The product comes before the division, so 90 gives 360 and then 120; 4 / 3 on its own would
    // be 1. A rounded result of 120 selects position 2, and one above 480 the last, 4.
    const int grid = int(KE::RoundDownToGrid15(limit * 4 / 3));
    for (size_t i = 0; i < kLyricAlignmentSteps.size(); ++i)
        if (kLyricAlignmentSteps[i] >= grid) return int(i);
    return int(kLyricAlignmentSteps.size()) - 1;
}

int CLyricAlignmentDlg::NoteForLimit(int limit) { return int(KE::RoundToNoteGrid15(limit)); }

CLyricAlignmentDlg::CLyricAlignmentDlg(int left, int right, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_left(left), m_right(right) {
    setWindowTitle(QStringLiteral("Align Lyrics With Notes"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_leftSpin = new CTickSpin(kLyricAlignmentSteps, kLyricAlignmentStart, this);
    m_rightSpin = new CTickSpin(kLyricAlignmentSteps, kLyricAlignmentStart, this);
    grid->addWidget(new QLabel(QStringLiteral("Maximum alignmemnt to left:"), this), 0, 0);
    grid->addWidget(m_leftSpin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum alignmemnt to right:"), this), 1, 0);
    grid->addWidget(m_rightSpin, 1, 1);
    for (CTickSpin* spin : {m_leftSpin, m_rightSpin}) {
        spin->SetPreviewRule(&CLyricAlignmentDlg::NoteForLimit);
        // Captures the pointer by value because the callback can run after the loop variable is
        // gone. Text that is no number changes neither value nor position.
        spin->SetOnLeft([spin] {
            int limit = 0;
            bool ok = false;
            limit = spin->Edit()->text().trimmed().toInt(&ok);
            if (!ok) return;
            spin->SetValue(limit);
            spin->SetPosition(PositionForLimit(limit));
        });
    }
    // The arrows start on the value shown, so that the first step moves away from it.
    m_leftSpin->SetPosition(CTickSpin::PositionOf(kLyricAlignmentSteps, left, kLyricAlignmentStart));
    m_rightSpin->SetPosition(CTickSpin::PositionOf(kLyricAlignmentSteps, right, kLyricAlignmentStart));
    m_leftSpin->SetValue(left);
    m_rightSpin->SetValue(right);
    AddDialogButtons(this, layout);
}

void CLyricAlignmentDlg::accept() {
    int left = 0, right = 0;
    // Both fields must be read successfully before either member changes.
    if (!ReadIntegerField(m_leftSpin->Edit(), left, this) || !ReadIntegerField(m_rightSpin->Edit(), right, this))
        return;
    m_left = left;
    m_right = right;
    CDialogWithHelp::accept();
}

}  // namespace CX
