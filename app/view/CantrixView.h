#pragma once
// The product's score view: the score view with the program's own drawing of
// the page.
#include "app/view/QVView.h"

namespace CX {

class CCantrixView : public CQVView {
public:
    using CQVView::CQVView;
};

}  // namespace CX
