/*
 * Gives the printing and export code a target it can drive without the program's real view.
 * Construction registers the drawing layers, reads the song, builds a score on it and lays it out.
 * Each later switch of view is recorded and lays the score out again, on paper in either mode.
 * Tests set the public fields to choose a starting state, run a command, then read the same fields
 * to see what was asked of the view and what was put back.
 */
#pragma once
// A small score view for the printing and export tests: a song read from a
// MIDI file, laid out on the part's paper as page view lays it out, and a
// record of the layout switches asked of it.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tests/view/LayOutOnPaper.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/PrintTarget.h"
#include "app/view/PrinterPageSetupMgr.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace CX::test {

class CPrintTestView : public CPrintTarget {
public:
    explicit CPrintTestView(const std::string& midiPath) {
        // The drawn symbols, as the program registers them at start.
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        KE::CEngineResult read = CStandInSongDocument::ReadMidiSong(midiPath, m_song);
        m_readMessage = read.message;
        // After a failed read there is no score and no layout, so tests check PrintSong or
        // PrintScore first and find the reason in m_readMessage.
        if (!read) return;
        m_score = std::make_unique<KE::CScore>(m_song.get(), nullptr);
        ReEngraveAndLayOut();
    }
    ~CPrintTestView() override {
        // The score's layout may still be running, so it must finish before the members it works
        // on are destroyed.
        if (m_score) m_score->WaitForLayout();
    }

    KE::CSong* PrintSong() override { return m_song.get(); }
    KE::CScore* PrintScore() override { return m_score.get(); }
    KE::CUndoManager* PrintUndoManager() override { return m_song ? m_song->GetUndoManager() : nullptr; }
    QWidget* PrintWidget() override { return &m_widget; }
    bool IsPageView() const override { return m_pageView; }
    void SetPageView(bool pageView) override {
        // Every request is recorded, even one for the mode already shown, so tests can compare the
        // exact sequence.
        m_switches.push_back(pageView);
        m_pageView = pageView;
        ReEngraveAndLayOut();
    }
    int ShownFirstMeasure() const override { return m_shownMeasure; }
    void ShowMeasure(int measure) override { m_shownMeasure = measure; }
    QString DocumentPath() const override { return m_path; }

    // Needs both song and score. The part is noted on each call, so a test can see which parts
    // were laid out and in what order.
    void ReEngraveAndLayOut() override {
        ++m_layouts;
        KE::CStaffArrangement* part = m_song->GetCurrentStaffArrangement();
        m_layoutParts.push_back(part);
        KE::TestViews::LayOutOnPaper(*m_song, *m_score, CPrinterPageSetupMgr::kPdfResolution);
    }

    std::string m_readMessage;
    QString m_path;
    bool m_pageView = true;
    int m_shownMeasure = 0;
    int m_layouts = 0;
    std::vector<bool> m_switches;
    std::vector<KE::CStaffArrangement*> m_layoutParts;

private:
    // The score keeps working on the song it was given, so it is declared after the song and
    // destroyed before it.
    std::unique_ptr<KE::CSong> m_song;
    std::unique_ptr<KE::CScore> m_score;
    QWidget m_widget;
};

}  // namespace CX::test
