/*
 * Decides whether one class of drawn object contains another, and keeps a list in which adding a
 * class removes the entries it contains. AddClass asks Covers about the entries, Covers checks its
 * first argument against the known names, and CoversName then walks the cover table downwards. The
 * relation rests on class names alone, so C++ inheritance plays no part in it.
 */
#include "scrivel/symbols/OndrelRuntimeClassList.h"

#include <algorithm>
#include <map>
#include <string>

#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// What each class of the page tree covers directly, by class name.
const std::map<std::string, std::vector<std::string>>& CoverTable() {
    // Each row names direct children; deeper cover comes from following the rows. CCell has no
    // row, so the walk CPage, CSystem, CStaff, CMeasure, CCell ends there and CPage does not cover
    // CNoteHead.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"CChord", {"CNoteHead", "CArticulation"}},
        {"CMeasure", {"CCell", "CBeam", "CTie", "CTuplet"}},
        {"CStaff", {"CMeasure", "CEnding"}},
        {"CSystem", {"CVerticalMeasure", "CStaff", "CBracket", "CSpanningObject"}},
        {"CPage", {"CSystem"}},
        {"CVerticalMeasure", {"CVerticalSlice", "CAdjustmentBarline", "CVerticalMeasureLayoutObject"}},
        {"CVerticalSlice", {"CVerticalObject"}},
        {"CVerticalObject", {"CBarline", "CCell"}},
        {"CTextCell", {"CLyric", "CSpelling", "CTempo"}},
    };
    return table;
}

bool InPageTree(const std::string& name) {
    // Names listed here without a row in the table are still valid entries: CRest, for example,
    // covers just itself.
    static const char* const kOthers[] = {"CNoteHead",      "CArticulation",   "CTie",
                                          "CTuplet",        "CBeam",           "CEnding",
                                          "CBracket",       "CSpanningObject", "CVerticalMeasureLayoutObject",
                                          "CBarline",       "CLyric",          "CSpelling",
                                          "CTempo",         "CRest",           "CClef",
                                          "CKeySig",        "CMeter",          "CDynamicMark",
                                          "CRehearsalMark", "CBiabStyle",      "CInstrumentSoundChange",
                                          "CMarker",        "CFingering",      "CFreeText",
                                          "CSymbol",        "CPageText",       "CSpaceObject",
                                          "CChordName",     "CCell",           "CChordCell",
                                          "CChord",         "CAdjustmentBarline"};
    if (CoverTable().count(name)) return true;
    return std::find_if(std::begin(kOthers), std::end(kOthers), [&](const char* n) { return name == n; }) !=
           std::end(kOthers);
}

bool CoversName(const std::string& entry, const std::string& name, int depth) {
    if (entry == name) return true;
    // Ends a walk that a cycle in the table would make endless. The longest chain now, CPage to
    // CBarline, reaches depth 5.
    if (depth > 16) return false;
    auto it = CoverTable().find(entry);
    if (it == CoverTable().end()) return false;
    for (const std::string& child : it->second)
        if (CoversName(child, name, depth + 1)) return true;
    return false;
}

}  // namespace

bool COndrelRuntimeClassList::Covers(const CRuntimeClass* entry, const CRuntimeClass* cls) {
    // Only entry must be a known name; an unknown cls gives false, since no row mentions it.
    if (!entry || !cls || !InPageTree(entry->m_lpszClassName)) KE_INTERNAL_ERROR();
    return CoversName(entry->m_lpszClassName, cls->m_lpszClassName, 0);
}

void COndrelRuntimeClassList::AddClass(const CRuntimeClass* cls) {
    // Narrower entries go, but a broader one stays: adding CStaff to CPage, CMeasure leaves CPage,
    // CStaff.
    m_classes.erase(std::remove_if(m_classes.begin(), m_classes.end(),
                                   [&](const CRuntimeClass* c) { return c != cls && Covers(cls, c); }),
                    m_classes.end());
    m_classes.push_back(cls);
}

void COndrelRuntimeClassList::RemoveClass(const CRuntimeClass* cls) {
    // Takes out repeats of the pointer too. Entries that an earlier AddClass dropped do not come
    // back.
    m_classes.erase(std::remove(m_classes.begin(), m_classes.end(), cls), m_classes.end());
}

}  // namespace KE
