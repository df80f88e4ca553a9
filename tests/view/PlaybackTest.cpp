// Playback from the score view: the engine's runs over the loopback port,
// timed by a hand-driven clock, with the notices delivered as the program
// delivers them (posted to the view's thread).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/view/RangeSelection.h"
#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/ListMidiDevice.h"
#include "scrivel/devices/ListMidiDeviceConfig.h"
#include "scrivel/devices/ListMidiDeviceConnection.h"
#include "scrivel/devices/ListWindowsMidiPort.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/devices/MidiDeviceConnection.h"
#include "scrivel/devices/WindowsMidiPort.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/playscore/ScorePlaybackLink.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Ornament.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace {

// Drives a score view and the playback engine on one thread and checks both the MIDI log and what
// the view shows. Open joins the loopback ports, the manual clock, the port manager and the view
// with the engine's timer thread off, so a run moves on when Play pumps it, steps the clock and
// ticks it. The run's notices come back through the Qt event queue, which Play also empties, so
// their effects are checked after a Play. Tests that need another song or setup call TearDown and
// then Open again. Some hand beats, highlights or timer events straight to the view instead.
const char kPlaybackPort[] = "Synth Port";

class PlaybackView : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the bodies use loaded without
    // checking it first.
    void SetUp() override { Open(test::WriteLongSong(200), true); }
    // The tracks of the current part's staves, top down.
    std::vector<KE::CTrack*> StaffTracks() const {
        // Staves without a track are left out, so an index into the result need not be the staff's
        // index in the part.
        KE::CStaffArrangement* part = loaded->song->GetCurrentStaffArrangement();
        KE::POSITION pos = nullptr;
        std::vector<KE::CTrack*> tracks;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, true); s;
             s = part->GetNextStaffDescription(pos, false))
            if (s->GetTrack()) tracks.push_back(s->GetTrack());
        return tracks;
    }
    // Also called inside tests to swap the song or the setup. Open must follow such a call: loaded
    // stays set while its view is already gone, and the fixture's own TearDown would then ask a
    // null view whether it is playing.
    void TearDown() override {
        if (loaded) {
            if (loaded->view->IsPlaying()) loaded->view->StopPlayback(true, false);
            // Notices already posted by the run are delivered while the view still exists.
            QCoreApplication::processEvents();
            loaded->view.reset();
        }
        // The view was given a bare pointer to the manager, so the manager goes after the view.
        ports.reset();
    }

    // withConfig false leaves the setup without a chosen device configuration, the state in which
    // playback has to refuse to start.
    void Open(const QString& path, bool withConfig) {
        loopback.AddOutput(kPlaybackPort, KE::EMidiPortKind::softwareSynth);
        auto setup = KE::test::OneSynthSetup(kPlaybackPort, withConfig);
        clock.Set(50000);
        ports = std::make_unique<KE::CMidiPortManager>(std::move(setup), &loopback, clock);
        // A wait asked for by the manager moves the manual clock on and returns at once, so time
        // passes for the engine without slowing the test.
        ports->SetSleep([this](DWORD ms) { clock.Advance(ms); });
        ports->OpenPorts();
        // Without the timer thread the ticks come from Play on the test's own thread, which makes
        // the moment of each sent message repeatable.
        ports->GetEngine().SetTimerThread(false);
        loaded = test::OpenView(path, QSize(700, 300), false);
        ASSERT_TRUE(loaded);
        // The tests read page counts and measure ranges right after this, and those come from the
        // finished layout.
        loaded->WaitForLayout();
        View().SetPortManager(ports.get());
        View().setFocus();
    }

    CCantrixView& View() { return *loaded->view; }
    KE::CRecPlayEngine& Engine() { return ports->GetEngine(); }
    // Feeds and times the run like the idle loop and the timer thread; the
    // posted notices reach the view every few ms.
    void Play(int ms) {
        // One round is one millisecond: the engine is fed first, then the clock moves, then the
        // tick sends what has come due. With no run going the clock stands still and the rounds
        // just deliver events, which is how a stop's notices arrive and how a practice run gets to
        // start its next loop.
        for (int t = 0; t < ms; ++t) {
            if (Engine().IsPlaying()) {
                Engine().Pump();
                clock.Advance(1);
                Engine().TimerTick();
            }
            if (t % 5 == 0) QCoreApplication::processEvents();
        }
        // The loop empties the queue at rounds 0, 5, 10 and so on, so this last call picks up
        // notices posted in the final few milliseconds.
        QCoreApplication::processEvents();
    }
    // A note-on with velocity 0 is a note-off in MIDI and is not counted.
    int NoteOns() const {
        int count = 0;
        for (const auto& m : loopback.GetSent(kPlaybackPort))
            if (m.size() >= 3 && m[0] == 0x90 && m[2] != 0) ++count;  // the song's channel, not the clicks
        return count;
    }
    // The pitches of the song's first note-ons.
    std::vector<int> FirstNotes(size_t count) const {
        // Returns fewer than count pitches if fewer notes were sent, so callers check the size or
        // use at().
        std::vector<int> pitches;
        for (const auto& m : loopback.GetSent(kPlaybackPort))
            if (m.size() >= 3 && m[0] == 0x90 && m[2] != 0 && pitches.size() < count) pitches.push_back(m[1]);
        return pitches;
    }
    // Counts by channel and pitch over the whole log: two note-ons and one note-off of a pitch
    // leave one sounding. An off with no matching on is ignored rather than taking the count below
    // zero. Controller messages such as all-notes-off do not end a note here, so a stop has to
    // send the note-offs themselves.
    bool NothingSounds() const {
        std::map<std::pair<int, int>, int> sounding;
        for (const auto& m : loopback.GetSent(kPlaybackPort)) {
            if (m.size() < 3) continue;
            const auto key = std::make_pair(m[0] & 0x0f, int(m[1]));
            if ((m[0] & 0xf0) == 0x90 && m[2] != 0) ++sounding[key];
            if (((m[0] & 0xf0) == 0x80 || ((m[0] & 0xf0) == 0x90 && m[2] == 0)) && sounding[key] > 0) --sounding[key];
        }
        for (const auto& entry : sounding)
            if (entry.second > 0) return false;
        return true;
    }
    KE::CScorePage* Page(long index) { return loaded->Score().GetPage(index); }
    // Hands the view a beat directly, with no engine time passing. The view takes ownership of the
    // beat; the tests expect 0 when it follows the beat and -1 when it ignores it.
    int Beat(long measure, long offset) {
        auto beat = std::make_unique<KE::SMetronomeBeat>();
        beat->measure = std::int32_t(measure);
        beat->position = std::int32_t(offset);
        return View().OnBeatPosition(0, std::move(beat));
    }
    // A run from the start, the follow state fresh.
    void StartAtTop() {
        // The page is set first because a run started elsewhere could leave another page showing,
        // and the page-turn checks count from page 0.
        View().GoToPage(0, false, CQVView::kPageTop, false);
        ASSERT_TRUE(View().StartPlayback(0, CQVView::kSongEndTick, false));
    }

    // The order of these members matters: they are destroyed from the bottom up, so the view goes
    // before the manager, and the manager before the port system and the clock it works with.
    CManualClock clock;
    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<test::CLoadedView> loaded;
    // Records the message boxes the view would show, so a test can read their text and is not held
    // up by a dialog.
    CScriptedPrompt prompt;
};

