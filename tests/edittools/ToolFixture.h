#pragma once
// A main frame holding one score view of a small song, with the tool
// manager joined to both: what the edit-tool tests drive with synthetic
// mouse and keys. Points come from the engine's page geometry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/QVApp.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMgr.h"
#include "app/tools/ToolTypedCommands.h"
#include "app/view/CantrixView.h"
#include "app/view/HeldKeys.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX::tooltest {

// A one-staff song of quarter notes (MIDI pitches), four to a 4/4 measure.
inline QString WriteSong(const QString& name, const std::vector<int>& pitches) {
    return test::WriteQuarterNotes(test::ScratchPath(name + ".mid"), pitches);
}

// Stands for the note tool: the note tool's typed commands, and a record of
// the commands, numbers and keys that reach it.
class CRecordingTool : public CTool {
public:
    explicit CRecordingTool(CToolMgr& manager) : CTool(manager) {}
    int GetCommandId() const override { return 33405; }
    QString GetName(bool withAccelerator) const override {
        return withAccelerator ? QStringLiteral("&Note") : QStringLiteral("Note");
    }
    const std::vector<STypedCommand>* GetTypedCommands() const override { return &CToolTypedCommands::NoteTool(); }
    bool OnKeyDown(CCantrixView* /*view*/, int key, bool /*autoRepeat*/, bool /*shift*/, bool /*ctrl*/) override {
        keys.push_back(key);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnTypedNumberEnter()) return true;
        return consumeKeys;
    }
    bool OnToolCommand(int id) override {
        // Like a real tool it takes only its own commands: the typed ones and one of the region menu.
        bool own = id == 42401;
        for (const STypedCommand& e : CToolTypedCommands::NoteTool()) own = own || e.command == id;
        if (!own) return CTool::OnToolCommand(id);
        if (id >= 48960 && id <= 48971) {
            int value = 0;
            if (!GetNumberForCommand(id, value)) return true;
            numbers.push_back(value);
        }
        commands.push_back(id);
        return true;
    }
    void Activate() override {
        ++activations;
        CTool::Activate();
    }
    void Reactivate() override {
        ++reactivations;
        CTool::Reactivate();
    }
    void Deactivate(CTool* next, bool keepStatus) override {
        ++deactivations;
        CTool::Deactivate(next, keepStatus);
    }
    std::vector<SToolMenuItem> GetMenuItems() const override {
        return {{35706, "Select mode\tEnter, Esc, or Right Click"}, {0, nullptr}, {42401, "Convert to &region\tcnr"}};
    }
    int activations = 0, reactivations = 0, deactivations = 0;
    std::vector<int> commands;
    std::vector<int> numbers;
    std::vector<int> keys;
    bool consumeKeys = false;
};

// The application whose main window is the fixture's frame, as the view asks it.
class CToolTestApp : public CQVApp {
public:
    QWidget* GetMainWindow() override { return window; }
    QWidget* window = nullptr;
};

class CToolFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::OpenView(test::MinuetPath(), QSize(10, 10), false);  // registers the engine's layers
        const QString path = WriteSong(QStringLiteral("tool-fixture"), {60, 62, 64, 65, 67, 69, 71, 72});
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(path);
        ASSERT_TRUE(document);
        doc = document.get();
        view = new CCantrixView(std::move(document));
        app.window = &frame;
        frame.resize(1000, 760);
        frame.AddChild(view)->showMaximized();
        frame.show();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        tools = std::make_unique<CToolMgr>(frame, [this](CToolMgr::EKind kind, CToolMgr& manager) {
            std::unique_ptr<CTool> tool;
            if (kind == CToolMgr::kNote) {
                auto note = std::make_unique<CRecordingTool>(manager);
                noteTool = note.get();
                tool = std::move(note);
            }
            return tool;
        });
        tools->AttachView(view);
        ASSERT_NE(nullptr, Page());
        track = Page()->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
    }
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        tools.reset();
        app.window = nullptr;
    }

    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(view->GetCurrentPage()); }
    KE::CSong* Song() const { return view->GetSong(); }
    KE::CScore* Score() const { return view->GetScore(); }
    // The view's point of a place on the staff: at the location's x, one staff space below the top line.
    QPoint At(long measure, long ticks) const {
        CPoint p;
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        return view->PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft();
    }
    // The note head the engine laid out at a place.
    CToolGeometryFile::SNoteHead Head(long measure, long ticks) const {
        for (const auto& h : CToolGeometryFile::NoteHeads(*view))
            if (h.measure == measure && h.ticks == ticks) return h;
        ADD_FAILURE() << "no note head at " << measure << ":" << ticks;
        return {};
    }
    void SelectNote(long measure, long ticks) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Head(measure, ticks).center);
        ASSERT_EQ(1, Score()->GetSelectionCount());
    }
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(view, c.toLatin1());
        QCoreApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view, key, mods);
        QCoreApplication::processEvents();
    }
    int Mode() const { return tools->MouseModes().Mode(); }
    // The song as its file holds it.
    QByteArray SongBytes() const {
        const QString path = test::ScratchPath("tool-fixture-bytes.cxs");
        EXPECT_TRUE(doc->OnSaveDocument(path));
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CToolTestApp app;
    CCantrixMainFrame frame;
    CQVDoc* doc = nullptr;
    CCantrixView* view = nullptr;
    std::unique_ptr<CToolMgr> tools;
    KE::CTrack* track = nullptr;
    CRecordingTool* noteTool = nullptr;
};

}  // namespace CX::tooltest
