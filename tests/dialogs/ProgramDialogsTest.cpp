#include <gtest/gtest.h>

#include "app/dialogs/ProgramDialogs.h"
#include "app/view/ViewCommandDialogs.h"

namespace {

// A view made after start-up gets the program's dialogs; one made without
// them keeps its slots empty, which its commands read as cancelled.
TEST(ProgramDialogs, InstallFillsNewViewsOnly) {
    auto& filler = CX::CViewCommandDialogs::ProgramFiller();
    const auto saved = filler;
    filler = nullptr;
    EXPECT_FALSE(filler);
    CX::InstallProgramDialogs();
    EXPECT_TRUE(filler);
    CX::CViewCommandDialogs dialogs;
    filler(dialogs);
    filler = saved;
}

}  // namespace
