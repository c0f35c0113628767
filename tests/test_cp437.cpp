// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/cp437.h"

namespace mustrina {
namespace {

// Checks the conversions between code page 437 bytes, Unicode characters and UTF-8 text. The
// mapping is first walked for all 256 bytes, there and back, which shows that it is one-to-one;
// further tests pin single symbols, whole strings and malformed UTF-8. What cannot be converted
// shows in two ways: the general functions return an empty optional, while cp437(), meant for the
// program's own texts, ends the process.
TEST(Cp437, EveryByteRoundTripsAndNoTwoBytesShareACharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = cp437_to_unicode(static_cast<unsigned char>(b));
        EXPECT_TRUE(seen.insert(c).second)
            << "byte " << b << " repeats U+" << std::hex << static_cast<std::uint32_t>(c);
        const auto back = unicode_to_cp437(c);
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, b);

        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one) << "byte " << b;
    }
}

TEST(Cp437, BytesShowThePcSymbols) {
    struct Case {
        int byte;
        char32_t shown;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x08, 0x25D8}, {0x11, 0x25C4}, {0x14, 0x00B6},
        {0x18, 0x2191}, {0x19, 0x2193}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020},
        {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x81, 0x00FC},
        {0x84, 0x00E4}, {0x8E, 0x00C4}, {0x94, 0x00F6}, {0x99, 0x00D6}, {0x9A, 0x00DC},
        {0x9E, 0x20A7}, {0xB3, 0x2502}, {0xBC, 0x255D}, {0xC4, 0x2500}, {0xDA, 0x250C},
        {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0},
        {0xFF, 0x00A0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(c.byte)), c.shown)
            << "byte " << c.byte;
}

TEST(Cp437, CharactersOutsideThePageHaveNoByte) {
    // U+0007 is in the list because byte 7 stands for a drawn symbol, not for the control
    // character. U+03B2 is there because byte 0xE1 belongs to the sharp s alone.
    for (char32_t c : {0x03B2u, 0x20ACu, 0x00C0u, 0x2603u, 0x1F600u, 0x0007u})
        EXPECT_FALSE(unicode_to_cp437(c).has_value()) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC"), std::nullopt);  // euro sign
}

TEST(Cp437, ProgramTextsConvertToTheirBytes) {
    // The expected literal is split after \xE1 because the letter e is a hex digit and would
    // otherwise be read as part of the escape.
    EXPECT_EQ(cp437("Größe ┌─┐ ╝ · ↑↓◄ ☺"),
              std::string("Gr\x94\xE1"
                          "e \xDA\xC4\xBF \xBC \xFA \x18\x19\x11 \x01"));
    EXPECT_EQ(cp437(""), "");
    EXPECT_EQ(cp437_to_utf8("\x8E\x99\x9A"), "ÄÖÜ");
    // The explicit length keeps the zero byte and what follows it; a plain literal would end at
    // "a".
    EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp437DeathTest, ProgramTextOutsideThePageAborts) {
    EXPECT_DEATH(cp437("1 €"), "code page 437");
}

TEST(Utf8, DecodesEveryLength) {
    EXPECT_EQ(decode_utf8("A\xC3\xA4\xE2\x94\x80\xF0\x9F\x98\x80"),
              std::u32string({U'A', 0xE4, 0x2500, 0x1F600}));
    EXPECT_EQ(decode_utf8(std::string("\0", 1)), std::u32string(1, U'\0'));
    // The highest code point there is, and below it U+FFFF, a noncharacter that is still valid
    // UTF-8.
    EXPECT_EQ(decode_utf8("\xF4\x8F\xBF\xBF"), std::u32string(1, 0x10FFFF));
    EXPECT_EQ(decode_utf8("\xEF\xBF\xBF"), std::u32string(1, 0xFFFF));
}

TEST(Utf8, RejectsInvalidInput) {
    // The value decides as well as the shape: ED A0 80 is well formed but gives 0xD000 + 0x800 =
    // 0xD800, and F4 90 80 80 gives 0x100000 + 0x10000, one past the last code point. The bytes F8
    // and FF cannot start a sequence at all.
    const char* const bad[] = {
        "\x80",              // lone continuation byte
        "\xC3",              // truncated two-byte sequence
        "\xE2\x94",          // truncated three-byte sequence
        "a\xC3(",            // continuation byte missing
        "\xC0\xAF",          // overlong '/'
        "\xC1\xBF",          // overlong
        "\xE0\x80\xAF",      // overlong three-byte
        "\xF0\x8F\xBF\xBF",  // overlong four-byte
        "\xED\xA0\x80",      // surrogate U+D800
        "\xED\xBF\xBF",      // surrogate U+DFFF
        "\xF4\x90\x80\x80",  // U+110000
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const char* s : bad) {
        EXPECT_EQ(decode_utf8(s), std::nullopt) << testing::PrintToString(std::string(s));
        EXPECT_EQ(utf8_to_cp437(s), std::nullopt);
    }
}

}  // namespace
}  // namespace mustrina
