#pragma once

#include "app/shell/ShellDocument.h"

namespace CX {

// The start page's document: it holds nothing, only its title.
class CFrontPanelDoc : public CShellDocument {
public:
    QString Title() const override { return QStringLiteral("Options"); }
};

}  // namespace CX
