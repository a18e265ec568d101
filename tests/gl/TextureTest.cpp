/*
 * Feeds Texture with picture files written on the spot and with raw pixel buffers, then asks GL
 * itself for the resulting texels, formats, level sizes, filters and bindings. The helpers call
 * glBindTexture directly, so they change what GL has bound without going through Texture's own
 * record, Texture::bound. That record and the state of unit 0 are shared by all textures, so in
 * the binding tests the order of bind, query and syncUnitZero matters. Queries go to the active
 * unit, which is expected to be unit 0.
 */
#include "engine/gl/Texture.h"
#include "tests/gl/GLTestContext.h"
#include "tests/gl/ImageFiles.h"

using TextureTest = GLTest;

// Level-0 texels of a texture as RGBA bytes, rows bottom-up.
static std::vector<uint8_t> texels(const Texture& texture) {
    // GL writes the whole of level 0 here, so the object's width and height must match the storage
    // on the GPU; a larger level would run past the buffer.
    std::vector<uint8_t> out((size_t)texture.width * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Reads a parameter stored in the texture object itself; a sampler object bound to the unit does
// not affect the result. The texture stays bound afterwards, and some tests build on that.
static GLint parameter(const Texture& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A level that was never defined reports width 0, so the result also tells whether a mip level
// exists.
static GLint levelWidth(const Texture& texture, int level) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture.id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
    return value;
}

// A 2 x 2 picture: top row red, green; bottom row blue, yellow.
static const std::vector<uint8_t> quadrantsRGBA = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
// The same as BMP (b, g, r), bottom row first.
static const std::vector<uint8_t> quadrantsBGR = {255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0};

TEST_F(TextureTest, LoadChoosesTheDecoderByTheLastFourCharacters) {
    struct Case {
        const char* name;
        bool png;
        int internalFormat, format;
        // A texture without alpha reads back as 255. Where alpha copies red, the blue pixel gets
        // alpha 0.
        std::vector<uint8_t> firstTexel; // the picture's lower-left pixel as RGBA
    };
    // Every reader but ".bmp" and ".png" is the BMP reader whose alpha copies red.
    const Case cases[] = {
        {"picture.bmp", false, GL_RGB, GL_BGR, {0, 0, 255, 255}},
        {"picture.PNG", false, GL_RGBA, GL_BGRA, {0, 0, 255, 0}},
        {"picture.bin", false, GL_RGBA, GL_BGRA, {0, 0, 255, 0}},
        {"picture.tga", false, GL_RGBA, GL_BGRA, {0, 0, 255, 0}},
        {"picturebmp", false, GL_RGBA, GL_BGRA, {0, 0, 255, 0}},
        {"picture.png", true, GL_RGBA, GL_RGBA, {0, 0, 255, 255}},
    };
    // The suffix match includes the dot and is case-sensitive: "picture.PNG" and "picturebmp" hold
    // BMP data here and must go to the BMP reader that makes alpha from red.
    for (const Case& c : cases) {
        std::string path = (directory / c.name).string();
        if (c.png)
            ASSERT_TRUE(writePNG(path, 2, 2, 4, quadrantsRGBA));
        else
            writeBMP24(path, 2, 2, quadrantsBGR);
        Texture texture(path.c_str());
        // Has to stop the test, because texels() would turn an id of -1 into a huge GL name.
        ASSERT_NE(texture.id, -1) << c.name;
        EXPECT_EQ(texture.width, 2) << c.name;
        EXPECT_EQ(texture.height, 2) << c.name;
        EXPECT_EQ(texture.internalFormat, c.internalFormat) << c.name;
        EXPECT_EQ(texture.format, c.format) << c.name;
        std::vector<uint8_t> got = texels(texture);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), c.firstTexel) << c.name;
        // Only three bytes are compared: this is the second texel of the bottom row without its
        // alpha.
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 4, got.begin() + 7), (std::vector<uint8_t>{255, 255, 0}))
            << c.name << ": the picture's lower right is yellow";
        // Byte 13 is the green channel of the fourth texel, which starts at byte 12.
        EXPECT_EQ(got[13], 255) << c.name << ": its upper right green";
    }
}

