// SDL's video start-up talks to D-Bus, which keeps about 1 KB it never frees: a library leak, not ours.
// Read by LeakSanitizer in sanitizer builds; ignored otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
