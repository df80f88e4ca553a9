#pragma once
// A score view on the minuet with its edit cycle joined, for the dialogs that
// run their own edits, and settings in files of a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/shell/SettingsTestFixture.h"
#include "tests/view/ScoreViewFixture.h"
#include "undo/UndoManager.h"

namespace CX::propdlg {

class PropertyDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaded = test::OpenView(test::MinuetPath(), QSize(900, 700), false);
        ASSERT_TRUE(m_loaded);
        m_loaded->WaitForLayout();
        m_loaded->view->JoinEditCycle();
    }

    CCantrixView& View() { return *m_loaded->view; }
    KE::CSong& Song() { return *m_loaded->song; }
    KE::CStaffArrangement& Part() { return *Song().GetCurrentStaffArrangement(); }
    std::string UndoName() {
        char name[128] = {};
        return Song().GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    int UndoCount() { return Song().GetActiveUndoManager()->GetCount(); }
    std::vector<KE::CTrack*> Tracks() {
        std::vector<KE::CTrack*> tracks;
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = Part().GetFirstStaffDescription(pos, false); s;
             s = Part().GetNextStaffDescription(pos, false))
            if (s->GetTrack() && !s->GetTrack()->IsConductor()) tracks.push_back(s->GetTrack());
        return tracks;
    }
    KE::CStaffDescription* StaffOf(KE::CTrack* track) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = Part().GetFirstStaffDescription(pos, false); s;
             s = Part().GetNextStaffDescription(pos, false))
            if (s->GetTrack() == track) return s;
        return nullptr;
    }

    CScriptedPrompt m_prompt;
    std::unique_ptr<test::CLoadedView> m_loaded;
};

// Runs `drive` on the modal dialog once it is open (for code that calls exec itself).
inline void WhenModalOpens(std::function<void(QWidget*)> drive) {
    QTimer::singleShot(0, [drive = std::move(drive)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        drive(modal);
    });
}

}  // namespace CX::propdlg