TEST_F(TextureTest, PngChannelCountsPickTheFormats) {
    // 5 pixels wide: rows of 5 or 15 bytes are not 4-byte aligned.
    struct Case {
        int channels;
        int internalFormat;
        std::vector<uint8_t> topRightTexel;
    };
    // The top right pixel is column 4, so its bytes start at 4 times the channel count: 16 for
    // four channels, 12 for three, 4 for one. A red-only texture reads back with green and blue 0
    // and alpha 255.
    const Case cases[] = {
        {4, GL_RGBA, {16, 17, 18, 19}},
        {3, GL_RGB, {12, 13, 14, 255}},
        {1, GL_RED, {4, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // The top row counts up from 0 byte by byte; the two rows below are 200 throughout.
        std::vector<uint8_t> rows(5 * 3 * c.channels, 200);
        for (int i = 0; i < 5 * c.channels; i++)
            rows[i] = (uint8_t)i;
        std::string path = (directory / ("grid" + std::to_string(c.channels) + ".png")).string();
        ASSERT_TRUE(writePNG(path, 5, 3, c.channels, rows));
        Texture texture(path.c_str());
        EXPECT_EQ(texture.internalFormat, c.internalFormat) << c.channels;
        EXPECT_EQ(texture.format, c.internalFormat) << c.channels;
        // With three channels a row has 15 bytes; an upload that assumed 4-byte alignment would
        // step 16 and shift the later rows.
        std::vector<uint8_t> got = texels(texture);
        // The file's first row (the picture's top) is the texture's last row.
        size_t topRight = ((2 * 5) + 4) * 4;
        // Row 2, column 4 of a 5-wide texture is texel 14, so the slice starts at byte 56.
        std::vector<uint8_t> texel(got.begin() + topRight, got.begin() + topRight + 4);
        EXPECT_EQ(texel, c.topRightTexel) << c.channels << " channels";
        EXPECT_EQ(got[0], 200) << "bottom rows";
    }
}

TEST_F(TextureTest, TwoChannelPngKeepsThePreviousFormats) {
    std::string rgba = (directory / "rgba.png").string();
    std::string ga = (directory / "ga.png").string();
    ASSERT_TRUE(writePNG(rgba, 2, 2, 4, quadrantsRGBA));
    ASSERT_TRUE(writePNG(ga, 3, 1, 2, {1, 2, 3, 4, 5, 6}));
    Texture texture;
    // The first load supplies the RGBA formats that the second must leave alone. The second
    // picture has 3 x 2 = 6 bytes, while RGBA would need 12.
    texture.load(rgba.c_str());
    texture.load(ga.c_str());
    EXPECT_EQ(texture.internalFormat, GL_RGBA);
    EXPECT_EQ(texture.format, GL_RGBA);
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(levelWidth(texture, 0), 3);
    // Four bytes a pixel would read past the six-byte picture: storage only.
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

// A one-bit grey PNG of the given width and one row: libpng's full writer, since the simplified
// one only writes 8 bits per sample.
static bool writeOneBitPNG(const std::string& path, int width) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point with a nonzero result, so everything
    // opened so far is released here. The two pointers are not changed after setjmp and therefore
    // still hold their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, 1, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The width is rounded up to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes, with eight
    // pixels in the first and one in the second.
    std::vector<png_byte> row((size_t)(width + 7) / 8, 0xAA);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

TEST_F(TextureTest, PngBelowEightBitsGetsStorageOnly) {
    // Nine one-bit pixels decode into two bytes; one byte a pixel would read past them.
    std::string path = (directory / "onebit.png").string();
    ASSERT_TRUE(writeOneBitPNG(path, 9));
    Texture texture;
    texture.load(path.c_str());
    // The size still comes from the picture, and level 0 is allocated at that size even though no
    // pixels are uploaded.
    EXPECT_EQ(texture.width, 9);
    EXPECT_EQ(levelWidth(texture, 0), 9);
}

TEST_F(TextureTest, LoadedImagesAreMipmappedTrilinearAndMirrored) {
    std::string path = (directory / "four.png").string();
    ASSERT_TRUE(writePNG(path, 4, 4, 4, std::vector<uint8_t>(64, 255)));
    Texture texture(path.c_str());
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    // The levels are 4, 2 and 1 texels wide, so level 2 is the last of a complete chain; the
    // trilinear minifying filter needs all of them.
    EXPECT_EQ(levelWidth(texture, 2), 1) << "mip chain generated";
}

TEST_F(TextureTest, AFileThatCannotBeDecodedLeavesEmptyStorage) {
    const char* names[] = {"absent.png", "absent.bmp", "absent.fnt", "x"};
    for (const char* name : names) {
        Texture texture;
        // Set beforehand because a failed load has no picture to take a size from: the storage
        // must come out at these values.
        texture.width = 8;
        texture.height = 4;
        texture.load((directory / name).string().c_str());
        ASSERT_NE(texture.id, -1) << name;
        EXPECT_EQ(levelWidth(texture, 0), 8) << name;
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << name;
    }
    // The whole path is shorter than the four characters compared as suffix, unlike "x" above,
    // which is joined to the directory first.
    Texture shortPath("ab");
    EXPECT_NE(shortPath.id, -1);
}

TEST_F(TextureTest, SendToGPUKinds) {
    struct Case {
        Texture::Type kind;
        bool withPixels;
        GLint minFilter, magFilter;
        bool mipmaps;
    };
    // Mipmaps need both the mipmapped kind and pixels. Without pixels the minifying filter drops
    // to GL_LINEAR, since a mipmap filter on a texture with level 0 alone would leave it
    // incomplete.
    const Case cases[] = {
        {Texture::ColorMipmapped, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
        {Texture::ColorMipmapped, false, GL_LINEAR, GL_LINEAR, false},
        {Texture::Color, true, GL_LINEAR, GL_LINEAR, false},
        {Texture::Depth, false, GL_NEAREST, GL_NEAREST, false},
    };
    std::vector<uint8_t> pixels(4 * 4 * 4, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " pixels " << c.withPixels);
        Texture texture;
        texture.width = 4;
        texture.height = 4;
        // The depth case gets these colour formats too; its kind must override them with a 16-bit
        // depth format.
        texture.internalFormat = GL_RGBA;
        texture.format = GL_RGBA;
        texture.sendToGPU(c.withPixels ? pixels.data() : nullptr, c.kind, Texture::ClampToEdge);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(levelWidth(texture, 1) > 0, c.mipmaps);
        GLint internal = 0;
        // Takes no texture argument: it reads the one that levelWidth has just left bound.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        if (c.kind == Texture::Depth)
            EXPECT_EQ(internal, GL_DEPTH_COMPONENT16);
        else
            EXPECT_NE(internal, GL_DEPTH_COMPONENT16);
    }
}

TEST_F(TextureTest, WrapModesAndFiltering) {
    const std::pair<Texture::WrapMode, GLint> modes[] = {
        {Texture::MirroredRepeat, GL_MIRRORED_REPEAT},
        {Texture::Repeat, GL_REPEAT},
        {Texture::ClampToEdge, GL_CLAMP_TO_EDGE},
        {Texture::ClampToBorder, GL_CLAMP_TO_BORDER},
    };
    std::string path = (directory / "four.png").string();
    ASSERT_TRUE(writePNG(path, 4, 4, 4, std::vector<uint8_t>(64, 255)));
    Texture texture(path.c_str());
    for (const auto& [mode, wrap] : modes) {
        texture.setWrapMode(mode);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), wrap);
        EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_T), wrap);
    }
    // No enumerator has this value. ClampToBorder was the last mode set by the loop, so it must
    // still be in force.
    texture.setWrapMode((Texture::WrapMode)7);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER) << "unknown mode ignored";

    texture.smooth(false);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture.smooth(true);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The test never calls bind itself; the calls above leave the texture recorded at unit 0.
    EXPECT_EQ(Texture::bound[0], &texture);
}

