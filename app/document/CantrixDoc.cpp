#include "app/document/CantrixDoc.h"

#include "scrivel/song/Song.h"

namespace CX {

bool CCantrixDoc::OnNewDocument() {
    m_path.clear();
    m_modified = false;
    SetSong(std::make_unique<KE::CSong>(&SongBeforeChangeCallback, &SongAfterEditCallback, this, 1));
    const int undo = m_song->SetUndoEnabled(0);
    if (!InitNewSong()) return false;
    m_needsDefaults = true;
    m_song->SetUndoEnabled(undo);
    return true;
}

bool CCantrixDoc::InitNewSong() {
    if (m_title.isEmpty()) SetTitle(QStringLiteral("Untitled"));
    m_song->SetFileName(m_title.toStdString(), 1);
    return true;
}

}  // namespace CX
