// Under the address sanitizer's leak check: fontconfig, which librsvg reaches through pango to
// find the fonts of the PNG and PDF pictures, keeps allocations it never frees and that nothing
// points to at exit. Only those are let through; every other leak still fails the run. Every
// program that draws pictures in its own process links this object (lido_render_leak_check).
#if defined(__SANITIZE_ADDRESS__)
#define LIDO_RENDER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIDO_RENDER_LEAK_CHECKED 1
#endif
#endif
#ifdef LIDO_RENDER_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// ... without a report of the suppressions on standard error, which is the program's own.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
