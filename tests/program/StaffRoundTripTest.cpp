// Every staff and part command as a user runs it in the program: the command
// through its menu route or typed code, its dialogs answered as a user would.
// The song saved after the command reads back as the view holds it, and the
// song saved after one undo reads back as it was before the command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QWizard>

#include <deque>
#include <functional>
#include <string>

#include "ProgramFixture.h"
#include "app/dialogs/ExtractPartDlg.h"
#include "app/dialogs/MergeTrackDlg.h"
#include "app/dialogs/PartNameDlg.h"
#include "app/dialogs/PartWizard.h"
#include "app/document/QVDoc.h"
#include "app/shell/CommandId.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/SelectTrackDlg.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace CX {
namespace {

// ---- a song of four staves: a melody with words, a two-hand piano, a bass and drums ----

QByteArray Vlq(quint32 n) {
    // Writes a MIDI variable-length number: seven bits to a byte, high group first, the top bit
    // set on each byte but the last. 480 is 3 * 128 + 96 and becomes 0x83 0x60. Zero still gives
    // one byte, because the last byte is made before the loop.
    QByteArray out(1, char(n & 0x7F));
    for (n >>= 7; n; n >>= 7) out.prepend(char((n & 0x7F) | 0x80));
    return out;
}

// One MIDI event with its time counted from the start of the song. The bytes hold the message
// without its delta time, which Track works out.
struct SEvent {
    quint32 tick;
    QByteArray bytes;
};

QByteArray Track(std::vector<SEvent> events) {
    // Note adds a note's end right after its start, so the list is not in time order, and an
    // unsorted one would make the unsigned difference below wrap around. The sort is stable, so
    // events on the same tick keep the order they were added in, such as a lyric before its note.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) { return a.tick < b.tick; });
    QByteArray data;
    quint32 at = 0;
    for (const SEvent& e : events) {
        data += Vlq(e.tick - at) + e.bytes;
        at = e.tick;
    }
    // The end-of-track event. The length is given because the text starts with a zero byte, at
    // which a plain C string would end.
    data += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray chunk("MTrk");
    // The chunk's length in four bytes, high byte first, counting the data without the chunk
    // header: 300 bytes give 00 00 01 2C.
    for (int shift : {24, 16, 8, 0}) chunk += char((data.size() >> shift) & 0xFF);
    return chunk + data;
}

// A meta event is FF, its type, its length and its text: Meta(3, "Bass") gives FF 03 04 and the
// four letters. Type 3 names the track and type 5 is a lyric.
QByteArray Meta(int type, const QByteArray& text) {
    return QByteArray(1, char(0xFF)) + char(type) + Vlq(quint32(text.size())) + text;
}

// Adds a note-on with velocity 80 and the matching note-off. The channel is merged into the status
// byte, so it must lie in 0 to 15, and the pitch must stay below 128 to be a data byte.
void Note(std::vector<SEvent>& events, int channel, quint32 tick, quint32 length, int pitch) {
    events.push_back({tick, QByteArray(1, char(0x90 | channel)) + char(pitch) + char(80)});
    events.push_back({tick + length, QByteArray(1, char(0x80 | channel)) + char(pitch) + char(0)});
}

QByteArray FourStaffSong() {
    // Ticks per quarter note. It must agree with the last two bytes of the file header, 01 E0,
    // which are 480.
    constexpr quint32 q = 480;
    // A tempo of 500000 microseconds per quarter, which is 120 beats a minute, and a 4/4 time
    // signature.
    std::vector<SEvent> conductor{{0, QByteArray("\xFF\x51\x03\x07\xA1\x20", 6)},
                                  {0, QByteArray("\xFF\x58\x04\x04\x02\x18\x08", 7)}};
    std::vector<SEvent> melody{{0, Meta(3, "Melody")}, {0, QByteArray("\xC0\x00", 2)}};
    const char* words[] = {"Twin", "kle", "twin", "kle", "lit", "tle", "star", "how"};
    const int tune[] = {72, 72, 79, 79, 81, 81, 79, 77, 77, 76, 76, 74, 74, 72, 72, 72};
    for (int i = 0; i < 16; ++i) {
        if (i < 8) melody.push_back({quint32(i) * q, Meta(5, words[i])});
        // Each note stops 20 ticks before the next beat, so a repeated pitch such as 72, 72 has
        // ended before it starts again.
        Note(melody, 0, quint32(i) * q, q - 20, tune[i]);
    }
    std::vector<SEvent> piano{{0, Meta(3, "Piano")}, {0, QByteArray("\xC1\x00", 2)}};
    const int right[][3] = {{64, 67, 72}, {65, 69, 72}, {67, 71, 74}, {64, 67, 72}};
    const int left[] = {36, 41, 43, 36};
    for (int m = 0; m < 4; ++m)
        for (int beat = 0; beat < 4; ++beat) {
            const quint32 at = quint32(m * 4 + beat) * q;
            for (int pitch : right[m]) Note(piano, 1, at, q - 20, pitch);
            // The left hand alternates the low note and the fifth above it: 36, 43, 36, 43 in the
            // first measure.
            Note(piano, 1, at, q - 20, left[m] + (beat % 2 ? 7 : 0));
        }
    std::vector<SEvent> bass{{0, Meta(3, "Bass")}, {0, QByteArray("\xC2\x20", 2)}};
    // The net shift is an octave up from the piano's left hand, so 36 becomes 48. Each note fills
    // its measure but for the last 20 ticks: 4 * 480 - 20 = 1900.
    for (int m = 0; m < 4; ++m) Note(bass, 2, quint32(m) * 4 * q, 4 * q - 20, left[m] - 12 + 24);
    std::vector<SEvent> drums{{0, Meta(3, "Drums")}};
    // Thirty-two eighths of 240 ticks fill four measures on channel 9, the percussion channel
    // counted from 0. Pitch 36 falls on beats 1 and 3, pitch 38 on beats 2 and 4.
    for (int i = 0; i < 32; ++i) {
        Note(drums, 9, quint32(i) * q / 2, q / 4, 42);
        if (i % 4 == 0) Note(drums, 9, quint32(i) * q / 2, q / 4, 36);
        if (i % 4 == 2) Note(drums, 9, quint32(i) * q / 2, q / 4, 38);
    }
    // A format 1 header that announces five tracks. The number has to match the list in the loop
    // below, where the conductor track comes first.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x05\x01\xE0", 14);
    for (auto* t : {&conductor, &melody, &piano, &bass, &drums}) file += Track(*t);
    return file;
}

// ---- the song as text: what a reader of the file gets ----

// Track mute flags follow the part on display and are left as they are by
// undo (listening settings, not music): `mutes` leaves them out.
std::string Dump(KE::CSong& song, bool mutes = true) {
    // The open song and the one read back from the file go through this same function, so two
    // texts are equal when the songs agree in everything written here.
    std::string out;
    // A missing track is written without quotes, so it differs from a track that is really named
    // "none".
    auto name = [](const KE::CTrack* t) { return t ? '"' + t->GetName() + '"' : std::string("none"); };
    KE::POSITION pos = nullptr;
    for (KE::CTrack* t = song.GetTrackList()->GetFirstTrack(pos); t; t = song.GetTrackList()->GetNextTrack(pos)) {
        out += "track " + name(t) + " short \"" + t->GetShortName() + "\" ch " + std::to_string(t->GetMidiChannel()) +
               " prog " + std::to_string(t->GetProgram()) + " drum " + std::to_string(t->IsDrumTrack()) +
               (mutes ? " muted " + std::to_string(t->IsMuted()) : std::string()) + "\n  events";
        // Note-ons and lyrics are written and other events are passed over; a note's end shows
        // through its duration. A note of pitch 72 on the second beat, 460 ticks long, reads
        // 480:72/460.
        for (KE::CMidiEvent* e = t->GetEventStream() ? t->GetEventStream()->GetHead() : nullptr; e; e = e->GetNext()) {
            if (e->IsNoteOn()) {
                auto* on = static_cast<KE::CEventNoteOn*>(e);
                out += " " + std::to_string(on->GetTick()) + ":" + std::to_string(on->GetPitch()) + "/" +
                       std::to_string(on->GetDurationOrZero());
            } else if (e->IsLyric()) {
                out += " " + std::to_string(e->GetTick()) + ":'" + static_cast<KE::CEventLyric*>(e)->GetText() + "'";
            }
        }
        out += "\n";
        for (int i = 0; i < t->GetMeasureCount(); ++i) {
            // Reading must not create what is missing, or writing the text would change the song
            // it describes. The lyric lookup below passes the same value for that reason.
            KE::CTrackMeasure* m = t->GetMeasure(i, nullptr, KE::CreateMissing::No);
            if (!m) continue;
            out += "  m" + std::to_string(i) + " clef " + std::to_string(m->GetClef()) + " key " +
                   std::to_string(m->GetWrittenKey().m_count) + "/" + std::to_string(m->GetWrittenKey().m_kind) + ":";
            for (KE::CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext()) {
                out += " @" + std::to_string(s->GetValue().ToTicks());
                for (KE::CTrackMeasureNote* n : s->GetNotes())
                    out += " " + std::to_string(n->GetPitch()) + "v" + std::to_string(n->GetVoice());
                if (KE::CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, KE::CreateMissing::No))
                    out += " '" + lyric->GetText() + "'";
            }
            out += "\n";
        }
    }
    // Takes the brackets found at measure 0; a bracket that differs at a later measure would not
    // show in the text.
    if (KE::CConductor* conductor = song.GetConductor())
        if (auto* brackets = KE::CEngraveBracketList::GetOfMeasure(nullptr, *conductor, 0, false))
            for (KE::CEngraveBracket* b : brackets->GetBrackets())
                out += "bracket " + std::to_string(b->GetKind()) + " " + name(b->GetFirstTrack()) + ".." +
                       name(b->GetLastTrack()) + " \"" + b->GetFullName() + "\"\n";
    for (KE::CStaffArrangement* part = song.GetPartList()->GetHead(); part; part = part->GetNext()) {
        out += "part \"" + part->GetName() + "\"" + (part == song.GetCurrentStaffArrangement() ? " current" : "") +
               "\n";
        KE::POSITION at = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(at, false); s;
             s = part->GetNextStaffDescription(at, false))
            out += "  staff " + name(s->GetTrack()) + " hidden " + std::to_string(s->GetHiddenState()) + " plays " +
                   std::to_string(s->GetPlays()) + " solo " + std::to_string(s->GetSolo()) + " names " +
                   std::to_string(s->GetPitchNamesInNoteheads()) + "\n";
    }
    return out;
}

