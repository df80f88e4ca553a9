#pragma once
// A plain view of an opened song until the score view draws it.
#include <functional>
#include <memory>

#include "app/shell/ShellView.h"

namespace KE {
class CSong;
}

namespace CX {

class CStandInSongDocument;

class CStandInSongView : public CShellView {
public:
    using SongOf = std::function<KE::CSong*()>;

    explicit CStandInSongView(std::unique_ptr<CStandInSongDocument> document);
    // Any document with its song.
    CStandInSongView(std::unique_ptr<CShellDocument> document, SongOf song);
    ~CStandInSongView() override;

    EViewKind Kind() const override { return EViewKind::Score; }
    CShellDocument* Document() const override { return m_document.get(); }
    bool OnCommand(int id) override;
    // Null unless the document is the shell's own stand-in.
    CStandInSongDocument* SongDocument() const;
    KE::CSong* Song() const { return m_song ? m_song() : nullptr; }

private:
    void build();

    std::unique_ptr<CShellDocument> m_document;
    SongOf m_song;
};

}  // namespace CX
