/*
 * Gives the frame tests a document, views, command targets, a tool and timers whose answers are
 * set through public fields and whose calls are counted or listed. The document runs a real undo
 * manager over a single number, so undo and redo can be checked by reading that number. Logs are
 * passed in as plain pointers and shared between links of the command chain, so the order of
 * entries shows the order of calls; a log has to outlive the objects that write to it. The timers
 * run on their own clock and fire only from within Advance.
 */
#pragma once
// Stand-ins for the documents, views, tools and timers the frames talk to.
#include <QPaintEvent>
#include <QPainter>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shell/CommandTarget.h"
#include "app/shell/EditTool.h"
#include "app/shell/PaneTimers.h"
#include "app/shell/ShellDocument.h"
#include "app/shell/ShellView.h"
#include "undo/UndoManager.h"
#include "undo/UndoObj.h"
#include "undo/UndoSnapshot.h"

namespace CX::test {

// One undoable number, so transactions have something to take back.
class FakeUndoValue : public KE::CUndoObj {
public:
    struct Snapshot : KE::CUndoSnapshot {
        int value = 0;
    };
    // PrepareModify comes before the assignment, so that the value kept for undo is the old one.
    // Called after it, undo would bring back the new number.
    void Set(KE::CUndoManager* manager, int v) {
        PrepareModify(manager);
        value = v;
    }
    KE::CUndoSnapshot* CreateSnapshot() override { return new Snapshot; }
    // One method serves both directions. The cast relies on the snapshot having come from
    // CreateSnapshot of this class.
    void SaveOrRestoreSnapshot(bool save, KE::CUndoSnapshot* s) override {
        auto* snap = static_cast<Snapshot*>(s);
        if (save)
            snap->value = value;
        else
            value = snap->value;
    }
    int value = 0;
};

class FakeDocument : public CShellDocument {
public:
    QString Title() const override { return QStringLiteral("Song"); }
    KE::CUndoManager* UndoManager() override { return &undo; }
    bool SaveModified() override {
        ++saveAsked;
        return allowClose;
    }
    // Edit n: one named transaction setting the value to n.
    void Edit(int n) {
        // The name given here is what the Edit menu shows after "Undo " or "Redo ".
        undo.BeginTransaction("Edit " + std::to_string(n));
        value.Set(&undo, n);
        undo.EndTransaction();
    }

    // Declared before the value, so the manager is still there when the value is destroyed.
    KE::CUndoManager undo;
    FakeUndoValue value;
    int saveAsked = 0;
    bool allowClose = true;
};

class FakeView : public CShellView {
public:
    explicit FakeView(EViewKind kind = EViewKind::Score, CShellDocument* doc = nullptr, QString title = "Song")
        : m_kind(kind), m_doc(doc) {
        setWindowTitle(title);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 80);
    }
    EViewKind Kind() const override { return m_kind; }
    CShellDocument* Document() const override { return m_doc; }
    // Notes every id, handled or not; true comes back only for ids a test has put in the handles
    // set, which starts empty.
    bool OnCommand(int id) override {
        commands.push_back(id);
        return handles.count(id) != 0;
    }
    bool IsPrinting() const override { return printing; }
    void StartPractice(int mode) override { practice.push_back(mode); }
    void ReEngrave(int measure) override { engravedFrom = measure; }
    void ClearSelections() override { ++selectionsCleared; }
    bool IsTextEditorActive() const override { return textEditor; }
    // Index and count are filled in even when hasPages is false, so callers must go by the result.
    // The index counts from 0; the number shown to the user adds FirstPageNumber.
    bool GetPageInfo(int& index, int& count) const override {
        index = pageIndex;
        count = pageCount;
        return hasPages;
    }
    bool IsPageView() const override { return pageView; }
    int FirstPageNumber() const override { return firstPage; }
    void GoToPage(int index) override { pageIndex = index; }
    QStringList PartNames() const override { return parts; }
    int CurrentPart() const override { return currentPart; }
    QString TrackUnderMouseText() const override {
        // Counting inside a const query is why the counter is mutable. Tests use it to see how
        // often the place under the mouse is looked up.
        ++underMouseAsked;
        return QStringLiteral("Piano");
    }
    SUnderMouse UnderMouseContext() const override { return underMouse; }

