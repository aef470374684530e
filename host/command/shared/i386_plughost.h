// The i386 plughost: the 32-bit Linux build of this program, which loads the
// modules a 64-bit Linux plughost cannot (the host's 32-bit Windows files,
// i386 Linux modules). A 64-bit Linux plughost finds it and hands it the
// commands on such files; it runs under qemu-i386 where the kernel cannot
// start 32-bit programs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace plughost::command {

struct I386Plughost {
    std::string path;   // empty when there is none
    std::string error;  // PLUGHOST_I386 names no program: what to do instead
};

// PLUGHOST_I386 when set, else the build tree's (build/linux-x86/host/plughost
// beside build/<preset>/host/plughost), else the installed one
// (PREFIX/libexec/dsp2gui/plughost-i386 beside PREFIX/bin/plughost).
I386Plughost findI386Plughost(const std::string& program);

// True for a module only the i386 plughost loads, when this plughost is the
// 64-bit Linux one.
bool loadedByI386Plughost(const std::string& path);

// Runs the i386 plughost with these arguments, its output copied to `out`
// and `err`, `input` (when given) as its standard input, else this one's;
// its exit code (128 + the signal when a signal ended it).
int runI386Plughost(const std::string& path, const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, const std::string* input = nullptr);

// A command on modules only the i386 plughost loads, handed to it: each
// module argument replaced by the file it was found as. False when there is
// no i386 plughost (the command goes on and says what the file is); true
// with `code` set otherwise, a bad PLUGHOST_I386 giving a usage error.
bool handOverToI386Plughost(const std::string& command, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& modules, const std::vector<std::string>& paths,
                            const std::string& program, std::ostream& out, std::ostream& err, int& code,
                            const std::string* input = nullptr);

}  // namespace plughost::command
