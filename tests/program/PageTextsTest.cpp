// Texts on the page as a user sees them: a new song's title, chord names
// recognised from the notes, a lyric split with a hyphen and the staff names
// beside the staff controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <map>

#include "ProgramFixture.h"
#include "app/dialogs/ChordTranscriptionDlg.h"
#include "app/dialogs/NewSongWizard.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/TrackControls.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/PageText.h"

namespace CX {
namespace {

// Answers the windows the program shows by their titles; others are left to
// the test.
class CAnswers : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;
    // Installed on the application object, the filter sees the events of every widget, so a window
    // needs no registration of its own. Only its title has to be known beforehand.
    CAnswers() { qApp->installEventFilter(this); }
    ~CAnswers() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    // The title must match the window's title exactly. A second answer for the same title replaces
    // the first.
    void On(const QString& title, Answer answer) { m_answers[title] = std::move(answer); }

protected:
    // Returns false on every path, so the window still receives its Show event and appears as
    // usual; the filter only takes note of it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Child widgets get Show events too, and only top-level windows are looked up by title.
        if (!widget || !widget->isWindow()) return false;
        const auto found = m_answers.find(widget->windowTitle());
        if (found == m_answers.end()) return false;
        Answer answer = found->second;
        QPointer<QWidget> target(widget);
        // The answer waits for the next turn of the event loop, because here the window is still
        // in the middle of being shown. For a modal dialog that turn comes inside its own exec
        // loop, where accept() can end it. The QPointer turns null if the window is destroyed
        // first, and the answer is captured as a copy, so the timer needs nothing from this object
        // when it fires.
        QTimer::singleShot(0, qApp, [target, answer] {
            if (target) answer(target.data());
        });
        return false;
    }

private:
    std::map<QString, Answer> m_answers;
};

