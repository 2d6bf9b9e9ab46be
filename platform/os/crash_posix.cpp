// Fatal signals for the crash report, on an alternate stack; the stack walk from the signal's
// register context and the symbol look-ups come from the program's DWARF information.
#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/os/os.h"

// The exception code reported for each kind of fault.
struct fault_code {
    int signal;
    int si_code;   // 0: any
    uint32_t code;
};
// clang-format off
static const fault_code fault_codes[] = {
    {SIGSEGV, 0, 0xC0000005},           // access violation
    {SIGBUS, BUS_ADRALN, 0x80000002},   // datatype misalignment
    {SIGBUS, 0, 0xC0000006},            // in-page error
    {SIGILL, ILL_PRVOPC, 0xC0000096},   // privileged instruction
    {SIGILL, ILL_PRVREG, 0xC0000096},
    {SIGILL, 0, 0xC000001D},            // illegal instruction
    {SIGFPE, FPE_INTDIV, 0xC0000094},   // integer divide by zero
    {SIGFPE, FPE_INTOVF, 0xC0000095},   // integer overflow
    {SIGFPE, FPE_FLTDIV, 0xC000008E},   // float divide by zero
    {SIGFPE, FPE_FLTOVF, 0xC0000091},   // float overflow
    {SIGFPE, FPE_FLTUND, 0xC0000093},   // float underflow
    {SIGFPE, FPE_FLTRES, 0xC000008F},   // float inexact result
    {SIGFPE, FPE_FLTSUB, 0xC000008C},   // array bounds exceeded
    {SIGFPE, 0, 0xC0000090},            // float invalid operation
};
// clang-format on

static uint32_t code_of(int sig, int si_code) {
    for (const auto& f : fault_codes)
        if (f.signal == sig && (f.si_code == 0 || f.si_code == si_code)) return f.code;
    return 0xC0000005;
}

static os_fault_handler fault_handler;
alignas(16) static char fault_stack[1 << 20];

static void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    os_fault fault = {code_of(sig, info->si_code),
                      reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]), uc};
    fault_handler(&fault);
    // The disposition is back to the default: the signal, pending until this handler
    // returns, ends the process as the fault would have.
    raise(sig);
}

void os_install_fault_handler(os_fault_handler handler) {
    fault_handler = handler;
    stack_t ss = {};
    ss.ss_sp = fault_stack;
    ss.ss_size = sizeof fault_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa = {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);
}

struct os_debug_info {
    Dwfl* dwfl;
};

static char* debuginfo_path;
static const Dwfl_Callbacks dwfl_callbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = dwfl_standard_find_debuginfo,
    .section_address = nullptr,
    .debuginfo_path = &debuginfo_path,
};

os_debug_info* os_debug_open() {
    static os_debug_info info;
    if (info.dwfl) return &info;
    info.dwfl = dwfl_begin(&dwfl_callbacks);
    if (!info.dwfl) return nullptr;
    dwfl_report_begin(info.dwfl);
    dwfl_linux_proc_report(info.dwfl, getpid());
    dwfl_report_end(info.dwfl, nullptr, nullptr);
    return &info;
}

// The walker sees one thread, the faulting one, whose registers are the signal's context.
struct walk_state {
    const ucontext_t* uc;
    os_stack_frame* frames;
    int max;
    int count;
};

static pid_t walk_next_thread(Dwfl*, void* arg, void** thread_arg) {
    if (*thread_arg) return 0;
    *thread_arg = arg;
    return getpid();
}

// Reads through the kernel, so a corrupt frame pointer gives an error, not a second fault.
static bool walk_memory_read(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void*) {
    iovec local = {result, sizeof *result};
    iovec remote = {reinterpret_cast<void*>(address), sizeof *result};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof *result);
}

