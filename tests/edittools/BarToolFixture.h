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
        MakeTools(&MakeBarFamilyTool);
    }
    // Another song in a new view in place of the fixture's.
    void Reopen(const QString& path) {
        m_tools.reset();
        delete m_child;
        OpenSong(path);
        MakeTools(&MakeBarFamilyTool);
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
    KE::CConductor& Conductor() { return *Song().GetConductor(); }
    int MeasureCount() { return Conductor().GetMeasureCount(); }
    KE::CTrackMeasure* TrackMeasure(long measure) {
        return Track()->GetMeasure(int(measure), nullptr, KE::CreateMissing::No);
    }

    CBarToolDialogs m_dialogs;
    CScriptedPrompt m_prompt;
};

}  // namespace CX::bartest