// Three staves, four quarters a measure: the top one plays in the first
// measure only and rests after it.
QByteArray ThreeStaffSong(int measures) {
    // Writes the highest byte first, as MIDI files store their numbers: 47 becomes 00 00 00 2F.
    auto put32 = [](QByteArray& b, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
    };
    // Wraps the events in a track chunk. The length counts the four bytes of the end-of-track
    // event added here, so callers must not add one themselves. The top staff has 7 bytes of name
    // and 36 of notes, 43 in all, and its length is written as 47.
    auto track = [&](QByteArray& file, const QByteArray& events) {
        file += "MTrk";
        put32(file, quint32(events.size() + 4));
        file += events;
        file += QByteArray("\x00\xFF\x2F\x00", 4);
    };
    // A track name event at delta time 0. Its length is written as a single byte, so the text must
    // stay below 128 characters.
    auto name = [](const char* text) { return QByteArray("\x00\xFF\x03", 3) + char(qstrlen(text)) + text; };
    // A quarter note (480 ticks) right after the previous one.
    auto note = [](QByteArray& e, int channel, int pitch) {
        // The note-off's delta time is a variable-length number: 0x83 0x60 gives 3 * 128 + 96 =
        // 480 ticks. The note-on has delta 0, so a note starts where the one before it ended, and
        // a track can hold no rests between notes.
        const char bytes[] = {0,          char(0x90 | channel), char(pitch), 80, char(0x83),
                              char(0x60), char(0x80 | channel), char(pitch), 0};
        // The size is passed because the array contains zeros, and the first byte is one of them;
        // read as a C string it would come out empty.
        e += QByteArray(bytes, sizeof bytes);
    };
    QByteArray top = name("Top"), melody = name("Melody"), bass = name("Bass");
    // Channel 2 gets 72 to 75 and then nothing, so this track ends after one measure while the
    // other two go on.
    for (int b = 0; b < 4; ++b) note(top, 2, 72 + b);
    for (int m = 0; m < measures; ++m)
        for (int b = 0; b < 4; ++b) {
            // The pitches shift from measure to measure: the melody has 60, 61, 62, 63 in measure
            // 0 and starts on 61 in measure 1, while the bass has 51, 52, 48, 49 in measure 1.
            note(melody, 0, 60 + (m + b) % 7);
            note(bass, 1, 48 + (m * 3 + b) % 5);
        }
    // Format 1, four tracks, 480 ticks to the quarter. The track count is fixed in these bytes and
    // must agree with the four track() calls below.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x04\x01\xE0", 14);
    // The first track carries no notes, only the 4/4 time signature and a tempo of 500000
    // microseconds a quarter, which is 120 beats a minute.
    track(file, QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x51\x03\x07\xA1\x20", 15));
    track(file, top);
    track(file, melody);
    track(file, bass);
    return file;
}

// Runs the program on a song with its windows answered by title, and reads back what the score and
// the view hold. As a member of the derived class, answers is destroyed before the base fixture
// is.
class PageTextsTest : public ProgramFixture {
protected:
    bool Start(const QString& song) {
        // Registered before the song opens, since the corrections dialog may come up during
        // StartOn.
        answers.On(QStringLiteral("Recommended corrections"), [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->accept();
        });
        if (!StartOn(song)) return false;
        // Windows are answered here, not closed.
        watcher.reset();
        // The resize comes before the wait, so that the layout the tests measure and click on is
        // the one for this window size.
        program->App().GetMainWindow()->resize(1600, 1000);
        SettleLayout();
        return true;
    }
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    // The conductor is in the same list as the playing tracks, so it is passed over. Null when the
    // list holds no other track.
    KE::CTrack* FirstTrack() const {
        KE::CTrackList* list = View()->GetSong()->GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* track = list->GetNext(pos); !track->IsConductor()) return track;
        return nullptr;
    }
    // What the view shows, kept for a look when a test fails.
    void Picture(const QString& name) {
        // The result of save is ignored: a picture that cannot be written does not fail the test.
        if (CQVView* view = ActiveView()) view->grab().save(dir.filePath(name + QStringLiteral(".png")));
    }

    // Collects the page's descendents of one kind in the order the iterator meets them. T and kind
    // must name the same class, since an object that is not a T is dropped without a word. A null
    // page gives an empty list.
    template <class T>
    static std::vector<T*> OnPage(KE::CScorePage* page, const CRuntimeClass* kind) {
        std::vector<T*> found;
        KE::CDescendentIterator it;
        for (KE::COndrel* o = page ? page->GetFirstDescendentOfClass(it, kind, true, 1, false) : nullptr; o;
             o = page->GetNextDescendent(it))
            if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
        return found;
    }

    std::string LyricText(long measure, long ticks) {
        KE::CScore* score = View()->GetScore();
        // The lookup waits for the layout, so that it does not read the score while one is still
        // running.
        score->WaitForLayout();
        KE::CTextCellPtr handle(score, FirstTrack(), measure, KE::CSlice::FromTicks(ticks), KE::kLyricKind,
                                &KE::CLyric::classCLyric);
        auto* lyric = dynamic_cast<KE::CLyric*>(handle.Resolve(false));
        // A missing lyric reads as "(none)", so a failed comparison tells it apart from a lyric
        // with empty text.
        return lyric ? lyric->GetTextPtr() : std::string("(none)");
    }
    // The client point under a note of the first staff, in the lyric row:
    // a staff space and a half below its bottom line.
    QPoint UnderNote(long measure, long ticks) {
        auto* page = dynamic_cast<KE::CPage*>(View()->GetCurrentPage());
        KE::CPoint p;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // The fallbacks below keep the helper going after a failure.
        EXPECT_TRUE(page && page->GetStaffPointOfLocation(FirstTrack(),
                                                          KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), p));
        KE::CStaff* staff = page ? page->GetSystems().front()->FindStaffOfTrack(FirstTrack()) : nullptr;
        EXPECT_NE(staff, nullptr);
        // Only x comes from the note. With 64 units to a staff space the bottom line lies 4 * 64 =
        // 256 below the staff's top, and 96 more is a space and a half, so the point is 352 units
        // down.
        const long y = staff ? long(staff->GetAbsoluteTop()) + 4 * 64 + 96 : long(p.y);
        // The 2 is added after the conversion, so it counts device pixels and does not grow with
        // the zoom.
        return View()->PageToDevice(QRect(int(p.x), int(y), 1, 1)).topLeft() + QPoint(2, 0);
    }
    // Keys go where the program has put the keyboard focus, as a user's do.
    void Keys(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        Settle();
    }
    // The focus widget is looked up at each key, since the key before may have moved the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        Settle();
    }

    CAnswers answers;
};

