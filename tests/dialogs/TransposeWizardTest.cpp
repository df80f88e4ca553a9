// The transpose wizard on the minuet: keys to intervals, the actual-pitches
// and instrument-key Finish as one undo step each, Back checking the page;
// the instrument-key show and read rules and the instrument guess.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <vector>

#include "app/dialogs/InstrumentKeyDlg.h"
#include "app/dialogs/InstrumentKeyGrid.h"
#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/TransposeWizard.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/SongFile.h"
#include "scrivel/song/TrackMeasure.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::transposewizardtest {
namespace {

using propdlg::PropertyDialogsTest;

// Collects the pitches in stream order by walking the linked events. Only note-on events are cast,
// since the stream may hold other kinds. Comparing two of these lists shows any change of pitch,
// count or order.
std::vector<int> pitchesOf(KE::CTrack* track) {
    std::vector<int> pitches;
    for (KE::CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
        if (e->IsNoteOn()) pitches.push_back(static_cast<KE::CEventNoteOn*>(e)->GetPitch());
    return pitches;
}

// The key the staff shows (the minuet's part shows written pitches; a
// respelling changes the written key, the concert key keeps its spelling).
KE::CKeySigDef keyOf(KE::CTrack* track, int measure = 0) {
    // Reads without creating a missing measure, so the measure asked for must exist.
    return track->GetMeasure(measure, nullptr, KE::CreateMissing::No)->GetWrittenKey();
}

class TransposeWizardTest : public PropertyDialogsTest {
protected:
    // The whole song as it would be written to a file. Comparing this before an edit and after its
    // undo catches anything stored in the file that the undo failed to put back, not just pitches
    // and keys.
    std::vector<std::uint8_t> Bytes() {
        std::vector<std::uint8_t> bytes;
        KE::CSongFile::Write(Song(), bytes);
        return bytes;
    }
    // Every measure of every staff in the key, no pitch changed.
    void SetKey(const KE::CKeySigDef& key) {
        // The key to replace is read from the first measure of the first staff.
        Song().ReplaceKeySignatureInAllTracks(nullptr, keyOf(Tracks().front()), key, 0, 10000);
    }
    void Undo() { Song().GetActiveUndoManager()->Undo(); }
};

TEST(TransposeKeysTest, IntervalsFromKeysAndTheFlippedDirection) {
    using TransposeKeys::Interval;
    // All intervals start from C. E major is 4 half-steps up, while A flat major is nearer below,
    // 4 down. F sharp major is 6 away either way and is given as up, and the same key gives 0 with
    // down false.
    struct {
        KE::CKeySigDef to;
        int halfSteps;
        bool down;
    } cases[] = {{{4, KE::kKeySharps}, 4, false},
                 {{4, KE::kKeyFlats}, 4, true},
                 {{6, KE::kKeySharps}, 6, false},
                 {{0, KE::kKeyNoAccidentals}, 0, false}};
    for (const auto& c : cases) {
        // Starts at -1, which is no expected answer, so an interval that is not written shows up
        // even in the case that expects 0.
        int n = -1;
        bool down = false;
        Interval(KE::CKeySigDef(0, KE::kKeyFlats), c.to, n, down);
        EXPECT_EQ(n, c.halfSteps) << c.to.m_count;
        EXPECT_EQ(down, c.down) << c.to.m_count;
    }
    // Flipping the direction turns n into 12 - n, which reaches the same key from the other side:
    // 3 becomes 9 and 5 becomes 7. A full octave and 0 are left alone, so 12 stays 12 and does not
    // become 0.
    EXPECT_EQ(TransposeKeys::Flip(3), 9);
    EXPECT_EQ(TransposeKeys::Flip(5), 7);
    EXPECT_EQ(TransposeKeys::Flip(12), 12);
    EXPECT_EQ(TransposeKeys::Flip(0), 0);
}

TEST(InstrumentKeyRulesTest, ShowsAndReadsTranspositions) {
    using InstrumentKey::SCells;
    // A transposition is shown as a pitch name, a direction and whole octaves. -14 is Bb below
    // plus 1 octave, as -2 - 12 = -14. Octaves stop at 5, so 80, which is 6 x 12 + 8, shows as Ab
    // with 5 octaves and reads back as 5 x 12 + 8 = 68.
    struct {
        int t;
        const char* pitch;
        bool above;
        int octaves;
        int readBack;
    } cases[] = {{-2, "Bb", false, 0, -2}, {3, "Eb", true, 0, 3}, {-14, "Bb", false, 1, -14}, {-1, "B", false, 0, -1},
                 {11, "B", true, 0, 11},   {0, "C", false, 0, 0}, {-24, "C", false, 2, -24},  {80, "Ab", true, 5, 68}};
    const QStringList names = InstrumentKey::PitchNames();
    for (const auto& c : cases) {
        const SCells cells = InstrumentKey::Show(c.t);
        EXPECT_EQ(names[cells.pitch].toStdString(), c.pitch) << c.t;
        EXPECT_EQ(cells.above, c.above) << c.t;
        EXPECT_EQ(cells.octaves, c.octaves) << c.t;
        EXPECT_EQ(InstrumentKey::Read(cells), c.readBack) << c.t;
    }
    // "C", "Above plus" reads as 0; every value within 5 octaves survives.
    EXPECT_EQ(InstrumentKey::Read(SCells{0, true, 0}), 0);
    // 71 is the largest value that fits, 5 x 12 + 11; beyond it the octave limit loses
    // information, as with 80 above.
    for (int t = -71; t <= 71; ++t) EXPECT_EQ(InstrumentKey::Read(InstrumentKey::Show(t)), t);
}

TEST(InstrumentKeyRulesTest, GuessesTheInstrumentFromTheStaffName) {
    // The guess compares names and not meanings, so "Bass" finds the bassoon and "Piano" the
    // piccolo. A transposition of 0 does not tell a match from a miss, so callers need the
    // separate found flag.
    struct {
        const char* staff;
        const char* instrument;
        int t;
        bool found;
    } cases[] = {{"Clarinet 1", "Clarinet in Bb", -2, true},
                 {"Alto Sax", "Alto saxophone", -9, true},
                 {"Bass", "Bassoon", 0, true},
                 {"Piano", "Piccolo", 0, true},
                 {"Vocal", "Instrument with no transposition", 0, false}};
    for (const auto& c : cases) {
        // A row comes back even when nothing matches, so it can index the table directly; "Vocal"
        // lands on the entry with no transposition.
        const int row = CTransposingInstrumentTypeDlg::FindInstrument(QString::fromLatin1(c.staff));
        EXPECT_STREQ(CTransposingInstrumentTypeDlg::kInstruments[row].name, c.instrument) << c.staff;
        // Starts as the opposite of the expected answer, so the check passes only if the look-up
        // writes the flag.
        bool found = !c.found;
        EXPECT_EQ(CTransposingInstrumentTypeDlg::LookUpTransposition(QString::fromLatin1(c.staff), found), c.t);
        EXPECT_EQ(found, c.found) << c.staff;
    }
    EXPECT_EQ(CTransposingInstrumentTypeDlg::Score("Alto Sax", "Alto saxophone"), 9);
    CTransposingInstrumentTypeDlg dialog(QStringLiteral("Vocal"));
    EXPECT_EQ(dialog.List()->count(), CTransposingInstrumentTypeDlg::kInstrumentCount);
    // A name without a match still leaves a row chosen in the dialog, the first one.
    EXPECT_EQ(dialog.List()->currentRow(), 0);
}

TEST_F(TransposeWizardTest, KeyChoicesSetTheIntervalAndTheDirectionFlips) {
    // The intervals below are measured from the song's key, so it is set to C before the wizard is
    // built.
    SetKey(KE::CKeySigDef(0, KE::kKeyNoAccidentals));
    // The flag picks the page that follows the type page: true leads to the actual pitches, false
    // to the instrument keys.
    CTransposeWizard wizard(View(), true);
    wizard.show();
    EXPECT_EQ(wizard.currentId(), CTransposeTypePage::kId);
    // The picture is saved only when the variable names a directory; the checks are the same with
    // or without it.
    if (const QString dir = qEnvironmentVariable("CANTRIX_TEST_PNG_DIR"); !dir.isEmpty())
        wizard.grab().save(dir + "/transpose_type.png");
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CTransposeActualPitchesPage::kId);
    CTransposeActualPitchesPage& page = *wizard.ActualPage();
    EXPECT_EQ(page.HalfStepsEdit()->text(), "0");
    EXPECT_TRUE(page.DownButton()->isChecked());
    EXPECT_EQ(page.FromEdit()->text().toInt(), Song().GetFirstMeasureNumber());
    // A pick in the major list: E major is Up 4, A flat major Down 4.
    auto pick = [&](int count, int kind) {
        for (int i = 0; i < page.MajorList()->count(); ++i)
            if (KeyNames::KeyAt(true, i) == KE::CKeySigDef(count, kind)) {
                // Setting the index from code does not emit activated, which Qt sends for a user's
                // choice, so the signal is sent by hand.
                page.MajorList()->setCurrentIndex(i);
                emit page.MajorList()->activated(i);
                return;
            }
        // Reached only if no entry has the key. FAIL returns from this lambda alone, so the test
        // itself goes on.
        FAIL() << count;
    };
    pick(4, KE::kKeySharps);
    EXPECT_EQ(page.HalfStepsEdit()->text(), "4");
    // A look at the page when asked for.
    if (const QString dir = qEnvironmentVariable("CANTRIX_TEST_PNG_DIR"); !dir.isEmpty())
        wizard.grab().save(dir + "/transpose_actual.png");
    EXPECT_TRUE(page.UpButton()->isChecked());
    pick(4, KE::kKeyFlats);
    // The number is the same as for E major, so only the direction button tells the two picks
    // apart.
    EXPECT_EQ(page.HalfStepsEdit()->text(), "4");
    EXPECT_TRUE(page.DownButton()->isChecked());
    // Typing 2 with Down from C gives B flat major; Up then flips to Down... as Up 10.
    page.HalfStepsEdit()->clear();
    // Typed as key events because setText does not emit textEdited, which real typing does.
    QTest::keyClicks(page.HalfStepsEdit(), "2");
    // Two half-steps below C is B flat, which has 2 flats.
    EXPECT_EQ(page.ChosenKey(), KE::CKeySigDef(2, KE::kKeyFlats));
    // The minor list moves along to the key with the same signature, so both lists agree.
    EXPECT_EQ(page.MinorList()->GetKey(), KE::CKeySigDef(2, KE::kKeyFlats));
    // A click on the direction already chosen keeps what was typed.
    QTest::mouseClick(page.DownButton(), Qt::LeftButton);
    EXPECT_EQ(page.HalfStepsEdit()->text(), "2");
    EXPECT_EQ(page.ChosenKey(), KE::CKeySigDef(2, KE::kKeyFlats));
    QTest::mouseClick(page.UpButton(), Qt::LeftButton);
    // 12 - 2 = 10: B flat is reached from below C or from above, so the number flips while the
    // chosen key stays.
    EXPECT_EQ(page.HalfStepsEdit()->text(), "10");
    EXPECT_EQ(page.ChosenKey(), KE::CKeySigDef(2, KE::kKeyFlats));
    // The spin wraps from 7 flats to 7 sharps.
    page.Spin()->setValue(-7);
    // The spin counts flats as negative and sharps as positive; a step below -7 comes round to 7.
    page.Spin()->stepBy(-1);
    EXPECT_EQ(page.ChosenKey(), KE::CKeySigDef(7, KE::kKeySharps));
    // Leaves without Finish, so the choices made above are not applied.
    wizard.reject();
}

TEST_F(TransposeWizardTest, BackKeepsAPageThatDoesNotRead) {
    CTransposeWizard wizard(View(), true);
    wizard.show();
    wizard.next();
    // Text that is no integer must hold the page, even when the user is only going back.
    wizard.ActualPage()->FromEdit()->setText("one");
    QTest::mouseClick(wizard.button(QWizard::BackButton), Qt::LeftButton);
    EXPECT_EQ(wizard.currentId(), CTransposeActualPitchesPage::kId);
    // Stops the test here if no message was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(m_prompt.Prompts().empty());
    EXPECT_EQ(m_prompt.Prompts().back().text.toStdString(), CDialogWithHelp::kIntegerMessage);
    wizard.ActualPage()->FromEdit()->setText("1");
    QTest::mouseClick(wizard.button(QWizard::BackButton), Qt::LeftButton);
    EXPECT_EQ(wizard.currentId(), CTransposeTypePage::kId);
    // The type page leads to the instrument-key page.
    wizard.TypePage()->InstrumentButton()->setChecked(true);
    wizard.next();
    // The radio button overrides the true given to the constructor, which would have led to the
    // actual-pitches page.
    EXPECT_EQ(wizard.currentId(), CTransposeInstrumentKeyPage::kId);
    wizard.reject();
}

TEST_F(TransposeWizardTest, UpOneToCSharpIsOneStepEndingInSevenSharpsAndDrumsStay) {
    SetKey(KE::CKeySigDef(0, KE::kKeyNoAccidentals));
    KE::CTrack* drums = Tracks().back();
    // The last staff is made a drum staff before the snapshots are taken, so this setup is part of
    // the state that the undo must return to.
    drums->SetDrumSettings(nullptr, true, 5, true, 0);
    KE::CTrack* melody = Tracks().front();
    const std::vector<int> before = pitchesOf(melody);
    const std::vector<int> drumsBefore = pitchesOf(drums);
    const KE::CKeySigDef drumKey = keyOf(drums);
    const std::vector<std::uint8_t> bytes = Bytes();
    const int steps = UndoCount();

    CTransposeWizard wizard(View(), true);
    wizard.show();
    wizard.next();
    CTransposeActualPitchesPage& page = *wizard.ActualPage();
    // 7 sharps is C sharp major, one half-step above C, so the page works out Up 1 by itself.
    page.Spin()->setValue(7);
    EXPECT_EQ(page.HalfStepsEdit()->text(), "1");
    EXPECT_TRUE(page.UpButton()->isChecked());
    wizard.accept();
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), CTransposeActualPitchesPage::kTransposeEdit);
    // Every melody note must rise by exactly one, with none lost or moved in the order.
    std::vector<int> expected = before;
    for (int& p : expected) ++p;
    EXPECT_EQ(pitchesOf(melody), expected);
    EXPECT_EQ(keyOf(melody), KE::CKeySigDef(7, KE::kKeySharps));
    EXPECT_EQ(pitchesOf(drums), drumsBefore);
    EXPECT_EQ(keyOf(drums), drumKey);
    // A single undo must bring back the file bytes from before Finish, which holds only if pitches
    // and keys were changed in the same step.
    Undo();
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(TransposeWizardTest, NoHalfStepsRespellsAnEnharmonicPairOnly) {
    SetKey(KE::CKeySigDef(6, KE::kKeyFlats));
    KE::CTrack* melody = Tracks().front();
    const std::vector<int> before = pitchesOf(melody);
    {
        CTransposeWizard wizard(View(), true);
        wizard.show();
        wizard.next();
        wizard.ActualPage()->Spin()->setValue(6);  // F sharp major
        // 6 flats and 6 sharps sound the same, so the distance is 0 and Finish has only the
        // spelling to change. It does so under a different undo name from a real transposition.
        EXPECT_EQ(wizard.ActualPage()->HalfStepsEdit()->text(), "0");
        wizard.accept();
    }
    EXPECT_EQ(UndoName(), CTransposeActualPitchesPage::kRespellEdit);
    EXPECT_EQ(keyOf(melody), KE::CKeySigDef(6, KE::kKeySharps));
    EXPECT_EQ(pitchesOf(melody), before);
    // C major is no partner of F sharp major: Finish changes nothing.
    const int steps = UndoCount();
    CTransposeWizard wizard(View(), true);
    wizard.show();
    wizard.next();
    wizard.ActualPage()->Spin()->setValue(0);
    // Written after the spin because setting the spin works out an interval of its own. The 0 then
    // gives the case wanted here: no half-steps, with a key that is not another spelling of the
    // present one.
    wizard.ActualPage()->HalfStepsEdit()->setText("0");
    wizard.accept();
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_EQ(keyOf(melody), KE::CKeySigDef(6, KE::kKeySharps));
}

