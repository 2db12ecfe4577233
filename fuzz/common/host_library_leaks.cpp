// What the host's libraries lose for good, which no input of a target
// decides: the host's font configuration keeps blocks of its first parse
// unreachable. Leaks in the project's code, and in any other library, are
// still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