TEST_F(PageTextsTest, TheNewSongWizardsTitleShowsOnTheFirstPage) {
    ASSERT_TRUE(Start(SmallSong(4)));
    CQVView* before = ActiveView();
    program->Frame()->OnCmdMsg(CommandId::FileNew);
    CNewSongWizard* wizard = nullptr;
    // The wizard is looked for only once another view has become active, so the view of the song
    // opened first is never asked for it.
    ASSERT_TRUE(WaitFor([&] {
        wizard = ActiveView() != before ? CNewSongWizard::ActiveOf(View()) : nullptr;
        return wizard && wizard->isVisible();
    }));
    Settle();
    while (wizard->currentId() != CNewSongWizard::kLastStep) {
        const int step = wizard->currentId();
        wizard->next();
        Settle();
        // A step that refuses to advance ends the test here; without this check the loop would run
        // forever.
        ASSERT_NE(wizard->currentId(), step);
    }
    wizard->TitleEdit()->setText(QStringLiteral("Morning Song"));
    wizard->PageViewRadio()->setChecked(true);
    wizard->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(WaitFor([&] { return CNewSongWizard::ActiveOf(View()) == nullptr; }));
    SettleLayout();
    CCantrixView* view = View();
    ASSERT_TRUE(view->IsPageView());
    EXPECT_EQ(view->GetSong()->GetTitle(), "Morning Song");
    KE::CScore* score = view->GetScore();
    ASSERT_GT(score->GetPageCount(), 0);
    Picture(QStringLiteral("new-song"));
    auto* first = dynamic_cast<KE::CPage*>(score->GetPage(0));
    ASSERT_NE(first, nullptr);
    auto dc = view->ClientContextForRegion();
    bool shown = false;
    // The display text is compared, not the stored one, which may be a placeholder such as
    // <songtitle>.
    for (KE::COndrel* o : first->GetPageTexts()) {
        auto* text = dynamic_cast<KE::CPageText*>(o);
        if (!text || text->GetDisplayText() != "Morning Song") continue;
        shown = true;
        // Above the music, not over it.
        const KE::CRect r = text->GetAbsoluteBounds(dc.get());
        ASSERT_FALSE(first->GetSystems().empty());
        KE::CSystem* system = first->GetSystems().front();
        const KE::CRect music = system->GetFirstStaff()->GetAbsoluteBounds(dc.get());
        EXPECT_LT(r.bottom, music.top);
    }
    // The position check runs only for a text that matches, so without this a page with no title
    // at all would pass.
    EXPECT_TRUE(shown);
    // Later pages show no title.
    for (long i = 1; i < score->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<KE::CPage*>(score->GetPage(i)))
            for (KE::COndrel* o : page->GetPageTexts())
                if (auto* text = dynamic_cast<KE::CPageText*>(o)) {
                    EXPECT_NE(text->GetDisplayText(), "Morning Song");
                }
}

TEST_F(PageTextsTest, ChordNamesStandApartAboveTheFirstShownStaff) {
    const QString path = dir.filePath(QStringLiteral("three.mid"));
    {
        // The inner block closes the file, and so flushes it, before the program opens it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ThreeStaffSong(16));
    }
    ASSERT_TRUE(Start(path));
    CCantrixView* view = View();
    KE::CScore* score = view->GetScore();
    KE::CSong* song = view->GetSong();
    // The test depends on this setting: the top staff rests after the first measure, so systems
    // that hold only later measures can leave it out, and the names there need another staff to
    // stand on.
    ASSERT_TRUE(song->GetHideRestingStaves());
    // Four names a measure, wide ones beside narrow ones, as recognition writes them.
    const char* texts[] = {"CminMaj7", "F7", "Dm", "Am7b5/Eb"};
    ASSERT_TRUE(view->BeginEdit(QStringLiteral("Transcribe Chord Names")));
    for (long m = 0; m < 16; ++m)
        for (int i = 0; i < 4; ++i) {
            // The names stand on the quarters, at ticks 0, 480, 960 and 1440 of each measure.
            KE::CEngraveChordName* name = KE::CChordSymbols::AddChordName(
                *score, KE::CLocation(m, KE::CSlice::FromTicks(i * 480)), false);
            ASSERT_NE(name, nullptr);
            name->SetText(song->GetActiveUndoManager(), texts[i]);
        }
    view->EndEditAt(KE::kAllMeasures);
    SettleLayout();
    Picture(QStringLiteral("chord-names"));
    auto dc = view->ClientContextForRegion();
    int shown = 0;
    for (long p = 0; p < score->GetPageCount(); ++p) {
        std::vector<KE::CChordName*> names = OnPage<KE::CChordName>(score->GetPage(p),
                                                                    &KE::CChordName::classCChordName);
        for (size_t i = 0; i < names.size(); ++i) {
            KE::CStaff* staff = names[i]->GetStaff();
            ASSERT_NE(staff, nullptr);
            // Drawn, on a staff the system shows.
            EXPECT_FALSE(staff->HasFlags(KE::kOndrelLeftOutByLayout))
                << names[i]->GetTextPtr() << " in measure " << names[i]->GetAnchorMeasure();
            if (!staff->HasFlags(KE::kOndrelLeftOutByLayout)) ++shown;
            const KE::CRect r = names[i]->GetAbsoluteBounds(dc.get());
            // Each name is compared with the ones before it on the same page, so every pair is
            // tested once. The rectangle both is only there to receive the intersection.
            for (size_t j = 0; j < i; ++j) {
                KE::CRect both;
                EXPECT_FALSE(both.IntersectRect(r, names[j]->GetAbsoluteBounds(dc.get())))
                    << names[i]->GetTextPtr() << " over " << names[j]->GetTextPtr() << " in measure "
                    << names[i]->GetAnchorMeasure();
            }
        }
    }
    // 64 names were added. One that never reached a page would slip past the checks in the loop,
    // and one on a left-out staff is not counted, so either shows up here.
    EXPECT_EQ(shown, 16 * 4);
}

