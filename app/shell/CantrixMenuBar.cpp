#include "app/shell/CantrixMenuBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <set>
#include <vector>

#include "app/shell/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellView.h"

namespace CX {

CCantrixMenuBar::CCantrixMenuBar(CMainFrame* frame) : QMenuBar(frame), m_frame(frame) {
    setObjectName(QStringLiteral("MenuBar"));
    Build(false);
    addKeyOnlyCommands();
}

bool CCantrixMenuBar::event(QEvent* e) {
    // A menu opened with the mouse and closed with Escape leaves the bar
    // holding the keyboard. A Ctrl chord is no menu key: the bar lets go, as
    // a second Escape would, and the chord reaches the window that had the
    // keys (Ctrl+Z undoes in the score).
    if (e->type() == QEvent::ShortcutOverride && hasFocus() &&
        (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier)) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QMenuBar::keyPressEvent(&escape);
        // The bar may have kept no widget to give the keys back to.
        if (hasFocus())
            if (CShellView* view = m_frame->ActiveView()) view->setFocus(Qt::MenuBarFocusReason);
    }
    return QMenuBar::event(e);
}

void CCantrixMenuBar::addKeyOnlyCommands() {
    std::set<int> inMenus;
    for (const SMenu& m : CCommandTable::Menus())
        for (const SMenuEntry& entry : m.entries)
            if (entry.kind == SMenuEntry::kCommand) inMenus.insert(entry.id);
    for (const SCommand& c : CCommandTable::Commands()) {
        if (!c.shortcut || inMenus.count(c.id)) continue;
        const QKeySequence key = CCommandTable::Shortcut(c.id);
        // Only real key chords: the others are typed and held-key gestures the view reads.
        if (key.count() != 1 || !(key[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))) continue;
        // The frame owns it: a rebuild of the menus keeps the key.
        auto* action = new QAction(m_frame);
        action->setData(c.id);
        action->setShortcut(key);
        m_frame->addAction(action);
        QObject::connect(action, &QAction::triggered, m_frame, [frame = m_frame, id = c.id] { frame->OnCmdMsg(id); });
    }
}

void CCantrixMenuBar::Build(bool songMenu) {
    clear();
    m_songMenu = songMenu;
    for (const SMenu& m : CCommandTable::Menus()) {
        if (m.songOnly && !songMenu) continue;
        const QString title = QString::fromLatin1(m.title);
        QMenu* menu = addMenu(title);
        menu->setObjectName(QString(title).remove(QLatin1Char('&')) + QStringLiteral("Menu"));
        std::vector<QMenu*> open{menu};
        bool skipping = false;  // inside a submenu left out without a song
        for (const SMenuEntry& entry : m.entries) {
            QMenu* into = open.back();
            if (skipping) {
                if (entry.kind == SMenuEntry::kSubmenuEnd) skipping = false;
                continue;
            }
            if (entry.songOnly && !songMenu) {
                skipping = entry.kind == SMenuEntry::kSubmenu;
                continue;
            }
            switch (entry.kind) {
            case SMenuEntry::kSeparator:
                into->addSeparator();
                break;
            case SMenuEntry::kSubmenu: {
                QMenu* sub = into->addMenu(QString::fromLatin1(entry.title));
                open.push_back(sub);
                connectMenu(sub);
                if (sub->title() == QLatin1String(kRecentFilesTitle))
                    QObject::connect(sub, &QMenu::aboutToShow, this, [this, sub] { BuildRecentFiles(sub); });
                break;
            }
            case SMenuEntry::kSubmenuEnd:
                if (open.size() > 1) open.pop_back();
                break;
            case SMenuEntry::kCommand:
                addCommand(into, entry.id);
                break;
            }
        }
        connectMenu(menu);
        if (title == QLatin1String("&Edit"))
            QObject::connect(menu, &QMenu::aboutToShow, m_frame,
                             [this, menu] { m_frame->OnPrepareOneMenuLevel(menu); });
        if (title == QLatin1String("&Window"))
            QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildWindowList(menu); });
    }
    RefreshToolMenu();
}