TEST_F(PlaybackView, SpaceTurnsToTheCursorsPageCountsInPlaysAndStops) {
    ASSERT_GE(loaded->PageCount(), 3);
    KE::CScorePage* third = Page(2);
    // One past the page's first measure, so that the measure played as the count-in lies on the
    // same page as the cursor.
    const long measure = third->GetFirstMeasure() + 1;
    KE::CLocation at;
    at.InitAtMeasureStart(measure);
    View().SetPlaybackLocation(at);
    // A count-in of one measure for playback too.
    loaded->song->GetPickupOptions()->m_pickupForRecordingOnly = 0;
    ASSERT_EQ(View().GetCurrentPageIndex(), 0);

    // The checks up to the first Play see what the key press did by itself: the page has turned
    // and no note has gone out yet.
    QTest::keyClick(&View(), Qt::Key_Space);
    ASSERT_TRUE(View().IsPlaying());
    EXPECT_EQ(View().GetCurrentPageIndex(), 2) << "the page turns before the first note";
    EXPECT_EQ(NoteOns(), 0);
    Play(2200);  // one 4/4 measure at 120 is 2000 ms
    // The count-in plays the measure before the cursor's with the clicks.
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    ASSERT_GE(FirstNotes(2).size(), 2u);
    // The song walks the 14-note scale four notes to a measure. For a cursor at measure 9 the
    // count-in starts at note (9 - 1) * 4 = 32, and 32 % 14 = 4 gives pitch 67, followed by 69.
    EXPECT_EQ(FirstNotes(2)[0], scale[((measure - 1) * 4) % 14]);
    EXPECT_EQ(FirstNotes(2)[1], scale[((measure - 1) * 4 + 1) % 14]);
    // 2200 ms is 200 ms past the count-in, so the run is now in the cursor's own measure.
    EXPECT_EQ(View().PlayMeasure(), measure);

    QTest::keyClick(&View(), Qt::Key_Space);
    Play(10);
    EXPECT_FALSE(View().IsPlaying());
    EXPECT_FALSE(Engine().IsPlaying());
    EXPECT_TRUE(NothingSounds());
}

