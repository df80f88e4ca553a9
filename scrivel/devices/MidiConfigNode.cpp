/*
 * Gives the set-up tree its shared base behaviour: a request for the manager or configuration
 * climbs from parent to parent until a class that overrides the getter answers, or ends in null at
 * a node without a parent. Records of derived nodes start with SerializeNodeBase, whose result
 * decides whether and how the rest is read.
 */
#include "scrivel/devices/MidiConfigNode.h"

#include <string>

#include "platform/core/Archive.h"
#include "scrivel/devices/MidiDeviceConfigManager.h"
#include "scrivel/foundation/IncrementalSection.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiConfigNode, CObject, VERSIONABLE_SCHEMA | kMidiConfigVersion)

CMidiConfigNode::~CMidiConfigNode() {
    if (m_parent) m_parent->ForgetChild(this);
}

CMidiDeviceConfigManager* CMidiConfigNode::GetConfigManager() {
    return m_parent ? m_parent->GetConfigManager() : nullptr;
}

CMidiDeviceConfig* CMidiConfigNode::GetConfig() { return m_parent ? m_parent->GetConfig() : nullptr; }

void CMidiConfigNode::SetModified() {
    if (CMidiDeviceConfigManager* manager = GetConfigManager()) manager->SetModifiedFlag(true);
}

int CMidiConfigNode::SerializeNodeBase(CArchive& ar) {
    // The mask keeps the low 16 bits, so a flag such as VERSIONABLE_SCHEMA cannot disturb the
    // version comparisons.
    const int schema = ar.IsStoring() ? kMidiConfigVersion : int(ar.GetObjectSchema() & 0xFFFFu);
    if (GetIncrementalArchiveContext(ar).GetCurrentPass() != kMidiConfigVersion) return -1;
    if (ar.IsStoring()) {
        ar.WriteObject(m_parent);
        return schema;
    }
    if (schema > kMidiConfigVersion)
        ar.Fail(CArchiveException::badSchema,
                std::string(GetRuntimeClass()->m_lpszClassName) + " of a newer version " + std::to_string(schema));
    // The parent comes from the tree once it is read whole.
    (void)ar.ReadObjectAs<CMidiConfigNode>();
    return schema;
}

}  // namespace KE