QAction* CCantrixMenuBar::addCommand(QMenu* menu, int id) {
    const QString text = CCommandTable::Text(id);
    const QKeySequence key = CCommandTable::Shortcut(id);
    const QString hint = CCommandTable::Hint(id);
    // Typed codes and held-key gestures show after the tab; only real keys become shortcuts.
    QAction* action = menu->addAction(key.isEmpty() && !hint.isEmpty() ? text + QLatin1Char('\t') + hint : text);
    action->setData(id);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setStatusTip(CCommandTable::Tooltip(id));
    return action;
}

void CCantrixMenuBar::connectMenu(QMenu* menu) {
    // One dispatch per menu: entries added later (the undo list) are covered too.
    QObject::connect(menu, &QMenu::triggered, m_frame, [this, menu](QAction* action) {
        if (action->menu() || !menu->actions().contains(action)) return;  // a submenu dispatches its own
        const int id = action->data().isValid() ? action->data().toInt() : 0;
        if (id > 0 && (id < kFirstWindowEntry || id > kFirstWindowEntry + 0xFF)) m_frame->OnCmdMsg(id);
    });
    QObject::connect(menu, &QMenu::aboutToShow, m_frame, [this, menu] {
        for (QAction* action : menu->actions()) m_frame->UpdateCommandUI(action);
    });
}

namespace {
constexpr const char* kCantrixMenuPrepared = "cxPrepared";
}

QMenu* CCantrixMenuBar::nextMenuToPrepare() const {
    std::vector<QMenu*> menus;
    for (QAction* top : actions())
        if (QMenu* menu = top->menu()) menus.push_back(menu);
    for (size_t i = 0; i < menus.size(); ++i) {
        QMenu* menu = menus[i];
        if (!menu->property(kCantrixMenuPrepared).toBool() && !menu->isVisible()) return menu;
        for (QAction* a : menu->actions())
            if (a->menu()) menus.push_back(a->menu());
    }
    return nullptr;
}

void CCantrixMenuBar::PrepareMenusAhead() {
    if (m_preparing) return;
    QMenu* menu = nextMenuToPrepare();
    if (!menu) return;
    m_preparing = true;
    menu->setProperty(kCantrixMenuPrepared, true);
    // What a first popup does beyond a later one: the style's polish, the
    // items' sizes, the native window, and the glyphs of its texts drawn once.
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    (void)menu->winId();
    if (!size.isEmpty()) {
        menu->resize(size);
        // A strip at a time into one small picture: a picture of the whole
        // menu, however briefly held, leaves the heap that much larger for good.
        constexpr int kStripHeight = 64;
        QImage strip(size.width(), std::min(size.height(), kStripHeight), QImage::Format_ARGB32_Premultiplied);
        for (int top = 0; top < size.height(); top += kStripHeight)
            menu->render(&strip, QPoint(), QRegion(0, top, size.width(), kStripHeight));
    }
    // The next menu in a later step: input in between is never held up long.
    QTimer::singleShot(0, this, [this] {
        m_preparing = false;
        PrepareMenusAhead();
    });
}

void CCantrixMenuBar::BuildRecentFiles(QMenu* menu) {
    const CQVApp* app = GetQVApp();
    const QStringList files = app ? app->GetRecentFiles() : QStringList();
    QStringList texts;
    for (int i = 0; i < files.size(); ++i)
        texts << QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i]));
    if (texts.isEmpty()) texts << QStringLiteral("(none)");
    // The same files: the submenu keeps its rows and size.
    QStringList shown;
    for (QAction* a : menu->actions()) shown << a->text();
    if (shown == texts) return;
    menu->clear();
    if (files.isEmpty()) {
        menu->addAction(texts.first())->setEnabled(false);
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* a = menu->addAction(texts[i]);
        QObject::connect(a, &QAction::triggered, this, [path] {
            if (CQVApp* app = GetQVApp()) app->OpenDocumentFile(path);
        });
    }
}

QAction* CCantrixMenuBar::FindAction(int id) const {
    std::vector<QMenu*> menus;
    for (QAction* top : actions())
        if (QMenu* menu = top->menu()) menus.push_back(menu);
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* a : menu->actions()) {
            if (a->menu())
                menus.push_back(a->menu());
            else if (a->data().isValid() && a->data().toInt() == id)
                return a;
        }
    }
    return nullptr;
}

