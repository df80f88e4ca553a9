#pragma once
// CMidiConfigNode: a node of the MIDI set-up tree. Every node knows its
// parent, so any node reaches its configuration and the configuration
// manager at the root; a change to a stored setting marks the manager
// modified. Nodes are stored in "MidiDev.cfg" through the object archive,
// each record starting with the parent reference.
#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Point.h"

namespace KE {

class CMidiDeviceConfig;
class CMidiDeviceConfigManager;

// The version the set-up file is written in, and the newest record schema read.
constexpr int kMidiConfigVersion = 1004;

class CMidiConfigNode : public CObject {
    DECLARE_SERIAL(CMidiConfigNode)
public:
    CMidiConfigNode() = default;
    CMidiConfigNode(const CMidiConfigNode&) = delete;
    CMidiConfigNode& operator=(const CMidiConfigNode&) = delete;
    // Takes the node out of its parent list, when it has one.
    ~CMidiConfigNode() override;

    CMidiConfigNode* GetParent() const { return m_parent; }
    // Lists and the manager set the parent of what they hold.
    void SetParentNode(CMidiConfigNode* parent) { m_parent = parent; }
    // The manager's lists take the new parent; other nodes ignore it.
    virtual void SetParent(CMidiConfigNode* parent) {}
    virtual CMidiDeviceConfigManager* GetConfigManager();
    virtual CMidiDeviceConfig* GetConfig();
    virtual CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) { return nullptr; }
    virtual void SetSelected(int value) { m_selected = value; }
    int GetSelected() const { return m_selected; }
    // Lists, the manager and configurations clear everything below them too.
    virtual void ClearSelection(bool clearRectangles) { m_selected = 0; }
    // Marks the manager modified (nothing without a manager).
    void SetModified();

    // ---- the tree, for loading ----
    // The nodes this one owns, in stored order (null places included).
    virtual void VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) {}
    // Forgets its parent and everything it owns or refers to without
    // destroying any of it: a load that failed frees each created node alone.
    virtual void DropLinks() { m_parent = nullptr; }
    // A child is being destroyed: lists take it out.
    virtual void ForgetChild(CMidiConfigNode* child) {}

protected:
    // Destroys a node this one owns, which need not take itself out of it.
    static void DestroyOwned(CMidiConfigNode* node) {
        if (!node) return;
        node->m_parent = nullptr;
        delete node;
    }
    // Storing: writes the parent reference and returns the version written.
    // Loading: the record's schema, after reading the parent reference.
    // -1 when the archive's set-up section is not at the set-up version:
    // the record is then left out.
    int SerializeNodeBase(CArchive& ar);

private:
    CMidiConfigNode* m_parent = nullptr;
    int m_selected = 0;
};

}  // namespace KE
