#include "host/loader/pe/pe_thread.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// The two crossings, in assembly because they work below the compiler's view
// of the stack.
//
// plughost_pe_call(function, arguments, count): copies the arguments to a
// stack position that is 4 more than a multiple of 16 and calls. Windows
// code may pop its arguments (stdcall) or not (cdecl): the stack comes back
// from EBP either way. The x87 control word is Windows' (0x27F, 53-bit
// precision) during the call and the host's again afterwards.
//
// plughost_pe_host_callback: entered from a per-callback stub that loads the
// host function into EAX; realigns the stack to 16 bytes, copies the six
// arguments of a HostCallback, gives the host the Linux control word (0x37F,
// which plughost never changes) and gives the module back its own.
asm(R"(
    .text
    .globl plughost_pe_call
    .hidden plughost_pe_call
    .type plughost_pe_call, @function
plughost_pe_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    subl $8, %esp
    fnstcw -16(%ebp)
    movw $0x27F, -14(%ebp)
    fldcw -14(%ebp)
    movl 16(%ebp), %ecx
    movl 12(%ebp), %esi
    leal 16(,%ecx,4), %edx
    movl %esp, %eax
    subl %edx, %eax
    andl $-16, %eax
    addl $4, %eax
    movl %eax, %esp
    movl %esp, %edi
    cld
    rep movsl
    call *8(%ebp)
    fldcw -16(%ebp)
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
    .size plughost_pe_call, .-plughost_pe_call

    .globl plughost_pe_host_callback
    .hidden plughost_pe_host_callback
    .type plughost_pe_host_callback, @function
plughost_pe_host_callback:
    pushl %ebp
    movl %esp, %ebp
    subl $8, %esp
    fnstcw -4(%ebp)
    movw $0x37F, -8(%ebp)
    fldcw -8(%ebp)
    andl $-16, %esp
    subl $8, %esp
    pushl 28(%ebp)
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    pushl 8(%ebp)
    call *%eax
    fldcw -4(%ebp)
    leave
    ret
    .size plughost_pe_host_callback, .-plughost_pe_host_callback
)");

extern "C" uint32_t plughost_pe_call(const void* function, const uint32_t* arguments, uint32_t count);
extern "C" void plughost_pe_host_callback();

