#pragma once
// Modal error message box with an OK button and no owner window.
// Where no display can show it (a headless machine), the text goes to standard error instead.

// An empty or null caption leaves the system's default caption.
void showErrorMessageBox(const char* text, const char* caption);
