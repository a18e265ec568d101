// Both built programs under faults at start-up: no data folder, each data file missing in turn, no
// sound output, no Vulkan device, an X server without GLX. Each says what is wrong in the words the
// program uses for it and either runs on or ends with 1, and none crashes. Needs the test's X server
// (xvfb-run) and Xvfb for a second one.
#include "tests/faults/ProgramRuns.h"
#include "engine/platform/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

const std::string glProgram = CENDRAK_BINARY_DIR "/cendrak_gl";
const std::string dx12Program = CENDRAK_BINARY_DIR "/cendrak_dx12";

// Seconds each run is given for start-up and its first frames before it is closed; runs at once.
constexpr double runSeconds = 3.0;
constexpr unsigned parallelRuns = 4;

const char* const windowFailure = "An error occurred: Unable to create the OpenGL Window";
const char* const direct3DWindowFailure = "An error occurred: Unable to create the Direct3D 12 Window";

// What a program says when one of its data files is missing, by the file's extension, and whether
// it goes on without the file.
struct MissingFile {
    const char* extension;
    const char* message; // followed by the file's path
    bool fatal;
};
const MissingFile missingFiles[] = {
    {".png", "IMAGE: could not open ", false},   {".bmp", "IMAGE: could not open ", false},
    {".cur", "CURSOR: cannot open ", false},     {".ogg", "SOUND: cannot open ", false},
    {".wav", "SOUND: cannot open ", false},      {".ttf", "FONT: cannot open ", false},
    {".mesh", "MESH: cannot open ", false},      {".vert", "Could not load shader: ", false},
    {".frag", "Could not load shader: ", false}, {".hlsl", "Could not load shader: ", true},
};

// The renderers' own programs for sprite runs: without one, sprites are drawn one by one after a line
// that names it.
bool isStandIn(const std::string& name) { return name.rfind("sprite-run-", 0) == 0; }
const MissingFile missingStandIn = {"", "its stand-in ", false};

const MissingFile* missingFileRule(const std::string& name) {
    if (isStandIn(name))
        return &missingStandIn;
    const std::string extension = std::filesystem::path(name).extension().string();
    for (const MissingFile& rule : missingFiles)
        if (extension == rule.extension)
            return &rule;
    return nullptr;
}

// Shaders of the other program's renderer, and the font's licence text, are read by neither.
bool readBy(const std::string& program, const std::string& name) {
    const std::string extension = std::filesystem::path(name).extension().string();
    if (extension == ".hlsl")
        return program == dx12Program;
    if (extension == ".vert" || extension == ".frag")
        return program == glProgram;
    return missingFileRule(name) != nullptr;
}

// The files without which the picture cannot be drawn: the player is told of them in a message box
// (on stderr here) naming them. A missing HLSL file ends the Direct3D program before that.
bool pictureNeeds(const std::string& name) {
    if (isStandIn(name))
        return false;
    const std::string extension = std::filesystem::path(name).extension().string();
    return name == "quad.mesh" || extension == ".vert" || extension == ".frag" || extension == ".ttf";
}

std::string programName(const std::string& program) { return std::filesystem::path(program).filename().string(); }

ProgramRun makeRun(const std::string& program, const std::string& folder, const std::string& what,
                   std::vector<std::string> environment = {}) {
    ProgramRun run;
    run.label = programName(program) + " with " + what;
    run.program = program;
    run.folder = folder;
    run.environment = std::move(environment);
    return run;
}

// The lavapipe driver's manifest with its Vulkan version lowered to 1.0: the loader then hides the
// 1.2 features the Direct3D layer needs, so no device can be made. "" without lavapipe.
std::string vulkan10Manifest() {
    for (const char* folder : {"/usr/share/vulkan/icd.d", "/etc/vulkan/icd.d"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().filename().string().rfind("lvp_icd", 0) != 0)
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string lowered = std::regex_replace(
                text.str(), std::regex("\"api_version\"\\s*:\\s*\"[0-9.]+\""), "\"api_version\": \"1.0.0\"");
            const std::string path = temporaryFolder() + "/lvp_vulkan10.json";
            std::ofstream(path) << lowered;
            return path;
        }
    }
    return "";
}

} // namespace

class StartupFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X server; run under xvfb-run";
        for (const std::string& program : {glProgram, dx12Program})
            ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
    }

    // Started, drew frames and closed normally when asked.
    static void expectRanOn(const ProgramRun& run) {
        EXPECT_FALSE(run.crashed()) << run.describe();
        EXPECT_TRUE(run.closed && run.exitCode == 0) << run.describe();
    }
    // Ended on its own with 1, as on a failed start-up.
    static void expectEnded(const ProgramRun& run) {
        EXPECT_FALSE(run.crashed()) << run.describe();
        EXPECT_TRUE(!run.closed && run.exitCode == 1) << run.describe();
    }
    static void expectSaid(const ProgramRun& run, const std::string& text) {
        EXPECT_NE(run.output.find(text), std::string::npos) << "\"" << text << "\" not said; " << run.describe();
    }
    static void expectNotSaid(const ProgramRun& run, const std::string& text) {
        EXPECT_EQ(run.output.find(text), std::string::npos) << "\"" << text << "\" said; " << run.describe();
    }

    // Every data file the program reads, missing in turn.
    void eachDataFileMissing(const std::string& program) {
        std::vector<ProgramRun> runs;
        std::vector<std::string> names;
        for (const std::string& name : dataFiles())
            if (readBy(program, name)) {
                names.push_back(name);
                runs.push_back(makeRun(program, dataFolderWithout(name), "no " + name));
                runs.back().endsOnItsOwn = missingFileRule(name)->fatal;
            }
        ASSERT_GE(names.size(), 50u) << "the data set is not built";
        runAll(runs, runSeconds, parallelRuns);
        for (size_t i = 0; i < runs.size(); i++) {
            SCOPED_TRACE(runs[i].label);
            const MissingFile* rule = missingFileRule(names[i]);
            expectSaid(runs[i], std::string(rule->message) + "data/Cendrak/" + names[i]);
            if (pictureNeeds(names[i]))
                expectSaid(runs[i], "Missing game files: These game files could not be read:\ndata/Cendrak/" +
                                        std::filesystem::path(names[i]).stem().string());
            if (rule->fatal) {
                expectEnded(runs[i]);
                expectSaid(runs[i], "the program ends");
            } else {
                expectRanOn(runs[i]);
            }
        }
    }
};