std::string Reread(const QString& path, std::string& error, bool mutes = true) {
    // Loads the file into a song of its own, apart from the one open in the program, so the text
    // comes from what was saved and not from memory. On failure the error text is filled in and
    // the result is empty. An empty text differs from the dump of a song that has tracks, so the
    // caller's comparison fails and prints the error.
    std::unique_ptr<KE::CSong> song;
    KE::CSongLoadOptions options;
    options.quiet = true;
    const KE::CEngineResult read = KE::CSong::LoadFromFile(path.toStdString(), options, song);
    if (!read.ok || !song) {
        error = read.Text();
        return {};
    }
    return Dump(*song, mutes);
}

// ---- answering the program's dialogs as a user ----

using CAnswer = std::function<void(QWidget*)>;

// Every window that shows takes the next scripted answer; with none left it
// is cancelled.
class CDialogAnswerer : public QObject {
public:
    // A filter on the application object sees the events of its widgets, so a dialog is noticed
    // without knowing beforehand which one will open. The destructor takes the filter off again.
    explicit CDialogAnswerer(QWidget* main) : m_main(main) { qApp->installEventFilter(this); }
    ~CDialogAnswerer() override { qApp->removeEventFilter(this); }
    // Replaces whatever is left in the queue. Answers are used in this order, one for each window
    // shown.
    void Queue(std::vector<CAnswer> answers) { m_answers.assign(answers.begin(), answers.end()); }
    const QStringList& Titles() const { return m_titles; }
    size_t Left() const { return m_answers.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* widget = ShownWindow(watched, event, m_main);
        if (!widget) return false;
        m_titles << widget->windowTitle();
        // Stays an empty function when the queue is used up, which the timer's callback takes as
        // the sign to cancel.
        CAnswer answer;
        if (!m_answers.empty()) {
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        }
        // The window may be gone before the timer fires; the pointer is then null and the answer
        // is dropped, though it has already left the queue.
        QPointer<QWidget> target(widget);
        // The answer waits for the event loop, because the window is still in the middle of being
        // shown here and closing it now would come before a modal dialog has begun to wait. The
        // lambda holds its own copy of the answer, so it does not depend on the answerer.
        QTimer::singleShot(0, qApp, [target, answer] {
            if (!target) return;
            if (answer) return answer(target.data());
            CancelWindow(target);
        });
        // The show event goes on to the window as usual; the filter just watches.
        return false;
    }

private:
    QWidget* m_main;
    std::deque<CAnswer> m_answers;
    QStringList m_titles;
};

