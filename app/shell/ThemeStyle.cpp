/*
 * Draws toolbars, the buttons in them and the menu bar from the palette in the style option, and
 * passes the rest to the base style. The drawing methods handle their few elements and return
 * early; whatever falls through reaches QProxyStyle. Button size and bar metrics are set here too,
 * so that the drawn shapes and the layout agree. The test for being inside a bar walks up the
 * widget's parents, so it needs the widget and not just the option.
 */
#include "app/shell/ThemeStyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

namespace CX {

namespace {

// Starts at the parent, so a toolbar is not inside itself; a null widget gives false.
bool insideBar(const QWidget* widget) {
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (qobject_cast<const QToolBar*>(w)) return true;
    return false;
}

// A tool button anywhere inside a bar (the palette's tab arrows too): the
// only buttons the theme draws.
bool inBar(const QWidget* widget) { return qobject_cast<const QToolButton*>(widget) && insideBar(widget); }

// Border and padding of a bar's button, each side, as the bars always had them.
constexpr int kButtonFrame = 1;
constexpr int kButtonPadding = 2;

}  // namespace

// A proxy style takes ownership of its base, so the application's live style is not passed on; a
// new one of the same name is made instead.
CThemeStyle::CThemeStyle(QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QApplication::style()->name())) {}

void CThemeStyle::Install() {
    // The type check keeps a second call from wrapping one theme style in another.
    if (!dynamic_cast<CThemeStyle*>(QApplication::style())) QApplication::setStyle(new CThemeStyle);
}

void CThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == PE_PanelButtonTool && inBar(widget)) {
        const bool enabled = option->state & State_Enabled;
        const bool down = option->state & (State_Sunken | State_On);
        const bool hovered = option->state & State_MouseOver;
        // An idle or disabled button gets no panel, even when checked, and the bar's gradient
        // shows through.
        if (!enabled || !(down || hovered)) return;
        // The Active group is asked for by name, so the colours stay the same when the window
        // loses focus.
        const QColor button = option->palette.color(QPalette::Active, QPalette::Button);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Window).darker(150));
        // darker(120) divides the colour's brightness by 1.2: a value of 240 becomes 200.
        painter->setBrush(down ? button.darker(120) : button);
        // The half pixel inset puts the one pixel outline on pixel centres: a 24 pixel wide button
        // at 0 is outlined from 0.5 to 23.5, sharp and within its rectangle.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    const QColor window = option->palette.color(QPalette::Active, QPalette::Window);
    switch (element) {
    case CE_ToolBar: {
        const QRect r = option->rect;
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, window);
        fill.setColorAt(1, window.darker(115));
        painter->fillRect(r, fill);
        // bottom() is the last row inside the rectangle, so a bar 30 pixels high from 0 has its
        // line on row 29, over the gradient.
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), window.darker(150));
        return;
    }
    case CE_TabBarTabShape:
        // The palette's tabs keep the plain colours, not the bars'.
        if (insideBar(widget))
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                // The option is const and belongs to the caller, so the palette is changed in a
                // copy.
                QStyleOptionTab plain = *tab;
                plain.palette = QApplication::palette();
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        break;
    case CE_MenuBarEmptyArea:
        painter->fillRect(option->rect, window);
        return;
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // A disabled item stays flat even when selected.
            const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
            painter->fillRect(item->rect, selected ? item->palette.color(QPalette::Active, QPalette::Button) : window);
            QPalette palette = item->palette;
            if (selected) palette.setColor(QPalette::WindowText, Qt::black);
            int alignment = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            // Hides the underline of the shortcut letter when the style says so; the "&" itself is
            // not drawn either way.
            if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget)) alignment |= Qt::TextHideMnemonic;
            proxy()->drawItemText(painter, item->rect, alignment, palette, item->state & State_Enabled, item->text,
                                  QPalette::WindowText);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int CThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    // The buttons fill the bar; the line under it is drawn over their edge.
    case PM_ToolBarFrameWidth:
    // With no frame or margin the buttons reach the bar's edges.
    case PM_ToolBarItemMargin:
        return 0;
    case PM_ToolBarItemSpacing:
        return 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize CThemeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                    const QWidget* widget) const {
    if (type == CT_ToolButton && inBar(widget)) {
        // Three pixels of air besides the frame and padding: the size bars were laid out for.
        const int extra = 3 + 2 * (kButtonFrame + kButtonPadding);
        // The extra is 3 + 2 * (1 + 2) = 9 pixels each way, so contents of 16 by 16 give a button
        // of 25 by 25. The base style is not asked, so its own margins are not added.
        return contents + QSize(extra, extra);
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

}  // namespace CX
