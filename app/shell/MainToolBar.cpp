/*
 * Builds and runs the toolbar above the score view. Construction makes no buttons: BuildButtons
 * walks ButtonIds once, AddButton turns an id into an action or an embedded widget kept in
 * m_actions, and MakeIcons later works off m_iconsToMake. Clicks pass through OnTriggered to the
 * frame, while tempo scale and volume leave through sink callbacks. State flows back through
 * OnIdleUpdate, which reads the tempo while stopped, and UpdateButtonStates, which derives pressed
 * looks and tooltips. Percent, figure, beat and clock live in members, so they can be set before
 * the buttons exist.
 */
#include "app/shell/MainToolBar.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ShellView.h"

namespace CX {

namespace {

// Rounds as Windows' MulDiv does: half away from zero.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // A zero divisor answers -1 instead of dividing.
    if (c == 0) return -1;
    const std::int64_t p = a * b;
    const std::int64_t half = std::llabs(c) / 2;
    // C++ division truncates toward zero, so half the divisor is first added in the direction away
    // from zero. With c = 2, half is 1: 7 becomes 8 / 2 = 4 and -7 becomes -8 / 2 = -4.
    const std::int64_t r = ((p < 0) != (c < 0)) ? (p - (p < 0 ? half : -half)) / c : (p + (p < 0 ? -half : half)) / c;
    return int(r);
}

// An empty themeIcon means no desktop icon is looked up, and SP_CustomBase as the fallback means
// the style has no picture to offer; MakeIcons tests for both.
struct SButton {
    int id;
    const char* text;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
};

// Text, desktop icon name and the style's own icon for the plain buttons.
constexpr SButton kButtons[] = {
    {CommandId::ToolbarGoToStart, "Start", "media-skip-backward", QStyle::SP_MediaSkipBackward},
    {CommandId::ToolbarPreviousPage, "Back", "go-previous", QStyle::SP_MediaSeekBackward},
    {CommandId::ToolbarPlay, "Play", "media-playback-start", QStyle::SP_MediaPlay},
    {CommandId::ToolbarRecord, "Record", "media-record", QStyle::SP_DialogNoButton},
    {CommandId::ToolbarStop, "Stop", "media-playback-stop", QStyle::SP_MediaStop},
    {CommandId::ToolbarNextPageOrFastForward, "Next", "media-seek-forward", QStyle::SP_MediaSeekForward},
    {CommandId::ToolbarGoToEnd, "End", "media-skip-forward", QStyle::SP_MediaSkipForward},
    {CommandId::ToolbarMetronome, "Metronome", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarWindowView, "Window view", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarPageView, "Page view", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarRegionSelectMode, "Region", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarSelectMode, "Select", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarAddMode, "Add", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarStepTime, "Step time", "", QStyle::SP_CustomBase},
    {CommandId::ToolbarUndo, "Undo", "edit-undo", QStyle::SP_CustomBase},
    {CommandId::ToolbarRedo, "Redo", "edit-redo", QStyle::SP_CustomBase},
    {CommandId::ToolbarZoomIn, "Zoom in", "zoom-in", QStyle::SP_CustomBase},
    {CommandId::ToolbarZoomOut, "Zoom out", "zoom-out", QStyle::SP_CustomBase},
};

// Null for ids outside the table, such as the tempo figure, so callers must test the result.
const SButton* FindButton(int id) {
    for (const SButton& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

// A note of the beat: head, stem, flags and a dot as the beat length needs.
QIcon BeatIcon(int beatLength) {
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(ink);
    // Lengths are in ticks with 480 to a quarter note, so from 960, a half note, the head is drawn
    // hollow.
    const bool open = beatLength >= 960;
    const bool dotted = beatLength == 360 || beatLength == 720;
    // 60 gives three flags, 120 two and 240 one, while 480 and longer give none. The dotted 360
    // comes out as 0 here and gets its single flag on the next line.
    const int flags = beatLength <= 60 ? 3 : beatLength <= 120 ? 2 : beatLength <= 360 && beatLength != 360 ? 1 : 0;
    const int flagCount = beatLength == 360 ? 1 : flags;
    p.save();
    // The origin moves to the centre of the head so that the tilt turns the ellipse about itself.
    // The restore below also brings back the filled brush that a hollow head switches off.
    p.translate(7, 15);
    p.rotate(-20);
    if (open) p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(-4, -2.6, 8, 5.2));
    p.restore();
    p.drawLine(QPointF(10.6, 14), QPointF(10.6, 2));
    // Each further flag starts 3.5 pixels lower on the stem, which runs from y = 14 up to y = 2.
    for (int i = 0; i < flagCount; ++i) {
        QPainterPath flag;
        flag.moveTo(10.6, 2 + i * 3.5);
        flag.cubicTo(12, 6 + i * 3.5, 16, 6 + i * 3.5, 14, 11 + i * 3.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flag);
    }
    // The flag loop may have left the brush empty, so the dot sets it again to be filled.
    if (dotted) {
        p.setBrush(ink);
        p.drawEllipse(QRectF(14, 13, 2.6, 2.6));
    }
    return QIcon(pix);
}

// The outline and the pendulum follow the palette's text colour; the body's brown is fixed.
QIcon MetronomeIcon() {
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    QPainterPath body;
    body.moveTo(6, 18);
    body.lineTo(8.5, 2);
    body.lineTo(11.5, 2);
    body.lineTo(14, 18);
    body.closeSubpath();
    p.setPen(QPen(ink, 1.2));
    p.setBrush(QColor(200, 150, 90));
    p.drawPath(body);
    p.setPen(QPen(ink, 1.6));
    p.drawLine(QPointF(10, 15), QPointF(15, 4));
    return QIcon(pix);
}

// The buttons no desktop icon fits: drawn in the window's text colour.
QIcon DrawnIcon(int id) {
    // All shapes are laid out on a transparent 20 by 20 canvas, the same size as the bar's icon
    // size, so they are not scaled at that size.
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case CommandId::ToolbarRegionSelectMode:  // region: a dashed frame around a note
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        p.setPen(QPen(ink, 1.4));
        p.setBrush(ink);
        p.drawEllipse(QRectF(6, 10, 5, 4));
        p.drawLine(QPointF(10.6, 12), QPointF(10.6, 5));
        break;
    case CommandId::ToolbarSelectMode: {  // select: the mouse pointer
        QPainterPath arrow;
        arrow.moveTo(5, 2);
        arrow.lineTo(5, 16);
        arrow.lineTo(8.5, 12.5);
        arrow.lineTo(11, 18);
        arrow.lineTo(13, 17);
        arrow.lineTo(10.5, 11.5);
        arrow.lineTo(15, 11.5);
        arrow.closeSubpath();
        p.setBrush(QApplication::palette().color(QPalette::Base));
        p.drawPath(arrow);
        break;
    }
    case CommandId::ToolbarAddMode:  // add: a pencil
        p.save();
        // The pencil is drawn upright around the origin and then turned by 45 degrees about the
        // canvas centre. Its tip at (0, 8) lands near (4.3, 15.7), so it points to the lower left.
        p.translate(10, 10);
        p.rotate(45);
        p.drawRect(QRectF(-2.5, -8, 5, 12));
        p.drawLine(QPointF(-2.5, 4), QPointF(0, 8));
        p.drawLine(QPointF(2.5, 4), QPointF(0, 8));
        p.restore();
        break;
    case CommandId::ToolbarStepTime:  // step-time entry: piano keys
        p.drawRect(QRectF(2.5, 4.5, 15, 12));
        for (double x : {6.25, 10.0, 13.75}) p.drawLine(QPointF(x, 4.5), QPointF(x, 16.5));
        p.setBrush(ink);
        // The black keys are 2.4 wide and start about 1.2 left of the dividers above, so each sits
        // across one: 8.8 + 1.2 = 10.
        for (double x : {5.0, 8.8, 12.5}) p.drawRect(QRectF(x, 4.5, 2.4, 7));
        break;
    case CommandId::ToolbarUndo:
    case CommandId::ToolbarRedo: {  // undo and redo: a bent arrow
        // Redo is undo mirrored: x becomes 20 - x, which moves the arrow's point from x = 4 to x =
        // 16. The transform must be set before anything is drawn.
        if (id == CommandId::ToolbarRedo) {
            p.translate(20, 0);
            p.scale(-1, 1);
        }
        QPainterPath bend;
        bend.moveTo(4, 8);
        bend.cubicTo(9, 3, 18, 5, 16, 14);
        p.drawPath(bend);
        p.drawLine(QPointF(4, 8), QPointF(4, 3));
        p.drawLine(QPointF(4, 8), QPointF(9, 8.5));
        break;
    }
    case CommandId::ToolbarZoomIn:
    case CommandId::ToolbarZoomOut:  // zoom: a magnifier with plus or minus
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
        // Both zoom pictures share the horizontal bar; the upright one turns the minus into a
        // plus.
        if (id == CommandId::ToolbarZoomIn) p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
        break;
    case CommandId::ToolbarWindowView:  // window view: a window with its title bar
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        p.setBrush(ink);
        p.drawRect(QRectF(2.5, 3.5, 15, 3));
        break;
    case CommandId::ToolbarPageView: {  // page view: a sheet with a folded corner and staff lines
        QPainterPath page;
        page.moveTo(4.5, 2.5);
        page.lineTo(12, 2.5);
        page.lineTo(15.5, 6);
        page.lineTo(15.5, 17.5);
        page.lineTo(4.5, 17.5);
        page.closeSubpath();
        p.setBrush(QApplication::palette().color(QPalette::Base));
        p.drawPath(page);
        p.setPen(QPen(ink, 0.8));
        for (double y : {8.0, 10.0, 12.0, 14.0}) p.drawLine(QPointF(6.5, y), QPointF(13.5, y));
        break;
    }
    // A null icon tells MakeIcons that nothing is drawn for this id, so it can go on to the
    // style's icon or to plain text.
    default:
        return {};
    }
    return QIcon(pix);
}

}  // namespace

