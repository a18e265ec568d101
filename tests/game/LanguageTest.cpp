// The player's language: chosen from the locale variables, and the game's lines in French (the game's
// own text, shown without a catalogue) and in English (po/en.po, compiled into the build folder's
// locale/). The tests run from the build folder, like the game.
#include "engine/platform/Translation.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += (char)c;
        } else { // the lines hold Latin-1 letters at most
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string savedLine(unsigned saved) {
    unsigned codes[256];
    unsigned count = Cendrak_savedLine(saved, codes, 256);
    return utf8(std::u32string(codes, codes + count));
}

std::string scoreLine(unsigned burned, unsigned best, bool beaten) {
    unsigned codes[256];
    unsigned count = Cendrak_scoreLine(burned, best, beaten, codes, 256);
    return utf8(std::u32string(codes, codes + count));
}

std::string volumeLine(int percent, bool muted) {
    unsigned codes[256];
    unsigned count = Cendrak_volumeLine(percent, muted, codes, 256);
    return utf8(std::u32string(codes, codes + count));
}

std::string retryLine() {
    unsigned codes[256];
    unsigned count = Cendrak_retryLine(codes, 256);
    return utf8(std::u32string(codes, codes + count));
}

class LanguageTest : public testing::Test {
protected:
    void TearDown() override { Cendrak_useLanguages(""); }
};

} // namespace

TEST_F(LanguageTest, ChosenFromTheLocaleVariables) {
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        const char* chosen;
    } const cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ""}, // no locale at all
        {"", "", "", "", ""},
        {"en", nullptr, nullptr, nullptr, "en"}, // gettext alone would ignore it in the C locale
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "fr_FR.UTF-8"},
        {"de:en", nullptr, nullptr, "fr_FR.UTF-8", "de:en"},       // LANGUAGE first
        {nullptr, "en_US.UTF-8", "fr_FR", "de_DE", "en_US.UTF-8"}, // then LC_ALL, LC_MESSAGES, LANG
        {nullptr, nullptr, "fr_FR", "en_GB", "fr_FR"},
        {nullptr, "", "", "en_GB", "en_GB"},     // empty is unset
        {"en", "C", nullptr, "en_GB.UTF-8", ""}, // an explicit C locale means untranslated
        {"en", nullptr, "POSIX", nullptr, ""},
        {"en", nullptr, nullptr, "C.UTF-8", "en"},  // C.UTF-8 is a locale like any other
        {nullptr, nullptr, nullptr, "C.UTF-8", ""}, // but names no language
    };
    for (const Case& c : cases) {
        auto show = [](const char* s) { return s ? "\"" + std::string(s) + "\"" : std::string("unset"); };
        EXPECT_EQ(Translation::chooseLanguages(c.language, c.lcAll, c.lcMessages, c.lang), c.chosen)
            << "LANGUAGE " << show(c.language) << ", LC_ALL " << show(c.lcAll) << ", LC_MESSAGES " << show(c.lcMessages)
            << ", LANG " << show(c.lang);
    }
}

TEST_F(LanguageTest, TheLinesInEachLanguageWithTheirPlurals) {
    const std::string french = "Appuyez sur Espace pour réessayer", english = "Press Space to try again";
    struct Case {
        const char* languages;
        unsigned saved;
        std::string savedLine, retryLine;
    } const cases[] = {
        {"", 0, "Vous avez sauvé 0 personne", french}, // no locale: the game's own lines, French plurals
        {"", 1, "Vous avez sauvé 1 personne", french},
        {"", 2, "Vous avez sauvé 2 personnes", french},
        {"", 12, "Vous avez sauvé 12 personnes", french},
        {"fr_FR.UTF-8", 0, "Vous avez sauvé 0 personne", french},
        {"fr_FR.UTF-8", 1, "Vous avez sauvé 1 personne", french},
        {"fr_FR.UTF-8", 2, "Vous avez sauvé 2 personnes", french},
        {"en", 0, "You saved 0 people", english},
        {"en", 1, "You saved 1 person", english},
        {"en_GB.UTF-8", 1, "You saved 1 person", english}, // whether or not the machine has that locale
        {"en_GB.UTF-8", 25, "You saved 25 people", english},
        {"de:en", 3, "You saved 3 people", english}, // the first language with a catalogue
        {"de", 3, "Vous avez sauvé 3 personnes", french},
        {"de", 0, "Vous avez sauvé 0 personne", french}, // no German: French, with its own rule
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cendrak_useLanguages(c.languages)) << c.languages;
        EXPECT_EQ(savedLine(c.saved), c.savedLine) << '"' << c.languages << "\", " << c.saved;
        EXPECT_EQ(retryLine(), c.retryLine) << '"' << c.languages << '"';
    }
}

