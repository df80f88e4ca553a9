#include "app/shell/CantrixMenuBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>

#include "app/shell/MainFrame.h"
#include "app/shell/ShellView.h"

namespace CX {

namespace {

struct Item {
    int id;  // 0: separator
    const char* text;
};

struct Menu {
    const char* title;
    std::initializer_list<Item> items;
    bool songOnly;
};

// Menu texts carry their key after a tab, as the quick-command codes do.
const Menu kMenus[] = {
    {"&File",
     {{57600, "&New...\tCtrl + N"},
      {57601, "&Open...\tCtrl + O"},
      {44990, "Open from &web address..."},
      {57602, "&Close"},
      {57603, "&Save\tCtrl + S"},
      {57604, "Save &As..."},
      {0, nullptr},
      {57605, "Page &setup...\tqpgs"},
      {57606, "Print setup...\tqps"},
      {57607, "&Print...\tCtrl + P"},
      {0, nullptr},
      {57665, "E&xit"}},
     false},
    {"&Edit",
     {{43954, "EDITMENU"},
      {0, nullptr},
      {57635, "Cu&t\tCtrl + X"},
      {57634, "&Copy\tCtrl + C"},
      {57637, "&Paste\tCtrl + V"},
      {42013, "&Delete\tqds"},
      {35299, "---"}},
     true},
    {"&View",
     {{32773, "&Page view\tqpv"},
      {32774, "&Window view\tqwv"},
      {32780, "&Zoom percentage...\tqz%, or qzp"},
      {0, nullptr},
      {43967, "Song &tabs\tqsst"},
      {43001, "&Karaoke line breaks"}},
     true},
    {"&Play",
     {{44004, "Start or stop playback (Space key)"},
      {44003, "&Metronome on\tqmet"},
      {44013, "&Two-hand recording\tq2h"},
      {42007, "Play-along &sound..."},
      {0, nullptr},
      {33869, "Turn off stuck &notes"},
      {33885, "MIDI devices quick setup...\tqqds"}},
     true},
    {"&Region", {{42401, "Convert selection of notes to &region\tcnr, or qcnr"}}, true},
    {"&Window",
     {{40016, "&Next window\tCtrl + F6"},
      {34001, "Tile &horizontally"},
      {34002, "Tile &vertically"},
      {42024, "Ma&ximize window"},
      {40015, "&Close window\tCtrl + F4"}},
     false},
    {"&Help", {{57664, "&About Ondrel Cantrix"}}, false},
};

QKeySequence KeyOf(const QString& text) {
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) return {};
    QString key = text.mid(tab + 1).remove(QLatin1Char(' '));
    // Quick-command codes are typed, not shortcuts.
    if (!key.contains(QLatin1String("Ctrl")) && !key.startsWith(QLatin1Char('F'))) return {};
    return QKeySequence(key);
}

}  // namespace

CCantrixMenuBar::CCantrixMenuBar(CMainFrame* frame) : QMenuBar(frame), m_frame(frame) {
    setObjectName(QStringLiteral("MenuBar"));
    Build(false);
}

void CCantrixMenuBar::Build(bool songMenu) {
    clear();
    m_songMenu = songMenu;
    for (const Menu& m : kMenus) {
        if (m.songOnly && !songMenu) continue;
        QMenu* menu = addMenu(QString::fromLatin1(m.title));
        for (const Item& item : m.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            const QString full = QString::fromLatin1(item.text);
            const int tab = full.indexOf(QLatin1Char('\t'));
            QAction* action = menu->addAction(tab < 0 ? full : full.left(tab));
            action->setData(item.id);
            if (tab >= 0) {
                const QKeySequence key = KeyOf(full);
                if (!key.isEmpty())
                    action->setShortcut(key);
                else
                    action->setText(full);  // the typed code shows after the tab
            }
        }
        // One dispatch for the menu: entries added later (the undo list) are covered too.
        QObject::connect(menu, &QMenu::triggered, m_frame, [this](QAction* action) {
            const int id = action->data().isValid() ? action->data().toInt() : 0;
            if (id > 0 && (id < kFirstWindowEntry || id > kFirstWindowEntry + 0xFF)) m_frame->OnCmdMsg(id);
        });
        QObject::connect(menu, &QMenu::aboutToShow, m_frame, [this, menu] {
            for (QAction* action : menu->actions()) m_frame->UpdateCommandUI(action);
        });
        if (QString::fromLatin1(m.title) == QLatin1String("&Edit"))
            QObject::connect(menu, &QMenu::aboutToShow, m_frame,
                             [this, menu] { m_frame->OnPrepareOneMenuLevel(menu); });
        if (QString::fromLatin1(m.title) == QLatin1String("&Window"))
            QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildWindowList(menu); });
    }
}

QAction* CCantrixMenuBar::FindAction(int id) const {
    for (QAction* top : actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

QMenu* CCantrixMenuBar::FindMenu(const QString& title) const {
    for (QAction* top : actions())
        if (top->text() == title) return top->menu();
    return nullptr;
}

void CCantrixMenuBar::BuildWindowList(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->property("cxWindowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = m_frame->MdiArea()->subWindowList();
    if (windows.isEmpty()) return;
    menu->addSeparator()->setProperty("cxWindowList", true);
    // Nine entries at most, and no overflow item after them.
    for (int i = 0; i < windows.size() && i < kMaxWindowEntries; ++i) {
        QMdiSubWindow* sub = windows[i];
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        a->setProperty("cxWindowList", true);
        a->setData(kFirstWindowEntry + i);
        a->setCheckable(true);
        a->setChecked(sub == m_frame->MdiArea()->activeSubWindow());
        QPointer<QMdiSubWindow> target(sub);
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
