// Every MIDI file of tests/data that the importer reads transcribes without an
// error, its hands split, and every voice of every written measure fills the
// measure exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WrittenChecks.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/HandSplitter.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TrackTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace fs = std::filesystem;
using namespace KE;

TEST(RealFiles, EveryReadableFileTranscribes) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        const std::string ext = e.path().extension().string();
        // The comparison is exact, so an extension in capitals is passed over.
        if (ext == ".mid" || ext == ".kar" || ext == ".rmi") files.push_back(e.path());
    }
    ASSERT_FALSE(files.empty());
    int read = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        CSong song(nullptr, nullptr, nullptr, 0);
        song.SetUndoEnabled(0);
        CMidiImportOptions options;
        options.makeTrackParts = false;
        options.quiet = true;
        // A file the importer refuses is skipped and is no failure; the count at the end makes
        // sure that at least six files were really read.
        if (!LoadMidiFileIntoSong(f.string(), song, options)) continue;
        ++read;
        std::vector<CTrack*> tracks;
        song.GetTrackList()->CollectTracks(tracks, 0);
        // The same tracks are transcribed twice, first in one voice and then with voices split.
        for (bool split : {false, true}) {
            // From here to the end of the loop this name hides the import options above.
            CTranscriptionOptions options;
            options.splitVoices = split ? 1 : 0;
            for (CTrack* t : tracks) {
                std::unique_ptr<CWrittenTrack> w;
                ASSERT_NO_THROW(w = TranscribeTrackToWritten(*t, options));
                tx::ExpectVoicesFillMeasures(*w);
                // Hands are split only from the transcription that has split voices.
                if (!split) continue;
                SHandSplitResult r;
                ASSERT_EQ(CHandSplitter::SplitHands(*t, nullptr, options, *w, r), 1);
                // A hand without a written track is accepted here, as a real track may hold
                // anything; the quality set demands both.
                if (r.rightWritten) tx::ExpectVoicesFillMeasures(*r.rightWritten);
                if (r.leftWritten) tx::ExpectVoicesFillMeasures(*r.leftWritten);
            }
        }
    }
    EXPECT_GT(read, 5);
}

TEST(RealFiles, TheDriverWritesEveryNoteOfEveryReadableFile) {
    RegisterEngraveLayer();
    int read = 0;
    for (const auto& e : fs::directory_iterator(KE_TEST_DATA_DIR)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".mid" && ext != ".kar" && ext != ".rmi") continue;
        SCOPED_TRACE(e.path().filename().string());
        // Each way gets a freshly loaded song, so the second run does not start from what the
        // driver wrote in the first.
        for (bool hands : {false, true}) {
            CSong song(nullptr, nullptr, nullptr, 0);
            song.SetUndoEnabled(0);
            CMidiImportOptions options;
            options.makeTrackParts = false;
            options.quiet = true;
            // Leaves the loop over hands, not the test: the file would be refused the second time
            // as well.
            if (!LoadMidiFileIntoSong(e.path().string(), song, options)) break;
            ++read;
            CTranscriptionOptions transcription;
            transcription.splitVoices = 1;
            SImportTranscriptionOptions road;
            road.splitHands = hands;
            ASSERT_EQ(TranscribeImportedSong(song, transcription, road), 1);
            tx::ExpectEveryNoteWritten(song);
        }
    }
    // A readable file counts twice, once for each setting of hands, so more than 10 loads means at
    // least six files, as in the test above.
    EXPECT_GT(read, 10);
}