// Names must match the whole text of a row, and a name without a row is passed over silently. With
// `current` set, the matching row also becomes the current one.
void SelectNamed(QListWidget* list, const QStringList& names, bool current) {
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row)
        if (names.contains(list->item(row)->text())) {
            if (current) list->setCurrentRow(row);
            list->item(row)->setSelected(true);
        }
}

// The select-staff dialog: the named staves chosen, OK.
CAnswer ChooseStaves(QStringList names) {
    return [names](QWidget* w) {
        auto* dialog = dynamic_cast<CSelectTrackDlg*>(w);
        ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
        // In a dialog that takes one staff the row is made the current one as well as selected.
        SelectNamed(dialog->List(), names, !dialog->IsSeveral());
        dialog->accept();
    };
}

// The staff-merge dialog: the named staves, the new staff's name, OK.
CAnswer MergeStaves(QStringList names, QString name = {}) {
    return [names, name](QWidget* w) {
        auto* dialog = dynamic_cast<CMergeTrackDlg*>(w);
        ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
        SelectNamed(dialog->List(), names, false);
        // With no name given, the text the dialog proposes stays, as in the piano reduction case.
        if (!name.isEmpty()) dialog->NameEdit()->setText(name);
        dialog->accept();
    };
}

// Chooses the staves for a new part. In the table NamePart follows it, answering the window that
// opens next.
CAnswer ExtractStaves(QStringList names) {
    return [names](QWidget* w) {
        auto* dialog = dynamic_cast<CAddPartDlg*>(w);
        ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
        SelectNamed(dialog->StavesList(), names, false);
        dialog->accept();
    };
}

