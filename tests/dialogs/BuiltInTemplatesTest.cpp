// The program's own song templates: written into a Templates folder that has
// none, never over a user's file, each read back with its staves, sounds,
// clefs and groups; a fresh set-up's wizard offers them with "Piano" chosen,
// and a new song from "Piano" is a grand staff.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/NewSongWizard.h"
#include "app/document/CantrixDoc.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/BuiltInTemplates.h"
#include "app/shell/TemplateSong.h"
#include "app/view/CantrixView.h"
#include "app/view/QVView.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/CreateMissing.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace built_in_templates_test {

// Settings over a fresh temporary home: no profile, no Templates folder yet.
struct CFreshSettings {
    // The folders are built from paths inside dir, and the settings from the folders and two more
    // files there. Members are initialised in the order of their declaration, not of this list, so
    // dir, folders and settings have to stay declared in that order.
    CFreshSettings()
        : folders(CAppFolders::SRoots{dir.filePath("data"), dir.filePath("docs"), dir.filePath("share")}),
          settings(folders, CSettingsStore::AtFile(dir.filePath("profile.ini").toStdString()),
                   CSettingsStore::AtFile(dir.filePath("maker.ini").toStdString())) {}
    // Being first, it is also destroyed last, so the folder is still there while the settings are
    // being taken down.
    QTemporaryDir dir;
    CAppFolders folders;
    CAppSettings settings;
};

// Gives null when loading fails, even if the loader had already put something into song, so a
// caller needs to test only the pointer.
std::unique_ptr<KE::CSong> readSong(const QString& path) {
    KE::CSongLoadOptions options;
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    if (!KE::CSong::LoadFromFile(path.toStdString(), options, song)) song.reset();
    return song;
}

// Callers match the result by index with the staves of a template and compare whole lists, so the
// order of the tracks counts as well as their number.
std::vector<KE::CTrack*> tracksOf(const KE::CSong& song) {
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    return tracks;
}

// The groups hang on the conductor's first measure. Without such a measure, or with a bracket list
// of another type, the result is empty, so callers check the size before they index it.
std::vector<KE::CEngraveBracket*> groupsOf(const KE::CSong& song) {
    const KE::CConductorMeasure* first = song.GetConductor()->GetMeasureAt(0);
    const auto* list = first ? dynamic_cast<const KE::CEngraveBracketList*>(first->GetBracketList()) : nullptr;
    return list ? list->GetBrackets() : std::vector<KE::CEngraveBracket*>{};
}

// Sorted by name, so a comparison does not depend on the order in which the file system lists the
// folder.
QStringList ondFiles(const QString& folder) { return QDir(folder).entryList({"*.ond"}, QDir::Files, QDir::Name); }

