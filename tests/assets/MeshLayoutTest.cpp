/*
 * Checks the static tables that describe the vertex layouts against each other, so that field
 * positions, field counts and total sizes cannot drift apart.
 */
#include "engine/assets/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

// Each layout's size must equal the end of its last field (fields are packed, no gaps).
TEST(MeshLayout, SizesMatchFieldEnds) {
    for (int layout = 0; layout < Mesh::layoutCount; ++layout) {
        struct Field {
            int first, slots;
        };
        const Field fields[] = {
            {Mesh::positionPositionInLayout[layout], 3}, {Mesh::uvPositionInLayout[layout], 2},
            {Mesh::colorPositionInLayout[layout], 3},    {Mesh::normalPositionInLayout[layout], 3},
            {Mesh::jointPositionInLayout[layout], 4},    {Mesh::weightPositionInLayout[layout], 4},
        };
        int present = 0, end = 0, slots = 0;
        for (const Field& f : fields) {
            // A negative position marks a field the layout does not have.
            if (f.first < 0)
                continue;
            ++present;
            slots += f.slots;
            end = std::max(end, f.first + f.slots);
        }
        SCOPED_TRACE(layout);
        EXPECT_EQ(present, Mesh::vertexLayoutFieldCount[layout]);
        EXPECT_EQ(end, Mesh::vertexLayoutSizes[layout]);
        // The end alone would miss gaps: 3-slot fields at 0 and 4 end at 7 but fill only 6 slots.
        EXPECT_EQ(slots, Mesh::vertexLayoutSizes[layout]);
    }
}