CAnswer NamePart(QString name) {
    return [name](QWidget* w) {
        auto* dialog = dynamic_cast<CPartNameDlg*>(w);
        ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
        dialog->NameEdit()->setText(name);
        dialog->accept();
    };
}

// The part wizard to its end, chord names hidden rather than transcribed.
CAnswer FinishWizard() {
    return [](QWidget* w) {
        auto* wizard = dynamic_cast<CPartWizard*>(w);
        ASSERT_NE(wizard, nullptr) << w->windowTitle().toStdString();
        // nextId() is -1 on the last page. The limit of eight steps ends the loop even if a page
        // refuses to be left.
        for (int step = 0; step < 8 && wizard->nextId() != -1; ++step) {
            // The choice is made before next(), while the chord page is still the current one.
            if (wizard->currentId() == CPartWizard::kChordPage) wizard->ChordGroup()->button(2)->setChecked(true);
            wizard->next();
        }
        // The loop stops on reaching the last page without running its body there, so the choice
        // is made here if that page is the chord page.
        if (wizard->currentId() == CPartWizard::kChordPage) wizard->ChordGroup()->button(2)->setChecked(true);
        wizard->button(QWizard::FinishButton)->click();
    };
}

// ---- the table ----

struct SStaffCase {
    // Also becomes the name of the test, so it must be unique and made of letters and digits.
    const char* name;
    const char* selected;  // the staff selected first with its margin button, or none
    // Read when `typed` is null; the typed cases leave it 0.
    int command;           // run through the frame's routing ...
    const char* typed;     // ... or typed as a quick command
    // Builds the answers when the case runs, in the order its dialogs appear.
    std::function<std::vector<CAnswer>()> answers;
    // Compared letter for letter with the name on top of the undo list.
    const char* undoName;  // the one undo step the command makes
    // What the command made, seen in the song it left.
    std::function<void(KE::CSong&)> made;
};

KE::CTrack* TrackNamed(KE::CSong& song, const std::string& name) {
    return song.GetTrackList()->FindTrackByName(name, nullptr);
}

