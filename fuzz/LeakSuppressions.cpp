// Read by LeakSanitizer in every fuzz binary and in the corpus replayer.
// fontconfig keeps what it allocates for the process's first font lookup
// (its configuration and caches) without a pointer LeakSanitizer can follow;
// it is made once, before the first input, and is no leak of any input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
