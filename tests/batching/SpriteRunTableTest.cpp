// The sprite-run table as the renderers read it: what it accepts, every damage it refuses with the
// line and the reason, and the digest that tells an edit of substance from one of comments or spacing.
#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunCheck.h"
#include "engine/batching/SpriteRunTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Feeds small hand-written tables, shader sources and folders to the sprite-run code and checks
// the results as well as the wording of refusals. Many of the table texts are joined from the
// shared header and tiles line, so a damaged case stays close to a good table. The table tests
// call parse, find and write directly, while the fixture tests first put files in a folder and
// then go through checkSpriteRun or hlslWithIncludes. That folder is made before a test and
// removed after it, so no test leans on another's files.
const std::string digestA = "0123456789abcdef", digestB = "fedcba9876543210";
const std::string header = "sprite-runs 1\n";
// The two languages get different digests so that reading the wrong field shows:
// 0x0123456789abcdef matches tiles for GLSL and must fail for HLSL.
const std::string tiles = "tiles textured sprite-run-textured glsl:" + digestA + " hlsl:" + digestB + "\n";

} // namespace

TEST(SpriteRunTable, ReadsEntriesCommentsAndWindowsLineEnds) {
    SpriteRunTable table;
    std::string error;
    // A comment and a blank line stand before the header, tabs and double spaces separate fields,
    // and the last line ends in CRLF. A carriage return left on that line would become part of its
    // HLSL digest.
    ASSERT_TRUE(table.parse("# made by hand\n\n" + header + tiles + "color\tcolour  sprite-run-flat glsl:" + digestB +
                                " hlsl:" + digestA + "\r\n",
                            error))
        << error;
    ASSERT_EQ(table.entries.size(), 2u);
    const SpriteRunEntry* color = table.find("color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->kind, SpriteRunEntry::Colour);
    EXPECT_EQ(color->standIn, "sprite-run-flat");
    EXPECT_EQ(color->glslDigest, 0xfedcba9876543210ull);
    EXPECT_EQ(color->hlslDigest, 0x0123456789abcdefull);
    EXPECT_EQ(table.find("particle"), nullptr);
    // Written text must parse again with the entries in the same order. It is compared with a
    // second write, not with the input, whose comments and spacing need not come back.
    SpriteRunTable again;
    ASSERT_TRUE(again.parse(table.write(), error)) << error;
    ASSERT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[1].program, "color");
    EXPECT_EQ(again.write(), table.write());
}