// Each program alone in a folder, started from another: no data in the working folder, none installed,
// none beside it. Both say where they looked and end with 1 before any window.
TEST_F(StartupFaultsTest, NoDataFolder) {
    const std::filesystem::path installed = std::filesystem::path(installedDataFolder()) / "data" / "Cendrak";
    if (std::filesystem::is_directory(installed))
        GTEST_SKIP() << "the game is installed in " << installed;
    std::vector<ProgramRun> runs;
    for (const std::string& program : {glProgram, dx12Program}) {
        const std::string alone = temporaryFolder() + "/" + programName(program);
        std::error_code error;
        std::filesystem::create_hard_link(program, alone, error); // /proc/self/exe names the link
        if (error)
            std::filesystem::copy_file(program, alone, error);
        ASSERT_FALSE(error) << alone << ": " << error.message();
        runs.push_back(makeRun(alone, temporaryFolder(), "no data folder"));
        runs.back().endsOnItsOwn = true;
    }
    runAll(runs, runSeconds, parallelRuns);
    for (const ProgramRun& run : runs) {
        SCOPED_TRACE(run.label);
        expectEnded(run);
        expectSaid(run, "The game's files (data/Cendrak/) are in none of these folders");
        expectSaid(run, "Start the game with the command cendrak");
    }
}

TEST_F(StartupFaultsTest, EachDataFileMissingInTurnOpenGL) { eachDataFileMissing(glProgram); }

TEST_F(StartupFaultsTest, EachDataFileMissingInTurnDirect3D) { eachDataFileMissing(dx12Program); }

// OpenAL Soft told to use a back end that does not exist finds no output: both programs say so once
// and run on silent. Its null back end is an output like any other: nothing to say.
TEST_F(StartupFaultsTest, NoSoundOutput) {
    const std::string data = dataFolderWithout("");
    std::vector<ProgramRun> runs;
    for (const std::string& program : {glProgram, dx12Program}) {
        runs.push_back(makeRun(program, data, "no sound back end", {"ALSOFT_DRIVERS=nosuchdriver"}));
        runs.push_back(makeRun(program, data, "the null sound back end", {"ALSOFT_DRIVERS=null"}));
    }
    runAll(runs, runSeconds, parallelRuns);
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(runs[i].label);
        expectRanOn(runs[i]);
        if (i % 2 == 0)
            expectSaid(runs[i], "SOUND: no output device, the game stays silent");
        else
            expectNotSaid(runs[i], "SOUND:");
    }
}

// No Vulkan driver at all: the window, a Vulkan window, cannot be made. A driver whose device lacks
// what the Direct3D layer needs: the window is made, but there is nothing to draw with. Both end
// with the window message rather than a crash or an empty window.
TEST_F(StartupFaultsTest, NoVulkanDevice) {
    const std::string data = dataFolderWithout("");
    const std::string manifest = vulkan10Manifest();
    ASSERT_NE(manifest, "") << "no lavapipe Vulkan driver installed";
    std::vector<ProgramRun> runs = {
        makeRun(dx12Program, data, "no Vulkan driver", {"VK_ICD_FILENAMES=/nonexistent/icd.json"}),
        makeRun(dx12Program, data, "a Vulkan 1.0 driver", {"VK_ICD_FILENAMES=" + manifest}),
    };
    for (ProgramRun& run : runs)
        run.endsOnItsOwn = true;
    runAll(runs, runSeconds, parallelRuns);
    for (const ProgramRun& run : runs) {
        SCOPED_TRACE(run.label);
        expectEnded(run);
        expectSaid(run, direct3DWindowFailure);
    }
    expectSaid(runs[1], "Direct3D 12: no device");
}

// An X server without GLX has no OpenGL context to give: the OpenGL program says it cannot create
// its window. The Direct3D program needs no GLX and runs.
TEST_F(StartupFaultsTest, XServerWithoutGlx) {
    const std::string display = startXServer({"-extension", "GLX", "-screen", "0", "1280x720x24"});
    ASSERT_NE(display, "") << "Xvfb did not start";
    const std::string data = dataFolderWithout("");
    std::vector<ProgramRun> runs = {
        makeRun(glProgram, data, "no GLX", {"DISPLAY=" + display}),
        makeRun(dx12Program, data, "no GLX", {"DISPLAY=" + display}),
    };
    runs[0].endsOnItsOwn = true;
    runAll(runs, runSeconds, parallelRuns);
    expectEnded(runs[0]);
    expectSaid(runs[0], windowFailure);
    expectRanOn(runs[1]);
}
