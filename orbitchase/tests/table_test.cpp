// orbitchase's table (orbitchase.json) against its constants: the window,
// and the score box in the top left corner, its text inside it.
#include "headless.h"
#include "orbitchase.h"
#include "orbitchase_table.h"
#include "table_checks.h"

TABLE_WINDOW_TEST()

TEST(Table, TextBoxes) {
    ASSERT_EQ(table::TEXT.size(), 1u);
    EXPECT_EQ(table::TEXT[0], (table::Box{0, 0, SCORE_BOX_RIGHT, SCORE_BOX_BOTTOM}));
}