TEST_F(LanguageTest, TheEndScoreAndVolumeLinesInEachLanguage) {
    struct Case {
        const char* languages;
        unsigned burned, best;
        bool beaten;
        std::string line;
    } const cases[] = {
        {"", 0, 0, false, "0 personne a brûlé · meilleur score : 0"},
        {"", 1, 12, false, "1 personne a brûlé · meilleur score : 12"},
        {"", 40, 525, true, "40 personnes ont brûlé · meilleur score : 525 · nouveau record !"},
        {"en", 1, 3, false, "1 person burned · best: 3"},
        {"en", 0, 3, false, "0 people burned · best: 3"},
        {"en", 7, 1812, true, "7 people burned · best: 1812 · new best!"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cendrak_useLanguages(c.languages));
        EXPECT_EQ(scoreLine(c.burned, c.best, c.beaten), c.line) << '"' << c.languages << '"';
    }
    ASSERT_TRUE(Cendrak_useLanguages("en"));
    EXPECT_EQ(volumeLine(70, false), "Volume: 70%");
    EXPECT_EQ(volumeLine(70, true), "Sound off (M)");
    ASSERT_TRUE(Cendrak_useLanguages(""));
    EXPECT_EQ(volumeLine(100, false), "Volume : 100 %");
}

// Every line the help card shows has its English, and none is left empty in either language.
TEST_F(LanguageTest, EveryHelpLineIsTranslated) {
    for (unsigned i = 0; i < Cendrak_helpLineCount(); i++) {
        const char* french = Cendrak_helpLine(i);
        ASSERT_TRUE(Cendrak_useLanguages("en"));
        EXPECT_NE(translation.text(french), french);
        EXPECT_FALSE(translation.text(french).empty());
    }
}

// A catalogue is input: a damaged one shows the game's own lines, and one whose line asks for other
// formats than the count gets the count only where it says %d.
TEST_F(LanguageTest, ABadCatalogueNeitherCrashesNorFormats) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cendrak-language-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    auto catalogue = [&](const char* language) {
        std::filesystem::create_directories(folder / language / "LC_MESSAGES");
        return folder / language / "LC_MESSAGES" / "cendrak.mo";
    };
    std::ofstream(catalogue("xx"), std::ios::binary) << "\xde\x12\x04\x95 not a catalogue";
    const std::filesystem::path po = folder / "yy.po";
    std::ofstream(po) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                         "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
                         "msgid \"Vous avez sauvé %d personne\"\nmsgid_plural \"Vous avez sauvé %d personnes\"\n"
                         "msgstr[0] \"%s %n %d\"\nmsgstr[1] \"%s %n %d\"\n";
    const std::string compile = "msgfmt -o '" + catalogue("yy").string() + "' '" + po.string() + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

    Translation own;
    ASSERT_TRUE(own.start("cendrak", {folder.string()}, "xx"));
    EXPECT_EQ(own.plural("Vous avez sauvé %d personne", "Vous avez sauvé %d personnes", 2),
              "Vous avez sauvé %d personnes");
    ASSERT_TRUE(translation.start("cendrak", {folder.string()}, "yy"));
    EXPECT_EQ(savedLine(3), "%s %n 3");

    // No catalogue folder at all: the game's own lines, and a word on stderr.
    EXPECT_FALSE(translation.start("cendrak", {(folder / "absent").string()}, "en"));
    EXPECT_EQ(savedLine(1), "Vous avez sauvé 1 personne");
    std::filesystem::remove_all(folder);
}
