// assetgen: writes the game's whole data set (textures, cursors, sounds, the quad mesh, the GLSL
// shader sources and the sprite-run table) into one folder, the same bytes on every run.
//
//   assetgen <output folder> <HLSL folder>    the data set; the table records digests of the HLSL
//                                             sprite shaders read from the second folder
//   assetgen --contact-sheet <file.png> [pixels per tile]
//       every image at its drawn size (61 pixels per tile unless given) on grass and on fire
//   assetgen --icon <file.png>                the 128 × 128 desktop icon
#include "tools/assetgen/Art.h"
#include "tools/assetgen/ContactSheet.h"
#include "tools/assetgen/CursorWriter.h"
#include "tools/assetgen/FileWriter.h"
#include "tools/assetgen/ImageWriters.h"
#include "tools/assetgen/MeshWriter.h"
#include "tools/assetgen/Shaders.h"
#include "tools/assetgen/SoundWriter.h"
#include "tools/assetgen/Sounds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool writeImage(const std::string& path, const Canvas& image) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0)
        return writeBmp24(path, image.width, image.height, image.toRgba8());
    return writePng(path, image);
}

bool writeSpriteRunTable(const std::string& path, const std::string& hlslFolder) {
    SpriteRunTable table;
    std::string error;
    if (!spriteRunTable(hlslFolder, table, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return false;
    }
    return writeTextFile(path, table.write());
}

bool writeDataSet(const std::string& folder, const std::string& hlslFolder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "assetgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    const std::string dir = folder + "/";
    bool ok = true;
    for (const NamedImage& image : makeTextures())
        ok = writeImage(dir + image.file, image.image) && ok;
    for (const CursorArt& cursor : makeCursors())
        ok = writeCursor(dir + cursor.file, cursor.image, cursor.hotX, cursor.hotY) && ok;
    ok = writeMesh(dir + "quad.mesh", unitQuad()) && ok;
    for (const ShaderSource& shader : shaderSources()) {
        ok = writeTextFile(dir + shader.name + ".vert", shader.vertex) && ok;
        ok = writeTextFile(dir + shader.name + ".frag", shader.fragment) && ok;
    }
    ok = writeSpriteRunTable(dir + SpriteRunTable::fileName, hlslFolder) && ok;
    for (const SoundAsset& sound : makeSounds()) {
        bool wave = sound.file.size() > 4 && sound.file.compare(sound.file.size() - 4, 4, ".wav") == 0;
        ok = (wave ? writeWav(dir + sound.file, sound.samples, sound.channels)
                   : writeOgg(dir + sound.file, sound.samples, sound.channels, sound.peakLimit)) &&
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--contact-sheet") == 0) {
        int pixelsPerTile = argc == 4 ? std::atoi(argv[3]) : 61;
        if (pixelsPerTile < 8 || pixelsPerTile > 512)
            pixelsPerTile = 61;
        return writePng(argv[2], makeContactSheet(pixelsPerTile)) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--icon") == 0)
        return writePng(argv[2], makeIcon()) ? 0 : 1;
    if (argc == 3 && argv[1][0] != '-')
        return writeDataSet(argv[1], argv[2]) ? 0 : 1;
    std::fprintf(
        stderr,
        "usage: assetgen <output folder> <HLSL folder>\n       assetgen --contact-sheet <file.png> [pixels per tile]\n"
        "       assetgen --icon <file.png>\n");
    return 2;
}
