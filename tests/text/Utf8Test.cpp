// UTF-8 to code points, as translated lines reach text layout.
#include "engine/assets/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Feeds byte strings to utf8ToCodes and compares the code points written and the count returned. A
// malformed sequence costs one U+FFFD per byte, not one per sequence, so the overlong E0 80 AF
// gives three, while C3 before 'z' gives one and keeps the 'z'.
TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachBadByte) {
    const unsigned bad = 0xFFFD;
    struct Case {
        const char* name;
        std::string text;
        std::vector<unsigned> codes;
    } const cases[] = {
        {"ascii", "Vo 1", {'V', 'o', ' ', '1'}},
        {"two bytes", "r\xC3\xA9", {'r', 0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x94\xA5", {0x1F525}},
        {"highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"stray continuation", "a\x80z", {'a', bad, 'z'}},
        {"cut short", "\xC3z", {bad, 'z'}},
        {"cut short at the end", "a\xE2\x82", {'a', bad, bad}},
        {"overlong two bytes", "\xC0\xAF", {bad, bad}},
        {"overlong three bytes", "\xE0\x80\xAF", {bad, bad, bad}},
        {"surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"invalid lead",
         "\xFF"
         "a",
         {bad, 'a'}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // The longest expected result is four codes, so the capacity of 16 never cuts a case
        // short.
        unsigned codes[16] = {};
        unsigned count = utf8ToCodes(c.text.c_str(), codes, 16);
        EXPECT_EQ(std::vector<unsigned>(codes, codes + count), c.codes) << c.name;
    }
}

TEST(Utf8Test, StopsAtTheCapacity) {
    unsigned codes[3] = {};
    // The literal is split because \xA9 would otherwise take the following 'e' as another hex
    // digit. Capacity counts codes, not bytes: 2 lets in 'r' and the two-byte é.
    EXPECT_EQ(utf8ToCodes("r\xC3\xA9"
                          "essayer",
                          codes, 2),
              2u);
    EXPECT_EQ(codes[1], 0xE9u);
    // Still the initial zero; a third decoded code would have left 'e' here.
    EXPECT_EQ(codes[2], 0u) << "nothing written past the capacity";
    EXPECT_EQ(utf8ToCodes("abc", codes, 0), 0u);
}
