#include "scrivel/musicxml/MusicXmlPartList.h"

#include <string>

#include <tinyxml2.h>

#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/musicxml/MusicXmlExporter.h"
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

}  // namespace

bool ExportMusicXmlScorePart(CMusicXmlExporter& exporter, CStaff& staff, CTrack& track) {
    XMLElement* list = exporter.GetRoot() ? exporter.GetRoot()->FirstChildElement("part-list") : nullptr;
    if (!list) return false;
    CSystem* system = staff.GetSystem();
    // The song keeps no staff groups of its own: the system's staves form one
    // group, braced for two staves and bracketed for more.
    if (system && FirstVisibleTrackStaff(*system) == &staff) {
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
    const std::string name = track.GetName();
    AddXmlTextChild(scorePart, "part-name", name);
    if (!track.GetShortName().empty()) AddXmlTextChild(scorePart, "part-abbreviation", track.GetShortName());
    const std::string instrumentId = "I" + id;
    XMLElement* instrument = GetOrAddXmlChild(scorePart, "score-instrument", true);
    instrument->SetAttribute("id", instrumentId.c_str());
    AddXmlTextChild(instrument, "instrument-name", name);
    XMLElement* midi = GetOrAddXmlChild(scorePart, "midi-instrument", true);
    midi->SetAttribute("id", instrumentId.c_str());
    if (track.GetMidiChannel() != kAutoMidiChannel) AddXmlIntChild(midi, "midi-channel", track.GetMidiChannel() + 1);
    // MusicXML counts banks from 1, as it counts programs.
    AddXmlIntChild(midi, "midi-bank", track.GetBank() + 1);
    AddXmlIntChild(midi, "midi-program", track.GetProgram() + 1);

    XMLElement* part = GetOrAddXmlChild(exporter.GetRoot(), "part", true);
    part->SetAttribute("id", id.c_str());
    exporter.MapTrackToScorePart(&track, scorePart, part);

    if (system && LastVisibleTrackStaff(*system) == &staff) {
        XMLElement* group = GetOrAddXmlChild(list, "part-group", true);
        group->SetAttribute("type", "stop");
        group->SetAttribute("number", "1");
    }
    return true;
}

}  // namespace KE