    QStringList parts{QStringLiteral("All parts"), QStringLiteral("Piano")};
    int currentPart = 0;
    mutable int underMouseAsked = 0;
    SUnderMouse underMouse;
    std::vector<int> commands;
    std::set<int> handles;
    std::vector<int> practice;
    std::vector<int> keys;  // keys that reached the view
    QString typed;          // characters that reached the view
    bool printing = false;
    bool textEditor = false;
    // Stays at -1 until ReEngrave is called.
    int engravedFrom = -1;
    int selectionsCleared = 0;
    bool hasPages = true;
    int pageIndex = 0;
    int pageCount = 3;
    int firstPage = 1;
    bool pageView = true;

protected:
    // The base class is not called and the event is not ignored, so a key that arrives here goes
    // no further.
    void keyPressEvent(QKeyEvent* e) override {
        keys.push_back(e->key());
        typed += e->text();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::darkGray);
        // Staves of five lines, 7 pixels apart, begin at 40 and repeat every 60 pixels, which
        // gives the screenshots something to show.
        for (int y = 40; y < height() - 20; y += 60)
            for (int line = 0; line < 5; ++line) p.drawLine(20, y + line * 7, width() - 20, y + line * 7);
    }

private:
    EViewKind m_kind;
    CShellDocument* m_doc;
};

// A link of the command chain that writes its name into a shared log.
class LoggingTarget : public CCommandTarget {
public:
    LoggingTarget(std::string name, std::vector<std::string>* log, bool handles = false)
        : m_name(std::move(name)), m_log(log), m_handles(handles) {}
    bool OnCommand(int) override {
        m_log->push_back(m_name);
        return m_handles;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_handles;
};

class FakeTool : public CEditTool {
public:
    explicit FakeTool(std::vector<std::string>* log = nullptr) : m_log(log) {}
    bool OnCommand(int) override {
        // The log may be null, for tests that only look at the tool's own fields.
        if (m_log) m_log->push_back("tool");
        return false;
    }
    bool OnKeyDown(CShellView*, int key, bool, bool) override {
        // A key is noted even when the tool then declines it.
        keys.push_back(key);
        return takesKeys;
    }
    void DeleteSelection(CShellView*) override { ++deleted; }
    bool EnterFinishesEntry() const override { return enterFinishes; }
    bool TakesTypedChars() const override { return takesChars; }

    std::vector<int> keys;
    int deleted = 0;
    bool takesKeys = false;
    bool enterFinishes = false;
    bool takesChars = false;

private:
    std::vector<std::string>* m_log;
};

// Timers on a clock the test moves: Advance fires each timer as often as
// its interval fits, in time order.
class FakeTimers : public CPaneTimers {
public:
    void Start(int id, int ms) override {
        // Starting a timer that already runs replaces its entry, so it counts again from the
        // present moment: 50 ms started at 100 falls due at 150.
        m_running[id] = {ms, m_now + ms};
        started.push_back({id, ms});
    }
    void Stop(int id) override { m_running.erase(id); }
    bool IsRunning(int id) const override { return m_running.count(id) != 0; }
    void Advance(long ms) {
        const long end = m_now + ms;
        for (;;) {
            int next = -1;
            // One past the end, with a strict comparison below, so a timer due exactly at the end
            // still fires. Of two due together, the lower id goes first. With a 30 ms timer
            // started at 0, Advance(100) fires at 30, 60 and 90 and leaves it due at 120.
            long due = end + 1;
            for (auto& [id, t] : m_running)
                if (t.due < due) {
                    due = t.due;
                    next = id;
                }
            if (next < 0) break;
            // The clock stands at the due time while the timer fires, so a timer started from the
            // handler counts from there and not from the end of the step.
            m_now = due;
            // The next due time is set before firing, because the handler may stop or restart this
            // timer. Done afterwards, it would bring a stopped timer back into the map. The
            // interval has to be above 0 for the loop to move on.
            m_running[next].due += m_running[next].interval;
            Fire(next);
        }
        m_now = end;
    }

    std::vector<std::pair<int, int>> started;

private:
    struct Timer {
        int interval;
        long due;
    };
    std::map<int, Timer> m_running;
    long m_now = 0;
};

}  // namespace CX::test