// A trill of 32nds on C then a half note E: the transcription shows the trill
// as a half note C with its sign.
QString WriteTrillSong() {
    // The sixteen short notes of 60 ticks last 960 ticks, as long as the half note after them, and
    // together they fill the first measure of 1920. The four notes of 480 fill the second.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/playback-trill.mid");
    QByteArray track;
    // The length is passed because the data starts with a zero byte, which would otherwise end the
    // string at once.
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    // The zero delta before the note-on starts a note exactly where the one before it ended, so
    // the notes follow without gaps.
    auto note = [&](char pitch, unsigned length) {
        test::AppendVarLen(track, 0);
        track.append('\x90').append(pitch).append('\x50');
        test::AppendVarLen(track, length);
        track.append('\x80').append(pitch).append('\x40');
    };
    // Even steps play 72 and odd steps 74, so the figure starts on the note that gets written.
    for (int i = 0; i < 16; ++i) note(i % 2 ? 74 : 72, 60);
    note(76, 960);
    for (int i = 0; i < 4; ++i) note(67, 480);
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

TEST_F(PlaybackView, ATrillsNoteAndSignStayLitForTheWholeFigure) {
    TearDown();
    Open(WriteTrillSong(), true);
    View().GoToPage(0, false, CQVView::kPageTop, false);
    ASSERT_TRUE(View().StartPlayback(0, CQVView::kSongEndTick, false));
    // What is lit, as the pitches of lit heads (0 for the sign).
    auto lit = [this] {
        // A multiset, so that a head lit twice, or two heads of one pitch, would show up as a
        // difference.
        std::multiset<int> out;
        for (int i = 0; i < View().HighlightedCount(); ++i) {
            KE::COndrel* object = View().HighlightedObject(i);
            if (auto* head = dynamic_cast<KE::CNoteHead*>(object))
                out.insert(head->GetPitch());
            else if (dynamic_cast<KE::COrnament*>(object))
                out.insert(0);
        }
        return out;
    };
    // At 120 a quarter is 500 ms: the figure runs 1000 ms, its 32nds 62 ms each.
    Play(150);
    EXPECT_EQ(lit(), (std::multiset<int>{0, 72})) << "the written note and its sign, not the note above";
    // 850 ms in all falls in the fourteenth 32nd, where the upper note 74 is playing. The lit head
    // must still be the written 72.
    Play(700);
    EXPECT_EQ(lit(), (std::multiset<int>{0, 72})) << "still lit near the figure's end";
    // 1250 ms in all is a quarter of the way through the half note E, which runs from 1000 to 2000
    // ms.
    Play(400);
    EXPECT_EQ(lit(), (std::multiset<int>{76})) << "the figure is over";
    View().StopPlayback(true, false);
    Play(10);
    EXPECT_EQ(View().HighlightedCount(), 0);
}

TEST_F(PlaybackView, WithoutAConfigurationNothingStarts) {
    TearDown();
    Open(test::WriteLongSong(8), false);
    QTest::keyClick(&View(), Qt::Key_Space);
    EXPECT_FALSE(View().IsPlaying());
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith(
        QStringLiteral("Cannot start playback because no MIDI device configuration has been selected.")));
    // No run is going, so this just delivers events and shows that nothing starts late.
    Play(500);
    EXPECT_EQ(NoteOns(), 0);
}