// All three samplers feed the result so that the linker keeps them; an unused uniform has no
// location and could not be queried.
static const char* samplerFragmentShader = R"(#version 120
uniform sampler2D picture;
uniform sampler2D texture1;
uniform sampler2D texture2;
varying vec2 uv;
void main() {
    gl_FragColor = texture2D(picture, uv) + texture2D(texture1, uv) + texture2D(texture2, uv);
}
)";

TEST_F(TextureTest, BindSetsTheSamplerOfUnitsAboveZero) {
    auto shader = makeShader("samplers", colorVertexShader, samplerFragmentShader, {});
    shader->bind();
    GLuint program = shader->programId();
    auto getUniform = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(SDL_GL_GetProcAddress("glGetUniformiv"));
    auto sampler = [&](const char* name) {
        // Starts at -1 because a failed query leaves the variable untouched, and 0 is a valid
        // unit.
        GLint value = -1;
        getUniform(program, gli::glGetUniformLocation(program, name), &value);
        return value;
    };
    // Sampler uniforms start at 0, so a write of 0 by bind(0) would go unnoticed. The 5 makes it
    // visible.
    gli::glUniform1i(gli::glGetUniformLocation(program, "picture"), 5);
    Texture texture;
    texture.width = texture.height = 1;
    texture.internalFormat = texture.format = GL_RGBA;
    texture.sendToGPU(nullptr, Texture::Color, Texture::Repeat);

    texture.bind(0);
    EXPECT_EQ(sampler("picture"), 5) << "unit 0 sets no uniform";
    EXPECT_EQ(sampler("texture2"), 0);
    texture.bind(2);
    EXPECT_EQ(sampler("texture2"), 2);
    EXPECT_EQ(sampler("texture1"), 0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // The binding query reads the active unit, so unit 2 is selected for it and unit 0 restored at
    // once, as the code after it expects.
    gli::glActiveTexture(GL_TEXTURE2);
    GLint onUnit2 = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &onUnit2);
    gli::glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(onUnit2, texture.id);
    EXPECT_EQ(Texture::bound[0], &texture);
    EXPECT_EQ(Texture::bound[2], &texture);
    EXPECT_EQ(Texture::bound[1], nullptr);

    texture.bind(16); // beyond the 16 units: ignored
    texture.bind(-1);
    Renderer::renderer.init();
    EXPECT_EQ(Texture::bound[2], nullptr) << "init forgets the bindings";
}

