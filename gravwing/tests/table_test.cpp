// gravwing's table (gravwing.json) against its constants: the window; it
// draws no text, so the table keeps none clear.
#include "gravwing.h"
#include "gravwing_table.h"
#include "table_checks.h"

TABLE_WINDOW_TEST()

TEST(Table, TextBoxes) { EXPECT_EQ(table::TEXT.size(), 0u); }
