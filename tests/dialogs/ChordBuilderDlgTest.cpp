// The chord builder on the minuet: the consistency of its choices, each
// choice an "Edit Chord" step on the symbol at its location, Cancel
// restoring the name, and the window as drawn.
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>

#include "app/dialogs/ChordBuilderDlg.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Gives each test a score to edit and a dialog link that records instead of playing: the notes of
// each played chord go to m_played, and each closing adds to m_closed.
class ChordBuilderDlgTest : public PropertyDialogsTest {
protected:
    // A chord symbol "C" at measure 2, beat 1.
    KE::CLocation AddSymbol(const char* text) {
        // Measures count from zero here, so 1 is the measure shown as 2.
        KE::CLocation at;
        at.InitAtMeasureStart(1);
        // The text is set through the active undo manager, so both adding and naming the symbol
        // have to fall between BeginEdit and EndEdit. The whole becomes one step, which tests
        // leave out by counting from after it.
        EXPECT_TRUE(View().BeginEdit(QStringLiteral("Add Chord")));
        KE::CEngraveChordName* symbol = KE::CChordSymbols::AddChordName(*View().GetScore(), at, false);
        EXPECT_NE(symbol, nullptr);
        if (symbol) symbol->SetText(Song().GetActiveUndoManager(), text);
        View().EndEdit(true);
        return at;
    }
    std::string SymbolText(const KE::CLocation& at) {
        KE::CEngraveChordName* symbol = KE::CChordSymbols::FindChordName(*Song().GetConductor(), at);
        return symbol ? symbol->GetText() : std::string("<none>");
    }
    CChordBuilderDlg::SToolLink QuietLink() {
        // Both callbacks capture the fixture; the tests keep their dialogs as locals, so the
        // fixture outlives them.
        CChordBuilderDlg::SToolLink link;
        link.play = [this](const std::vector<int>& notes) { m_played.push_back(notes); };
        link.closed = [this] { ++m_closed; };
        return link;
    }

    std::vector<std::vector<int>> m_played;
    int m_closed = 0;
    // m_run is built from m_files and has to be declared after it.
    SettingsFiles m_files;
    SettingsRun m_run{m_files};
};

TEST_F(ChordBuilderDlgTest, ChoicesKeepTheChordConsistent) {
    CChordBuilderDlg dialog(&View(), &m_run.settings, QuietLink());
    EXPECT_EQ(dialog.LocationText(), "Click on score where you want to add chord");
    // A starting chord, the button pressed, then the quality, fifth and ninth expected. For "C7",
    // button 2 of the fifths turns the chord half-diminished; for "C9", type 10 makes it
    // augmented, which moves the fifth to 3 and drops the ninth to 0.
    struct SCase {
        const char* start;
        CChordBuilderDlg::EGroup group;
        int index;
        int quality;
        int fifth;
        int ninth;
    } cases[] = {
        {"C", CChordBuilderDlg::kFifth, 2, KE::kChordDiminished, 2, 0},
        {"C7", CChordBuilderDlg::kFifth, 2, KE::kChordHalfDiminished, 2, 0},
        {"C9", CChordBuilderDlg::kType, 10, KE::kChordAugmented, 3, 0},
        {"Cdim", CChordBuilderDlg::kFifth, 0, KE::kChordMajor, 0, 0},
        {"Cm", CChordBuilderDlg::kFifth, 3, KE::kChordAugmented, 3, 0},
        {"C", CChordBuilderDlg::kNinth, 1, KE::kChordMajor, 0, 1},
    };
    // One dialog serves all cases, so SetChord also has to clear what the case before left behind.
    for (const SCase& c : cases) {
        dialog.SetChord(QString::fromLatin1(c.start), nullptr, false);
        dialog.ChooseButton(c.group, c.index);
        EXPECT_EQ(dialog.Chord().m_nQuality, c.quality) << c.start;
        EXPECT_EQ(dialog.Chord().m_nFifth, c.fifth) << c.start;
        EXPECT_EQ(dialog.Chord().m_nNinth, c.ninth) << c.start;
        // The fifth's lit button has to follow the chord even when the press was in another group.
        EXPECT_EQ(dialog.ChosenIndex(CChordBuilderDlg::kFifth), c.fifth) << c.start;
    }
    dialog.SetChord(QStringLiteral("Eb/G"), nullptr, false);
    EXPECT_EQ(dialog.ChosenIndex(CChordBuilderDlg::kRoot), 12);
    EXPECT_EQ(dialog.ChosenIndex(CChordBuilderDlg::kBass), 8);
    // Button 0 of the bass group takes the bass away, so "Eb/G" becomes "Eb".
    dialog.ChooseButton(CChordBuilderDlg::kBass, 0);
    EXPECT_EQ(dialog.ChordName(), "Eb");
}

TEST_F(ChordBuilderDlgTest, EachChoiceIsAnEditAndCancelRestores) {
    const KE::CLocation at = AddSymbol("C");
    CChordBuilderDlg dialog(&View(), &m_run.settings, QuietLink());
    // Passing a location ties the dialog to the symbol there, so choices edit the score; the other
    // tests pass null and change only the dialog's chord.
    dialog.SetChord(QStringLiteral("C"), &at, false);
    // rfind with position 0 matches only at the start, so this tests the beginning of the text and
    // leaves the rest open.
    EXPECT_EQ(dialog.LocationText().toStdString().rfind("Chord Location:    Measure: 2  Beat: 1", 0), 0u);
    const int before = UndoCount();
    dialog.ChooseButton(CChordBuilderDlg::kType, 4);  // minor
    EXPECT_EQ(UndoName(), "Edit Chord");
    dialog.ChooseButton(CChordBuilderDlg::kRoot, 10);  // F
    // Two choices make two undo steps; they are not merged.
    EXPECT_EQ(UndoCount(), before + 2);
    EXPECT_EQ(SymbolText(at), dialog.ChordName().toStdString());
    EXPECT_EQ(SymbolText(at).rfind("F", 0), 0u);
    dialog.grab();  // the chord plays once the new name is drawn
    EXPECT_FALSE(m_played.empty()) << "the play option is on by default";
    dialog.reject();
    EXPECT_EQ(SymbolText(at), "C");
    EXPECT_EQ(m_closed, 1);
}

TEST_F(ChordBuilderDlgTest, CloseStoresTheOptionsAndIsDrawn) {
    CChordBuilderDlg dialog(&View(), &m_run.settings, QuietLink());
    dialog.SetChord(QStringLiteral("Ebm7/Bb"), nullptr, false);
    // One click each turns the bass option on and the play option off; accept then stores 1 and 0.
    dialog.BassBox()->click();
    dialog.resize(dialog.sizeHint());
    dialog.show();
    dialog.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/chord_builder.png"));
    dialog.PlayBox()->click();
    dialog.accept();
    EXPECT_EQ(m_run.settings.Get(ESetting::ShowBassClef), 1);
    EXPECT_EQ(m_run.settings.Get(ESetting::PlayInChordBuilderDialog), 0);
    EXPECT_EQ(m_closed, 1);
}

}  // namespace
}  // namespace CX::propdlg