// x86-64 DWARF register numbers 0-16: rax rdx rcx rbx rsi rdi rbp rsp r8-r15, return address.
static bool walk_initial_registers(Dwfl_Thread* thread, void* arg) {
    const greg_t* g = static_cast<walk_state*>(arg)->uc->uc_mcontext.gregs;
    Dwarf_Word regs[17] = {
        Dwarf_Word(g[REG_RAX]), Dwarf_Word(g[REG_RDX]), Dwarf_Word(g[REG_RCX]),
        Dwarf_Word(g[REG_RBX]), Dwarf_Word(g[REG_RSI]), Dwarf_Word(g[REG_RDI]),
        Dwarf_Word(g[REG_RBP]), Dwarf_Word(g[REG_RSP]), Dwarf_Word(g[REG_R8]),
        Dwarf_Word(g[REG_R9]),  Dwarf_Word(g[REG_R10]), Dwarf_Word(g[REG_R11]),
        Dwarf_Word(g[REG_R12]), Dwarf_Word(g[REG_R13]), Dwarf_Word(g[REG_R14]),
        Dwarf_Word(g[REG_R15]), Dwarf_Word(g[REG_RIP]),
    };
    dwfl_thread_state_register_pc(thread, Dwarf_Word(g[REG_RIP]));
    return dwfl_thread_state_registers(thread, 0, 17, regs);
}

static int walk_frame(Dwfl_Frame* state, void* arg) {
    walk_state* w = static_cast<walk_state*>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!dwfl_frame_pc(state, &pc, &activation) || pc == 0) return DWARF_CB_ABORT;
    w->frames[w->count++] = {uintptr_t(pc), activation ? 0 : 1};
    return w->count < w->max ? DWARF_CB_OK : DWARF_CB_ABORT;
}

int os_stack_walk(os_debug_info* info, const os_fault* fault, os_stack_frame* frames, int max) {
    if (!info || max <= 0) return 0;
    static const Dwfl_Thread_Callbacks callbacks = {
        .next_thread = walk_next_thread,
        .get_thread = nullptr,
        .memory_read = walk_memory_read,
        .set_initial_registers = walk_initial_registers,
        .detach = nullptr,
        .thread_detach = nullptr,
    };
    walk_state w = {static_cast<const ucontext_t*>(fault->context), frames, max, 0};
    if (!dwfl_attach_state(info->dwfl, nullptr, getpid(), &callbacks, &w)) return 0;
    dwfl_getthread_frames(info->dwfl, getpid(), walk_frame, &w);
    return w.count;
}

// A caller's pc is looked up one byte back, inside the call that it returns from.
static Dwarf_Addr lookup_pc(const os_stack_frame& frame) {
    return frame.pc - (frame.is_return_address ? 1 : 0);
}

int os_symbol_from_address(os_debug_info* info, const os_stack_frame& frame, char* name,
                           size_t size, uint64_t* displacement) {
    if (!info) return 0;
    Dwfl_Module* module = dwfl_addrmodule(info->dwfl, lookup_pc(frame));
    if (!module) return 0;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* raw =
        dwfl_module_addrinfo(module, lookup_pc(frame), &offset, &sym, nullptr, nullptr, nullptr);
    if (!raw) return 0;
    int status = 0;
    char* plain = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    snprintf(name, size, "%s", status == 0 && plain ? plain : raw);
    free(plain);
    *displacement = offset + (frame.is_return_address ? 1 : 0);
    return 1;
}

int os_line_from_address(os_debug_info* info, const os_stack_frame& frame, char* file, size_t size,
                         unsigned long* line) {
    if (!info) return 0;
    Dwfl_Module* module = dwfl_addrmodule(info->dwfl, lookup_pc(frame));
    if (!module) return 0;
    Dwfl_Line* l = dwfl_module_getsrc(module, lookup_pc(frame));
    if (!l) return 0;
    int number = 0;
    const char* source = dwfl_lineinfo(l, nullptr, &number, nullptr, nullptr, nullptr);
    if (!source) return 0;
    snprintf(file, size, "%s", source);
    *line = (unsigned long)number;
    return 1;
}