// False alike when the track is missing, when the current part has no staff for it and when that
// staff is hidden.
bool PartShows(KE::CSong& song, const std::string& track) {
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    KE::CTrack* t = TrackNamed(song, track);
    KE::CStaffDescription* staff = part && t ? part->FindStaffDescriptionOfTrack(t) : nullptr;
    return staff && staff->IsShown();
}

// No part of the song keeps a staff of a track that is not in it.
void ExpectNoStrayStaves(KE::CSong& song) {
    // Goes through each part of the song and not just the current one, since a deleted track may
    // have had staves in others too.
    for (KE::CStaffArrangement* part = song.GetPartList()->GetHead(); part; part = part->GetNext()) {
        KE::POSITION at = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(at, false); s;
             s = part->GetNextStaffDescription(at, false))
            EXPECT_NE(song.GetTrackList()->FindTrackNode(s->GetTrack()), nullptr)
                << "part \"" << part->GetName() << "\" keeps a staff of a deleted track";
    }
}

int TrackCount(KE::CSong& song) { return song.GetTrackList()->GetCount(); }

// A case with a staff selected first queues no answers, because the command then takes that staff
// without asking. The cases without a selection queue an answer for each dialog they expect.
const SStaffCase kCases[] = {
    {"DeleteSelectedStaffByTypedCode", "Piano", 0, "qds", [] { return std::vector<CAnswer>{}; }, "Delete Staff",
     [](KE::CSong& song) { EXPECT_EQ(TrackNamed(song, "Piano"), nullptr); }},
    {"DeleteAskedStaff", nullptr, CommandId::StaffDelete, nullptr,
     [] {
         return std::vector<CAnswer>{ChooseStaves({"Bass", "Drums"})};
     },
     "Delete Staff",
     [](KE::CSong& song) {
         EXPECT_EQ(TrackNamed(song, "Bass"), nullptr);
         EXPECT_EQ(TrackNamed(song, "Drums"), nullptr);
     }},
    {"HideAskedStaff", nullptr, CommandId::StaffHide, nullptr,
     [] { return std::vector<CAnswer>{ChooseStaves({"Bass"})}; }, "Hide Staff",
     [](KE::CSong& song) { EXPECT_FALSE(PartShows(song, "Bass")); }},
    {"CloneSelectedStaff", "Melody", CommandId::StaffClone, nullptr, [] { return std::vector<CAnswer>{}; },
     "Clone Track", [](KE::CSong& song) { EXPECT_TRUE(PartShows(song, "Melody Copy 2")); }},
    {"CloneAskedStaff", nullptr, CommandId::StaffClone, nullptr,
     [] { return std::vector<CAnswer>{ChooseStaves({"Bass"})}; }, "Clone Track",
     [](KE::CSong& song) { EXPECT_TRUE(PartShows(song, "Bass Copy 2")); }},
    {"MergeStaves", nullptr, 0, "qms",
     [] {
         return std::vector<CAnswer>{MergeStaves({"Melody", "Bass"}, "Both")};
     },
     "Merge Staves",
     [](KE::CSong& song) {
         EXPECT_TRUE(PartShows(song, "Both"));
         EXPECT_EQ(TrackNamed(song, "Melody"), nullptr);
     }},
    {"SplitHands", nullptr, 0, "qsplh", [] { return std::vector<CAnswer>{ChooseStaves({"Piano"})}; }, "Split Hands",
     [](KE::CSong& song) {
         EXPECT_EQ(TrackNamed(song, "Piano"), nullptr);
         // The song starts with five tracks; one is replaced by two, which makes six.
         EXPECT_EQ(TrackCount(song), 6);
     }},
    {"SplitDrums", nullptr, 0, "qspld", [] { return std::vector<CAnswer>{ChooseStaves({"Drums"})}; }, "Split Drums",
     [](KE::CSong& song) {
         EXPECT_EQ(TrackNamed(song, "Drums"), nullptr);
         // More than five means that at least two tracks took the place of the one removed; the
         // exact number is left open.
         EXPECT_GT(TrackCount(song), 5);
     }},
    {"SplitVoices", nullptr, 0, "qsplv", [] { return std::vector<CAnswer>{ChooseStaves({"Piano"})}; }, "Split Voices",
     [](KE::CSong& song) {
         EXPECT_EQ(TrackNamed(song, "Piano"), nullptr);
         EXPECT_EQ(TrackCount(song), 6);
     }},
    {"SplitMelody", nullptr, 0, "qsplm", [] { return std::vector<CAnswer>{ChooseStaves({"Piano"})}; },
     "Split Melody and Accompaniment Notes",
     [](KE::CSong& song) {
         EXPECT_EQ(TrackNamed(song, "Piano"), nullptr);
         EXPECT_EQ(TrackCount(song), 6);
     }},
    {"ConvertAskedStaffToSoloNotes", nullptr, CommandId::StaffConvertToSoloNotes, nullptr,
     [] { return std::vector<CAnswer>{ChooseStaves({"Piano"})}; }, "Convert Staff to Solo Notes", [](KE::CSong&) {}},
    {"ConvertRegionToSoloNotes", "Piano", CommandId::StaffConvertToSoloNotes, nullptr,
     [] { return std::vector<CAnswer>{}; }, "Convert Staff to Solo Notes", [](KE::CSong&) {}},
    {"ExtractPart", nullptr, CommandId::StaffMultipleStavesPart, nullptr,
     [] {
         // The order matters: the program asks for the staves first and for the part's name
         // second.
         return std::vector<CAnswer>{ExtractStaves({"Melody", "Bass"}), NamePart("Duet")};
     },
     "Select Part",
     [](KE::CSong& song) {
         EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "Duet");
         EXPECT_FALSE(PartShows(song, "Piano"));
     }},
    {"PianoReduction", nullptr, CommandId::StaffPianoReduction, nullptr,
     [] {
         return std::vector<CAnswer>{MergeStaves({"Melody", "Bass"})};
     },
     "Prepare Piano Reduction",
     [](KE::CSong& song) {
         EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "Piano Reduction");
         EXPECT_FALSE(PartShows(song, "Melody"));
     }},
    {"EasyNotesPart", nullptr, CommandId::StaffEasyNotesPart, nullptr,
     [] { return std::vector<CAnswer>{FinishWizard()}; }, "Prepare Easy Notes Part",
     [](KE::CSong& song) { EXPECT_EQ(song.GetCurrentStaffArrangement()->GetName(), "Easy Notes Part"); }},
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// SStaffCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const SStaffCase& c, std::ostream* out) { *out << c.name; }