// A file that cannot be opened reads as empty, so comparing it with the expected text fails
// without a separate check.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a round trip: the set is written to disk, and each file is loaded and compared staff by
// staff and group by group with the table entry of the same name.
TEST(BuiltInTemplates, EachIsWrittenAndReadsBackWithItsStavesSoundsClefsAndGroups) {
    // Each of these tests does this first, before a song is made or read.
    RegisterDrawingLayers();
    QTemporaryDir dir;
    const QString folder = dir.filePath("Templates");  // missing until written
    // The result lists what was written, so a template that was skipped shows up as a count
    // smaller than the table's.
    const QStringList written = CBuiltInTemplates::WriteWhereMissing(folder);
    EXPECT_EQ(written.size(), int(CBuiltInTemplates::All().size()));
    EXPECT_TRUE(written.contains(CBuiltInTemplates::kDefaultName));
    for (const CBuiltInTemplates::STemplate& model : CBuiltInTemplates::All()) {
        SCOPED_TRACE(model.name);
        std::unique_ptr<KE::CSong> song = readSong(QDir(folder).filePath(QString(model.name) + ".ond"));
        ASSERT_TRUE(song);
        const KE::CConductor& conductor = *song->GetConductor();
        EXPECT_EQ(conductor.GetMeasureCount(), CBuiltInTemplates::kMeasures);
        EXPECT_EQ(song->GetHideRestingStaves(), 0) << "the empty staves are shown";
        for (int m = 0; m < conductor.GetMeasureCount(); ++m) EXPECT_EQ(conductor.GetMeter(m), KE::CMeterDef(4, 4));
        const std::vector<KE::CTrack*> tracks = tracksOf(*song);
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(tracks.size(), model.staves.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            const CBuiltInTemplates::SStaff& staff = model.staves[i];
            EXPECT_EQ(tracks[i]->GetName(), staff.name);
            EXPECT_EQ(tracks[i]->GetProgram(), staff.program);
            EXPECT_EQ(tracks[i]->GetTransposition(), 0);
            EXPECT_EQ(tracks[i]->GetStaffLineCount(), 5);
            for (int m = 0; m < CBuiltInTemplates::kMeasures; ++m) {
                // CreateMissing::No keeps the lookup from making the very measure it is meant to
                // find; one missing from the file comes back null and stops the test.
                const KE::CTrackMeasure* measure = tracks[i]->GetMeasure(m, nullptr, KE::CreateMissing::No);
                ASSERT_NE(measure, nullptr);
                EXPECT_EQ(measure->GetClef(), staff.clef) << staff.name << " measure " << m;
                EXPECT_EQ(measure->GetWrittenKey().m_count, 0) << "C major";
            }
        }
        // One part, every staff shown in it.
        ASSERT_EQ(song->GetPartList()->GetCount(), 1);
        const KE::CStaffArrangement* part = song->GetCurrentStaffArrangement();
        EXPECT_EQ(part->GetName(), model.name);
        std::vector<KE::CTrack*> shown;
        part->CollectStaffTracks(shown, true, true);
        // Compares pointers and order: the part has to show the song's own tracks, all of them,
        // from top to bottom as in the track list.
        EXPECT_EQ(shown, tracks);
        const std::vector<KE::CEngraveBracket*> groups = groupsOf(*song);
        ASSERT_EQ(groups.size(), model.groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            const CBuiltInTemplates::SGroup& group = model.groups[g];
            EXPECT_EQ(groups[g]->GetKind(), group.kind);
            // The table gives a group as the indices of its first and last staff, both included,
            // so last names a staff of the group and not the one after it.
            EXPECT_EQ(groups[g]->GetFirstTrack(), tracks[size_t(group.first)]);
            EXPECT_EQ(groups[g]->GetLastTrack(), tracks[size_t(group.last)]);
        }
    }
    // What the table says of the ensembles that matter most.
    const CBuiltInTemplates::STemplate* piano = CBuiltInTemplates::Find("Piano");
    // The loop above measures the files against the table, so it cannot notice a wrong entry in
    // the table itself. These fixed values can.
    ASSERT_TRUE(piano);
    ASSERT_EQ(piano->staves.size(), 2u);
    EXPECT_EQ(piano->staves[0].clef, KE::kClefTreble);
    EXPECT_EQ(piano->staves[1].clef, KE::kClefBass);
    ASSERT_EQ(piano->groups.size(), 1u);
    EXPECT_EQ(piano->groups[0].kind, KE::kEngraveBrace);
    EXPECT_EQ(CBuiltInTemplates::Find("Guitar")->staves.at(0).clef, KE::kClefTreble8vb);
    // Staves count from zero, so index 2 is the quartet's third staff.
    EXPECT_EQ(CBuiltInTemplates::Find("String Quartet")->staves.at(2).clef, KE::kClefAlto);
}

