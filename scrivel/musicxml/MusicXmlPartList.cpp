#include "scrivel/musicxml/MusicXmlPartList.h"

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "scrivel/engrave/EngraveBracket.h"
#include "scrivel/engrave/EngraveBracketList.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/MusicXmlWriting.h"

namespace KE {

using tinyxml2::XMLElement;

namespace {

CStaff* FirstVisibleTrackStaff(const CSystem& system) {
    for (CStaff* s : system.GetStaves())
        if (!s->IsHiddenInSystem() && !s->IsConductorStaff()) return s;
    return nullptr;
}

CStaff* LastVisibleTrackStaff(const CSystem& system) {
    const auto& staves = system.GetStaves();
    for (auto it = staves.rbegin(); it != staves.rend(); ++it)
        if (!(*it)->IsHiddenInSystem() && !(*it)->IsConductorStaff()) return *it;
    return nullptr;
}

// The staff groups of the song's first measure, or null when it has no list.
CEngraveBracketList* GroupListOf(CMusicXmlExporter& exporter) {
    CSong* song = exporter.GetSong();
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    return conductor ? CEngraveBracketList::GetOfMeasure(nullptr, *conductor, 0, false) : nullptr;
}

// Calls visit(group, number) for each group of the list that holds the
// track, numbered by how many groups holding it come up to it in the list.
template <class Visit>
void ForEachGroupOf(const CEngraveBracketList& list, const CStaffArrangement* part, const CTrack& track, Visit visit) {
    LONG number = 0;
    for (CEngraveBracket* group = list.GetFirst(); group; group = group->GetNext()) {
        const bool holds = part ? part->IsTrackBetween(&track, group->GetFirstTrack(), group->GetLastTrack()) != 0
                                : (&track == group->GetFirstTrack() || &track == group->GetLastTrack());
        if (holds) visit(*group, ++number);
    }
}

void StartPartGroup(XMLElement* list, const CEngraveBracket& group, LONG number) {
    XMLElement* element = GetOrAddXmlChild(list, "part-group", true);
    element->SetAttribute("type", "start");
    SetXmlAttributeInt(element, "number", number);
    if (!group.GetFullName().empty()) {
        AddXmlTextChild(element, "group-name", group.GetFullName());
        if (!group.GetShortName().empty()) AddXmlTextChild(element, "group-abbreviation", group.GetShortName());
    }
    AddXmlTextChild(element, "group-symbol", group.GetKind() == kEngraveSquareBracket ? "bracket" : "brace");
    AddXmlTextChild(element, "group-barline", "yes");
}

// Is the track inside a named group of the list in force at the measure?
bool InNamedGroupAt(CMusicXmlExporter& exporter, const CTrack& track, LONG measure) {
    CSong* song = exporter.GetSong();
    CConductor* conductor = song ? song->GetConductor() : nullptr;
    CEngraveBracketList* list = conductor ? CEngraveBracketList::FindBefore(*conductor, 0, int(measure)) : nullptr;
    bool named = false;
    if (list)
        ForEachGroupOf(*list, exporter.GetPart(), track,
                       [&](const CEngraveBracket& g, LONG) { named = named || !g.GetFullName().empty(); });
    return named;
}

}  // namespace

bool ExportMusicXmlScorePart(CMusicXmlExporter& exporter, CStaff& staff, CTrack& track) {
    XMLElement* list = exporter.GetRoot() ? exporter.GetRoot()->FirstChildElement("part-list") : nullptr;
    if (!list) return false;
    CSystem* system = staff.GetSystem();
    CStaffArrangement* arrangement = exporter.GetPart();
    CEngraveBracketList* groups = GroupListOf(exporter);
    bool named = false;
    if (groups) {
        // A group is written when its last staff is shown too, so that every
        // start has its stop, and the stop repeats the start's number.
        std::vector<CTrack*> shown;
        if (arrangement) arrangement->CollectStaffTracks(shown, true, true);
        ForEachGroupOf(*groups, arrangement, track, [&](const CEngraveBracket& group, LONG number) {
            named = named || !group.GetFullName().empty();
            if (group.GetFirstTrack() != &track) return;
            if (arrangement && std::find(shown.begin(), shown.end(), group.GetLastTrack()) == shown.end()) return;
            StartPartGroup(list, group, number);
            exporter.NoteGroupStarted(&group, number);
        });
    } else if (system && FirstVisibleTrackStaff(*system) == &staff) {
        // Without staff groups the system's staves form one group, braced
        // for two staves and bracketed for more.
        XMLElement* group = GetOrAddXmlChild(list, "part-group", true);
        group->SetAttribute("type", "start");
        group->SetAttribute("number", "1");
        // MusicXML has a value for every case: "none" for a lone staff, and
        // the barlines of the group's staves join.
        const LONG shown = system->CountShownStaves(false, false);
        AddXmlTextChild(group, "group-symbol", shown == 2 ? "brace" : (shown > 2 ? "bracket" : "none"));
        AddXmlTextChild(group, "group-barline", "yes");
    }
    const std::string id = exporter.NewPartId();
    XMLElement* scorePart = GetOrAddXmlChild(list, "score-part", true);
    scorePart->SetAttribute("id", id.c_str());
    // Beside a named group the staff is labelled by its short name.
    std::string name = named ? track.GetShortName() : std::string();
    if (name.empty()) name = track.GetName();
    XMLElement* partName = AddXmlTextChild(scorePart, "part-name", name);
    if (arrangement && !arrangement->GetShortNameBesideGroupLabel() && system &&
        InNamedGroupAt(exporter, track, system->GetFirstMeasure()))
        partName->SetAttribute("print-object", "no");
    if (!track.GetShortName().empty()) AddXmlTextChild(scorePart, "part-abbreviation", track.GetShortName());
    // A drum part's instruments are its drums, added as its notes name them;
    // readers take a part with any other instrument for one that changes sound.
    if (!track.IsDrumTrack()) {
        const std::string instrumentId = "I" + id;
        XMLElement* instrument = GetOrAddXmlChild(scorePart, "score-instrument", true);
        instrument->SetAttribute("id", instrumentId.c_str());
        AddXmlTextChild(instrument, "instrument-name", name);
        XMLElement* midi = GetOrAddXmlChild(scorePart, "midi-instrument", true);
        midi->SetAttribute("id", instrumentId.c_str());
        if (track.GetMidiChannel() != kAutoMidiChannel)
            AddXmlIntChild(midi, "midi-channel", track.GetMidiChannel() + 1);
        // MusicXML counts banks from 1, as it counts programs.
        AddXmlIntChild(midi, "midi-bank", track.GetBank() + 1);
        AddXmlIntChild(midi, "midi-program", track.GetProgram() + 1);
    }

    XMLElement* part = GetOrAddXmlChild(exporter.GetRoot(), "part", true);
    part->SetAttribute("id", id.c_str());
    exporter.MapTrackToScorePart(&track, scorePart, part);

    if (groups) {
        ForEachGroupOf(*groups, arrangement, track, [&](const CEngraveBracket& group, LONG) {
            if (group.GetLastTrack() != &track) return;
            const LONG number = exporter.TakeGroupNumber(&group);
            if (number == 0) return;
            XMLElement* stop = GetOrAddXmlChild(list, "part-group", true);
            stop->SetAttribute("type", "stop");
            SetXmlAttributeInt(stop, "number", number);
        });
    } else if (system && LastVisibleTrackStaff(*system) == &staff) {
        XMLElement* group = GetOrAddXmlChild(list, "part-group", true);
        group->SetAttribute("type", "stop");
        group->SetAttribute("number", "1");
    }
    return true;
}

}  // namespace KE
