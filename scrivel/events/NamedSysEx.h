#pragma once
// A named batch of SysEx bytes kept in the song, which several SysEx events
// can share, and which can be sent on its own to the device it belongs to.
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"
#include "undo/UndoObj.h"

namespace KE {

class CSong;

// Undo state of a batch: name, data, automatic sending and device. Left out:
// the written mark, which only a song file's save sets and reads.
class CNamedSysExUndoSnapshot : public CUndoSnapshot {
public:
    std::string name;
    std::vector<BYTE> data;
    BYTE sendAutomatically = 0;
    std::string device;
};

class CNamedSysEx : public CObject, public CUndoObj {
    DECLARE_SERIAL(CNamedSysEx)
public:
    static constexpr const char* kUnnamed = "unnamed";

    CNamedSysEx();
    explicit CNamedSysEx(CUndoManager* undo);

    void Serialize(CArchive& ar) override;

    const std::string& GetName() const { return m_name; }
    const std::vector<BYTE>& GetData() const { return m_data; }
    bool GetSendAutomatically() const { return m_sendAutomatically != 0; }
    const std::string& GetDevice() const { return m_device; }
    bool IsWritten() const { return m_written; }
    void SetWritten(bool written) { m_written = written; }

    // Renaming a named batch "unnamed" first gives every event of the song
    // that uses it a copy of the bytes.
    void SetName(CUndoManager* undo, const std::string& name, CSong* song);
    void SetData(CUndoManager* undo, const BYTE* bytes, std::int32_t length);
    void SetDevice(CUndoManager* undo, const std::string& name);
    void SetSendAutomatically(CUndoManager* undo, bool flag);

    // Detaches every SysEx event of the song that uses this batch; returns how many.
    int DetachEvents(CUndoManager* undo, CSong* song);

    CUndoSnapshot* CreateSnapshot() override;
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CNamedSysExUndoSnapshot& s) {
        visit(m_name, s.name);
        visit(m_data, s.data);
        visit(m_sendAutomatically, s.sendAutomatically);
        visit(m_device, s.device);
    }

private:
    std::string m_name = kUnnamed;
    std::vector<BYTE> m_data;
    BYTE m_sendAutomatically = 0;
    std::string m_device;
    bool m_written = false;
};

}  // namespace KE
