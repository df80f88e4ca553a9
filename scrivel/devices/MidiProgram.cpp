/*
 * Builds, names, searches and stores one program together with the drum-note list it owns. Create
 * makes that list at once, whereas a program made for the archive has none until Serialize reads
 * it, so some methods test the pointer and others raise an internal error. The bank is found
 * through the parent chain, and the drum-note search uses it to reach the default program.
 */
#include "scrivel/devices/MidiProgram.h"

#include "platform/core/Archive.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

IMPLEMENT_SERIAL(CMidiProgram, CMidiConfigNode, VERSIONABLE_SCHEMA | kMidiConfigVersion)

CMidiProgram::~CMidiProgram() { DestroyOwned(m_drumNotes); }

CMidiProgram* CMidiProgram::Create(CListMidiProgram* list, int number, std::string name) {
    auto* program = new CMidiProgram;
    // The number has to be in place before SetName runs, because SetName chooses the fixed name by
    // it.
    program->m_number = number;
    program->m_drumNotes = new CListDrumNote;
    program->m_drumNotes->SetParentNode(program);
    if (list) list->Add(program);
    program->SetName(std::move(name));
    return program;
}

CMidiProgram* CMidiProgram::CreateCopy(const CMidiProgram& source, CListMidiProgram* list) {
    CMidiProgram* program = Create(list, source.m_number, {});
    if (source.m_drumNotes) program->m_drumNotes->AppendCopies(*source.m_drumNotes);
    return program;
}

void CMidiProgram::SetName(std::string name) {
    // For number 128 the given name is dropped: "Drums" still ends up as "Default Patch".
    m_name = m_number == kDefaultProgramNumber ? kDefaultProgramName : std::move(name);
    SetModified();
}

bool CMidiProgram::HasDrumNotes() const { return m_drumNotes && !m_drumNotes->IsEmpty(); }

CMidiBank* CMidiProgram::GetBank() const {
    // The parent is the program list and the list's parent is the bank; a missing or different
    // parent at either step gives null.
    auto* list = dynamic_cast<CListMidiProgram*>(GetParent());
    return list ? dynamic_cast<CMidiBank*>(list->GetParent()) : nullptr;
}

CDrumNote* CMidiProgram::FindDrumNote(int pitch, bool useDefault) const {
    if (!m_drumNotes) KE_INTERNAL_ERROR();
    for (CDrumNote* note : *m_drumNotes)
        if (note->GetPlaybackPitch() == pitch) return note;
    if (!useDefault || m_number == kDefaultProgramNumber) return nullptr;
    CMidiBank* bank = GetBank();
    CMidiProgram* fallback = bank ? bank->GetDefaultProgram(false) : nullptr;
    // Passing false ends the search after this one step, so the default program does not look for
    // a fallback of its own.
    return fallback ? fallback->FindDrumNote(pitch, false) : nullptr;
}

void CMidiProgram::FillGeneralMidiDrums() {
    if (!m_drumNotes) KE_INTERNAL_ERROR();
    // The old notes go first, so a second call does not double the map.
    m_drumNotes->DestroyAll();
    int low = 0, high = 0;
    GetGMDrumNoteRange(low, high);
    for (int key = low; key <= high; ++key) {
        CDrumNote* note = m_drumNotes->InsertBefore(nullptr);
        note->SetName(GetGMDrumName(key));
        note->SetPlaybackPitch(key);
        note->SetRecordingPitch(key);
    }
    SetModified();
}

void CMidiProgram::Serialize(CArchive& ar) {
    if (SerializeNodeBase(ar) < 0) return;
    if (ar.IsStoring()) {
        ar << std::int16_t(m_number) << m_name;
        ar.WriteObject(m_drumNotes);
        return;
    }
    m_number = ar.ReadShort();
    m_name = ar.ReadString();
    if (m_number == kDefaultProgramNumber) m_name = kDefaultProgramName;
    m_drumNotes = ar.ReadObjectAs<CListDrumNote>();
}

void CMidiProgram::VisitOwned(const std::function<void(CMidiConfigNode*)>& visit) { visit(m_drumNotes); }

void CMidiProgram::DropLinks() {
    // With the pointer cleared, the destructor has no list left to destroy.
    m_drumNotes = nullptr;
    CMidiConfigNode::DropLinks();
}

}  // namespace KE
