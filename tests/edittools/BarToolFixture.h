#pragma once
// The note tool's score view over twelve 4/4 measures of quarters, with the
// tool manager making the bar family's tools, the bar tools' dialogs
// scripted (unset: cancelled) and the helpers the bar tool tests share:
// choosing a tool in a mouse mode, clicking at a place on the staff, the
// undo list and the conductor's measures.
#include <gtest/gtest.h>

#include <QTest>

#include "app/tools/BarToolDialogs.h"
#include "app/tools/ToolFactory.h"
#include "app/view/QVView.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX::bartest {

using notetest::Bytes;

class BarToolFixture : public notetest::NoteViewFixture {
protected:
    void SetUp() override {
        RegisterDrawingLayers();
        CBarToolDialogs::Install(&m_dialogs);
        CPromptService::SetCurrent(&m_prompt);
        OpenSong(test::WriteLongSong(12));
        SetUpTools();
    }
    // The view's tools: the program's bar family and the note tool.
    void SetUpTools() {
        // The note tool's manager goes first, as it leaves the view.
        m_tools.reset();
        m_noteTool = nullptr;
        m_tools = std::make_unique<CToolMgr>(m_frame, [this](CToolMgr::EKind kind, CToolMgr& manager) {
            std::unique_ptr<CTool> tool = MakeBarFamilyTool(kind, manager);
            if (!tool && kind == CToolMgr::kNote) {
                auto note = std::make_unique<CNoteTool>(manager);
                m_noteTool = note.get();
                tool = std::move(note);
            }
            return tool;
        });
        m_tools->AttachView(m_view);
    }
    // Another song in a new view in place of the fixture's.
    void Reopen(const QString& path) {
        m_tools.reset();
        delete m_child;
        OpenSong(path);
        SetUpTools();
    }
    void TearDown() override {
        NoteViewFixture::TearDown();
        CBarToolDialogs::Install(nullptr);
        CPromptService::SetCurrent(nullptr);
    }

    // A click on the staff at the time (one staff step below the top line).
    void ClickAt(long measure, long ticks, int steps = 1) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, At(measure, ticks, steps));
        Settle();
    }
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(m_view, c.toLatin1());
        QCoreApplication::processEvents();
    }
    // The song's undo steps, as the undo list counts them.
    int Steps() { return Undo().GetCount(); }
    KE::CConductor& Conductor() { return *Song().GetConductor(); }
    int MeasureCount() { return Conductor().GetMeasureCount(); }
    KE::CTrackMeasure* TrackMeasure(long measure) {
        return Track()->GetMeasure(int(measure), nullptr, KE::CreateMissing::No);
    }
    // Runs a set-up change of the song as its own step.
    template <class F>
    void Prepare(F&& change) {
        ASSERT_EQ(m_view->EditLink()->Cycle().BeginEdit("Setup", 0, false), 1);
        change();
        m_view->EditLink()->Cycle().EndEdit(-1, true);
        m_view->EngraveAndLayout(0, true);
        Settle();
    }

    CBarToolDialogs m_dialogs;
    CScriptedPrompt m_prompt;
};

}  // namespace CX::bartest
