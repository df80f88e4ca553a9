/*
 * Shows messages and the page position in a row of panes and ties the page scroller to a view. A
 * timed message sets m_level to a nonzero value; while it stands, idle and bar texts are held
 * back, and its fill colour holds for a time, then fades in steps driven through OnTimer.
 * ClearTimedMessage goes back to m_normalText, the idle update shows m_currentText, and
 * m_savedText holds what was current before the timed message. UpdatePagePane remembers its view,
 * and OnPageScroll turns scroller actions into page changes on it.
 */
#include "app/shell/CustomStatusBar.h"

#include <QAbstractSlider>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "app/shell/PaneTimers.h"

namespace CX {

namespace {

// The leading space parts the hint from the message in the pane; the tooltip gives it a line of
// its own and trims it.
const QString kEscHint = QStringLiteral(" (Hit Esc to clear message.)");

// A count of 0 leaves the width free. With a font averaging 7 pixels, 4 characters give 7 * 4 + 14
// = 42 pixels.
QLabel* MakePane(QWidget* parent, int chars) {
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (chars > 0) label->setFixedWidth(QFontMetrics(label->font()).averageCharWidth() * chars + 14);
    return label;
}

}  // namespace

CCustomStatusBar::CCustomStatusBar(QWidget* parent, std::unique_ptr<CPaneTimers> timers)
    : QStatusBar(parent), m_timers(timers ? std::move(timers) : std::make_unique<CPaneTimers>()) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    m_timers->SetHandler([this](int id) { OnTimer(id); });

    m_message = MakePane(this, 0);
    // Without this the label would not paint the palette's Window colour, through which Redraw
    // shows the flash.
    m_message->setAutoFillBackground(true);
    m_message->setMinimumWidth(80);
    m_quick = MakePane(this, 4);
    m_track = MakePane(this, 12);
    m_location = MakePane(this, 8);
    m_pitch = MakePane(this, 3);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setFixedWidth(120);
    m_scroll->setFocusPolicy(Qt::TabFocus);
    m_scroll->setEnabled(false);
    m_page = MakePane(this, 19);

    // Stretch 1 gives this pane the width the others leave. Being permanent widgets, the panes are
    // not covered by QStatusBar's own temporary messages.
    addPermanentWidget(m_message, 1);
    for (QWidget* w :
         {static_cast<QWidget*>(m_quick), static_cast<QWidget*>(m_track), static_cast<QWidget*>(m_location),
          static_cast<QWidget*>(m_pitch), static_cast<QWidget*>(m_scroll), static_cast<QWidget*>(m_page)})
        addPermanentWidget(w);

    QObject::connect(m_scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { OnPageScroll(action); });
}

// The handler captures this, so it is taken off before the members go; no tick can then reach a
// half-destroyed bar.
CCustomStatusBar::~CCustomStatusBar() { m_timers->SetHandler(nullptr); }

void CCustomStatusBar::ShowText(const QString& text) { m_message->setText(text); }

void CCustomStatusBar::Redraw() {
    QPalette pal = m_message->palette();
    const QColor flash = FlashColor();
    // An invalid flash colour puts the bar's own background back, so ending a flash needs only
    // m_level = 0 and a Redraw.
    pal.setColor(QPalette::Window, flash.isValid() ? flash : palette().color(QPalette::Window));
    m_message->setPalette(pal);
    m_message->update();
}

QColor CCustomStatusBar::FlashColor() const {
    if (m_level == 0 || m_flashStep >= kFadeSteps) return {};
    QColor start = m_level == 1 ? QColor(255, 128, 128) : m_level == 2 ? QColor(255, 64, 64) : QColor(255, 255, 255);
    // The theme's background is the bar's own window colour.
    const QColor target = palette().color(QPalette::Window);
    // Integer blend per channel: from 64 towards 240 at step 12 it gives 64 + 176 * 12 / 24 = 152.
    // Step 0 is the pure start colour.
    auto mix = [this](int a, int b) { return a + (b - a) * m_flashStep / kFadeSteps; };
    return QColor(mix(start.red(), target.red()), mix(start.green(), target.green()), mix(start.blue(), target.blue()));
}

