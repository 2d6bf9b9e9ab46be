/* A small stack machine whose dispatch is one dense switch over 20 opcodes: the compiler
   turns it into a jump table (an indexed jump through a table of offsets). Its programs:
   the sum of squares below 100, Euclid's greatest common divisor, and the Collatz step count
   of 1 to 40. */
#include "corpus.h"

enum opcode {
    op_halt, op_push, op_load, op_store, op_add, op_sub, op_mul, op_div,
    op_mod, op_and, op_or, op_xor, op_shl, op_shr, op_neg, op_dup,
    op_jump, op_jump_zero, op_less, op_out,
};

#define STACK_DEPTH 32
#define VARIABLES 8
#define STEP_LIMIT 200000

struct machine {
    int32_t stack[STACK_DEPTH];
    int32_t vars[VARIABLES];
    int sp;
    uint32_t out;   /* everything op_out emitted, mixed */
    uint32_t steps;
};

/* Runs a program of 16-bit words (an opcode, some with one operand word after it). */
static int32_t run(struct machine *m, const int16_t *code) {
    int pc = 0;
    m->sp = 0;
    for (m->steps = 0; m->steps < STEP_LIMIT; m->steps++) {
        int16_t op = code[pc++];
        int32_t a, b;
        switch (op) {
        case op_halt: return m->sp ? m->stack[m->sp - 1] : 0;
        case op_push: m->stack[m->sp++] = code[pc++]; break;
        case op_load: m->stack[m->sp++] = m->vars[code[pc++]]; break;
        case op_store: m->vars[code[pc++]] = m->stack[--m->sp]; break;
        case op_add: b = m->stack[--m->sp]; m->stack[m->sp - 1] += b; break;
        case op_sub: b = m->stack[--m->sp]; m->stack[m->sp - 1] -= b; break;
        case op_mul:
            b = m->stack[--m->sp];
            m->stack[m->sp - 1] = (int32_t)((uint32_t)m->stack[m->sp - 1] * (uint32_t)b);
            break;
        case op_div: b = m->stack[--m->sp]; m->stack[m->sp - 1] /= b; break;
        case op_mod: b = m->stack[--m->sp]; m->stack[m->sp - 1] %= b; break;
        case op_and: b = m->stack[--m->sp]; m->stack[m->sp - 1] &= b; break;
        case op_or: b = m->stack[--m->sp]; m->stack[m->sp - 1] |= b; break;
        case op_xor: b = m->stack[--m->sp]; m->stack[m->sp - 1] ^= b; break;
        case op_shl:
            b = m->stack[--m->sp];
            m->stack[m->sp - 1] = (int32_t)((uint32_t)m->stack[m->sp - 1] << (b & 31));
            break;
        case op_shr: b = m->stack[--m->sp]; m->stack[m->sp - 1] >>= (b & 31); break;
        case op_neg: m->stack[m->sp - 1] = (int32_t)(0u - (uint32_t)m->stack[m->sp - 1]); break;
        case op_dup: a = m->stack[m->sp - 1]; m->stack[m->sp++] = a; break;
        case op_jump: pc = code[pc]; break;
        case op_jump_zero: a = m->stack[--m->sp]; pc = a ? pc + 1 : code[pc]; break;
        case op_less: b = m->stack[--m->sp]; m->stack[m->sp - 1] = m->stack[m->sp - 1] < b; break;
        case op_out: m->out = corpus_mix(m->out, (uint32_t)m->stack[--m->sp]); break;
        default: return -1;
        }
    }
    return -2;
}

/* Programs are put together by a small assembler: labels are code positions, forward
   jumps are patched when their target is reached. */
struct program {
    int16_t code[160];
    int length;
};

static void emit(struct program *p, int16_t op) { p->code[p->length++] = op; }
static void emit_with(struct program *p, int16_t op, int16_t operand) {
    emit(p, op);
    emit(p, operand);
}
static int jump_forward(struct program *p, int16_t op) {
    emit_with(p, op, 0);
    return p->length - 1;
}
static void land(struct program *p, int jump) { p->code[jump] = (int16_t)p->length; }

