// softland's table (softland.json) against its constants: the window, the
// instructions' line and the clock's, as wide as "Seconds used: 9999.900000"
// (printed with %f: the box holds a flight of up to 9999.9 s).
#include "headless.h"
#include "softland.h"
#include "softland_table.h"
#include "table_checks.h"

TABLE_WINDOW_TEST()

TEST(Table, TextBoxes) {
    startHeadless(16);
    ASSERT_EQ(table::TEXT.size(), 2u);
    EXPECT_EQ(table::TEXT[0], textBox(TEXT_X, INSTRUCTIONS_Y, INSTRUCTIONS));
    EXPECT_EQ(table::TEXT[1], textBox(TEXT_X, CLOCK_Y, "Seconds used: 9999.900000"));
}