TEST(BuiltInTemplates, AFolderWithTheUsersOwnTemplatesIsLeftAlone) {
    RegisterDrawingLayers();
    QTemporaryDir dir;
    // A template of the user's own, even one named like a built-in one.
    QFile mine(dir.filePath("Piano.ond"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    // The text is no song, which does not matter here: it is never loaded, only compared byte for
    // byte afterwards.
    mine.write("the user's own piano");
    mine.close();
    // One template of the user's holds back the whole set, not just the one whose name is taken;
    // the listing below shows that no other file appeared.
    EXPECT_TRUE(CBuiltInTemplates::WriteWhereMissing(dir.path()).isEmpty());
    EXPECT_EQ(ondFiles(dir.path()), QStringList{"Piano.ond"});
    EXPECT_EQ(fileBytes(dir.filePath("Piano.ond")), QByteArray("the user's own piano"));

    // The MIDI import's template is no ensemble: the set is written beside it, untouched.
    QTemporaryDir other;
    QFile import(other.filePath(CTemplateSong::kMidiFileDefault));
    ASSERT_TRUE(import.open(QIODevice::WriteOnly));
    import.write("import layout");
    import.close();
    // The full count shows that the import template did not make the folder count as already
    // supplied.
    EXPECT_EQ(CBuiltInTemplates::WriteWhereMissing(other.path()).size(), int(CBuiltInTemplates::All().size()));
    EXPECT_EQ(fileBytes(other.filePath(CTemplateSong::kMidiFileDefault)), QByteArray("import layout"));
    // Once written, a second call writes nothing.
    EXPECT_TRUE(CBuiltInTemplates::WriteWhereMissing(other.path()).isEmpty());
}

TEST(BuiltInTemplates, FreshSetUpsWizardOffersThemWithPianoChosenAndItsSongIsAGrandStaff) {
    RegisterDrawingLayers();
    // Created before the wizard, so that a prompt raised while the wizard opens its template is
    // recorded.
    CScriptedPrompt prompt;
    CFreshSettings fresh;
    auto owned = std::make_unique<CCantrixDoc>();
    // The view takes over the document below and leaves owned empty, so this plain pointer is what
    // the wizard and the later checks use. It is good for as long as the view lives.
    CCantrixDoc* document = owned.get();
    ASSERT_TRUE(owned->OnNewDocument());
    CCantrixView view(std::move(owned));
    view.resize(900, 700);
    view.show();
    view.OnInitialUpdate();

    // Works on the view, the document and the settings, so it is deleted at the end of the test
    // while all three still exist.
    auto* wizard = new CNewSongWizard(view, *document, &fresh.settings);
    QStringList listed;
    // The names are gathered first, so the check holds in whatever order the wizard lists them and
    // also if it offers other entries.
    for (int row = 0; row < wizard->TemplateList()->count(); ++row) listed << wizard->TemplateList()->item(row)->text();
    for (const CBuiltInTemplates::STemplate& model : CBuiltInTemplates::All()) EXPECT_TRUE(listed.contains(model.name));
    ASSERT_TRUE(wizard->TemplateList()->currentItem());
    EXPECT_EQ(wizard->TemplateList()->currentItem()->text(), "Piano");
    EXPECT_TRUE(prompt.Prompts().empty()) << "the template opened without a complaint";

    // The song behind the wizard is the piano template's.
    KE::CSong* song = document->GetSong();
    // No button has been pressed: opening the wizard with "Piano" selected is enough to put the
    // template's song into the document.
    ASSERT_TRUE(song);
    const std::vector<KE::CTrack*> tracks = tracksOf(*song);
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(groupsOf(*song).size(), 1u);
    // The view first handles its pending events, then the score finishes its layout, then the
    // events that may have followed are handled. Pages and systems are read only after that.
    QCoreApplication::processEvents();
    KE::CScore* score = view.GetScore();
    ASSERT_TRUE(score);
    score->WaitForLayout();
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<KE::CPage*>(score->GetPage(0));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->GetSystems().empty());
    // The two pictures, one of the view and one of the page alone, are there to be looked at; the
    // test itself checks only that they can be saved.
    EXPECT_TRUE(view.grab().toImage().save(test::OutputPath("new_song_from_piano_view.png")));
    const QImage first = KE::RenderPage(*score, 0, 100);
    EXPECT_TRUE(first.save(test::OutputPath("new_song_from_piano.png")));
    const KE::CSystem* system = page->GetSystems().front();
    // The conductor's staff and staves without a track are left out, so what remains can be
    // compared directly with the song's tracks.
    std::vector<KE::CTrack*> staffTracks;
    for (const KE::CStaff* staff : system->GetStaves())
        if (staff->GetTrack() && !staff->GetTrack()->IsConductor()) staffTracks.push_back(staff->GetTrack());
    EXPECT_EQ(staffTracks, tracks) << "the right hand over the left";
    ASSERT_TRUE(system->GetBrackets());
    ASSERT_EQ(system->GetBrackets()->GetBrackets().size(), 1u);
    KE::CBracket* brace = system->GetBrackets()->GetBrackets().front();
    EXPECT_NE(brace->GetType(), KE::kSquareBracket);
    KE::CStaff *top = nullptr, *bottom = nullptr;
    // Fills in both pointers, which start as null; the test has to stop here on failure because
    // they are followed just below.
    ASSERT_TRUE(brace->FindStaves(top, bottom));
    EXPECT_EQ(top->GetTrack(), tracks[0]);
    EXPECT_EQ(bottom->GetTrack(), tracks[1]);
    EXPECT_TRUE(system->HasGroupNameFor(top)) << "the piano is named once beside the brace";
    delete wizard;
}

}  // namespace built_in_templates_test
}  // namespace CX