TEST_F(PlaybackView, CompleteRegionPlaysItsStavesLouder) {
    TearDown();
    Open(test::MinuetPath(), true);
    const std::vector<KE::CTrack*> tracks = StaffTracks();
    ASSERT_GE(tracks.size(), 2u);
    CRangeSelection& region = View().Region();
    // The region covers one staff, which leaves the second one outside it for comparison.
    region.FromTrack = region.ToTrack = tracks[0];
    region.StartLocation.InitAtMeasureStart(0);
    region.EndLocation.InitAtMeasureStart(2);
    region.MarkComplete();
    // With a region, the staves inside get the larger of the master volume and 50, and the others
    // the smaller. Master 100 gives 100 and 50, master 30 gives 50 and 30, so the region stands
    // out either way, and at 50 both are equal.
    struct {
        int master, inside, outside;
    } const cases[] = {{100, 100, 50}, {30, 50, 30}, {50, 50, 50}};
    for (const auto& c : cases) {
        View().ApplyMasterVolume(c.master);
        EXPECT_EQ(View().PlaybackVolumeOf(tracks[0]), c.inside) << c.master;
        EXPECT_EQ(View().PlaybackVolumeOf(tracks[1]), c.outside) << c.master;
    }
    // With the region gone the master volume applies unsplit: the second staff gets 70, where a
    // region would have held it at 50.
    region.Clear();
    View().ApplyMasterVolume(70);
    EXPECT_EQ(View().PlaybackVolumeOf(tracks[1]), 70);
}

// What the region's volumes do to what is sent: the in-range staff's
// note-ons and volume louder or the others softer, as the velocity scale
// (50 neutral) says.
TEST_F(PlaybackView, RegionVolumesScaleWhatIsSent) {
    TearDown();
    Open(test::MinuetPath(), true);
    const std::vector<KE::CTrack*> tracks = StaffTracks();
    ASSERT_GE(tracks.size(), 2u);
    struct SSent {
        int channel, pitch, velocity;
    };
    // The note-ons and volumes of the first three seconds from the top.
    auto playTop = [this](std::vector<SSent>& notes, std::map<int, int>& volumes) {
        // Clearing the log first limits the result to this run, so that runs at different volumes
        // can be compared note by note.
        loopback.ClearSent();
        StartAtTop();
        Play(3000);
        View().StopPlayback(true, false);
        Play(10);
        for (const auto& m : loopback.GetSent(kPlaybackPort)) {
            if (m.size() < 3) continue;
            // Channel 9, the percussion channel of General MIDI, is left out, since no staff of
            // the region is matched to it.
            if ((m[0] & 0xf0) == 0x90 && m[2] != 0 && (m[0] & 0x0f) != 9) notes.push_back({m[0] & 0x0f, m[1], m[2]});
            // Controller 7 is the channel volume. A later value replaces an earlier one, so the
            // map ends with the last volume of each channel.
            if ((m[0] & 0xf0) == 0xb0 && m[1] == 7) volumes[m[0] & 0x0f] = m[2];
        }
    };
    std::vector<SSent> plain;
    std::map<int, int> plainVolumes;
    // With no region and the neutral 50 nothing is scaled, so this run gives the values the later
    // ones are measured against.
    View().ApplyMasterVolume(50);
    playTop(plain, plainVolumes);
    ASSERT_GT(plain.size(), 4u);
    std::set<int> channels;
    for (const auto& n : plain) channels.insert(n.channel);
    ASSERT_GE(channels.size(), 2u) << "the staves play on channels of their own";
    // The first note's staff is the region's.
    const int inside = plain.front().channel;
    KE::CTrack* insideTrack = nullptr;
    for (KE::CTrack* track : tracks)
        if (track->GetMidiChannel() == inside) insideTrack = track;
    ASSERT_TRUE(insideTrack);

    CRangeSelection& region = View().Region();
    region.FromTrack = region.ToTrack = insideTrack;
    region.StartLocation.InitAtMeasureStart(0);
    region.EndLocation.InitAtMeasureStart(2);
    region.MarkComplete();
    // At master 100 the staff in range is expected at the MIDI maximum of 127 whatever its plain
    // value was.
    const auto louder = [](int) { return 127; };
    const auto same = [](int v) { return v; };
    // A velocity of 80 becomes 80 * 30 / 50 = 48. The floor of 1 matters because a note-on with
    // velocity 0 would be a note-off.
    const auto at30 = [](int v) { return std::max(1, v * 30 / 50); };
    struct {
        int master;
        std::function<int(int)> inRange, others;
    } const cases[] = {{100, louder, same}, {30, same, at30}};
    for (const auto& c : cases) {
        View().ApplyMasterVolume(c.master);
        std::vector<SSent> notes;
        std::map<int, int> volumes;
        playTop(notes, volumes);
        // The loop below pairs note i of this run with note i of the plain run, so the counts have
        // to agree first.
        ASSERT_EQ(notes.size(), plain.size()) << c.master;
        for (size_t i = 0; i < notes.size(); ++i) {
            const auto& expect = plain[i].channel == inside ? c.inRange : c.others;
            EXPECT_EQ(notes[i].velocity, expect(plain[i].velocity)) << c.master << " note " << i;
        }
        for (const auto& [channel, volume] : volumes)
            EXPECT_EQ(volume, (channel == inside ? c.inRange : c.others)(plainVolumes[channel]))
                << c.master << " volume of channel " << channel;
    }
    // A change while playing is sent at once.
    StartAtTop();
    Play(200);
    // Drops the volumes sent at the start. No Play follows, so what is found below was sent by
    // ApplyMasterVolume itself.
    loopback.ClearSent();
    region.Clear();
    View().ApplyMasterVolume(100);
    bool sentVolume = false;
    // The other channels were last set for master 30, so 127 shows a real change. The last
    // matching message decides the result.
    for (const auto& m : loopback.GetSent(kPlaybackPort))
        if (m.size() >= 3 && (m[0] & 0xf0) == 0xb0 && m[1] == 7 && (m[0] & 0x0f) != inside) sentVolume = m[2] == 127;
    EXPECT_TRUE(sentVolume);
}

