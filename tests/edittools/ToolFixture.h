#pragma once
// A main frame holding one score view of a small song, with the tool
// manager joined to both: what the edit-tool tests drive with synthetic
// mouse and keys. Points come from the engine's page geometry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <memory>

#include "app/document/DocumentTemplates.h"
#include "app/document/QVDoc.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/QVApp.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/PianoRollMgr.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolMgr.h"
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
    const QString path = QCoreApplication::applicationDirPath() + "/" + name + ".mid";
    QByteArray track;
    auto varLen = [&track](unsigned value) {
        unsigned char bytes[4];
        int n = 0;
        do {
            bytes[n++] = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
        } while (value);
        while (n > 1) track.append(static_cast<char>(bytes[--n] | 0x80));
        track.append(static_cast<char>(bytes[0]));
    };
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    for (int pitch : pitches) {
        varLen(0);
        track.append('\x90').append(char(pitch)).append('\x50');
        varLen(480);
        track.append('\x80').append(char(pitch)).append('\x40');
    }
    track.append("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    file.append("MTrk", 4);
    const quint32 size = quint32(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.append(char((size >> shift) & 0xFF));
    file.append(track);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(file);
    return path;
}

class CToolFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::OpenView(test::MinuetPath(), QSize(10, 10), false);  // registers the engine's layers
        const QString path = WriteSong(QStringLiteral("tool-fixture"), {60, 62, 64, 65, 67, 69, 71, 72});
        std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(path);
        ASSERT_TRUE(document);
        doc = document.get();
        view = new CCantrixView(std::move(document));
        frame.resize(1000, 760);
        frame.AddChild(view)->showMaximized();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        tools = std::make_unique<CToolMgr>(frame);
        tools->AttachView(view);
        ASSERT_NE(nullptr, Page());
        track = Page()->GetSystems().front()->GetFirstVisibleStaff()->GetTrack();
    }
    void TearDown() override {
        CHeldKeys::Instance().Clear();
        tools.reset();
    }

    KE::CPage* Page() const { return dynamic_cast<KE::CPage*>(view->GetCurrentPage()); }
    KE::CSong* Song() const { return view->GetSong(); }
    KE::CScore* Score() const { return view->GetScore(); }
    // The view's point of a place on the staff: at the location's x, on the staff's top line.
    QPoint At(long measure, long ticks) const {
        CPoint p;
        EXPECT_TRUE(Page()->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        return view->PageToDevice(QRect(p.x, p.y, 1, 1)).topLeft();
    }
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(view, c.toLatin1());
        QCoreApplication::processEvents();
    }

    CQVApp app;
    CCantrixMainFrame frame;
    CQVDoc* doc = nullptr;
    CCantrixView* view = nullptr;
    std::unique_ptr<CToolMgr> tools;
    KE::CTrack* track = nullptr;
};

}  // namespace CX::tooltest
