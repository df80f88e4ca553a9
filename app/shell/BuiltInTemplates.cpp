/*
 * Holds a fixed table of ensemble templates and writes them as song files into a folder that has
 * no ensemble template yet. WriteWhereMissing drives the work: it asks HasEnsembleTemplate whether
 * there is anything to do, then has MakeSong build each table entry in memory and saves the
 * result. Failures are returned as null or left out of the list of written names, not thrown by
 * MakeSong for standard exceptions. The table is the only state and does not change after it is
 * built.
 */
#include "app/shell/BuiltInTemplates.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "app/shell/TemplateSong.h"
#include "scrivel/engrave/DefaultBrackets.h"
#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/Placement.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"

namespace CX {

namespace {

// General MIDI program numbers counted from 0, so the nylon guitar's 24 is number 25 in lists that
// count from 1.
constexpr int kPiano = 0;
constexpr int kNylonGuitar = 24;
constexpr int kViolin = 40;
constexpr int kViola = 41;
constexpr int kCello = 42;
constexpr int kChoirAahs = 52;
constexpr int kVoiceOohs = 53;

const QString kExtension = QStringLiteral(".ond");

}  // namespace

const std::vector<CBuiltInTemplates::STemplate>& CBuiltInTemplates::All() {
    using KE::kClefAlto, KE::kClefBass, KE::kClefTreble, KE::kClefTreble8vb;
    // Built on the first call and kept until the program ends, so references and the pointers from
    // Find stay valid. A group's two numbers are the first and last staff it joins, counted from 0
    // and both included: 1 and 2 in "Voice and Piano" brace the piano staves and leave the voice,
    // staff 0, outside.
    static const std::vector<STemplate> templates = {
        {"Piano",
         {{"Piano RH", "RH", kPiano, kClefTreble}, {"Piano LH", "LH", kPiano, kClefBass}},
         {{0, 1, KE::kEngraveBrace, "Piano", "Pno"}}},
        {"Voice and Piano",
         {{"Voice", "Vo.", kVoiceOohs, kClefTreble},
          {"Piano RH", "RH", kPiano, kClefTreble},
          {"Piano LH", "LH", kPiano, kClefBass}},
         {{1, 2, KE::kEngraveBrace, "Piano", "Pno"}}},
        // The melody with room for chord names above it.
        {"Lead Sheet", {{"Melody", "Mel.", kPiano, kClefTreble}}, {}},
        // Written an octave above the sound, as guitar music is read.
        {"Guitar", {{"Guitar", "Gtr.", kNylonGuitar, kClefTreble8vb}}, {}},
        {"String Quartet",
         {{"Violin I", "Vln. I", kViolin, kClefTreble},
          {"Violin II", "Vln. II", kViolin, kClefTreble},
          {"Viola", "Vla.", kViola, kClefAlto},
          {"Cello", "Vc.", kCello, kClefBass}},
         {{0, 3, KE::kEngraveSquareBracket, nullptr, nullptr}}},
        {"SATB Choir",
         {{"Soprano", "S.", kChoirAahs, kClefTreble},
          {"Alto", "A.", kChoirAahs, kClefTreble},
          {"Tenor", "T.", kChoirAahs, kClefTreble8vb},
          {"Bass", "B.", kChoirAahs, kClefBass}},
         {{0, 3, KE::kEngraveSquareBracket, nullptr, nullptr}}},
    };
    return templates;
}

// The name must match exactly, including case; null when no template has it.
const CBuiltInTemplates::STemplate* CBuiltInTemplates::Find(const QString& name) {
    for (const STemplate& model : All())
        if (name == QLatin1String(model.name)) return &model;
    return nullptr;
}

// Builds tracks first, then the part, then the brackets, since each step refers to what the one
// before made. Null when a track or bracket could not be made or a standard exception was thrown;
// the unique_ptr then frees the half-built song.
std::unique_ptr<KE::CSong> CBuiltInTemplates::MakeSong(const STemplate& model) {
    try {
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        song->SetUndoEnabled(0);
        const KE::CMeterDef meter(4, 4);
        song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kMeasures,
                                          KE::FinalBarline::MovesToEnd);
        std::vector<KE::CTrack*> tracks;
        for (const SStaff& staff : model.staves) {
            // Each track goes after the last one added, so tracks keeps the order of model.staves
            // and the group numbers can index it.
            KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After,
                                                               tracks.empty() ? nullptr : tracks.back());
            if (!track) return nullptr;
            track->SetName(nullptr, staff.name, false);
            track->SetShortName(nullptr, staff.shortName);
            track->SetStaffLineCount(nullptr, 5);
            track->SetInstrumentSound(nullptr, 0, staff.program, false);
            // The clef says where the music is read; the sound is as written.
            track->SetTransposition(nullptr, 0);
            track->SetTranscriptionClef(nullptr, staff.clef);
            track->EnsureMeasureCount(nullptr, kMeasures);
            // The last measure is given by index, not by count, hence kMeasures - 1; the line
            // above makes sure that the measures exist.
            track->SetClefForMeasures(nullptr, 0, kMeasures - 1, staff.clef);
            tracks.push_back(track);
        }
        song->EnsurePartsShowAllTracks(nullptr);
        if (KE::CStaffArrangement* part = song->GetCurrentStaffArrangement()) part->SetName(nullptr, model.name, false);
        for (const SGroup& group : model.groups) {
            const std::string name = group.name ? group.name : "";
            // A group number outside the staves makes at throw, which the catch below turns into a
            // null result. A group without a name passes null here and gets no group names.
            KE::CEngraveBracket* bracket = KE::AddEngraveBracket(
                nullptr, *song->GetConductor(), tracks.at(size_t(group.first)), tracks.at(size_t(group.last)),
                group.kind, group.name ? &name : nullptr);
            if (!bracket) return nullptr;
            // Without a short name the full name stands in for it.
            if (group.name) bracket->SetGroupNames(nullptr, group.name, group.shortName ? group.shortName : group.name);
        }
        // An empty template shows every staff, however it is opened.
        song->SetHideRestingStaves(0);
        song->SetTitle(nullptr, model.name);
        // Comes after all the setters, so that the new song does not count as edited.
        song->ClearModified();
        return song;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Any song file counts except the two named defaults, which serve other purposes than an ensemble.
// A folder with just those two gives false, and one more .ond file gives true. A folder that does
// not exist lists no files and gives false as well.
bool CBuiltInTemplates::HasEnsembleTemplate(const QString& folder) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*") + kExtension}, QDir::Files);
    for (const QString& file : files)
        if (file.compare(QLatin1String(CTemplateSong::kMidiFileDefault), Qt::CaseInsensitive) != 0 &&
            file.compare(QLatin1String(CTemplateSong::kExtractedPart), Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

QStringList CBuiltInTemplates::WriteWhereMissing(const QString& folder) {
    QStringList written;
    // The empty test comes first because QDir takes an empty path as the current directory, and
    // mkpath comes last so that the folder is made only when templates are to be written. A single
    // ensemble template is enough to stop here, so a deleted built-in one does not come back while
    // another remains.
    if (folder.isEmpty() || HasEnsembleTemplate(folder) || !QDir().mkpath(folder)) return written;
    for (const STemplate& model : All()) {
        const QString name = QString::fromLatin1(model.name);
        const QString path = QDir(folder).filePath(name + kExtension);
        // Also keeps off a directory of that name, which the listing of plain files passes over.
        if (QFileInfo::exists(path)) continue;
        // A template that cannot be built or saved is skipped and the rest still follow; the
        // result names just those that were saved, without the extension.
        std::unique_ptr<KE::CSong> song = MakeSong(model);
        // Saving writes a temporary file beside the target and renames it when complete.
        if (song && song->SaveToFile(path.toStdString())) written << name;
    }
    return written;
}

}  // namespace CX