// The order here is the order on the bar. ShowMinimalButtons relies on the first three entries, so
// moving them changes what the minimal bar shows. The percent label and percent sign are listed
// although AddButton makes nothing for them.
const std::vector<int>& CMainToolBar::ButtonIds() {
    static const std::vector<int> ids = {CommandId::ToolbarSongTime,
                                         CommandId::ToolbarGoToStart,
                                         CommandId::ToolbarPreviousPage,
                                         CommandId::ToolbarPlay,
                                         CommandId::ToolbarRecord,
                                         CommandId::ToolbarStop,
                                         CommandId::ToolbarNextPageOrFastForward,
                                         CommandId::ToolbarGoToEnd,
                                         0,
                                         CommandId::ToolbarMetronome,
                                         CommandId::ToolbarTempo,
                                         CommandId::ToolbarTempoPercentLabel,
                                         CommandId::ToolbarPercentSign,
                                         CommandId::ToolbarTempoSpin,
                                         0,
                                         CommandId::ToolbarVolume,
                                         0,
                                         CommandId::ToolbarWindowView,
                                         CommandId::ToolbarPageView,
                                         0,
                                         CommandId::ToolbarRegionSelectMode,
                                         CommandId::ToolbarSelectMode,
                                         CommandId::ToolbarAddMode,
                                         CommandId::ToolbarStepTime,
                                         0,
                                         CommandId::ToolbarUndo,
                                         CommandId::ToolbarRedo,
                                         0,
                                         CommandId::ToolbarZoomIn,
                                         CommandId::ToolbarZoomOut};
    return ids;
}