// The run names the notes it lights by handles of the score's drawn
// objects; the view lights them while they sound and puts them out at the stop.
TEST_F(PlaybackView, PlayingLightsTheSoundingNotesAndStopPutsThemOut) {
    StartAtTop();
    // Waits up to 2000 ms of play in steps of 20 ms and stops at the first lit note, so the test
    // does not depend on the exact moment the notice arrives.
    for (int i = 0; i < 100 && View().HighlightedCount() == 0; ++i) Play(20);
    ASSERT_EQ(View().HighlightedCount(), 1) << "one note sounds at a time";
    auto* head = dynamic_cast<KE::CNoteHead*>(View().HighlightedObject(0));
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->GetFlags() & KE::kOndrelSounding);
    EXPECT_EQ(head->GetPitch(), FirstNotes(1).at(0)) << "the note lit is the note sent";
    // The next note puts the first out and lights itself.
    for (int i = 0; i < 100 && View().HighlightedObject(0) == head; ++i) Play(20);
    ASSERT_EQ(View().HighlightedCount(), 1);
    EXPECT_FALSE(head->GetFlags() & KE::kOndrelSounding);
    KE::COndrel* second = View().HighlightedObject(0);
    const QImage lit = View().grab().toImage();
    lit.save(test::OutputPath(QStringLiteral("playback-lit-note.png")));
    // The tint lies on the sounding note, and nothing else is lit.
    QRect tinted;
    // Gathers the box around the reddish pixels. Black, white and grey cannot match, because their
    // three colours are equal and no value is both above 200 and below 170.
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x) {
            const QColor c = lit.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 170 && c.blue() < 170) tinted |= QRect(x, y, 1, 1);
        }
    // The note's origin is in page units and is converted to view pixels before the comparison,
    // with 4 pixels of slack around the box.
    const KE::CPoint at = second->GetAbsoluteOrigin();
    EXPECT_TRUE(tinted.adjusted(-4, -4, 4, 4).contains(View().PageToDevice(QRect(at.x, at.y, 1, 1)).topLeft()))
        << "tinted " << tinted.x() << "," << tinted.y() << " " << tinted.width() << "x" << tinted.height();
    // The box spans all tinted pixels, so a second lit note further along the staff would stretch
    // it past this width.
    EXPECT_LT(tinted.width(), 40);

    View().StopPlayback(false, false);
    Play(10);
    EXPECT_EQ(View().HighlightedCount(), 0);
    EXPECT_FALSE(second->GetFlags() & KE::kOndrelSounding);
    EXPECT_EQ(KE::CScorePlaybackLink::CountReleasedHandles(), 0) << "the run's handles are freed";
    // Stopped, no note is drawn as sounding.
    const QImage after = View().grab().toImage();
    int purple = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QColor c = after.pixelColor(x, y);
            // Strong red and blue with hardly any green. Equal-valued black, white and grey pixels
            // fail this test too.
            if (c.red() > 90 && c.blue() > 90 && c.green() < 40) ++purple;
        }
    EXPECT_EQ(purple, 0);
}