// A running timed message survives only when the text equals the one that was current before it,
// so repeating the same text does not cut it short. Another text, or null, ends it at once; null
// also empties the pane.
void CCustomStatusBar::SetMessage(const QString* text) {
    // A pending delayed message is dropped, or its timers would later overwrite or clear the newer
    // text.
    m_timers->Stop(kDelayedShowTimer);
    m_timers->Stop(kDelayedClearTimer);
    if (m_level != 0) {
        if (text && *text == m_savedText) {
            Redraw();
            return;
        }
        m_timers->Stop(kFadeDelayTimer);
        m_timers->Stop(kFadeStepTimer);
        m_level = 0;
    }
    if (text) {
        ShowText(*text);
        m_currentText = *text;
        m_message->setToolTip(*text + QLatin1Char('\n') + *text);
    } else {
        ShowText({});
        m_message->setToolTip({});
        m_currentText.clear();
    }
    Redraw();
}

void CCustomStatusBar::ShowTimedMessage(const QString& message, const QString* detail, int level) {
    m_timers->Stop(kDelayedShowTimer);
    m_timers->Stop(kDelayedClearTimer);
    // Used only for comparison in SetMessage and SetNormalText; it is not shown again from here.
    m_savedText = m_currentText;
    ShowText(message + kEscHint);
    QString tip = message;
    if (detail) tip += QLatin1Char('\n') + *detail;
    tip += QLatin1Char('\n') + kEscHint.trimmed();
    m_message->setToolTip(tip);
    m_level = level;
    m_flashStep = 0;
    // A message arriving during a fade starts over: full colour for 4000 ms, then 24 steps of 104
    // ms, about 6.5 seconds in all.
    m_timers->Stop(kFadeStepTimer);
    m_timers->Start(kFadeDelayTimer, kFadeDelayMs);
    // Kept without the hint, so once the fade is over the idle update shows the plain message.
    m_currentText = message;
    Redraw();
    if (m_trace) m_trace(message);
}

// Also ends a delayed message whose duration is over. The pane returns to the normal text, not to
// whatever was current before.
void CCustomStatusBar::ClearTimedMessage() {
    m_timers->Stop(kFadeDelayTimer);
    m_timers->Stop(kFadeStepTimer);
    m_level = 0;
    m_currentText = m_normalText;
    ShowText(m_normalText);
    m_message->setToolTip({});
    Redraw();
}

void CCustomStatusBar::ClearMessage() {
    m_timers->Stop(kDelayedShowTimer);
    m_timers->Stop(kDelayedClearTimer);
    // A timed message stays up; only a pending delayed message has been cancelled by now.
    if (m_level != 0) return;
    ShowText({});
    m_currentText.clear();
    m_normalText.clear();
    Redraw();
}

void CCustomStatusBar::SetNormalText(const QString& text) {
    m_timers->Stop(kDelayedShowTimer);
    m_timers->Stop(kDelayedClearTimer);
    if (m_level != 0) {
        // The text that was current before the timed message changes nothing, so the timed message
        // runs on.
        if (m_savedText == text) return;
        m_timers->Stop(kFadeDelayTimer);
        m_timers->Stop(kFadeStepTimer);
        m_level = 0;
    }
    ShowText(text);
    m_normalText = text;
    m_currentText = text;
    Redraw();
}

// The text is not recorded, so the next ShowIdleText puts m_currentText back over it.
void CCustomStatusBar::SetBarText(const QString& text) {
    // A timed message keeps its place until it is cleared or has faded.
    ShowText(m_level != 0 ? m_message->text() : text);
}

void CCustomStatusBar::ShowIdleText() {
    if (m_level == 0) ShowText(m_currentText);
}

// A second call replaces the pending text and duration. SetMessage, ShowTimedMessage, ClearMessage
// and SetNormalText cancel the wait, as each stops the show timer.
void CCustomStatusBar::ShowDelayedMessage(const QString& text, int delayMs, int durationMs) {
    m_delayedText = text;
    m_delayedDuration = durationMs;
    m_timers->Start(kDelayedShowTimer, delayMs);
}

bool CCustomStatusBar::IsReadyText() const {
    QString text = m_message->text();
    text.remove(QLatin1Char(' '));
    return text.isEmpty() || text == QLatin1String("Ready");
}

QString CCustomStatusBar::BarText() const { return m_message->text(); }
QString CCustomStatusBar::ToolTipText() const { return m_message->toolTip(); }