// The frame may be null; each use in this class tests it first. Icon-only is the default look,
// which AddButton changes for the tempo figure and MakeIcons for buttons left without a picture.
CMainToolBar::CMainToolBar(CMainFrame* frame, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent), m_frame(frame) {
    setObjectName(QStringLiteral("MainToolBar"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(20, 20));
}

void CMainToolBar::BuildButtons() {
    if (m_built) return;
    // Set before the work starts, so a call that comes back here while the bar is being filled
    // returns at once instead of adding the buttons twice.
    m_built = true;
    for (int id : ButtonIds()) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        AddButton(id);
    }
    // Values set before the widgets existed were only stored, so the tempo figure, the clock and
    // the button states are now put on show from the members.
    UpdateTempoFigure();
    // A clock at 0:00 until playback, so the box never reads as an empty hole.
    ShowSongTime(m_songSeconds, m_songBlank);
    UpdateButtonStates();
    // A bar still hidden leaves its pictures queued; setVisible or showEvent makes them later.
    if (!isHidden()) MakeIcons();
}

// Asking for an action makes the buttons if need be, hence the const_cast. Code that must not
// trigger the build uses made() instead. Null for an id that has no button.
QAction* CMainToolBar::Action(int id) const {
    const_cast<CMainToolBar*>(this)->BuildButtons();
    return made(id);
}