class StaffRoundTrip : public ProgramFixture, public ::testing::WithParamInterface<SStaffCase> {};

TEST_P(StaffRoundTrip, SavedSongReadsBackAsShownAndUndoRestoresIt) {
    const SStaffCase& c = GetParam();
    const QString midi = dir.filePath(QStringLiteral("four.mid"));
    {
        // The inner block closes the file at its end, so its contents are on disk before the
        // program opens it.
        QFile out(midi);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(FourStaffSong());
    }
    ASSERT_TRUE(StartOn(midi));
    // The fixture's watcher cancels every window; these are answered instead.
    watcher.reset();
    // Lives to the end of the test, so a window shown by a save or by the undo, when no answers
    // are left, is cancelled and does not block.
    CDialogAnswerer answerer(program->App().GetMainWindow());
    SettleLayout();
    auto* view = dynamic_cast<CCantrixView*>(ActiveView());
    ASSERT_NE(view, nullptr);
    KE::CSong& song = *view->GetSong();
    ASSERT_EQ(TrackCount(song), 5);
    // Written without the mute flags, since this text is compared with the song after the undo.
    const std::string before = Dump(song, false);

    if (c.selected) {
        KE::CTrack* track = TrackNamed(song, c.selected);
        ASSERT_NE(track, nullptr);
        view->Region().ToggleTrack(track, false);
    }
    // Queued just before the command, so that a window shown while the song opens cannot use up an
    // answer.
    answerer.Queue(c.answers());
    // The code is typed one character at a time, and its last character runs the command.
    if (c.typed)
        for (QChar ch : QString::fromLatin1(c.typed)) program->Frame()->OnTypedCharacter(ch, false);
    else
        program->Frame()->OnCmdMsg(c.command);
    SettleLayout();
    // An answer left over means that a dialog the case expects did not open; the titles say which
    // ones did.
    EXPECT_EQ(answerer.Left(), 0u) << "dialogs shown: " << answerer.Titles().join(", ").toStdString();
    char undoName[256] = {};
    song.GetUndoManager()->GetUndoName(undoName, sizeof undoName);
    EXPECT_STREQ(undoName, c.undoName);
    c.made(song);
    ExpectNoStrayStaves(song);
    // This text includes the mute flags, because the file is expected to keep them.
    const std::string after = Dump(song);
    // Shows that the command changed something besides mute flags. For the two solo note cases,
    // which check nothing in `made`, this is the proof that it did its work.
    EXPECT_NE(Dump(song, false), before);

    program->Frame()->OnCmdMsg(CommandId::FileSave);
    SettleLayout();
    auto* document = dynamic_cast<CQVDoc*>(view->Document());
    ASSERT_NE(document, nullptr);
    // Asked for after the save: the song was opened from a .mid file, and saving gives the
    // document a path ending in .ond.
    const QString saved = document->GetPathName();
    ASSERT_TRUE(saved.endsWith(QLatin1String(".ond"))) << saved.toStdString();
    std::string error;
    EXPECT_EQ(Reread(saved, error), after) << error;

    program->Frame()->OnCmdMsg(CommandId::ToolbarUndo);
    SettleLayout();
    EXPECT_EQ(Dump(song, false), before);
    // The second save writes over the first, so the same path now has to give the song as it was
    // before the command.
    program->Frame()->OnCmdMsg(CommandId::FileSave);
    SettleLayout();
    EXPECT_EQ(Reread(saved, error, false), before) << error;
}