TEST_F(PageTextsTest, CtrlDashEndsTheSyllableWithAHyphenAndMovesOn) {
    ASSERT_TRUE(Start(SmallSong(4)));
    // The lyric tool in add mode, as the palette's lyric button leaves it.
    CToolMgr* tools = program->Tools();
    tools->MouseModes().OnAddMode();
    tools->SwitchToTool(tools->Tool(CToolMgr::kLyric));
    Settle();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, UnderNote(1, 0));
    Settle();
    Keys(QStringLiteral("singing"));
    // Four steps back from the end of the seven letters put the caret after "sin", leaving "ging"
    // to its right.
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Left);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    // No Escape has been sent yet, so both halves must already be in the score while the entry is
    // still going on.
    EXPECT_EQ(LyricText(1, 0), "sin-");
    EXPECT_EQ(LyricText(1, 480), "ging");
    // A dash at the word's end moves on with nothing carried over; the next
    // syllable is typed under the note after.
    Key(Qt::Key_Minus, Qt::ControlModifier);
    Settle();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, UnderNote(1, 960));
    Settle();
    Keys(QStringLiteral("to"));
    Key(Qt::Key_Minus, Qt::ControlModifier);
    // Typed without another click: the text reaches the note at 1440 only if the dash itself moved
    // the entry on from 960.
    Keys(QStringLiteral("day"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(LyricText(1, 960), "to-");
    EXPECT_EQ(LyricText(1, 1440), "day");
}

TEST_F(PageTextsTest, StaffNamesStayClearOfTheStaffControls) {
    ASSERT_TRUE(Start(SmallSong(4)));
    CCantrixView* view = View();
    ASSERT_FALSE(view->IsPageView());
    ASSERT_TRUE(view->TrackControls().IsShown());
    struct SCase {
        const char* what;
        std::int16_t left;  // the part's left margin, thousandths of an inch
    } const cases[] = {{"usual margin", 500}, {"narrow margin", 40}, {"no margin", 0}};
    // The narrower the margin, the less room is left beside the staff for names and buttons
    // together; 500 is half an inch, 40 a twenty-fifth of one.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        KE::CSong* song = view->GetSong();
        KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        // A copy is changed and handed back through SetPageOptions with the undo manager, so the
        // change belongs to the open edit.
        KE::CPageOptions options = part->GetPageOptions();
        options.MarginUnits = 1;
        options.LeftMargin = c.left;
        ASSERT_TRUE(view->BeginEdit(QStringLiteral("Page Setup")));
        part->SetPageOptions(song->GetActiveUndoManager(), options);
        view->EndEditAt(KE::kAllMeasures);
        // A new margin alters no notes, so the measures are marked dirty by hand before the
        // engraving is asked for.
        song->MarkAllMeasuresDirty(true);
        view->EngraveAndLayout(KE::kAllMeasures, true);
        SettleLayout();
        auto* page = dynamic_cast<KE::CPage*>(view->GetCurrentPage());
        ASSERT_TRUE(page && !page->GetSystems().empty());
        KE::CSystem* system = page->GetSystems().front();
        // The rectangles are gathered while the controls are still shown, and after the layout, so
        // they belong to this round's margin. Empty ones, for buttons a staff does not have, are
        // left out.
        std::vector<QRect> buttons;
        for (KE::CStaff* staff : system->GetStaves())
            for (int id :
                 {CTrackControls::kMute, CTrackControls::kSolo, CTrackControls::kSetup, CTrackControls::kSelect})
                if (QRect r = view->TrackControls().GetButtonRect(id, staff->GetTrack(), system); !r.isEmpty())
                    buttons.push_back(r);
        // With no buttons the search below would look at nothing and pass.
        ASSERT_FALSE(buttons.empty());
        // The names as drawn: the page's ink with the buttons left off.
        view->TrackControls().SetShown(false);
        const QImage shot = view->grab().toImage();
        // Shown again before the picture is saved, so that it has names and buttons together, and
        // for the next round, which asks for the button rectangles anew.
        view->TrackControls().SetShown(true);
        Picture(QStringLiteral("staff-names-%1").arg(c.left));
        // A name stands on its staff's top line, so it reaches above the
        // buttons' row: the search goes a button's height above them.
        int inkUnder = 0;
        // A button 20 pixels high with its top at 100 is searched from 80 to 119. That can reach
        // beyond the image, hence the contains test. A pixel darker than middle grey counts as
        // ink; one under two overlapping areas counts twice, which does not matter as the sum must
        // be 0.
        for (const QRect& r : buttons)
            for (int y = r.top() - r.height(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 128) ++inkUnder;
        EXPECT_EQ(inkUnder, 0);
    }
}

}  // namespace
}  // namespace CX