TEST(SpriteRunTable, RefusesDamageWithTheLineAndTheReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const std::string fading = "particle fading sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n";
    const Case cases[] = {
        {"empty", "", "empty"},
        {"comments only", "# nothing\n", "empty"},
        {"another version", "sprite-runs 2\n" + tiles, "line 1: does not start with 'sprite-runs 1'"},
        {"no header", tiles, "line 1: does not start"},
        {"a field missing", header + "tiles textured sprite-run-textured glsl:" + digestA + "\n", "line 2: expected"},
        {"a field too many",
         header + "tiles textured sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + " more\n",
         "line 2: expected"},
        {"an unknown kind", header + "tiles shiny sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 2: unknown kind 'shiny'"},
        {"a short digest", header + "tiles textured sprite-run-textured glsl:0123 hlsl:" + digestA + "\n",
         "line 2: a digest"},
        {"upper-case hex", header + "tiles textured sprite-run-textured glsl:0123456789ABCDEF hlsl:" + digestA + "\n",
         "line 2: a digest"},
        {"digests swapped", header + "tiles textured sprite-run-textured hlsl:" + digestA + " glsl:" + digestA + "\n",
         "line 2: a digest"},
        {"a stand-in outside the folder",
         header + "tiles textured ../sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 2: a program or stand-in name"},
        {"a program path",
         header + "data/tiles textured sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 2: a program or stand-in name"},
        {"a control character",
         header + "ti\x01les textured sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 2: a program or stand-in name"},
        {"listed twice", header + tiles + tiles, "line 3: program tiles listed twice"},
        {"textured kinds on two stand-ins",
         header + tiles + "particle fading other-run glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 3: particle and tiles need the same stand-in"},
        {"colour on the textured stand-in",
         header + fading + "color colour sprite-run-textured glsl:" + digestA + " hlsl:" + digestA + "\n",
         "line 3: color and particle need different stand-ins"},
        {"too large", header + std::string(SpriteRunTable::maxBytes, '#'), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRunTable table;
        table.entries.push_back({});
        std::string error;
        EXPECT_FALSE(table.parse(c.text, error));
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test and the rest of the message may change freely.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(table.entries.empty()) << "nothing half-read";
    }
}

TEST(ShaderDigest, IgnoresCommentsAndSpacingButNothingElse) {
    const std::string source = "#version 120\nuniform mat4 m;\nvoid main() {\n    gl_Position = m * p;\n}\n";
    struct Case {
        const char* name;
        std::string edited;
        bool same;
    };
    // Runs of spaces and tabs count as one gap, but a gap against none still differs: m*p is not m
    // * p. Line ends count, though repeated ones do not, and a block comment with a line break
    // inside still separates its neighbours, so 120 and uniform stay on different lines. An
    // unterminated comment runs to the end of the text.
    const Case cases[] = {
        {"line comments",
         "// sprite\n#version 120 // GLSL 1.20\nuniform mat4 m;\nvoid main() {\n    gl_Position = m * "
         "p; // placed\n}\n",
         true},
        {"a block comment over lines",
         "#version 120\n/* the\n matrix */ uniform mat4 m;\nvoid main() {\n"
         "    gl_Position = m * p;\n}\n",
         true},
        {"tabs, blank lines, CRLF",
         "\n#version 120\r\nuniform\tmat4 m;\r\n\r\nvoid  main() {\n\t\tgl_Position = m * "
         "p;\n}",
         true},
        {"another operand", "#version 120\nuniform mat4 m;\nvoid main() {\n    gl_Position = m * q;\n}\n", false},
        {"spacing removed inside a statement",
         "#version 120\nuniform mat4 m;\nvoid main() {\n    gl_Position = m*p;\n}\n", false},
        {"a line end removed", "#version 120 uniform mat4 m;\nvoid main() {\n    gl_Position = m * p;\n}\n", false},
        {"a block comment joining lines",
         "#version 120/*\n*/uniform mat4 m;\nvoid main() {\n gl_Position = m * p;\n}\n", true},
        {"an unterminated comment", source + "/* and then", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shaderDigest(c.edited) == shaderDigest(source), c.same) << shaderTokens(c.edited);
    }
    // Joined with a space, both pairs give the words a b c, so only a digest that marks where one
    // stage ends can tell them apart.
    EXPECT_NE(programDigest("a", "b c"), programDigest("a b", "c")) << "the stage a line is in counts";
    uint64_t read = 0;
    // The value starts with two zero digits; plain hex would give 14 digits, so the round trip
    // also covers the padding.
    EXPECT_TRUE(parseDigest(digestText(0x00c0ffee12345678ull), read));
    EXPECT_EQ(read, 0x00c0ffee12345678ull);
}

// The checks a renderer makes at load, against files in a folder of the test's own.
class SpriteRunCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders.
        folder =
            std::filesystem::temp_directory_path() / ("cendrak-runs-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so a check made next sees the whole file, and writing a name again replaces its
    // content.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string base(const char* name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

TEST_F(SpriteRunCheckTest, SaysWhyAListedProgramIsNotBatched) {
    const uint64_t digest = 0x0123456789abcdefull;
    write("sprite-run-textured.hlsl", "");
    SpriteRunVerdict none = checkSpriteRun(base("tiles"), ShadingLanguage::Hlsl, digest, {".hlsl"});
    EXPECT_FALSE(none.runs);
    EXPECT_EQ(none.refusal, "") << "a folder without a table asks for no runs";

    write(SpriteRunTable::fileName, header + tiles);
    SpriteRunVerdict listed = checkSpriteRun(base("tiles"), ShadingLanguage::Glsl, digest, {".hlsl"});
    EXPECT_TRUE(listed.runs) << listed.refusal;
    EXPECT_EQ(listed.kind, SpriteRunEntry::Textured);
    EXPECT_EQ(listed.standIn, base("sprite-run-textured"));

    // The same digest is now held against the HLSL field, which has the other value; the refusal
    // quotes both so that a stale table can be recognised.
    SpriteRunVerdict otherLanguage = checkSpriteRun(base("tiles"), ShadingLanguage::Hlsl, digest, {".hlsl"});
    EXPECT_FALSE(otherLanguage.runs);
    EXPECT_NE(otherLanguage.refusal.find("digest 0123456789abcdef, the table has fedcba9876543210"), std::string::npos)
        << otherLanguage.refusal;

    // An empty refusal means nobody asked for runs, as with a folder that has no table; a reason
    // is given only for a listed program or a damaged table.
    SpriteRunVerdict unlisted = checkSpriteRun(base("text"), ShadingLanguage::Glsl, digest, {".hlsl"});
    EXPECT_FALSE(unlisted.runs);
    EXPECT_EQ(unlisted.refusal, "");

    SpriteRunVerdict noStandIn = checkSpriteRun(base("tiles"), ShadingLanguage::Glsl, digest, {".vert"});
    EXPECT_FALSE(noStandIn.runs);
    EXPECT_NE(noStandIn.refusal.find("sprite-run-textured.vert cannot be read"), std::string::npos);

    // Replaces the good table. The refusal must put the table's path before the parser's own
    // message, line number included.
    write(SpriteRunTable::fileName, header + "tiles textured\n");
    SpriteRunVerdict damaged = checkSpriteRun(base("tiles"), ShadingLanguage::Glsl, digest, {".hlsl"});
    EXPECT_FALSE(damaged.runs);
    EXPECT_EQ(damaged.refusal.rfind(base(SpriteRunTable::fileName) + ": line 2: expected", 0), 0u) << damaged.refusal;
}

TEST_F(SpriteRunCheckTest, HlslIncludesAreReadAsTheCompilerReadsThem) {
    write("inner.hlsli", "float inner;\n");
    // The indented directive shows that spaces before the # do not hide an include.
    write("outer.hlsli", "  #include \"inner.hlsli\"\nfloat outer;\n");
    // Includes itself without end, so only the depth limit stops the expansion.
    write("loop.hlsli", "#include \"loop.hlsli\"\n");
    struct Case {
        const char* name;
        std::string source;
        bool read;
        std::string expanded; // or the start of the error
    };
    // In the nested case each include line gives way to the file's text: inner's line, then the
    // rest of outer, then main, which gains the line end its source lacks.
    const Case cases[] = {
        {"nested", "#include \"outer.hlsli\"\nfloat main;", true, "float inner;\nfloat outer;\nfloat main;\n"},
        {"missing", "#include \"absent.hlsli\"\n", false, "cannot read the included absent.hlsli"},
        {"outside the folder", "#include \"../inner.hlsli\"\n", false, "cannot read the included ../inner.hlsli"},
        {"including itself", "#include \"loop.hlsli\"\n", false, "includes nested more than eight deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expanded, error;
        EXPECT_EQ(hlslWithIncludes(folder.string(), c.source, expanded, error), c.read);
        EXPECT_EQ(c.read ? expanded : error, c.expanded);
    }
}