TEST_F(TransposeWizardTest, LookUpGuessesFromStaffNamesAndLeavesUnknownRows) {
    // Names and transposition are set before the grid and the wizard are built from the song. The
    // second staff gets 3 so that a row left alone can be told from one reset to 0.
    Tracks()[0]->SetName(nullptr, "Alto Sax");
    Tracks()[1]->SetName(nullptr, "Vocal");
    Tracks()[1]->SetTransposition(nullptr, 3);
    // This grid is separate from the wizard's own, which is read through shown below; the two hold
    // their own values.
    CInstrumentKeyGrid grid(Song());
    CInstrumentKeyModel& model = *grid.Model();
    ASSERT_EQ(model.rowCount(), 2);
    CTransposeWizard wizard(View(), false);
    wizard.show();
    wizard.next();
    CInstrumentKeyModel& shown = *wizard.InstrumentPage()->Grid()->Model();
    QTest::mouseClick(wizard.InstrumentPage()->LookUpAllButton(), Qt::LeftButton);
    EXPECT_EQ(shown.Transposition(0), -9);
    EXPECT_EQ(shown.Transposition(1), 3) << "no instrument is named like Vocal";
    // A row's own Look Up takes what the instrument dialog answers.
    grid.lookUp = [](const QString& name, int& t) {
        EXPECT_EQ(name, "Vocal");
        t = -12;
        return true;
    };
    grid.LookUpRow(1);
    // -12 is one whole octave below with C as the pitch, so the octave cell reads 1.
    EXPECT_EQ(model.data(model.index(1, CInstrumentKeyModel::kOctaves), Qt::DisplayRole).toString(), "1 octaves");
    EXPECT_EQ(model.Transposition(1), -12);
    wizard.reject();
}

