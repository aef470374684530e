/* Instruction counts of i386 code under qemu-i386, for bench's
 * instruction_counts where valgrind cannot run (its x86 tools are i386
 * programs themselves, which a 64-bit kernel without 32-bit support does not
 * start). A qemu TCG plugin, built for the build machine:
 *
 *   cc -shared -fPIC -O2 qemu_counter.c -o qemu_counter.so
 *   qemu-i386 -L / -plugin ./qemu_counter.so,own=0x8048000-0x8100000,out=FILE PROGRAM
 *
 * Counting follows the program's calls of dsp2guiCountToggle (on, off) and
 * dsp2guiCountDump (the window's counts end a measurement), the markers of
 * bench/count_window.h. For each measurement one line goes to `out`:
 *
 *   <all instructions> <instructions outside own> <instructions in the floors>
 *
 * "own" is the address range of the program's code, so the second figure is
 * what ran in module files and the libraries they call (what a module's share
 * counts); the third is what ran in the bare chain's called function and in
 * the floors of sampling (bareLink, emptyRoutine, plainSum).
 *
 * Instructions are counted per translated block as it starts, the way the
 * plugin interface offers cheaply; a block left early by a fault would count
 * whole, which the measured paths never do.
 *
 * The few declarations of qemu's plugin interface (version 1, qemu 7) that
 * this uses are written out here: Debian ships no header for it. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct qemu_info_t qemu_info_t;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t index);
const char* qemu_plugin_insn_symbol(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* pointer,
                                              uint64_t immediate);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { kAll, kOutside, kFloor, kKinds };

static uint64_t running[kKinds];   /* since the start, always counting */
static uint64_t openedAt[kKinds];  /* running[] when the window opened */
static uint64_t window[kKinds];    /* counted in closed windows since the last dump */
static int counting;
static uint64_t ownLow, ownHigh;
static FILE* out;

static void toggled(unsigned int vcpu, void* data) {
    (void)vcpu;
    (void)data;
    for (int k = 0; k < kKinds; ++k) {
        if (counting)
            window[k] += running[k] - openedAt[k];
        else
            openedAt[k] = running[k];
    }
    counting = !counting;
}

static void dumped(unsigned int vcpu, void* data) {
    (void)vcpu;
    (void)data;
    fprintf(out, "%llu %llu %llu\n", (unsigned long long)window[kAll], (unsigned long long)window[kOutside],
            (unsigned long long)window[kFloor]);
    fflush(out);
    memset(window, 0, sizeof window);
}

static int isFloor(const char* symbol) {
    return symbol && (strstr(symbol, "bareLink") || strstr(symbol, "emptyRoutine") || strstr(symbol, "plainSum"));
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t count = qemu_plugin_tb_n_insns(tb);
    if (count == 0) return;
    const uint64_t at = qemu_plugin_tb_vaddr(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &running[kAll], count);
    if (at < ownLow || at >= ownHigh)
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &running[kOutside], count);
    struct qemu_plugin_insn* first = qemu_plugin_tb_get_insn(tb, 0);
    const char* symbol = qemu_plugin_insn_symbol(first);
    if (isFloor(symbol)) qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &running[kFloor], count);
    for (size_t i = 0; i < count; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        const char* name = qemu_plugin_insn_symbol(insn);
        if (!name) continue;
        if (strcmp(name, "dsp2guiCountToggle") == 0)
            qemu_plugin_register_vcpu_insn_exec_cb(insn, toggled, QEMU_PLUGIN_CB_NO_REGS, NULL);
        else if (strcmp(name, "dsp2guiCountDump") == 0)
            qemu_plugin_register_vcpu_insn_exec_cb(insn, dumped, QEMU_PLUGIN_CB_NO_REGS, NULL);
        else
            continue;
        break; /* once per entry of the marker */
    }
}

static void finished(qemu_plugin_id_t id, void* data) {
    (void)id;
    (void)data;
    if (out && out != stderr) fclose(out);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                                               char** argv) {
    (void)info;
    out = stderr;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "own=", 4) == 0) {
            char* rest = NULL;
            ownLow = strtoull(argv[i] + 4, &rest, 0);
            if (rest && *rest == '-') ownHigh = strtoull(rest + 1, NULL, 0);
        } else if (strncmp(argv[i], "out=", 4) == 0) {
            out = fopen(argv[i] + 4, "w");
            if (!out) return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, finished, NULL);
    return 0;
}
