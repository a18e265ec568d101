/*
 * Lists the expected contents of the generated data set in plain tables and gives the tests two
 * small file helpers. The asset tests loop over the image, cursor, sound and shader tables, and
 * allDataFiles flattens them into one list of names for checks on the whole folder. Table entries
 * are bare file names, so a caller puts dataDir in front before opening one. A file added to the
 * generator needs an entry here, since one test compares the generator's output folder with this
 * list exactly.
 */
#pragma once
// The generated data set as the tests see it: where it is, what it must hold, how to read a file.
#include <cstdio>
#include <string>
#include <vector>

// Ends with a slash, so a file name can be appended directly.
inline const std::string dataDir = std::string(CENDRAK_BINARY_DIR) + "/data/Cendrak/";
inline const std::string assetgenPath = std::string(CENDRAK_BINARY_DIR) + "/tools/assetgen";

// Every image the game loads, with the size its drawing needs (power-of-two sides).
struct ImageSpec {
    const char* file;
    int width, height;
    bool opaque; // tiles cover their cell; sprites are transparent around their subject
};
inline const std::vector<ImageSpec> imageSpecs = {
    {"blackpixel.bmp", 1, 1, true},
    {"whitepixel.png", 1, 1, true},
    {"selector.png", 128, 128, false},
    {"selectorAxe.png", 128, 128, false},
    {"arrowLeft.png", 128, 128, false},
    {"arrowRight.png", 128, 128, false},
    {"arrowUp.png", 128, 128, false},
    {"arrowDown.png", 128, 128, false},
    {"bonhomme.png", 64, 128, false},
    {"madame.png", 64, 128, false},
    {"bucheron.png", 64, 128, false},
    {"bras.png", 32, 128, false},
    {"canadairLeft.png", 128, 128, false},
    {"canadairRight.png", 128, 128, false},
    {"canadairUp.png", 128, 128, false},
    {"canadairDown.png", 128, 128, false},
    {"rocket_1024.png", 512, 1024, false},
    {"smoke.png", 128, 128, false},
    {"grass.png", 128, 128, true},
    {"burntGrass.png", 128, 128, true},
    {"tree.png", 128, 128, true},
    {"burntTree.png", 128, 128, true},
    {"launchPad.png", 128, 128, true},
    {"launchPadStriped.png", 128, 128, true},
    {"fire1.png", 128, 128, false},
    {"fire2.png", 128, 128, false},
    {"fire3.png", 128, 128, false},
    {"burningBonhomme1.png", 64, 128, false},
    {"burningBonhomme2.png", 64, 128, false},
    {"burningBonhomme3.png", 64, 128, false},
    {"burningMadame1.png", 64, 128, false},
    {"burningMadame2.png", 64, 128, false},
    {"burningMadame3.png", 64, 128, false},
};

inline const std::vector<const char*> cursorFiles = {"cursorCanadair.cur", "cursorAxe.cur", "cursorSpray.cur"};

struct SoundSpec {
    const char* file;
    bool loop;
    float minSeconds, maxSeconds;
};
inline const std::vector<SoundSpec> soundSpecs = {
    {"fire_loopable.ogg", true, 3, 6},          {"scream-crowd_loopable.ogg", true, 3, 6},
    {"scream-crowd2_loopable.ogg", true, 3, 6}, {"rocket.ogg", false, 6, 10},
    {"axe-chop-wood.wav", false, 0.2f, 0.5f},   {"water-falling_shortloop.ogg", true, 1, 4},
    {"plane_shortloop.ogg", true, 1, 4},        {"maleScream1.ogg", false, 0.9f, 1.6f},
    {"maleScream2.ogg", false, 0.9f, 1.6f},     {"maleScream3.ogg", false, 0.9f, 1.6f},
    {"maleScream4.ogg", false, 0.9f, 1.6f},     {"femaleScream1.ogg", false, 0.9f, 1.6f},
    {"femaleScream2.ogg", false, 0.9f, 1.6f},   {"femaleScream3.ogg", false, 0.9f, 1.6f},
    {"femaleScream4.ogg", false, 0.9f, 1.6f},
};

inline const std::vector<const char*> shaderNames = {"tiles", "particle", "basic-fixed-text", "color", "text"};

// Every file name of the set.
inline std::vector<std::string> allDataFiles() {
    // With the tables as they stand this gives 33 images, 3 cursors, 15 sounds, 10 shader files
    // and 2 single files, 63 names in table order, not sorted. The names in standInFiles stay out,
    // because the generator's output folder must match this list exactly.
    std::vector<std::string> names;
    for (const ImageSpec& i : imageSpecs)
        names.push_back(i.file);
    for (const char* c : cursorFiles)
        names.push_back(c);
    for (const SoundSpec& s : soundSpecs)
        names.push_back(s.file);
    // Shader names carry no extension; each one stands for a vertex and a fragment file, so
    // "tiles" adds tiles.vert and tiles.frag.
    for (const char* s : shaderNames) {
        names.push_back(std::string(s) + ".vert");
        names.push_back(std::string(s) + ".frag");
    }
    names.push_back("quad.mesh");
    names.push_back("sprite-runs.txt");
    return names;
}

// The OpenGL renderer's own sprite-run programs, copied beside the generated shaders.
inline const std::vector<const char*> standInFiles = {"sprite-run-textured.vert", "sprite-run-textured.frag",
                                                      "sprite-run-flat.vert", "sprite-run-flat.frag"};
// Passed to the generator as its second argument, after the output folder.
inline const std::string hlslSourceDir = std::string(CENDRAK_SOURCE_DIR) + "/data/shaders";

// Returns an empty vector both for a file that cannot be opened and for one with no bytes, so a
// caller that must tell them apart needs fileExists as well.
inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[65536];
    size_t n;
    // A short read still delivers its bytes; the loop stops only when a read yields nothing, at
    // the end of the file or on an error.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// Tests by opening for reading, so a file that exists but may not be read counts as absent.
inline bool fileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}