TEST_F(PlaybackView, HighlightNoticesTakeEffectOnlyWhilePlaying) {
    // No Play follows before the first count, so the highlights counted there come from the direct
    // calls below.
    StartAtTop();
    auto* page = dynamic_cast<KE::CPage*>(View().GetCurrentPage());
    ASSERT_TRUE(page);
    KE::CDescendentIterator it;
    KE::COndrel* object = page->GetFirstDescendentOfClass(it, &KE::CNoteHead::classCNoteHead, true, 1, false);
    ASSERT_TRUE(object);
    // The test keeps ownership of this handle, because it passes the same one three times, the
    // last time after the stop.
    std::unique_ptr<KE::COndrelPtr> handle(object->CreatePtr());
    const auto lParam = reinterpret_cast<LPARAM>(handle.get());
    View().OnNoteHighlight(1, lParam);
    View().OnNoteHighlight(1, lParam);
    EXPECT_EQ(View().HighlightedCount(), 1) << "a note lit twice is one highlight";
    View().StopPlayback(false, false);
    Play(10);
    EXPECT_EQ(View().HighlightedCount(), 0);
    EXPECT_FALSE(object->GetFlags() & KE::kOndrelSounding);
    // Stopped, a late notice lights nothing.
    View().OnNoteHighlight(1, lParam);
    EXPECT_EQ(View().HighlightedCount(), 0);
}

TEST_F(PlaybackView, AnticipationTurnsThePageEarly) {
    const long last = Page(0)->GetLastMeasure();
    // A quarter is 480 ticks and a 4/4 measure 1920. The page turns once the beat plus the
    // anticipation reaches the start of the next page: 960 + 480 = 1440 stays short of 1920, while
    // 1440 + 480 = 1920 reaches it. An anticipation of 1920 moves the turn a whole measure ahead.
    struct {
        int anticipation;
        long measure, offset;
        long page;
    } const cases[] = {
        {0, last, 1440, 0},                             // the last beat of the page stays
        {0, last + 1, 0, 1},                            // the next page's first beat turns
        {480, last, 960, 0},                            // before the last beat
        {480, last, 1440, 1},                           // on the last beat of the last measure
        {1920, last - 1, 1440, 0}, {1920, last, 0, 1},  // the first beat of the page's last measure
    };
    for (const auto& c : cases) {
        loaded->song->SetPageTurnAnticipation(nullptr, c.anticipation);
        // Each case needs page 0 and a new run, or the turn made by the case before would hide its
        // result.
        StartAtTop();
        EXPECT_EQ(Beat(c.measure, c.offset), 0);
        EXPECT_EQ(View().GetCurrentPageIndex(), c.page) << c.anticipation << " at " << c.measure << ":" << c.offset;
        View().StopPlayback(true, false);
        Play(10);
    }
}

TEST_F(PlaybackView, AfterATurnByHandBeatsWaitForTheHoldOff) {
    StartAtTop();
    EXPECT_EQ(Beat(1, 0), 0);
    EXPECT_EQ(View().PlaybackLocation().m_measure, 1);
    // Page 2 is far from the measures the beats name, so following them would visibly turn back.
    View().GoToPage(2, false, CQVView::kPageTop, true);
    View().HoldOffFollowing();
    EXPECT_TRUE(View().IsTimerActive(100));
    EXPECT_EQ(View().TimerInterval(100), CQVView::kFollowHoldOffMs);
    EXPECT_EQ(Beat(2, 0), -1);
    EXPECT_EQ(View().GetCurrentPageIndex(), 2) << "the page chosen by hand stays";
    EXPECT_EQ(View().PlaybackLocation().m_measure, 1) << "the cursor stays";
    // The timer event is called by hand in place of waiting out the interval; after it the same
    // beat is followed again.
    View().OnTimer(100);
    EXPECT_EQ(Beat(2, 0), 0);
    EXPECT_EQ(View().GetCurrentPageIndex(), 0);
    EXPECT_EQ(View().PlaybackLocation().m_measure, 2);
}

