// Linked into every Windows module in place of the MinGW runtime's relocator.
//
// The runtime's start-up code calls _pei386_runtime_relocator to patch
// "pseudo relocations", which the linker only emits when code refers to data
// that another DLL exports. A module imports nothing but functions, and is
// linked with --disable-runtime-pseudo-reloc so that such a reference would
// fail the link instead, so the list is always empty. The runtime's own
// relocator would still bring its error reporting with it (vfprintf to stderr,
// abort, the section walker): about 2 KB of each shipped file that never runs.
extern "C" void _pei386_runtime_relocator() {}
