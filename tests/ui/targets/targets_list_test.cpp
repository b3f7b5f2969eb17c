// The targets list on its own: what it shows of the rows it is given, and which row stays chosen.
#include "ui/targets/targets_list_window.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

TargetRow row(int id, double x, double y)
{
    TargetRow r;
    r.id = id;
    r.x = x;
    r.y = y;
    return r;
}

} // namespace

// Centres read from another tool's table (GeoJSON gives them to the last bit) are shown with at
// most two decimals; a chosen row stays chosen while it names the same target, and not after the
// targets were replaced, when it would name another.
TEST(TargetsList, ShowsCentresShortAndForgetsTheChoiceWhenTheTargetsAreReplaced)
{
    TargetsListContent content;
    content.rows = {row(1, 123.45600000000002, 7.1000000000000005), row(2, 40, 50.126), row(3, 80.5, -0.0001)};
    int selected = 0;
    auto* list = new TargetsListWindow([&content](bool) { return content; }, [&selected](int n) { selected = n; },
                                       [](int t) { return "Type " + std::to_string(t); });
    list->load();
    QTableWidget* table = list->table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 1)->text(), "123.46");
    EXPECT_EQ(table->item(0, 2)->text(), "7.1");
    EXPECT_EQ(table->item(1, 1)->text(), "40");
    EXPECT_EQ(table->item(1, 2)->text(), "50.13");
    EXPECT_EQ(table->item(2, 2)->text(), "0");

    table->setCurrentCell(1, 0);
    table->selectRow(1);
    // Another target added: the chosen one is still the same target.
    content.rows.push_back(row(4, 10, 10));
    list->refresh();
    EXPECT_EQ(table->currentRow(), 1);
    // The targets replaced (an imported table): nothing stays chosen.
    content.rows = {row(1, 11, 12), row(2, 13, 14), row(3, 15, 16)};
    list->refresh();
    EXPECT_EQ(table->currentRow(), -1);
    EXPECT_TRUE(table->selectedItems().isEmpty());
    EXPECT_EQ(selected, 0); // and no target was chosen on the picture by it
    list->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