/* v0 = the sum of i * i for i below v1's limit */
static void build_squares(struct program *p, int16_t limit) {
    p->length = 0;
    emit_with(p, op_push, 0), emit_with(p, op_store, 0);
    emit_with(p, op_push, 0), emit_with(p, op_store, 1);
    int top = p->length;
    emit_with(p, op_load, 1), emit_with(p, op_push, limit), emit(p, op_less);
    int done = jump_forward(p, op_jump_zero);
    emit_with(p, op_load, 0), emit_with(p, op_load, 1), emit(p, op_dup), emit(p, op_mul);
    emit(p, op_add), emit_with(p, op_store, 0);
    emit_with(p, op_load, 1), emit_with(p, op_push, 1), emit(p, op_add), emit_with(p, op_store, 1);
    emit_with(p, op_jump, (int16_t)top);
    land(p, done);
    emit_with(p, op_load, 0), emit(p, op_halt);
}

/* The greatest common divisor of v0 and v1 by remainders, each remainder sent out */
static void build_gcd(struct program *p) {
    p->length = 0;
    int top = p->length;
    emit_with(p, op_load, 1);
    int done = jump_forward(p, op_jump_zero);
    emit_with(p, op_load, 0), emit_with(p, op_load, 1), emit(p, op_mod), emit(p, op_dup);
    emit(p, op_out);
    emit_with(p, op_load, 1), emit_with(p, op_store, 0), emit_with(p, op_store, 1);
    emit_with(p, op_jump, (int16_t)top);
    land(p, done);
    emit_with(p, op_load, 0), emit(p, op_halt);
}

/* The Collatz steps from v0 down to 1 (halve when even, 3n + 1 when odd), counted in v2;
   the masks, shifts, negation and division take their turn on the way. */
static void build_collatz(struct program *p) {
    p->length = 0;
    emit_with(p, op_push, 0), emit_with(p, op_store, 2);
    int top = p->length;
    emit_with(p, op_push, 1), emit_with(p, op_load, 0), emit(p, op_less);
    int done = jump_forward(p, op_jump_zero);
    emit_with(p, op_load, 2), emit_with(p, op_push, 1), emit(p, op_add), emit_with(p, op_store, 2);
    emit_with(p, op_load, 0), emit_with(p, op_push, 1), emit(p, op_and);
    int even = jump_forward(p, op_jump_zero);
    emit_with(p, op_load, 0), emit_with(p, op_push, 3), emit(p, op_mul);
    emit_with(p, op_push, 1), emit(p, op_add), emit_with(p, op_store, 0);
    emit_with(p, op_jump, (int16_t)top);
    land(p, even);
    emit_with(p, op_load, 0), emit(p, op_neg), emit(p, op_neg), emit_with(p, op_push, 1);
    emit(p, op_shr), emit_with(p, op_store, 0);
    emit_with(p, op_load, 0), emit_with(p, op_push, 5), emit(p, op_shl);
    emit_with(p, op_push, 0xFF), emit(p, op_or), emit_with(p, op_push, 3), emit(p, op_div);
    emit_with(p, op_push, 0x55), emit(p, op_xor), emit_with(p, op_load, 0), emit(p, op_sub);
    emit(p, op_out);
    emit_with(p, op_jump, (int16_t)top);
    land(p, done);
    emit_with(p, op_load, 2), emit(p, op_halt);
}

static struct program program;
static struct machine machine;

uint32_t corpus_bytecode(void) {
    uint32_t h = 0;
    machine.out = 0;
    build_squares(&program, 100);
    h = corpus_mix(h, (uint32_t)run(&machine, program.code));
    h = corpus_mix(h, machine.steps);
    build_gcd(&program);
    static const int16_t pairs[][2] = {{1071, 462}, {270, 192}, {17, 5}, {0, 9}, {30000, 1}, {-48, 18}};
    for (unsigned i = 0; i < sizeof pairs / sizeof pairs[0]; i++) {
        machine.vars[0] = pairs[i][0];
        machine.vars[1] = pairs[i][1];
        h = corpus_mix(h, (uint32_t)run(&machine, program.code));
    }
    build_collatz(&program);
    for (int n = 1; n <= 40; n++) {
        machine.vars[0] = n;
        h = corpus_mix(h, (uint32_t)run(&machine, program.code));
        h = corpus_mix(h, machine.steps);
    }
    return corpus_mix(h, machine.out);
}