static GLint samplerOnUnit0() {
    // Zero means that no sampler object is bound and the texture's own filters apply; -1 would
    // mean that the query failed.
    GLint sampler = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    return sampler;
}

// Texels that are all one colour sample through the nearest sampler, which returns what filtering
// would; anything else, including a border that filtering mixes in, keeps the texture's own filters.
TEST_F(TextureTest, OneColourTexturesSampleNearestWithTheirOwnParametersKept) {
    ASSERT_NE(Renderer::renderer.nearestSampler, 0u) << "llvmpipe has sampler objects";
    struct Case {
        const char* name;
        int width, height;
        GLint format;
        int alignment;
        std::vector<uint8_t> pixels;
        Texture::WrapMode wrap;
        bool oneColour;
    };
    const std::vector<uint8_t> grey(4 * 4 * 4, 128);
    // Changes only the alpha of the very last texel, so a comparison that stops early or skips
    // alpha would miss it.
    std::vector<uint8_t> lastDiffers = grey;
    lastDiffers.back() = 127;
    const Case cases[] = {
        {"1 x 1", 1, 1, GL_RGBA, 1, {10, 20, 30, 255}, Texture::MirroredRepeat, true},
        {"4 x 4 grey", 4, 4, GL_RGBA, 1, grey, Texture::Repeat, true},
        {"last alpha differs", 4, 4, GL_RGBA, 1, lastDiffers, Texture::Repeat, false},
        {"border wrap", 4, 4, GL_RGBA, 1, grey, Texture::ClampToBorder, false},
        // BMP rows: 3 x 2 BGR padded to 12 bytes; the padding is no texel.
        {"padded rows",
         3,
         2,
         GL_BGR,
         4,
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 9, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7, 7},
         Texture::MirroredRepeat,
         true},
        {"second row differs",
         3,
         2,
         GL_BGR,
         4,
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0, 1, 2, 3, 1, 2, 4, 1, 2, 3, 0, 0, 0},
         Texture::MirroredRepeat,
         false},
    };
    Texture manyColours;
    manyColours.width = manyColours.height = 2;
    manyColours.sendToGPU(const_cast<uint8_t*>(quadrantsRGBA.data()), Texture::ColorMipmapped, Texture::Repeat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture texture;
        texture.width = (uint16_t)c.width;
        texture.height = (uint16_t)c.height;
        texture.internalFormat = GL_RGBA;
        texture.format = c.format;
        // The alignment tells where rows start: three BGR texels take 9 bytes, padded to 12, so
        // the second row begins at byte 12. In the last case the odd byte is number 17, in that
        // row's middle texel. GL's default of 4 is restored after the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        texture.sendToGPU(const_cast<uint8_t*>(c.pixels.data()), Texture::ColorMipmapped, c.wrap);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        EXPECT_EQ(texture.samplesOneColour(), c.oneColour);
        texture.bind(0);
        EXPECT_EQ(samplerOnUnit0() != 0, c.oneColour);
        // The nearest sampler overrides the filters only while it is bound; the texture's stored
        // parameters must not be rewritten.
        EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        // A sampler object belongs to the unit, not to the texture, so it would go on affecting
        // this many-coloured texture unless bind removed it.
        manyColours.bind(0);
        EXPECT_EQ(samplerOnUnit0(), 0) << "the next texture filters as set";
    }
    Texture texture;
    texture.width = texture.height = 4;
    texture.sendToGPU(const_cast<uint8_t*>(grey.data()), Texture::ColorMipmapped, Texture::Repeat);
    // No bind follows: changing the wrap mode of the texture on unit 0 must itself remove the
    // sampler, and the next change must bring it back.
    texture.setWrapMode(Texture::ClampToBorder);
    EXPECT_FALSE(texture.samplesOneColour());
    EXPECT_EQ(samplerOnUnit0(), 0);
    texture.setWrapMode(Texture::ClampToEdge);
    EXPECT_NE(samplerOnUnit0(), 0);
    Renderer::renderer.init();
    EXPECT_EQ(samplerOnUnit0(), 0) << "init leaves no sampler bound";
}

