#pragma once

#include "app/shell/ShellDocument.h"

namespace CX {

// The information pages' document: nothing but its title.
class CQVHtmlDoc : public CShellDocument {
public:
    QString Title() const override { return QStringLiteral("Announcement"); }
};

}  // namespace CX
