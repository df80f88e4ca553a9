/*
 * Gives the undo tests objects whose changes can be recorded, in two snapshot styles, and an owner
 * that deletes its children with itself. A setter calls PrepareModify before it writes, so that
 * the saved state is the old one. One VisitSnapshotFields list pairs the object's fields with
 * those of the snapshot, for saving and restoring alike. The static s_alive counters rise and fall
 * with constructors and destructors, so a test can tell when the history frees an object.
 */
#pragma once
// Small undoable classes for the undo tests: one of each style.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "undo/UndoManager.h"
#include "undo/UndoObj.h"
#include "undo/UndoableTypedPtrList.h"

namespace KE {

// Snapshot style: its own snapshot class.
class CToyValueUndoSnapshot : public CUndoSnapshot {
public:
    int m_value = 0;
    std::string m_text;
};

class CToyValue : public CObject, public CUndoObj {
    DECLARE_SERIAL(CToyValue)
public:
    CToyValue() { ++s_alive; }
    explicit CToyValue(CUndoManager* manager, int value = 0) : CUndoObj(manager), m_value(value) { ++s_alive; }
    ~CToyValue() override { --s_alive; }

    void SetValue(CUndoManager* manager, int value) {
        PrepareModify(manager);
        m_value = value;
    }
    void SetText(CUndoManager* manager, const std::string& text) {
        PrepareModify(manager);
        m_text = text;
    }
    int Value() const { return m_value; }
    const std::string& Text() const { return m_text; }

    // The new snapshot is blank; SaveOrRestoreSnapshot fills it when save is true and reads it
    // back when false.
    CUndoSnapshot* CreateSnapshot() override { return new CToyValueUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override {
        SaveOrRestoreFields(*this, save, static_cast<CToyValueUndoSnapshot&>(*snapshot));
    }
    // A field left out here, such as m_states, is not touched by undo, so a new undoable field
    // needs a visit line.
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CToyValueUndoSnapshot& s) {
        visit(m_value, s.m_value);
        visit(m_text, s.m_text);
    }
    void OnUndoStateChanged(int state) override { m_states.push_back(state); }
    // Only m_value goes to the archive, as 32 bits; loading leaves m_text and m_states as they
    // are.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << std::int32_t(m_value);
        else
            m_value = ar.ReadLong();
    }

    std::vector<int> m_states;
    static inline int s_alive = 0;

private:
    int m_value = 0;
    std::string m_text;
};

// Self-snapshot style: Clone and CopyFrom.
class CToySelf : public CObject, public CUndoObj {
public:
    explicit CToySelf(CUndoManager* manager) : CUndoObj(manager) { ++s_alive; }
    ~CToySelf() override { --s_alive; }

    void SetValue(CUndoManager* manager, int value) {
        PrepareModify(manager);
        m_value = value;
    }
    int Value() const { return m_value; }

    // The clone starts blank and without a manager; its value arrives through CopyFrom, and it
    // counts in s_alive until destroyed.
    CUndoObj* Clone() const override { return new CToySelf(nullptr); }
    // The static_cast does not check: other must be a CToySelf.
    void CopyFrom(const CUndoObj* other) override { CopySnapshotFields(*this, *static_cast<const CToySelf*>(other)); }
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, const CToySelf& s) {
        visit(m_value, s.m_value);
    }

    static inline int s_alive = 0;

private:
    int m_value = 0;
};

using CToyValueList = CUndoableTypedPtrList<CUndoableObList, CToyValue*>;

// An owner: its children live in an undoable list and go with it.
class CToyOwner : public CObject, public CUndoObj {
public:
    explicit CToyOwner(CUndoManager* manager) : CUndoObj(manager), m_pChildren(new CToyValueList(manager)) {
        ++s_alive;
    }
    ~CToyOwner() override {
        if (!IsReleased()) OnDelete(nullptr);
        --s_alive;
    }

    CToyValue* AddChild(CUndoManager* manager, int value) {
        auto* child = new CToyValue(manager, value);
        m_pChildren->AddTailUndoable(manager, child);
        return child;
    }
    CToyValueList& Children() { return *m_pChildren; }

    // Deletes the children and the list they live in.
    void OnDelete(CUndoManager* manager) override {
        // Null after an unrecorded delete, so a second call, such as the destructor's, does
        // nothing.
        if (!m_pChildren) return;
        while (!m_pChildren->IsEmpty()) {
            POSITION pos = m_pChildren->GetHeadPosition();
            CToyValue* child = m_pChildren->GetAt(pos);
            // The child leaves the list before it is deleted, so the list holds no pointer to a
            // dead object.
            m_pChildren->RemoveAtUndoable(manager, pos);
            child->DeleteUndoable(manager);
        }
        // Recorded, the list stays alive with its deletion until the history
        // lets go of it, and undo needs the pointer again.
        m_pChildren->DeleteUndoable(manager);
        if (!manager || !manager->IsEnabled()) m_pChildren = nullptr;
    }

    static inline int s_alive = 0;

private:
    CToyValueList* m_pChildren;
};

}  // namespace KE