INSTANTIATE_TEST_SUITE_P(Commands, StaffRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SStaffCase>& info) { return info.param.name; });

// ---- splitting hands: the notes go to the hand whose side of middle C they lie on, each staff keeps its key ----

// Four flats; one keyboard track named `name`: per beat the pitches of `chords`, in turn, eight measures.
QByteArray KeyboardSong(const char* name, const std::vector<std::vector<int>>& chords) {
    constexpr quint32 q = 480;
    // Tempo, a 4/4 time signature and the key. In the key signature FC is -4 as a signed byte,
    // which means four flats, and the 00 after it means major.
    std::vector<SEvent> conductor{{0, QByteArray("\xFF\x51\x03\x07\xA1\x20", 6)},
                                  {0, QByteArray("\xFF\x58\x04\x04\x02\x18\x08", 7)},
                                  {0, QByteArray("\xFF\x59\x02\xFC\x00", 5)}};
    std::vector<SEvent> keys{{0, Meta(3, name)}, {0, QByteArray("\xC0\x00", 2)}};
    // Thirty-two beats make eight measures. With four chords the pattern repeats in each measure.
    // The list must not be empty, since its size is the divisor.
    for (quint32 beat = 0; beat < 32; ++beat)
        for (int pitch : chords[beat % chords.size()]) Note(keys, 0, beat * q, q - 20, pitch);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0", 14);
    return file + Track(conductor) + Track(keys);
}

std::vector<int> NotePitches(KE::CTrack* track) {
    std::vector<int> out;
    // A null track or one without events gives an empty list. The notes come in the order of the
    // event stream.
    for (KE::CMidiEvent* e = track && track->GetEventStream() ? track->GetEventStream()->GetHead() : nullptr; e;
         e = e->GetNext())
        if (e->IsNoteOn()) out.push_back(static_cast<KE::CEventNoteOn*>(e)->GetPitch());
    return out;
}