QSpinBox* CMainToolBar::PercentBox() const {
    const_cast<CMainToolBar*>(this)->BuildButtons();
    return m_percent;
}

QSlider* CMainToolBar::VolumeSlider() const {
    const_cast<CMainToolBar*>(this)->BuildButtons();
    return m_volume;
}

void CMainToolBar::AddButton(int id) {
    // The label and "%" of the percentage are the spin box's own number and suffix.
    if (id == CommandId::ToolbarTempoPercentLabel || id == CommandId::ToolbarPercentSign) return;
    QAction* action = nullptr;
    // Ids with their own widget are handled one by one; the rest fall through to the plain button
    // at the end. The widgets' actions are stored too, so made() finds them as well.
    if (id == kSongTime) {
        m_songTime = new QLabel(this);
        m_songTime->setObjectName(QStringLiteral("SongTime"));
        m_songTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_songTime->setMinimumWidth(56);
        // In a fixed-width font the digits keep their places as the clock runs.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setBold(true);
        m_songTime->setFont(mono);
        action = addWidget(m_songTime);
    } else if (id == CommandId::ToolbarTempoSpin) {
        m_percent = new QSpinBox(this);
        m_percent->setObjectName(QStringLiteral("TempoPercent"));
        // The range must come before the value: a new spin box stops at 99 and would cut the
        // starting 100 down. Both are set before the connection, so filling the box does not count
        // as a change by the user.
        m_percent->setRange(kMinPercent, kMaxPercent);
        m_percent->setValue(m_tempoPercent);
        m_percent->setSuffix(QStringLiteral(" %"));
        m_percent->setAlignment(Qt::AlignRight);
        connect(m_percent, &QSpinBox::valueChanged, this, [this](int value) {
            if (value == m_tempoPercent) return;
            // Stored first, because ApplyTempoScale and UpdateTempoFigure both read
            // m_tempoPercent.
            m_tempoPercent = value;
            ApplyTempoScale();
            UpdateTempoFigure();
        });
        action = addWidget(m_percent);
    } else if (id == CommandId::ToolbarVolume) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(2);
        auto* minus = new QLabel(QStringLiteral("Vol-"), box);
        auto* plus = new QLabel(QStringLiteral("Vol+"), box);
        m_volume = new QSlider(Qt::Horizontal, box);
        m_volume->setObjectName(QStringLiteral("VolumeSlider"));
        m_volume->setRange(0, 100);
        // Set before the connection below, so the starting volume is not sent to the sink.
        m_volume->setValue(50);
        m_volume->setPageStep(10);
        m_volume->setFixedWidth(100);
        row->addWidget(minus);
        row->addWidget(m_volume);
        row->addWidget(plus);
        connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
            // The sink is looked up at each change, so it may be set or replaced after the slider
            // is made.
            if (m_volumeSink) m_volumeSink(value);
        });
        action = addWidget(box);
    } else if (id == kTempoFigure) {
        action = addAction(QString());
        // The figure itself is text, so this button shows it next to the beat note. Its picture
        // comes from UpdateTempoFigure, which is why the id is not queued for MakeIcons.
        if (QToolButton* button = qobject_cast<QToolButton*>(widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(action, &QAction::triggered, this, [this] { OnTriggered(kTempoFigure); });
    } else {
        const SButton* b = FindButton(id);
        // An id missing from kButtons still gets a working button, labelled with its number.
        action = addAction(b ? QString::fromLatin1(b->text) : QString::number(id));
        m_iconsToMake.push_back(id);
        connect(action, &QAction::triggered, this, [this, id] { OnTriggered(id); });
    }
    action->setData(id);
    m_actions.insert(id, action);
}

void CMainToolBar::setVisible(bool visible) {
    // While the frame itself is not visible the build is put off; showEvent does it at the latest.
    if (visible && m_frame && m_frame->isVisible()) BuildButtons();
    // Does nothing while no buttons are made, since the queue is then empty.
    if (visible) MakeIcons();
    QToolBar::setVisible(visible);
}

void CMainToolBar::showEvent(QShowEvent* e) {
    BuildButtons();
    MakeIcons();
    QToolBar::showEvent(e);
}

void CMainToolBar::MakeIcons() {
    // Taking the whole queue at once leaves it empty, so each picture is made a single time
    // however often the bar is shown.
    const QVector<int> ids = std::exchange(m_iconsToMake, {});
    for (int id : ids) {
        QAction* action = made(id);
        if (!action) continue;
        const SButton* b = FindButton(id);
        QIcon icon;
        // The picture is sought in order: the drawn metronome, the desktop theme with the drawn
        // shape as its substitute, the drawn shape alone, then the style's icon, and last the
        // button's text. Start, for example, has no drawn shape, so without a theme icon it takes
        // SP_MediaSkipBackward.
        if (id == kMetronome)
            icon = MetronomeIcon();
        else if (b && *b->themeIcon)
            icon = QIcon::fromTheme(QString::fromLatin1(b->themeIcon), DrawnIcon(id));
        else
            icon = DrawnIcon(id);
        if (icon.isNull() && b && b->fallback != QStyle::SP_CustomBase) icon = style()->standardIcon(b->fallback);
        action->setIcon(icon);
        // The bar shows icons only, so a button without one would be blank; it switches to its
        // text.
        if (icon.isNull())
            if (QToolButton* button = qobject_cast<QToolButton*>(widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

// Null for the clock, the percent box and the volume, whose widgets are not tool buttons.
QToolButton* CMainToolBar::Button(int id) const {
    QAction* action = Action(id);
    return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}

void CMainToolBar::OnTriggered(int id) {
    // The metronome goes straight to the frame because the command id alone could not tell it
    // whether Ctrl was held. With another kind of frame it is sent on like any other command.
    if (id == kMetronome) {
        auto* frame = dynamic_cast<CCantrixMainFrame*>(m_frame);
        if (frame) {
            frame->OnMetronome(QApplication::keyboardModifiers() & Qt::ControlModifier);
            UpdateButtonStates();
            return;
        }
    }
    if (m_frame) m_frame->OnCmdMsg(id);
    // Qt flips a checkable button on each click, whatever the command did. The refresh sets it
    // back to the real state, for instance when the frame refused the command.
    UpdateButtonStates();
}

bool CMainToolBar::OnCommand(int id) {
    if (id != kTempoFigure) return false;
    // Still answers true, so the command counts as handled even when no dialog opens.
    if (!m_frame || m_frame->RequireOpenScore()) return true;
    if (m_tempoDialog) m_tempoDialog(m_tempoPercent);
    return true;
}

void CMainToolBar::ShowMinimalButtons() {
    BuildButtons();
    const QList<QAction*> all = actions();
    // Counts actions, separators included: 0 is the clock, 1 Start and 2 Back, and everything from
    // 3 on is hidden.
    for (int i = 3; i < all.size(); ++i) all[i]->setVisible(false);
}

// ---- tempo percent

void CMainToolBar::SetTempoPercent(int percent) {
    // Out-of-range requests are brought to the nearest limit: 5 becomes 10 and 400 becomes 300.
    // The lower limit also keeps the division below away from zero.
    m_tempoPercent = std::clamp(percent, kMinPercent, kMaxPercent);
    if (m_percent) {
        // Without the block the box's handler could run too, sending the scale a second time and
        // moving the focus to the score.
        const QSignalBlocker block(m_percent);
        m_percent->setValue(m_tempoPercent);
    }
    // The scale stretches time, so it is the inverse of the percent: 50 gives 2.0 and 200 gives
    // 0.5. While stopped nothing is sent and the percent is just kept.
    if (m_frame && !m_frame->IsStopped() && m_scaleSink) m_scaleSink(100.0 / m_tempoPercent);
    UpdateTempoFigure();
}

void CMainToolBar::StepTempoPercent(int how) {
    const int now = GetTempoPercent();
    // SetTempoPercent clamps, so stepping up at 300 or down at 10 stays put. Every other value of
    // how resets to 100.
    SetTempoPercent(how == 0 ? now + 1 : how == 1 ? now - 1 : 100);
}

int CMainToolBar::GetTempoPercent() const { return m_percent ? m_percent->value() : m_tempoPercent; }

void CMainToolBar::ApplyTempoScale() {
    if (!m_frame || m_frame->IsStopped()) return;
    if (m_scaleSink) m_scaleSink(100.0 / m_tempoPercent);
    // Gives the keyboard back to the score after the percent box was used, so further keys do not
    // land in the box.
    if (CShellView* view = m_frame->GetActiveScoreView()) view->setFocus();
}

// ---- tempo figure

int CMainToolBar::TempoFigure(int microsPerQuarter, int beatLength) {
    // Whole milliseconds are used, so the rest is dropped: 416999 counts as 416. The floor of 1
    // keeps the divisor from becoming zero.
    const int ms = std::max(1, microsPerQuarter / 1000);
    if (beatLength <= 0) beatLength = 480;
    // 60000 ms a minute over the length of one beat, scaled from the 480-tick quarter. For 500000
    // microseconds, a quarter beat gives 28800000 / 240000 = 120 and a beat of 360 gives 160. The
    // cast keeps ms * beatLength from overflowing an int.
    return MulDiv(60000, 480, std::int64_t(ms) * beatLength);
}

int CMainToolBar::BeatIconCommand(int beatLength) {
    switch (beatLength) {
    case 60:
        return CommandId::ToolbarBeatIcon4032;
    case 120:
        return CommandId::ToolbarBeatIcon4031;
    case 240:
        return CommandId::ToolbarBeatIcon4022;
    case 360:
        return CommandId::ToolbarBeatIcon4030;
    case 720:
        return CommandId::ToolbarTempoSpin;
    case 960:
        return CommandId::ToolbarBeatIcon4020;
    // A quarter note, and any length without a picture of its own.
    default:
        return CommandId::ToolbarBeatIcon4021;
    }
}

void CMainToolBar::ShowTempo(int microsPerQuarter, int beatLength) {
    // A missing beat length keeps the beat shown last rather than falling back to a quarter.
    if (beatLength <= 0) beatLength = m_beatLength;
    // Before the buttons are made only the beat is kept; its picture comes with them.
    QAction* action = made(kTempoFigure);
    // This runs on idle updates, so the note is redrawn just when the beat has changed or no
    // picture is set yet.
    if (beatLength != m_beatLength || (action && action->icon().isNull())) {
        m_beatLength = beatLength;
        m_iconCommand = BeatIconCommand(beatLength);
        if (action) action->setIcon(BeatIcon(beatLength));
    }
    // Kept without the percentage; TempoText applies that each time, so repeated percent changes
    // do not add up.
    m_figure = TempoFigure(microsPerQuarter, beatLength);
    UpdateTempoFigure();
}

void CMainToolBar::UpdateTempoFigure() {
    if (QAction* action = made(kTempoFigure)) {
        // Covers the first call after the build, when the beat may have been set before the button
        // existed.
        if (action->icon().isNull()) {
            m_iconCommand = BeatIconCommand(m_beatLength);
            action->setIcon(BeatIcon(m_beatLength));
        }
        action->setText(TempoText());
    }
}

// A figure of 120 at 75 percent reads "= 90".
QString CMainToolBar::TempoText() const { return QStringLiteral("= %1").arg(MulDiv(m_figure, m_tempoPercent, 100)); }

void CMainToolBar::OnIdleUpdate() {
    // The source is asked only while stopped with a score view active; otherwise the figure is
    // left as it is. A false answer from the source also leaves it alone.
    if (m_frame && m_frame->GetActiveScoreView() && m_frame->IsStopped() && m_tempoSource) {
        int micros = 0;
        int beat = 0;
        if (m_tempoSource(micros, beat)) ShowTempo(micros, beat);
    }
    UpdateButtonStates();
}

// ---- volume

void CMainToolBar::StepVolume(int how) {
    // Needed because the slider is used below without a null test.
    BuildButtons();
    const int now = GetVolume();
    // The slider's own change signal carries the new value to the sink. From 99 a step up gives
    // 100; a further one changes nothing, so the sink is not called.
    m_volume->setValue(how == 0 ? std::min(100, now + 2) : how == 1 ? std::max(0, now - 2) : 50);
}

// Before the slider exists this is the value it will start with.
int CMainToolBar::GetVolume() const { return m_volume ? m_volume->value() : 50; }

// ---- song clock

void CMainToolBar::ShowSongTime(int seconds, bool blank) {
    m_songSeconds = seconds;
    m_songBlank = blank;
    // The time is already stored, so BuildButtons can show it once the label is there.
    if (!m_songTime) return;
    const int total = std::abs(seconds);
    // Minutes are not turned into hours: 125 reads 2:05 and 3600 reads 60:00. A negative time
    // shows no minus sign, so -5 reads 0:05 and only the red colour tells it apart.
    m_songTime->setText(blank ? QString()
                              : QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0')));
    m_songTime->setStyleSheet(
        QStringLiteral("QLabel { background: black; color: %1; padding: 1px 5px; border-radius: 2px; }")
            .arg(SongTimeColor().name()));
}

QString CMainToolBar::SongTimeText() const {
    const_cast<CMainToolBar*>(this)->BuildButtons();
    return m_songTime ? m_songTime->text() : QString();
}

QColor CMainToolBar::SongTimeColor() const { return m_songSeconds < 0 ? QColor(255, 0, 0) : QColor(0, 255, 0); }

// ---- button states

void CMainToolBar::SetButtonTip(int id, const QString& text) {
    // Goes through made() because UpdateButtonStates also runs from the idle update: using
    // Action() here would build the buttons of a bar that was never shown.
    if (QAction* action = made(id)) action->setToolTip(text);
}

void CMainToolBar::SetPressed(int id, bool on) {
    if (QAction* action = made(id)) {
        // An action must be checkable before it can be checked. Setting the check does not fire
        // triggered, so updating the look never runs the command.
        action->setCheckable(true);
        action->setChecked(on);
    }
}

void CMainToolBar::UpdateButtonStates() {
    // With no frame, or one of another kind, the mode counts as 0 without region, which shows
    // Select as pressed.
    auto* frame = dynamic_cast<CCantrixMainFrame*>(m_frame);
    CShellView* view = m_frame ? m_frame->GetActiveScoreView() : nullptr;
    const bool playing = m_frame && !m_frame->IsStopped();
    const bool recording = m_recording && m_recording();
    const int mode = frame ? frame->MouseMode() : 0;
    const bool region = frame && frame->IsRegionSelect();

    SetButtonTip(CommandId::ToolbarStop, QStringLiteral("Stop playback"));
    SetButtonTip(CommandId::ToolbarPreviousPage, QStringLiteral("Go back one page"));
    SetButtonTip(CommandId::ToolbarGoToStart, QStringLiteral("Go to start of song (Ctrl + Home)"));
    SetButtonTip(CommandId::ToolbarGoToEnd, QStringLiteral("Go to end of song (Ctrl + End)"));
    // Select and Region share mode 0 and differ by the region flag; 1 is Add and 2 is Step time.
    // At most one of the four is therefore pressed.
    SetPressed(CommandId::ToolbarSelectMode, mode == 0 && !region);
    SetButtonTip(CommandId::ToolbarSelectMode,
                 QStringLiteral("Enter Select Mode, then use the mouse to select objects (ENTER key or right "
                                "mouse-click anywhere)"));
    SetPressed(CommandId::ToolbarAddMode, mode == 1);
    SetButtonTip(CommandId::ToolbarAddMode,
                 QStringLiteral("Enter Add Mode, then use the mouse to add objects  (ENTER key or right "
                                "mouse-click anywhere)"));
    SetPressed(CommandId::ToolbarRegionSelectMode, mode == 0 && region);
    SetButtonTip(CommandId::ToolbarRegionSelectMode,
                 QStringLiteral("Enter Region Select Mode (double right-click mouse anywhere)"));
    // Without a view neither this button nor Page view is pressed.
    SetPressed(CommandId::ToolbarWindowView, view && !view->IsPageView());
    SetButtonTip(CommandId::ToolbarWindowView,
                 QStringLiteral("Window View, where the page size is set to the window size"));
    SetPressed(CommandId::ToolbarPageView, view && view->IsPageView());
    SetButtonTip(CommandId::ToolbarPageView,
                 QStringLiteral("Page View, where the page size is set to the printer paper size"));
    if (m_songTime) m_songTime->setToolTip(QStringLiteral("Song time (minute:second) during playback"));
    SetPressed(CommandId::ToolbarPlay, playing);
    SetButtonTip(CommandId::ToolbarPlay,
                 playing ? QStringLiteral("Click to stop playback in progress") : QStringLiteral("Start playback"));
    if (view) {
        // Without a query the tempo counts as normal, so fast forward does not show.
        const double scale = m_scaleQuery ? m_scaleQuery() : 1.0;
        // The highest percent, 300, gives a scale of 100 / 300 = 0.33, so the percentage sent from
        // this bar does not reach the fast-forward mark by itself.
        SetPressed(CommandId::ToolbarNextPageOrFastForward, playing && scale < 0.201);
        SetButtonTip(CommandId::ToolbarNextPageOrFastForward,
                     !playing         ? QStringLiteral("Advance one page, or Fast Forward during playback")
                     : scale >= 0.201 ? QStringLiteral("Fast Forward (play very fast)")
                                      : QStringLiteral("Click to stop Fast Forward"));
    } else {
        // Only the pressed look is cleared here; the tooltip keeps its last text until there is a
        // view again.
        SetPressed(CommandId::ToolbarNextPageOrFastForward, false);
    }
    SetPressed(CommandId::ToolbarRecord, view && recording);
    SetButtonTip(CommandId::ToolbarRecord,
                 recording ? QStringLiteral("Click to stop recording") : QStringLiteral("Start recording"));
    const bool metronome = m_frame && m_frame->IsMetronomeOn();
    SetPressed(CommandId::ToolbarMetronome, metronome);
    SetButtonTip(CommandId::ToolbarMetronome,
                 metronome ? QStringLiteral("Click to turn off metronome (qmet). Ctrl + M to set metronome properties.")
                           : QStringLiteral("Turn on metronome (qmet). Ctrl + M to set metronome properties"));
    SetPressed(CommandId::ToolbarStepTime, mode == 2);
    SetButtonTip(CommandId::ToolbarStepTime,
                 mode == 2 ? QStringLiteral("Leave Step-Time Record Mode to normal point-and-click mode to add "
                                            "notes (S+ENTER)")
                           : QStringLiteral("Enter Step-Time Record Mode to enter notes slowly from a MIDI "
                                            "keyboard (S+ENTER)"));
    // The percent box, like the clock and the volume slider, gets its tooltip on the widget
    // itself, and only once it has been made.
    if (m_percent)
        m_percent->setToolTip(QStringLiteral("Temporarily increase or decrease tempo as a percentage of normal tempo"));
    if (m_volume) m_volume->setToolTip(QStringLiteral("Increase or decrease volume for the currently selected staves"));
    SetButtonTip(kTempoFigure, QStringLiteral("Tempo after the percentage adjustment.  Click to edit tempo."));
    SetButtonTip(CommandId::ToolbarZoomIn,
                 QStringLiteral("Zoom in so that notes are larger, but fewer notes can be seen"));
    SetButtonTip(CommandId::ToolbarZoomOut,
                 QStringLiteral("Zoom out so that notes are smaller, but more notes can be seen"));
}

}  // namespace CX
