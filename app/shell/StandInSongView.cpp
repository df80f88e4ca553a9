/*
 * Shows a document as a centred label with its title and measure count, reaching the song through
 * a function so that any document type can be shown.
 */
#include "app/shell/StandInSongView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/StandInSongDocument.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

// The raw pointer is taken before the move empties the parameter. It stays valid because the view
// owns the document, and asking it at each call gives the song it holds at that time.
CStandInSongView::CStandInSongView(std::unique_ptr<CStandInSongDocument> document) {
    CStandInSongDocument* raw = document.get();
    m_document = std::move(document);
    m_song = [raw] { return raw->GetSong(); };
    build();
}

CStandInSongView::CStandInSongView(std::unique_ptr<CShellDocument> document, SongOf song)
    : m_document(std::move(document)), m_song(std::move(song)) {
    build();
}

CStandInSongView::~CStandInSongView() = default;

void CStandInSongView::build() {
    // A missing song or conductor shows as 0 measures. Both constructors must set m_document and
    // m_song before calling build.
    KE::CSong* song = Song();
    const int measures = song && song->GetConductor() ? song->GetConductor()->GetMeasureCount() : 0;
    auto* label = new QLabel(QStringLiteral("%1\n\n%2 measures").arg(m_document->Title()).arg(measures));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    setWindowTitle(m_document->Title());
    // Without this the widget would not paint the white window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

bool CStandInSongView::OnCommand(int id) {
    const bool handled = m_document->OnCommand(id);
    // Save may have given the document a new name.
    if (handled) setWindowTitle(m_document->Title());
    return handled;
}

CStandInSongDocument* CStandInSongView::SongDocument() const {
    return dynamic_cast<CStandInSongDocument*>(m_document.get());
}

}  // namespace CX