class SplitHandsTest : public ProgramFixture {
protected:
    // Opens the song and splits the chosen staff by its typed code.
    KE::CSong* OpenAndSplit(const QByteArray& midi, const std::string& chosen, std::string& keyBefore) {
        const QString path = WriteFile(QStringLiteral("keys.mid"), midi);
        if (!StartOn(path)) return nullptr;
        watcher.reset();
        CDialogAnswerer answerer(program->App().GetMainWindow());
        SettleLayout();
        auto* view = dynamic_cast<CCantrixView*>(ActiveView());
        if (!view) return nullptr;
        KE::CSong& song = *view->GetSong();
        KE::CTrack* track = TrackNamed(song, chosen);
        // ASSERT macros return nothing and cannot be used in a method that returns a value, so the
        // failure is recorded here and the null returned by hand.
        EXPECT_NE(track, nullptr) << chosen;
        if (!track) return nullptr;
        // Taken before the split, because the command may remove this track and leave the pointer
        // dangling.
        keyBefore = KeyOf(track);
        answerer.Queue({ChooseStaves({QString::fromStdString(chosen)})});
        for (QChar ch : QStringLiteral("qsplh")) program->Frame()->OnTypedCharacter(ch, false);
        SettleLayout();
        EXPECT_EQ(answerer.Left(), 0u);
        ExpectNoStrayStaves(song);
        // The song belongs to the document the program has open, so the pointer stays good after
        // the answerer is gone.
        return &song;
    }
    // One entry for each measure that exists, so two equal texts mean the same keys in the same
    // order. A null track gives an empty text.
    static std::string KeyOf(KE::CTrack* track) {
        std::string keys;
        for (int i = 0; track && i < track->GetMeasureCount(); ++i)
            if (KE::CTrackMeasure* m = track->GetMeasure(i, nullptr, KE::CreateMissing::No))
                keys += std::to_string(m->GetWrittenKey().m_count) + "/" + std::to_string(m->GetWrittenKey().m_kind) +
                        " ";
        return keys;
    }
};

TEST_F(SplitHandsTest, AOneHandPartStaysInTheRightHandAndBothStavesKeepTheKey) {
    std::string key;
    // The pitches 75 to 84 all lie above middle C, which is 60. One note on each of 32 beats gives
    // 32 for the right hand and none for the left.
    KE::CSong* song = OpenAndSplit(KeyboardSong("Acc", {{75}, {79}, {84}, {80}}), "Acc", key);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(TrackNamed(*song, "Acc"), nullptr);
    KE::CTrack* right = TrackNamed(*song, "Acc RH");
    KE::CTrack* left = TrackNamed(*song, "Acc LH");
    ASSERT_TRUE(right && left);
    EXPECT_EQ(NotePitches(right).size(), 32u);
    EXPECT_TRUE(NotePitches(left).empty());
    // Makes sure that the four flats were read at all; otherwise the comparisons below could agree
    // on a wrong key.
    EXPECT_NE(key.find("4/"), std::string::npos) << key;
    EXPECT_EQ(KeyOf(right), key);
    EXPECT_EQ(KeyOf(left), key);
}

TEST_F(SplitHandsTest, AGrandStaffIsDividedAgainIntoOneRightAndOneLeftHand) {
    // A melody over half-note chords: the import shows it as two hands already.
    std::string key;
    // The file names its track "Piano", but the staff chosen is "Piano RH", one of the two the
    // import made from it.
    KE::CSong* song = OpenAndSplit(KeyboardSong("Piano", {{72, 48, 52, 55}, {74}, {76, 48, 52, 55}, {77}}), "Piano RH",
                                   key);
    ASSERT_NE(song, nullptr);
    // Two new hands added beside the old ones would give a higher count.
    EXPECT_EQ(TrackCount(*song), 3) << Dump(*song, false);
    KE::CTrack* right = TrackNamed(*song, "Piano RH");
    KE::CTrack* left = TrackNamed(*song, "Piano LH");
    ASSERT_TRUE(right && left);
    const std::vector<int> high = NotePitches(right), low = NotePitches(left);
    // Each of the 32 beats has one high note. The three low notes sound on two beats of each
    // measure, so 8 * 2 * 3 = 48 go to the left hand.
    EXPECT_EQ(high.size(), 32u);
    EXPECT_EQ(low.size(), 48u);
    // Middle C itself counts as the right hand's, so the left hand's notes must lie strictly below
    // 60.
    for (int pitch : high) EXPECT_GE(pitch, 60);
    for (int pitch : low) EXPECT_LT(pitch, 60);
    EXPECT_EQ(KeyOf(right), key);
    EXPECT_EQ(KeyOf(left), key);
    // The two staves are braced as one instrument and shown in the part.
    EXPECT_TRUE(PartShows(*song, "Piano RH"));
    EXPECT_TRUE(PartShows(*song, "Piano LH"));
}

}  // namespace
}  // namespace CX
