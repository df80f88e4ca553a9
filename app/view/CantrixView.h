#pragma once
// The product's score view: the score view of an opened song document, which
// it owns, joined to the edit cycle.
#include <memory>

#include "app/view/QVView.h"

namespace CX {

class CQVDoc;
class CViewEditLink;

class CCantrixView : public CQVView {
public:
    // Shows a song that someone else owns.
    CCantrixView(CShellDocument* document, KE::CSong* song, QWidget* parent = nullptr);
    // Owns the document and shows its song.
    explicit CCantrixView(std::unique_ptr<CQVDoc> document, QWidget* parent = nullptr);
    ~CCantrixView() override;

    // Makes the main frame open files as documents shown in this view.
    static void RegisterDocumentTemplate();

    CViewEditLink* EditLink() const { return m_editLink.get(); }

    bool OnCommand(int id) override;
    // Edits go through the edit cycle once the view has joined it.
    bool BeginEdit(const QString& name, bool refuseWhilePlaying = true) override;
    void EndEdit(bool commit = true) override;

    // Joins after the first layout: the undo state needs the score.
    void JoinEditCycle();

private:
    std::unique_ptr<CQVDoc> m_ownedDocument;
    std::unique_ptr<CViewEditLink> m_editLink;
};

}  // namespace CX