QMenu* CCantrixMenuBar::FindMenu(const QString& title) const {
    for (QAction* top : actions())
        if (top->text() == title) return top->menu();
    return nullptr;
}

void CCantrixMenuBar::BuildWindowList(QMenu* menu) {
    QList<QMdiSubWindow*> windows = m_frame->MdiArea()->subWindowList();
    // Nine entries at most, and no overflow item after them.
    if (windows.size() > kMaxWindowEntries) windows.resize(kMaxWindowEntries);
    QMdiSubWindow* active = m_frame->MdiArea()->activeSubWindow();
    std::vector<QAction*> entries;
    for (QAction* a : menu->actions())
        if (a->property("cxWindowList").toBool() && !a->isSeparator()) entries.push_back(a);
    // The same windows with the same titles: only the check moves, and the
    // menu keeps its laid-out rows.
    bool same = entries.size() == size_t(windows.size()) && m_windowList.size() == entries.size();
    for (int i = 0; same && i < windows.size(); ++i)
        same = m_windowList[size_t(i)] == windows[i] &&
               entries[size_t(i)]->text() == QStringLiteral("&%1 %2").arg(i + 1).arg(windows[i]->windowTitle());
    if (same) {
        for (int i = 0; i < windows.size(); ++i) entries[size_t(i)]->setChecked(windows[i] == active);
        return;
    }
    for (QAction* a : menu->actions())
        if (a->property("cxWindowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    m_windowList.clear();
    if (windows.isEmpty()) return;
    menu->addSeparator()->setProperty("cxWindowList", true);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        a->setProperty("cxWindowList", true);
        a->setData(kFirstWindowEntry + i);
        a->setCheckable(true);
        a->setChecked(sub == active);
        QPointer<QMdiSubWindow> target(sub);
        m_windowList.push_back(target);
        QObject::connect(a, &QAction::triggered, this, [this, target] {
            if (target) m_frame->MdiArea()->setActiveSubWindow(target);
        });
    }
}

bool CCantrixMenuBar::UpdatePartCombo(CShellView* view) {
    if (!view) {
        if (m_partCombo) m_partCombo->hide();
        m_partView = nullptr;
        return true;
    }
    if (!m_partCombo) {
        m_partCombo = new QComboBox(this);
        m_partCombo->setObjectName(QStringLiteral("PartCombo"));
        m_partCombo->setFixedWidth(150);
        m_partCombo->setMaxVisibleItems(15);  // about 300 pixels of list
        m_partCombo->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        m_partCombo->setFocusPolicy(Qt::ClickFocus);
        setCornerWidget(m_partCombo, Qt::TopRightCorner);
        QObject::connect(m_partCombo, &QComboBox::activated, this, [this](int index) { OnPartChosen(index); });
    }
    m_partView = view;
    fillPartCombo(view->PartNames(), view->CurrentPart());
    return true;
}

void CCantrixMenuBar::fillPartCombo(const QStringList& names, int current) {
    const QSignalBlocker block(m_partCombo);
    m_partCombo->clear();
    m_partCombo->addItems(names);
    m_partCombo->setCurrentIndex(current);
    // An empty selector is only a blank box in the corner.
    m_partCombo->setVisible(m_partCombo->count() > 0);
}

void CCantrixMenuBar::RefreshPartCombo(CShellView* view) {
    if (!m_partCombo || !view || view != m_partView) return;
    // Never under the user's hand: an open list stays as it was opened.
    if (m_partCombo->view() && m_partCombo->view()->isVisible()) return;
    const QStringList names = view->PartNames();
    const int current = view->CurrentPart();
    bool same = names.size() == m_partCombo->count() && current == m_partCombo->currentIndex();
    for (int i = 0; same && i < names.size(); ++i) same = names[i] == m_partCombo->itemText(i);
    if (!same) fillPartCombo(names, current);
}

void CCantrixMenuBar::OnPartChosen(int index) {
    CShellView* view = m_partView;
    if (!view) return;
    if (m_frame->IsStopped()) view->SelectPart(index);
    UpdatePartCombo(view);
    view->setFocus();
}

}  // namespace CX
