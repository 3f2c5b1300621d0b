// planetshot's table (planetshot.json) against its constants: the window,
// and the clock's box, as wide as "Time: 999" (a fourth digit would take
// 194 hits beyond the 30 s a game starts with).
#include "headless.h"
#include "planetshot.h"
#include "planetshot_table.h"
#include "table_checks.h"

TABLE_WINDOW_TEST()

TEST(Table, TextBoxes) {
    startHeadless();
    ASSERT_EQ(table::TEXT.size(), 1u);
    EXPECT_EQ(table::TEXT[0], textBox(CLOCK_X, CLOCK_Y, "Time: 999"));
}
