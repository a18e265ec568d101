#pragma once
// The built programs run from outside under faults: each in a folder of its own that holds what is
// left of the data set, with changes to its environment, for a few seconds once SDL has started.
// Then those still running are asked to close as a window manager would (SIGTERM, which SDL turns
// into a close of the window), and what they wrote and how they ended is kept. Runs go several at a
// time on the test's X server, or on another one given in their environment.
#include <string>
#include <vector>

struct ProgramRun {
    std::string label;                    // for failure messages
    std::string program;                  // path of the built program
    std::string folder;                   // working directory, where data/ is read
    std::vector<std::string> environment; // "NAME=value", added to the test's own or replacing it
    // Expected to end by itself: given until the closing limit to do so, not just the run's time,
    // so that a start-up slowed by a busy machine is not taken for one that never ends.
    bool endsOnItsOwn = false;

    // What happened.
    int exitCode = -1;   // when the program returned
    int signal = 0;      // when a signal ended it; SIGKILL when it did not close on its own
    bool closed = false; // still running after its time, then closed on request
    std::string output;  // standard output and standard error together

    bool crashed() const;
    std::string describe() const; // how it ended, and the end of its output
};

// Starts the runs, `parallel` at a time, lets each run for `seconds` from when it can be closed,
// closes the ones left.
void runAll(std::vector<ProgramRun>& runs, double seconds, unsigned parallel);

// A fresh empty folder under the system's temporary folder, removed when the process ends.
std::string temporaryFolder();
// A fresh folder whose data/Cendrak/ links every file of the built data set except `missing`.
std::string dataFolderWithout(const std::string& missing);
// The file names of the built data set.
std::vector<std::string> dataFiles();

// A private X server started with `arguments` besides its display choice; its DISPLAY value, or ""
// when it does not start. Stopped when the process ends.
std::string startXServer(const std::vector<std::string>& arguments);