TEST_F(PlaybackView, FastForwardScalesTheTempoOrTurnsAPage) {
    View().FastForward();
    EXPECT_EQ(View().GetCurrentPageIndex(), 1) << "stopped, it turns one page";
    StartAtTop();
    KE::CPlaybackContext* context = Engine().GetContext();
    ASSERT_TRUE(context);
    std::vector<bool> pressed;
    View().Transport().showFastForward = [&pressed](bool on) { pressed.push_back(on); };
    View().FastForward();
    // The scale stretches time, as the practice test shows with 100 / 80 for a slower run, so 0.2
    // plays five times as fast. A second press goes back to normal.
    EXPECT_NEAR(context->GetTempoScale(), 0.2, 1e-9);
    View().FastForward();
    EXPECT_NEAR(context->GetTempoScale(), 1.0, 1e-9);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false}));
}

TEST_F(PlaybackView, CursorRules) {
    KE::CLocation before;
    before.InitAtMeasureStart(-3);
    View().SetPlaybackLocation(before);
    EXPECT_EQ(View().PlaybackLocation().m_measure, Page(0)->GetFirstMeasure())
        << "a location before the range shows its first measure";
    KE::CLocation fifth;
    fifth.InitAtMeasureStart(5);
    View().SetPlaybackLocation(fifth);
    EXPECT_TRUE(View().PlaybackCursorRect().isNull()) << "stopped, no bar is drawn";
    // Shift+Space with nothing selected plays from where the cursor is.
    QTest::keyClick(&View(), Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(View().IsPlaying());
    EXPECT_EQ(View().PlaybackLocation().m_measure, 5);
    EXPECT_FALSE(View().PlaybackCursorRect().isNull());
    View().grab().save(test::OutputPath(QStringLiteral("playback-cursor.png")));
}

TEST_F(PlaybackView, PracticeLoopsRiseInTempo) {
    std::int32_t end = 0, start = 0;
    // Yields the tick bounds of the played measure at tick 0; its end is where the practice run
    // below stops and repeats.
    ASSERT_TRUE(KE::CRecPlayEngine::FindPlayedMeasure(*loaded->song->GetConductor(), 0, 0, start, end));
    ASSERT_TRUE(View().StartPracticeRun(0, end, 4, 80, 100, 0));
    std::vector<int> tempos;
    std::vector<double> scales;
    // Each new loop is a new run at its tempo.
    for (int step = 0; step < 2000 && View().IsPracticing(); ++step) {
        if (tempos.empty() || tempos.back() != View().PracticeTempoPercent()) {
            tempos.push_back(View().PracticeTempoPercent());
            ASSERT_TRUE(Engine().GetContext());
            scales.push_back(Engine().GetContext()->GetTempoScale());
        }
        Play(20);
    }
    // Four loops from 80 to 100 make three steps of 20 / 3, and fractions are cut off: 86.67
    // becomes 86 and 93.33 becomes 93.
    EXPECT_EQ(tempos, (std::vector<int>{80, 86, 93, 100}));
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_NEAR(scales[0], 100.0 / 80, 1e-9);
    EXPECT_FALSE(View().IsPracticing());
    EXPECT_FALSE(View().IsPlaying());
    EXPECT_TRUE(View().LastStatusText().isEmpty());
}

TEST_F(PlaybackView, PracticePauseCountsDownAndSpaceEndsOnlyThePractice) {
    std::int32_t end = 0, start = 0;
    ASSERT_TRUE(KE::CRecPlayEngine::FindPlayedMeasure(*loaded->song->GetConductor(), 0, 0, start, end));
    ASSERT_TRUE(View().StartPracticeRun(0, end, 5, 80, 100, 3));
    // The 2000 ms measure takes 2500 ms at 80 percent, so the first loop ends well within this.
    // The clock then stands still in the pause, with four of the five loops left.
    Play(8000);
    EXPECT_EQ(View().LastStatusText(), QStringLiteral("Remaining practice loops: 4  COUNT DOWN: 3"));
    EXPECT_TRUE(View().IsTimerActive(101));
    // One timer event by hand takes the countdown from 3 to 2 without waiting.
    View().OnTimer(101);
    EXPECT_EQ(View().LastStatusText(), QStringLiteral("Remaining practice loops: 4  COUNT DOWN: 2"));
    // In the pause no run is sounding, so Space must be taken as the end of the practice and not
    // as a request to play.
    QTest::keyClick(&View(), Qt::Key_Space);
    EXPECT_FALSE(View().IsPracticing());
    EXPECT_FALSE(View().IsPlaying());
    EXPECT_FALSE(View().IsTimerActive(101));
    Play(100);
    EXPECT_FALSE(View().IsPlaying()) << "Space ended the practice and started nothing";
}

}  // namespace
}  // namespace CX
