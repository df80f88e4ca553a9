/*
 * Shows four hide switches read from the current part and writes them to that part or to every
 * part. Nothing is touched until accept, which opens the edit, updates the parts, invalidates the
 * layouts and closes the edit, so a cancel has nothing to undo. The dialog then ends with one of
 * two codes, the second asking the caller to go on with transcribing chord names. The view must
 * have a song throughout.
 */
#include "app/dialogs/HideTypesOfObjectsDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "app/dialogs/DialogFields.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

CHideTypesOfObjectsDlg::CHideTypesOfObjectsDlg(CCantrixView& view, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_view(view) {
    setWindowTitle(QStringLiteral("Hide Types of Objects"));
    KE::CSong& song = *view.GetSong();
    KE::CHideTypesOfObjects types;
    // Without a current part the boxes show the state of a freshly constructed
    // CHideTypesOfObjects.
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement()) part->GetHiddenObjectTypes(types);
    auto* layout = new QVBoxLayout(this);
    m_lyrics = new QCheckBox(QStringLiteral("Hide lyrics"), this);
    m_chordNames = new QCheckBox(QStringLiteral("Hide chord names"), this);
    m_rehearsalMarks = new QCheckBox(QStringLiteral("Hide rehearsal marks"), this);
    m_soundChanges = new QCheckBox(QStringLiteral("Hide instrument sound change symbols"), this);
    m_lyrics->setChecked(types.m_HideLyrics);
    m_chordNames->setChecked(types.m_HideChordNames);
    m_rehearsalMarks->setChecked(types.m_HideRehearsalMarks);
    m_soundChanges->setChecked(types.m_HideInstrumentSoundChanges);
    for (QCheckBox* box : {m_lyrics, m_chordNames, m_rehearsalMarks, m_soundChanges}) layout->addWidget(box);
    auto* scope = new QGroupBox(QStringLiteral("Apply to which part arrangements?"), this);
    auto* scopeColumn = new QVBoxLayout(scope);
    m_allParts = new QRadioButton(QStringLiteral("Apply to all part arrangements"), scope);
    m_thisPart = new QRadioButton(QStringLiteral("Apply only to this part arrangement"), scope);
    // The boxes show the current part but by default apply to all. If this part hides lyrics and
    // another doesn't, pressing OK at once hides them in both.
    m_allParts->setChecked(true);
    scopeColumn->addWidget(m_allParts);
    scopeColumn->addWidget(m_thisPart);
    layout->addWidget(scope);
    m_transcribe = new QCheckBox(QStringLiteral("Transcribe chord names"), this);
    KE::CConductor* conductor = song.GetConductor();
    // A song without a conductor counts as having no chord names, so the box is offered there too.
    m_transcribe->setVisible(!conductor || !KE::CChordSymbols::HasChordNames(*conductor));
    layout->addWidget(m_transcribe);
    AddDialogButtons(this, layout);
}

void CHideTypesOfObjectsDlg::accept() {
    KE::CSong& song = *m_view.GetSong();
    // If the edit can't be opened, the dialog stays open with its boxes as set and no part is
    // changed.
    if (!m_view.BeginEdit(QStringLiteral("Hide Types of Objects"), false)) return;
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    std::vector<KE::CStaffArrangement*> parts;
    if (m_thisPart->isChecked()) {
        if (song.GetCurrentStaffArrangement()) parts.push_back(song.GetCurrentStaffArrangement());
    } else {
        // Parts form a linked list followed through GetNext. A missing part list gives an empty
        // vector, and the loop below then does nothing.
        for (KE::CStaffArrangement* p = song.GetPartList() ? song.GetPartList()->GetHead() : nullptr; p;
             p = p->GetNext())
            parts.push_back(p);
    }
    for (KE::CStaffArrangement* part : parts) {
        // Only the four offered types change; each part keeps its other hide and reveal settings.
        KE::CHideTypesOfObjects types;
        // Reading the part's present settings first is what preserves the others, since
        // SetHiddenObjectTypes receives the whole object.
        part->GetHiddenObjectTypes(types);
        types.m_HideLyrics = m_lyrics->isChecked();
        types.m_HideChordNames = m_chordNames->isChecked();
        types.m_HideRehearsalMarks = m_rehearsalMarks->isChecked();
        types.m_HideInstrumentSoundChanges = m_soundChanges->isChecked();
        part->SetHiddenObjectTypes(undo, types);
    }
    // Done inside the edit, after the last part is updated and before EndEditAt closes it.
    song.InvalidateMeasureLayouts(undo);
    m_view.EndEditAt(KE::kAllMeasures);
    // Ends through done rather than the base accept so that the code can differ from Accepted. A
    // caller that tests only for Accepted would miss the transcribe case. isVisibleTo asks whether
    // the box was offered, regardless of whether the dialog itself is on screen.
    done(m_transcribe->isVisibleTo(this) && m_transcribe->isChecked() ? kTranscribeChordNamesResult
                                                                      : int(QDialog::Accepted));
}

}  // namespace CX
