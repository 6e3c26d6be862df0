/*
 * Checks conversion between stored 32-bit colours and QColor: direct values hold red in the lowest
 * byte, then green, then blue, while values with the top bit set name system colours looked up in
 * a given palette. colorToStored returns only the low 24 bits.
 */
#include "render/colors.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredColor, DirectValuesAreBlueGreenRed)
{
    struct Case {
        std::uint32_t value;
        QColor expected;
    } cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},
        {0x0000FF00u, QColor(0, 255, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},
        {0x00804020u, QColor(0x20, 0x40, 0x80)},
        {0x02804020u, QColor(0x20, 0x40, 0x80)}, // palette-relative form: only the colour bytes count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ql::colorFromStored(c.value), c.expected) << std::hex << c.value;
        // The top byte is dropped on the way back, so 0x02804020 returns as 0x00804020.
        EXPECT_EQ(ql::colorToStored(c.expected), c.value & 0x00FFFFFFu) << std::hex << c.value;
    }
}

TEST(StoredColor, SystemColoursFollowThePalette)
{
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Text, QColor(4, 5, 6));
    pal.setColor(QPalette::Button, QColor(7, 8, 9));
    pal.setColor(QPalette::Highlight, QColor(10, 11, 12));
    pal.setColor(QPalette::WindowText, QColor(13, 14, 15));
    EXPECT_EQ(ql::colorFromStored(0x80000005u, pal), QColor(1, 2, 3));    // window
    EXPECT_EQ(ql::colorFromStored(0x80000008u, pal), QColor(4, 5, 6));    // window text
    EXPECT_EQ(ql::colorFromStored(0x8000000Fu, pal), QColor(7, 8, 9));    // button face
    EXPECT_EQ(ql::colorFromStored(0x8000000Du, pal), QColor(10, 11, 12)); // highlight
    // Unknown numbers and malformed system values fall back to the window text colour.
    EXPECT_EQ(ql::colorFromStored(0x80000019u, pal), QColor(13, 14, 15));
    // A nonzero byte between flag and index makes the value malformed, though its low byte names
    // the window colour.
    EXPECT_EQ(ql::colorFromStored(0x80FF0005u, pal), QColor(13, 14, 15));
    // kColorDefault resolves to the palette's Base colour, like the window entry.
    EXPECT_EQ(ql::colorFromStored(ql::kColorDefault, pal), QColor(1, 2, 3));
    EXPECT_EQ(ql::colorFromStored(ql::kColorNone, pal).alpha(), 0);
}

} // namespace