TEST_F(TransposeWizardTest, InstrumentKeysAreWrittenAndEveryPartShowsTransposedPitches) {
    KE::CTrack* first = Tracks().front();
    // 80 is beyond what the cells can show, so this row changes on Finish although the test does
    // not edit it.
    first->SetTransposition(nullptr, 80);
    Song().SetConcertPitchForAllParts(nullptr, false);
    // Taken after the setup above, so the undo at the end is measured against the transposition of
    // 80 and not the file as loaded.
    const std::vector<std::uint8_t> bytes = Bytes();
    CTransposeWizard wizard(View(), false);
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CTransposeInstrumentKeyPage::kId);
    CInstrumentKeyModel& model = *wizard.InstrumentPage()->Grid()->Model();
    ASSERT_EQ(model.rowCount(), int(Tracks().size()));
    if (const QString dir = qEnvironmentVariable("CANTRIX_TEST_PNG_DIR"); !dir.isEmpty())
        wizard.grab().save(dir + "/transpose_instrument.png");
    EXPECT_EQ(model.data(model.index(0, CInstrumentKeyModel::kOctaves), Qt::DisplayRole).toString(), "5 octaves");
    // The second row through its drop-down cells: "Bb", "Below minus", "1 octaves".
    ASSERT_TRUE(model.setData(model.index(1, CInstrumentKeyModel::kPitch), "Bb", Qt::EditRole));
    // Bb below is -2, and one more octave makes it -14, the value checked after Finish.
    ASSERT_TRUE(model.setData(model.index(1, CInstrumentKeyModel::kOctaves), "1 octaves", Qt::EditRole));
    // A text outside the drop-down's choices is refused and the cell keeps "1 octaves"; otherwise
    // the result below would not be -14.
    EXPECT_FALSE(model.setData(model.index(1, CInstrumentKeyModel::kOctaves), "9 octaves", Qt::EditRole));
    wizard.accept();
    EXPECT_EQ(UndoName(), CTransposeInstrumentKeyPage::kEdit);
    // The row showed Ab above with 5 octaves, so 5 x 12 + 8 = 68 is what gets written.
    EXPECT_EQ(first->GetTransposition(), 68);
    EXPECT_EQ(Tracks()[1]->GetTransposition(), -14);
    // Walks the whole part list, since the setting must reach every part and not just those whose
    // staves changed key.
    for (KE::CStaffArrangement* p = Song().GetPartList()->GetHead(); p; p = p->GetNext())
        EXPECT_EQ(p->GetShowTransposedPitches(), 1);
    // One undo covers the instrument keys and the parts' settings together, so the file bytes must
    // match again.
    Undo();
    EXPECT_EQ(Bytes(), bytes);
}

}  // namespace
}  // namespace CX::transposewizardtest