TEST_F(TextureTest, NamesAreAcquiredOnceAndReleased) {
    Texture texture;
    EXPECT_EQ(texture.id, -1);
    texture.unloadFromGPU(); // nothing to release
    texture.acquireID();
    int id = texture.id;
    ASSERT_NE(id, -1);
    // A second call must keep the name; generating another would leak the first.
    texture.acquireID();
    EXPECT_EQ(texture.id, id);
    texture.width = texture.height = 1;
    texture.internalFormat = texture.format = GL_RGBA;
    texture.sendToGPU(nullptr, Texture::Color, Texture::Repeat);
    EXPECT_EQ(texture.id, id) << "sendToGPU keeps a name it already has";
    texture.bind(3);
    // GL counts a generated name as a texture only once it has been bound, which the upload above
    // has done.
    EXPECT_TRUE(glIsTexture((GLuint)id));
    texture.unloadFromGPU();
    EXPECT_EQ(texture.id, -1);
    EXPECT_FALSE(glIsTexture((GLuint)id));
    // Unloading must also clear the record on units other than 0.
    EXPECT_EQ(Texture::bound[3], nullptr);
    texture.bind(0); // no name any more: GL's default texture rather than a made-up name
    Texture::syncUnitZero();
    GLint boundName = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundName);
    EXPECT_EQ(boundName, 0);
    {
        // Has no GL name at all, yet bind records its address; the destructor must remove it or
        // the table would keep a dangling pointer.
        Texture scoped;
        scoped.bind(4);
        EXPECT_EQ(Texture::bound[4], &scoped);
    }
    EXPECT_EQ(Texture::bound[4], nullptr) << "a destroyed texture is not left bound";
}

static GLint unitZeroName() {
    // Unlike parameter(), this binds nothing, so it shows the state just as the code under test
    // left it.
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// bind(0) reaches GL only when something uses unit 0; what it then binds must be what the game bound
// last, changes must reach the texture they are made on, and a deleted name must not come back.
TEST_F(TextureTest, UnitZeroIsBoundInGLWhenUsed) {
    Texture a, b;
    for (Texture* texture : {&a, &b}) {
        texture->width = texture->height = 1;
        texture->sendToGPU(nullptr, Texture::Color, Texture::Repeat);
    }
    a.bind(0);
    b.bind(0);
    Texture::syncUnitZero();
    EXPECT_EQ(unitZeroName(), b.id) << "the last bind wins";

    a.bind(0);
    Texture::syncUnitZero();
    // GL applies parameter changes to whichever texture is bound, so b has to be bound before its
    // filter is set, or a would change instead.
    b.smooth(false); // while GL has a
    EXPECT_EQ(parameter(a, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "a change reaches only its own texture";
    EXPECT_EQ(parameter(b, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    // The parameter(b) query just above is what left b bound in GL.
    a.setWrapMode(Texture::ClampToEdge); // while GL has b
    EXPECT_EQ(parameter(b, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(a, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    b.bind(0);
    // Copied because unloading sets b.id to -1; the failure message needs the old name.
    const GLint deleted = b.id;
    b.unloadFromGPU();
    Texture reused;
    reused.acquireID(); // GL may hand out the deleted name again
    // A pending bind that remembered the bare name could now pick up the new texture if GL reused
    // it. With b unloaded, unit 0 must come out as name 0.
    Texture::syncUnitZero();
    EXPECT_EQ(unitZeroName(), 0) << "deleted name " << deleted << ", new name " << reused.id;
}
