/*
 * Finds the lowest free number for a spanning element by scanning the ones already written, and
 * builds the nested direction elements that hold such marks.
 */
#include "scrivel/symbols/SpanningMusicXml.h"

#include <tinyxml2.h>

#include "scrivel/symbols/MusicXmlWriting.h"

namespace KE {

namespace {

void MarkUsed(tinyxml2::XMLElement* parent, const char* name, bool used[5]) {
    for (auto* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        // A missing number reads as 0, and values outside 1 to 4 mark nothing, which also keeps
        // the index inside used[5]; slot 0 stays unused.
        const int n = e->IntAttribute("number", 0);
        if (n >= 1 && n <= 4) used[n] = true;
    }
}

}  // namespace

LONG FirstFreeSpanNumber(const char* name, std::initializer_list<tinyxml2::XMLElement*> containers, bool inDirections) {
    bool used[5] = {};
    for (tinyxml2::XMLElement* c : containers) {
        // Callers may pass null for a container they do not have.
        if (!c) continue;
        if (!inDirections) {
            MarkUsed(c, name, used);
            continue;
        }
        for (auto* d = c->FirstChildElement("direction"); d; d = d->NextSiblingElement("direction"))
            for (auto* t = d->FirstChildElement("direction-type"); t; t = t->NextSiblingElement("direction-type"))
                MarkUsed(t, name, used);
    }
    for (LONG n = 1; n <= 4; ++n)
        if (!used[n]) return n;
    return 5;
}

tinyxml2::XMLElement* AddSpanDirection(tinyxml2::XMLElement* measure, const char* name, LONG offsetTicks,
                                       const char* placement) {
    tinyxml2::XMLElement* direction = GetOrAddXmlChild(measure, "direction", true);
    if (placement) direction->SetAttribute("placement", placement);
    tinyxml2::XMLElement* type = GetOrAddXmlChild(direction, "direction-type", true);
    tinyxml2::XMLElement* element = GetOrAddXmlChild(type, name, true);
    // The offset goes in after direction-type because MusicXML fixes the order of a direction's
    // children.
    SetXmlTextInt(GetOrAddXmlChild(direction, "offset", false), offsetTicks);
    return element;
}

}  // namespace KE
