#pragma once
// The note tool's score view over four 4/4 measures of quarters, with the
// chord-name and lyric tools made by the program's family factory, their
// dialogs scripted (unset: cancelled), and the helpers their tests share:
// the in-place editor, chord names and lyrics at a place, points under a note.
#include <gtest/gtest.h>

#include <QTest>

#include "app/shell/CustomStatusBar.h"
#include "app/tools/ChordNameTool.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/tools/LyricTool.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMenu.h"
#include "app/view/EditTextCtl.h"
#include "app/view/QVView.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/Lyric.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/edittools/NoteToolFixture.h"

namespace CX::lyrchordtest {

using notetest::Bytes;

class LyricChordToolFixture : public notetest::NoteViewFixture {
protected:
    // The song the test opens; four measures of quarters unless a test says otherwise.
    virtual QString SongPath() { return test::WriteLongSong(4); }
    void SetUp() override {
        RegisterDrawingLayers();
        CLyricChordToolDialogs::Install(&m_dialogs);
        CPromptService::SetCurrent(&m_prompt);
        OpenSong(SongPath());
        MakeTools(&MakeLyricChordFamilyTool);
    }
    void TearDown() override {
        NoteViewFixture::TearDown();
        CLyricChordToolDialogs::Install(nullptr);
        CPromptService::SetCurrent(nullptr);
    }

    void Click(QPoint point) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, point);
        Settle();
    }
    // Under the note, in the lyric row.
    QPoint UnderNote(long measure, long ticks) { return At(measure, ticks, 14); }
    void TypeInEditor(const QString& text) {
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClicks(Editor(), text);
        QCoreApplication::processEvents();
        Settle();
    }
    void KeyInEditor(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClick(Editor(), key, modifiers);
        QCoreApplication::processEvents();
        Settle();
    }
    // The status bar's message without the hint a timed message carries.
    std::string Status() {
        QString text = m_frame.GetStatusBar()->BarText();
        text.remove(QStringLiteral(" (Hit Esc to clear message.)"));
        return text.toStdString();
    }

    static KE::CLocation L(long measure, long ticks) { return KE::CLocation(measure, KE::CSlice::FromTicks(ticks)); }
    KE::CChordName* ChordNameAt(long measure, long ticks) {
        Settle();
        KE::CEngraveChordName* name = KE::CChordSymbols::FindChordName(*Song().GetConductor(), L(measure, ticks));
        return name ? dynamic_cast<KE::CChordName*>(name->GetLinkedOndrel()) : nullptr;
    }
    // The chord name's text at a place; "-" when none stands there.
    std::string ChordTextAt(long measure, long ticks) {
        KE::CEngraveChordName* name = KE::CChordSymbols::FindChordName(*Song().GetConductor(), L(measure, ticks));
        return name ? name->GetTextValue() : "-";
    }
    KE::CLyric* LyricAt(long measure, long ticks) {
        Settle();
        KE::CTextCellPtr handle(&Score(), Track(), measure, KE::CSlice::FromTicks(ticks), KE::kLyricKind,
                                &KE::CLyric::classCLyric);
        return dynamic_cast<KE::CLyric*>(handle.Resolve(false));
    }
    // The text of the song's lyric at a place, lines split by "|"; "-" when
    // the song holds none there.
    std::string LyricTextAt(long measure, long ticks, KE::CTrack* track = nullptr) {
        Settle();
        const KE::CLocation at = L(measure, ticks);
        KE::CTrackMeasureSlice* slice = (track ? track : Track())->FindSliceAtOrAfter(at);
        KE::CTrackMeasureSliceEngrave* lyric = slice && slice->GetLocation() == at
                                                   ? slice->FindOrAddEngraveLyric(nullptr, KE::CreateMissing::No)
                                                   : nullptr;
        if (!lyric) return "-";
        std::string out;
        for (const std::string& line : KE::CMIText::SplitLines(lyric->GetText())) out += line + "|";
        out.pop_back();
        return out;
    }
    void AddChordName(long measure, long ticks, const std::string& text) {
        Prepare([&] {
            KE::CEngraveChordName* name = KE::CChordSymbols::AddChordName(Score(), L(measure, ticks), true);
            ASSERT_NE(name, nullptr);
            name->SetText(Song().GetActiveUndoManager(), text);
        });
    }
    void AddLyric(long measure, long ticks, const std::string& text) {
        Prepare([&] {
            KE::CLyric* lyric = KE::CLyric::AddLyric(Score(), Track(), L(measure, ticks));
            ASSERT_NE(lyric, nullptr);
            lyric->SetText(text);
        });
    }
    void SelectOnly(KE::COndrel* object) {
        ASSERT_NE(object, nullptr);
        Score().ClearSelection(false);
        Score().SelectObject(object, 1);
    }

    CLyricChordToolDialogs m_dialogs;
    CScriptedPrompt m_prompt;
};

}  // namespace CX::lyrchordtest
