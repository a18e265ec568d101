#pragma once
// What the game remembers between runs, kept in one small text file of key=value lines under the
// user's configuration folder. A damaged or absent file never stops a start: what cannot be read
// falls back to its default, with one line on stderr naming the file.
#include <string>

struct Settings {
    int bestSaved = 0;
    bool fullscreen = false;
    int volumePercent = 100;
    bool muted = false;
};

// "$XDG_CONFIG_HOME/cendrak/settings" when that variable holds an absolute path, else
// "$HOME/.config/cendrak/settings"; empty when neither gives an absolute path.
std::string settingsPath();

// Defaults for what is missing or damaged; unknown keys are ignored.
Settings loadSettings(const std::string& path);

// Creates the folder (0700 when new), writes a temporary file beside the old one, syncs it and
// renames it over: the old file stays whole when anything fails. False, with one line on stderr,
// on failure.
bool saveSettings(const Settings& settings, const std::string& path);
