/*
 * Checks that the dialog lists as many rows as the controller table, marks the controllers in use,
 * and returns the controller of the row selected at OK. Rows are looked up by the controller
 * number in their user data, so the checks depend on neither position nor label.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "app/dialogs/SelectGenericControlTypeDlg.h"
#include "app/tools/GraphToolDialogs.h"
#include "scrivel/events/ControllerTable.h"

namespace CX {
namespace {

// Returns null when no row carries the number, so callers can test for a missing controller.
QListWidgetItem* controllerRow(QListWidget* list, int controller) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == controller) return list->item(i);
    return nullptr;
}

TEST(SelectGenericControlTypeDlg, ListsTheTableMarkingUsedControllers) {
    CSelectGenericControlTypeDlg dialog(64, {7});
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), KE::GetControllerCount());
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), KE::GetControllerInfoAt(0).controller);
    ASSERT_NE(controllerRow(list, 7), nullptr);
    // The star marks 7 as used, because it is in the list given to the constructor; 64 gets a
    // space there, which keeps the labels aligned.
    EXPECT_EQ(controllerRow(list, 7)->text(), "(  7*) Volume");
    EXPECT_EQ(controllerRow(list, 64)->text(), "( 64 ) Sustain Pedal");
    EXPECT_EQ(list->currentItem(), controllerRow(list, 64));
}

TEST(SelectGenericControlTypeDlg, OkTakesTheSelectedRowAndANumberOutsideTheTableStaysWithoutOne) {
    CSelectGenericControlTypeDlg dialog(64, {});
    dialog.List()->setCurrentItem(controllerRow(dialog.List(), 10));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Controller(), 10);

    // 3 is not in the table: nothing is selected and OK keeps it.
    CSelectGenericControlTypeDlg unknown(3, {});
    EXPECT_EQ(unknown.List()->currentItem(), nullptr);
    unknown.accept();
    EXPECT_EQ(unknown.Controller(), 3);
}

}  // namespace
}  // namespace CX
