// A MIDI file opened through File > Open in the assembled program starts with
// the page texts a musician expects (title, copyright, page numbers from the
// second page) and its first tempo as a tempo mark, and a B-flat trumpet's
// chunk in its own key is written transposed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/document/QVDoc.h"
#include "app/shell/CommandId.h"
#include "app/shell/CustomFileDialog.h"
#include "scrivel/engrave/EngravePageText.h"
#include "scrivel/engrave/EngravePageTextList.h"
#include "scrivel/engrave/EngraveTempo.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace CX {
namespace {

class OpenedMidiPageTexts : public ProgramFixture {
protected:
    // A file of tests/data/pages_key copied into the test's folder and opened
    // with File > Open; the opened song, or null.
    KE::CSong* Open(const char* name) {
        QFile source(QStringLiteral(KE_TEST_DATA_DIR "/pages_key/") + QString::fromLatin1(name));
        if (!source.open(QIODevice::ReadOnly)) return nullptr;
        const QString path = WriteFile(QString::fromLatin1(name), source.readAll());
        if (!StartOn(SmallSong())) return nullptr;
        bool chosen = false;
        // The clean-ups offered after the import are declined, as the window
        // watcher would, which stands aside while the command runs; only
        // while this file opens.
        QTimer decline;
        QObject::connect(&decline, &QTimer::timeout, &decline, [] {
            if (auto* offer = qobject_cast<QDialog*>(QApplication::activeModalWidget())) offer->reject();
        });
        RunWithDialog(CommandId::FileOpen, [&](QWidget* modal) {
            auto* dialog = dynamic_cast<CCustomFileDialog*>(modal);
            if (!dialog) return;
            dialog->selectFile(path);
            dialog->accept();
            chosen = true;
            decline.start(50);
        });
        if (!chosen || !WaitFor([this] { return ScoreWindows() == 2; })) return nullptr;
        CQVView* view = ActiveView();
        auto* document = view ? dynamic_cast<CQVDoc*>(view->Document()) : nullptr;
        return document ? document->GetSong() : nullptr;
    }
};

TEST_F(OpenedMidiPageTexts, TitleCopyrightPageNumbersAndTempoMark) {
    KE::CSong* song = Open("key_titled.mid");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->GetTitle(), "key_titled") << "the file name, when the file names no title";
    std::vector<std::string> texts;
    KE::CEngravePageTextList* list = KE::CEngravePageTextList::GetOrAdd(nullptr, *song, false);
    for (KE::POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;)
        texts.push_back(list->GetNext(pos)->GetText());
    EXPECT_EQ(texts, (std::vector<std::string>{"<songtitle>", "Copyright 2026 Anna Berg", "<page>"}));
    KE::CEngraveTempo* mark = KE::FindOrAddEngraveTempoAt(song->GetConductor(), 0, KE::g_sliceZero, nullptr, 0);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->GetText(), "\u2669 = 96");
}

TEST_F(OpenedMidiPageTexts, ATrumpetInItsOwnKeyIsWrittenTransposed) {
    KE::CSong* song = Open("key_trumpet.mid");
    ASSERT_TRUE(song);
    std::vector<KE::CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    const KE::CTrack* trumpet = nullptr;
    for (const KE::CTrack* t : tracks)
        if (t->GetName() == "Trumpet in Bb") trumpet = t;
    ASSERT_TRUE(trumpet);
    EXPECT_EQ(trumpet->GetTransposition(), -2);
    const KE::CTrackMeasure* first = const_cast<KE::CTrack*>(trumpet)->GetMeasure(0, nullptr, KE::CreateMissing::No);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWrittenKey(), KE::CKeySigDef(1, KE::kKeySharps));
    EXPECT_EQ(first->GetSoundingKey(), KE::CKeySigDef(1, KE::kKeyFlats));
}

}  // namespace
}  // namespace CX