namespace plughost::pe {

namespace {

constexpr int kTlsIndices = 64;
// A thread's block is followed in the same mapping by its array of TLS blocks.
constexpr size_t kBlockMapping = 0x2000;
constexpr size_t kTlsArrayOffset = 0x1000;

// The process environment block: nothing the modules read, zeroed.
alignas(4096) uint8_t processBlock[4096];

struct TlsTemplate {
    bool used = false;
    std::vector<uint8_t> initial;
    uint32_t zeroFill = 0;
};

std::mutex tlsMutex;
TlsTemplate tlsTemplates[kTlsIndices];

uint32_t address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

uint8_t* newTlsBlock(const TlsTemplate& tls) {
    auto* block = static_cast<uint8_t*>(std::calloc(1, tls.initial.size() + tls.zeroFill + 1));
    if (block && !tls.initial.empty()) std::memcpy(block, tls.initial.data(), tls.initial.size());
    return block;
}

uint32_t* tlsArray(ThreadInformationBlock& block) { return reinterpret_cast<uint32_t*>(block.threadLocalStorage); }

// Points FS at `block` through an entry of this process's local descriptor
// table, one entry per thread.
void loadIntoFs(ThreadInformationBlock* block) {
    static std::atomic<unsigned> nextEntry{1};
    user_desc descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.entry_number = nextEntry.fetch_add(1) % LDT_ENTRIES;
    descriptor.base_addr = address(block);
    descriptor.limit = sizeof(ThreadInformationBlock) - 1;
    descriptor.seg_32bit = 1;
    descriptor.useable = 1;
    if (syscall(SYS_modify_ldt, 1, &descriptor, sizeof descriptor) != 0) {
        // Without it no Windows code can run; there is nothing to fall back on.
        static const char message[] = "plughost: modify_ldt failed: no thread information block for Windows code\n";
        (void)!write(2, message, sizeof message - 1);
        std::abort();
    }
    const uint16_t selector = static_cast<uint16_t>((descriptor.entry_number << 3) | 7);  // LDT, ring 3
    asm volatile("movw %w0, %%fs" : : "q"(selector));
}

ThreadInformationBlock* newThreadBlock() {
    void* mapping = mmap(nullptr, kBlockMapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    auto* block = static_cast<ThreadInformationBlock*>(mapping);
    block->exceptionList = 0xFFFFFFFF;
    pthread_attr_t attributes;
    void* stackLow = nullptr;
    size_t stackSize = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstack(&attributes, &stackLow, &stackSize);
        pthread_attr_destroy(&attributes);
    }
    if (!stackLow) {
        // Somewhere above the current frame will do: the runtime uses the
        // base only to tell threads apart.
        stackLow = reinterpret_cast<void*>((address(&attributes) & ~0xFFFFu) - 0x100000);
        stackSize = 0x110000;
    }
    block->stackLimit = address(stackLow);
    block->stackBase = address(stackLow) + static_cast<uint32_t>(stackSize);
    block->self = address(block);
    block->processId = static_cast<uint32_t>(getpid());
    block->threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    block->threadLocalStorage = address(static_cast<uint8_t*>(mapping) + kTlsArrayOffset);
    block->processBlock = address(processBlock);
    {
        std::lock_guard<std::mutex> lock(tlsMutex);
        for (int i = 0; i < kTlsIndices; ++i)
            if (tlsTemplates[i].used) tlsArray(*block)[i] = address(newTlsBlock(tlsTemplates[i]));
    }
    loadIntoFs(block);
    return block;
}

}  // namespace

ThreadInformationBlock& currentThreadBlock() {
    thread_local ThreadInformationBlock* block = nullptr;
    if (!block) block = newThreadBlock();
    return *block;
}

uint32_t callWindowsCode(const void* function, const uint32_t* arguments, uint32_t count) {
    currentThreadBlock();
    return plughost_pe_call(function, arguments, count);
}

HostCallback hostCallbackForWindowsCode(HostCallback callback) {
    // One stub per host function: "mov eax, callback; jmp plughost_pe_host_callback".
    constexpr size_t kStubSize = 10;
    constexpr size_t kPage = 4096;
    static std::mutex mutex;
    static std::map<HostCallback, HostCallback> stubs;
    static uint8_t* page = nullptr;
    static size_t used = kPage;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto known = stubs.find(callback); known != stubs.end()) return known->second;
    if (used + kStubSize > kPage) {
        void* fresh = mmap(nullptr, kPage, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) return nullptr;
        page = static_cast<uint8_t*>(fresh);
        used = 0;
    }
    uint8_t* stub = page + used;
    used += kStubSize;
    const uint32_t target = address(reinterpret_cast<const void*>(callback));
    const uint32_t jump = address(reinterpret_cast<const void*>(&plughost_pe_host_callback)) - (address(stub) + kStubSize);
    stub[0] = 0xB8;  // mov eax, imm32
    std::memcpy(stub + 1, &target, 4);
    stub[5] = 0xE9;  // jmp rel32
    std::memcpy(stub + 6, &jump, 4);
    __builtin___clear_cache(reinterpret_cast<char*>(stub), reinterpret_cast<char*>(stub + kStubSize));
    const auto result = reinterpret_cast<HostCallback>(stub);
    stubs[callback] = result;
    return result;
}

int32_t allocateTlsIndex(const uint8_t* initial, uint32_t size, uint32_t zeroFill) {
    ThreadInformationBlock& block = currentThreadBlock();
    std::lock_guard<std::mutex> lock(tlsMutex);
    for (int32_t i = 0; i < kTlsIndices; ++i) {
        TlsTemplate& tls = tlsTemplates[i];
        if (tls.used) continue;
        tls.used = true;
        tls.initial.assign(initial, initial + size);
        tls.zeroFill = zeroFill;
        tlsArray(block)[i] = address(newTlsBlock(tls));
        return i;
    }
    return -1;
}

void releaseTlsIndex(int32_t index) {
    if (index < 0 || index >= kTlsIndices) return;
    ThreadInformationBlock& block = currentThreadBlock();
    std::lock_guard<std::mutex> lock(tlsMutex);
    // Other threads' blocks stay: plughost calls modules from one thread.
    std::free(reinterpret_cast<void*>(tlsArray(block)[index]));
    tlsArray(block)[index] = 0;
    tlsTemplates[index] = TlsTemplate{};
}

}  // namespace plughost::pe