void CCustomStatusBar::OnTimer(int id) {
    switch (id) {
    case kDelayedShowTimer:
        m_timers->Stop(kDelayedShowTimer);
        SetMessage(&m_delayedText);
        // Must follow SetMessage, which stops this same timer.
        m_timers->Start(kDelayedClearTimer, m_delayedDuration);
        break;
    case kDelayedClearTimer:
        m_timers->Stop(kDelayedClearTimer);
        ClearTimedMessage();
        break;
    case kFadeDelayTimer:
        m_timers->Stop(kFadeDelayTimer);
        m_timers->Start(kFadeStepTimer, kFadeStepMs);
        Redraw();
        break;
    case kFadeStepTimer:
        // Nothing restarts the timer between steps, so the fade relies on it firing repeatedly
        // until stopped. Step 24 is the end.
        ++m_flashStep;
        if (m_flashStep > kFadeSteps - 1) {
            m_timers->Stop(kFadeStepTimer);
            m_level = 0;  // the text stays, now unprotected
        }
        Redraw();
        break;
    default:
        break;
    }
}

// kScrollPane has no label and gives null like an unknown id; SetPaneText then does nothing and
// PaneText answers an empty string.
QLabel* CCustomStatusBar::Pane(int pane) const {
    switch (pane) {
    case kMessagePane:
        return m_message;
    case kQuickCommandPane:
        return m_quick;
    case kTrackPane:
        return m_track;
    case kLocationPane:
        return m_location;
    case kPitchPane:
        return m_pitch;
    case kPagePane:
        return m_page;
    default:
        return nullptr;
    }
}

void CCustomStatusBar::SetQuickCommandPane(const QString& text) { m_quick->setText(text); }

void CCustomStatusBar::SetPaneText(int pane, const QString& text) {
    if (QLabel* label = Pane(pane)) {
        label->setText(text);
        if (pane == kPitchPane) label->setEnabled(!text.isEmpty());
    }
}

QString CCustomStatusBar::PaneText(int pane) const {
    QLabel* label = Pane(pane);
    return label ? label->text() : QString();
}

void CCustomStatusBar::ClearPagePane() { m_page->clear(); }

void CCustomStatusBar::UpdatePagePane(CShellView* view) {
    m_pageView = view;
    int index = 0;
    int count = 0;
    if (!view || !view->GetPageInfo(index, count)) {
        m_page->setText(QStringLiteral(" "));
        m_scroll->setEnabled(false);
        return;
    }
    const int first = view->IsPageView() ? view->FirstPageNumber() : 1;
    // With index 2 and count 10, a first page of 1 gives "page 3 of 10" and a first page of 5
    // gives "page 7 of 5 to 14". An unknown count leaves the total open and the scroller as it
    // was.
    QString text;
    if (count <= 0)
        text = QStringLiteral("page %1 of ...").arg(first + index);
    else if (first == 1)
        text = QStringLiteral("page %1 of %2").arg(index + 1).arg(count);
    else
        text = QStringLiteral("page %1 of %2 to %3").arg(first + index).arg(first).arg(first + count - 1);
    if (count > 0) {
        // Keeps listeners on the scroller from taking this refresh for a change of value by the
        // user.
        const QSignalBlocker block(m_scroll);
        m_scroll->setRange(0, count - 1);
        m_scroll->setPageStep(1);
        m_scroll->setSingleStep(1);
        m_scroll->setValue(index);
        m_scroll->setEnabled(true);
    }
    m_page->setText(text);
    m_page->setEnabled(true);
}

void CCustomStatusBar::OnPageScroll(int action) {
    // The QPointer turns null when the view is deleted, so a late scroller action ends here.
    CShellView* view = m_pageView;
    if (!view) return;
    int index = 0;
    int count = 0;
    if (!view->GetPageInfo(index, count) || count <= 0) return;
    // Steps count from the view's own page, not the scroller's value, and stop at the ends: at
    // index 9 of 10, a step forward gives min(9, 10) = 9.
    int page = index;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        page = std::max(0, index - 1);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        page = std::min(count - 1, index + 1);
        break;
    case QAbstractSlider::SliderMove:
        // During actionTriggered the slider position is already the new one, while value() is
        // still the old one.
        page = std::clamp(m_scroll->sliderPosition(), 0, count - 1);
        break;
    case QAbstractSlider::SliderToMinimum:
        page = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        page = count - 1;
        break;
    default:
        break;
    }
    view->GoToPage(page);
    view->update();
    UpdatePagePane(view);
    // The slider takes its position over as its value once the signal returns, so the position
    // must be the page chosen here.
    m_scroll->setSliderPosition(page);
    view->setFocus();
}

}  // namespace CX
