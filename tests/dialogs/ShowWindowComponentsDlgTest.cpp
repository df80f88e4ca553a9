#include <gtest/gtest.h>

#include <QCheckBox>

#include <vector>

#include "app/dialogs/ShowWindowComponentsDlg.h"

namespace CX {
namespace {

TEST(ShowWindowComponentsDlg, OkSwitchesOnlyTheChangedComponents) {
    std::vector<std::pair<int, bool>> applied;
    std::vector<CShowWindowComponentsDlg::SComponent> components;
    for (int i = 0; i < 8; ++i)
        components.push_back({QStringLiteral("c%1").arg(i), i % 2 == 0, [&applied, i](bool on) {
                                  applied.push_back({i, on});
                              }});
    CShowWindowComponentsDlg dialog(components);
    ASSERT_EQ(dialog.Count(), 8);
    EXPECT_TRUE(dialog.Box(0)->isChecked());
    EXPECT_FALSE(dialog.Box(1)->isChecked());
    dialog.Box(1)->click();
    dialog.Box(4)->click();
    dialog.Box(6)->click();
    dialog.Box(6)->click();
    dialog.accept();
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {4, false}};
    EXPECT_EQ(applied, expected);

    applied.clear();
    CShowWindowComponentsDlg cancelled(components);
    cancelled.Box(0)->click();
    cancelled.reject();
    EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace CX
