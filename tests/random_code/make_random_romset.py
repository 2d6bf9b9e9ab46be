#!/usr/bin/env python3
"""Makes a ROM set whose game program is random 68000 code, from a seed.

    make_random_romset.py --seed N OUT [--source FILE] [--entries FILE]

OUT receives every file of the set at the game's names and sizes: the system program and the
zero-filled data files as roms/build_romset.py makes them, and a program ROM assembled from
the generated source (kept in FILE with --source). The same seed always gives the same set.
--entries writes the address of every label of the code, one "%06X" a line, as the entry
lists of the translator are.

The program follows the system program's conventions: the system program hands over to the
reset vector at $000004 with SR $2700; the start-up copies a random image into the data area
and runs a driver that calls every random subroutine in turn, then selects each bank of the
window at $200000 in turn and calls the subroutines there (other code at the same addresses
in every bank), for a number of passes, kicking the watchdog before each call; then it writes
the idle marker and idles kicking the watchdog.

Memory the program uses (work RAM, $100000-$10EFFF is the game's):

    $100000-$10BFFF  data area: every random access lands here (or in ROM, for reads)
    $10C000          marker block (MARKERS below): idle marker, passes, fault marker and
                     PC, the exception counters; $10C040 the vertical-blank count
    $10D800          the user stack pointer (never made active)
    $10E000-$10EFFF  the supervisor stack, from $10F000 down

Address registers A0-A5 are bases into the data area: the generator knows how far each may
have moved from the address it was last set to (its drift) and sets it anew before a use
would leave the data area. A6 is a scratch register (jump targets, LINK frames, index
values); A7 is only used as a stack. Index registers get a bounded value right before use.
Interrupts: the random SR writes keep S set and T clear but set any mask, so the vertical
blank comes in wherever the mask drops, at other points in a translated run than in an
interpreted one. Its handler changes nothing the code can see (it acknowledges, counts at
$10C040 and returns), the code never reads the stack below A7, and so both runs end with the
same data area and marker block.

Code and data are apart: the program header at $000180 holds code_start and code_end, and
every word between them is an instruction, so a reader can decode the code linearly.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROMS = os.path.join(HERE, "..", "..", "roms")
sys.path.insert(0, ROMS)
import build_romset  # noqa: E402  (its assembler, file table and writers)

DATA_START, DATA_END = 0x100000, 0x10C000
MARKERS = 0x10C000
IDLE_MARKER = 0x1D1E1D1E
M_IDLE, M_PASSES, M_FAULT = MARKERS + 0, MARKERS + 4, MARKERS + 8
M_SCRATCH = MARKERS + 0xC    # a word the SR writes go through
M_ZDIV, M_CHK, M_TRAPV, M_TRAP = MARKERS + 0x10, MARKERS + 0x14, MARKERS + 0x18, MARKERS + 0x1C
M_FAULT_PC = MARKERS + 0x20
M_VBLANKS = MARKERS + 0x40   # the one word that depends on where interrupts come in
FAULT_MARKER = 0xFA17ED
USP_VALUE = 0x10D800
SSP_VALUE = 0x10F000
IO_WATCHDOG, VIDEO_ACK = 0x300001, 0x3C000C

DRIFT_LIMIT = 0x700          # how far a base may move before it is set again
DISP_MAX = 0x100             # |d16| of (d16,An)
INDEX_MAX = 0x1FF            # |Xn| of (d8,An,Xn)
MARGIN = 0xC00               # DRIFT_LIMIT + DISP_MAX + INDEX_MAX + d8 + an access, rounded up
CALL_COST_LIMIT = 60000      # cycles one subroutine may take with what it calls
CYCLES_BOUND = 200           # above any one instruction's time, for the cost estimate
TABLES = 16                  # data tables for PC-relative reads
BANKS, BANK_SUBS = 4, 6      # subroutines in each bank of the window at $200000
BANK_WINDOW, BANK_REGISTER = 0x200000, 0x2FFFF1

BASES = ["a0", "a1", "a2", "a3", "a4", "a5"]
DREGS = ["d%d" % i for i in range(8)]
CONDS = ["hi", "ls", "cc", "cs", "ne", "eq", "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"]
ALL_CONDS = ["t", "f"] + CONDS
SUFFIX = {1: "b", 2: "w", 4: "l"}
UNKNOWN = None               # drift of a base whose value the generator no longer knows


class State:
    """What the generator knows at a point of the code: each base's drift, protected Dn."""

    def __init__(self, drift=None, protected=(), mult=1, in_loop=False):
        self.drift = dict(drift) if drift else {b: UNKNOWN for b in BASES}
        self.protected = set(protected)
        self.mult = mult          # the enclosing loops' iteration counts multiplied
        self.in_loop = in_loop

    def copy(self):
        return State(self.drift, self.protected, self.mult, self.in_loop)

    def join(self, other):
        for b in BASES:
            x, y = self.drift[b], other.drift[b]
            self.drift[b] = UNKNOWN if x is UNKNOWN or y is UNKNOWN else max(x, y)

    def forget_all(self):
        for b in BASES:
            self.drift[b] = UNKNOWN


class Gen:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.seed = seed
        self.label_no = 0
        self.data = []            # data section lines
        self.sub_cost = {}        # name -> cycles bound
        self.sub_preserves = {}   # name -> keeps every register
        self.cost = 0             # cycles bound of the code being generated
        self._mult = 1
        self.pending = None       # label the next instruction takes (PC-relative index)
        self.busy = set()         # index registers of the instruction being made
        self.turns = {}
        self.tables = set()
        self.callable = []
        self.far_code = False     # the code lies above $7FFF: no (xxx).W jumps to it

    # ----- small helpers
    def label(self, stem="L"):
        self.label_no += 1
        return "%s_%d" % (stem, self.label_no)

    def r(self, a, b):
        return self.rng.randint(a, b)

    def pick(self, seq):
        return self.rng.choice(list(seq))

    def turn(self, key, seq):
        """The options of seq in turns, each round shuffled: every one comes up."""
        left = self.turns.get(key)
        if not left:
            left = list(seq)
            self.rng.shuffle(left)
            self.turns[key] = left
        return left.pop()

    def chance(self, p):
        return self.rng.random() < p

    def imm(self, size):
        v = self.rng.getrandbits(8 * size)
        if self.chance(0.2):
            v = self.pick([0, 1, (1 << (8 * size)) - 1, 1 << (8 * size - 1), 0x99 & v])
        return "#0x%X" % v

    def dst_dreg(self, st, avoid=()):
        return self.pick([d for d in DREGS
                          if d not in st.protected and d not in avoid and d not in self.busy])

    def count(self, n=1):
        self.cost += n * CYCLES_BOUND * self._mult

    # ----- address registers
    def new_base_address(self):
        a = self.r(DATA_START + MARGIN, DATA_END - MARGIN)
        return a & ~1 if self.chance(0.75) else a | 1

    def base(self, st, out, move, avoid=()):
        """A base that can take `move` bytes of drift (per loop pass), set anew if needed."""
        need = move * st.mult
        ok = [b for b in BASES if b not in avoid and st.drift[b] is not UNKNOWN
              and st.drift[b] + need <= DRIFT_LIMIT]
        if ok and (st.in_loop or self.chance(0.9)):
            b = self.pick(ok)
        elif st.in_loop:
            return None
        else:
            b = self.pick([b for b in BASES if b not in avoid])
            out.append("lea (0x%06X).l, %s" % (self.new_base_address(), b))
            st.drift[b] = 0
        st.drift[b] += need
        return b

    def rebase_for_loop(self, st, out):
        for b in BASES:
            if st.drift[b] is UNKNOWN or st.drift[b] > DRIFT_LIMIT // 4:
                out.append("lea (0x%06X).l, %s" % (self.new_base_address(), b))
                st.drift[b] = 0

    def index(self, st, out, avoid):
        """An index register with a bounded value and its size: (text, register)."""
        kind = self.turn("index", ["a6.w", "a6.l", "dn.w", "dn.l", "dn.w", "dn.l"])
        long = kind.endswith("l")
        if kind.startswith("a6"):
            out.append("movea.w #%d, a6" % self.r(-INDEX_MAX, INDEX_MAX))
            return "a6.%s" % ("l" if long else "w"), "a6"
        d = self.dst_dreg(st, avoid)
        self.busy.add(d)
        k = self.turn("index" + kind, range(4))
        if long:
            out.append(["moveq #%d, %s" % (self.r(-128, 127), d),
                        "move.l #%d, %s" % (self.r(-INDEX_MAX, INDEX_MAX), d),
                        "andi.l #0x1FF, %s" % d,
                        "ext.w %s\n ext.l %s" % (d, d)][k])
        else:
            out.append(["move.w #%d, %s" % (self.r(-INDEX_MAX, INDEX_MAX), d),
                        "andi.w #0x1FF, %s" % d,
                        "ext.w %s" % d,
                        "moveq #%d, %s" % (self.r(-128, 127), d)][k])
        return "%s.%s" % (d, "l" if long else "w"), d

    def table(self):
        """One of the 64-byte tables that PC-relative reads find right behind the code."""
        n = self.r(0, TABLES - 1)
        if n not in self.tables:
            self.tables.add(n)
            self.data.append("tbl_%d: .byte %s" % (n, ", ".join(
                "0x%02X" % self.rng.getrandbits(8) for _ in range(64))))
        return "tbl_%d" % n

    # ----- effective addresses
    # kinds: "data" (any data source), "all" (data source or An), "alt" (data alterable),
    # "mem" (memory alterable), "ctl" (control, for LEA/PEA/MOVEM loads)
    def ea(self, st, out, size, kind, avoid=(), modes=None, word_first=False):
        """Returns (text, mode) and appends the preparing instructions to out."""
        if modes is None:
            modes = {
                "data": ["dreg", "ind", "postinc", "predec", "disp", "index", "abs_w", "abs_l",
                         "pc_disp", "pc_index", "imm"],
                "alt": ["dreg", "ind", "postinc", "predec", "disp", "index", "abs_l"],
                "mem": ["ind", "postinc", "predec", "disp", "index", "abs_l"],
                "ctl": ["ind", "disp", "index", "abs_w", "abs_l", "pc_disp", "pc_index"],
            }["data" if kind == "all" else kind]
            if kind == "all" and size > 1:
                modes = modes + ["areg"]
        mode = self.turn("ea" + kind + str(size) + str(len(modes)), modes)
        move = {"postinc": size, "predec": size}.get(mode, 0)
        if mode in ("ind", "postinc", "predec", "disp", "index"):
            b = self.base(st, out, move, avoid)
            if b is None:
                mode = "dreg" if "dreg" in modes else "abs_l"
            else:
                if mode == "ind":
                    return "(%s)" % b, mode
                if mode == "postinc":
                    return "(%s)+" % b, mode
                if mode == "predec":
                    return "-(%s)" % b, mode
                if mode == "disp":
                    return "%d(%s)" % (self.r(-DISP_MAX, DISP_MAX), b), mode
                x, _ = self.index(st, out, avoid)
                return "%d(%s,%s)" % (self.r(-128, 127), b, x), mode
        if mode == "dreg":
            return (self.pick(DREGS) if kind in ("data", "all") else self.dst_dreg(st, avoid)), mode
        if mode == "areg":
            return self.pick(BASES + ["a6", "sp"]), mode
        if mode == "abs_w":
            return "(0x%04X).w" % self.r(0x0400, 0x7FFC), mode
        if mode == "abs_l":
            a = self.r(DATA_START, DATA_END - 0x40)
            if self.chance(0.15):
                a += self.r(1, 15) << 16       # work RAM repeats every 64 KB to $1FFFFF
            elif kind in ("data", "all") and self.chance(0.1):
                a = self.r(BANK_WINDOW, BANK_WINDOW + 0xFFF00)   # the selected bank
            return "(0x%06X).l" % a, mode
        if mode == "pc_disp":
            return "%s+%d(pc)" % (self.table(), self.r(0, 56)), mode
        if mode == "pc_index":
            t, here = self.table(), self.label("pcx")
            d = self.dst_dreg(st, avoid)
            self.busy.add(d)
            ext = 4 if word_first else 2   # a MOVEM mask or a bit number comes first
            width = self.pick("wl")
            out.append("move.%s #(%s+%d)-(%s+%d), %s" % (width, t, self.r(0, 56), here, ext, d))
            self.pending = here
            return "0(pc,%s.%s)" % (d, width), mode
        return self.imm(size or 2), "imm"

    # ----- instruction groups; each appends lines to out and updates st
    def one(self, out, st):
        self.count()
        kinds = [
            (12, self.i_move), (3, self.i_movea), (2, self.i_moveq), (3, self.i_movem),
            (2, self.i_movep), (2, self.i_lea), (1, self.i_exg), (1, self.i_swap_ext),
            (2, self.i_clr_tst), (10, self.i_arith), (4, self.i_addsub_a), (6, self.i_immop),
            (3, self.i_quick), (3, self.i_x), (2, self.i_cmpm), (3, self.i_neg_not),
            (3, self.i_muldiv), (2, self.i_chk), (1, self.i_tas), (6, self.i_shift),
            (5, self.i_bit), (3, self.i_bcd), (3, self.i_scc), (3, self.i_ccr_sr),
            (1, self.i_usp), (1, self.i_nop),
        ]
        total = sum(w for w, _ in kinds)
        x = self.r(1, total)
        for w, f in kinds:
            x -= w
            if x <= 0:
                lines = []
                f(lines, st)
                out.extend(self.labelled(lines))
                return

    def labelled(self, lines):
        # The instruction of a (d8,PC,Xn) operand is the last line: it takes the label its
        # index value was computed from.
        if self.pending:
            lines[-1] = "%s: %s" % (self.pending, lines[-1])
        self.pending = None
        self.busy = set()
        return lines

    def i_move(self, out, st):
        size = self.pick([1, 2, 4])
        src, _ = self.ea(st, out, size, "all")
        dst, _ = self.ea(st, out, size, "alt")
        out.append("move.%s %s, %s" % (SUFFIX[size], src, dst))

    def i_movea(self, out, st):
        size = self.pick([2, 4])
        src, _ = self.ea(st, out, size, "all")
        out.append("movea.%s %s, a6" % (SUFFIX[size], src))

    def i_moveq(self, out, st):
        out.append("moveq #%d, %s" % (self.r(-128, 127), self.dst_dreg(st)))

    def reglist(self, st, load):
        regs = [d for d in DREGS if not (load and d in st.protected)] + ["a6"]
        if not load:
            regs += BASES + ["a7"]
        elif not st.in_loop:
            regs += BASES
        chosen = [x for x in regs if self.chance(0.4)] or [self.pick(regs)]
        return chosen

    def i_movem(self, out, st):
        size = self.pick([2, 4])
        load = self.chance(0.5)
        regs = self.reglist(st, load)
        n = len(regs) * size
        if load:
            mode = self.pick(["postinc", "ind", "disp", "index", "abs_w", "abs_l", "pc_disp",
                              "pc_index"])
        else:
            mode = self.pick(["predec", "ind", "disp", "index", "abs_l"])
        if mode in ("postinc", "predec"):
            b = self.base(st, out, n)
            if b is None:
                return self.i_move(out, st)
            ea = "(%s)+" % b if mode == "postinc" else "-(%s)" % b
        else:
            ea, _ = self.ea(st, out, 0, "ctl", modes=[mode], word_first=True)
        lst = "/".join(regs)
        out.append("movem.%s %s, %s" % (SUFFIX[size], ea, lst) if load
                   else "movem.%s %s, %s" % (SUFFIX[size], lst, ea))
        if load:
            for b in BASES:
                if b in regs:
                    st.drift[b] = UNKNOWN

    def i_movep(self, out, st):
        size = self.pick([2, 4])
        b = self.base(st, out, 0)
        if b is None:
            return self.i_nop(out, st)
        ea = "%d(%s)" % (self.r(-DISP_MAX, DISP_MAX), b)
        if self.chance(0.5):
            out.append("movep.%s %s, %s" % (SUFFIX[size], self.pick(DREGS), ea))
        else:
            out.append("movep.%s %s, %s" % (SUFFIX[size], ea, self.dst_dreg(st)))

    def i_lea(self, out, st):
        if not st.in_loop and self.chance(0.5):
            # LEA (d16,An),Am keeps Am a base: its drift is An's plus the displacement.
            src = self.base(st, out, 0)
            dst = self.pick(BASES)
            d = self.r(-DISP_MAX, DISP_MAX)
            out.append("lea %d(%s), %s" % (d, src, dst))
            st.drift[dst] = st.drift[src] + abs(d)
            return
        src, _ = self.ea(st, out, 0, "ctl")
        out.append("lea %s, a6" % src)

    def i_exg(self, out, st):
        k = self.r(0, 2)
        if k == 0:
            out.append("exg %s, %s" % (self.dst_dreg(st), self.dst_dreg(st)))
        elif k == 1 or st.in_loop:
            out.append("exg %s, a6" % self.dst_dreg(st))
        else:
            x, y = self.pick(BASES), self.pick(BASES)
            out.append("exg %s, %s" % (x, y))
            st.drift[x], st.drift[y] = st.drift[y], st.drift[x]

    def i_swap_ext(self, out, st):
        d = self.dst_dreg(st)
        out.append(self.pick(["swap %s", "ext.w %s", "ext.l %s"]) % d)

    def i_clr_tst(self, out, st):
        size = self.pick([1, 2, 4])
        if self.chance(0.5):
            dst, _ = self.ea(st, out, size, "alt")
            out.append("clr.%s %s" % (SUFFIX[size], dst))
        else:
            dst, _ = self.ea(st, out, size, "alt")
            out.append("tst.%s %s" % (SUFFIX[size], dst))

    def i_arith(self, out, st):
        op = self.turn("arith", ["add", "sub", "and", "or", "cmp", "eor"])
        size = self.pick([1, 2, 4])
        if op in ("add", "sub", "and", "or") and self.chance(0.4):
            src = self.pick(DREGS)
            dst, _ = self.ea(st, out, size, "mem")
            out.append("%s.%s %s, %s" % (op, SUFFIX[size], src, dst))
        elif op == "eor":
            dst, _ = self.ea(st, out, size, "alt")
            out.append("eor.%s %s, %s" % (SUFFIX[size], self.pick(DREGS), dst))
        else:
            kind = "all" if op in ("add", "sub", "cmp") else "data"
            src, _ = self.ea(st, out, size, kind)
            d = self.pick(DREGS) if op == "cmp" else self.dst_dreg(st)
            out.append("%s.%s %s, %s" % (op, SUFFIX[size], src, d))

    def i_addsub_a(self, out, st):
        op = self.turn("adda", ["adda", "suba", "cmpa"])
        size = self.pick([2, 4])
        if op != "cmpa" and not st.in_loop and self.chance(0.3):
            # A small constant keeps a base a base.
            b = self.base(st, out, 0)
            v = self.r(-0x80, 0x80)
            st.drift[b] += abs(v)
            out.append("%s.%s #%d, %s" % (op, SUFFIX[size], v, b))
            return
        src, _ = self.ea(st, out, size, "all")
        a = self.pick(BASES + ["a6", "sp"]) if op == "cmpa" else "a6"
        out.append("%s.%s %s, %s" % (op, SUFFIX[size], src, a))

    def i_immop(self, out, st):
        op = self.turn("immop", ["addi", "subi", "cmpi", "andi", "ori", "eori"])
        size = self.pick([1, 2, 4])
        dst, _ = self.ea(st, out, size, "alt")
        out.append("%s.%s %s, %s" % (op, SUFFIX[size], self.imm(size), dst))

    def i_quick(self, out, st):
        op = self.pick(["addq", "subq"])
        if self.chance(0.2):
            # An address register destination: the whole register, no flags.
            b = self.base(st, out, 8)
            if b is not None:
                out.append("%s.%s #%d, %s" % (op, self.pick("wl"), self.r(1, 8), b))
                return
        size = self.pick([1, 2, 4])
        dst, _ = self.ea(st, out, size, "alt")
        out.append("%s.%s #%d, %s" % (op, SUFFIX[size], self.r(1, 8), dst))

    def i_x(self, out, st):
        op = self.pick(["addx", "subx"])
        size = self.pick([1, 2, 4])
        if self.chance(0.5):
            out.append("%s.%s %s, %s" % (op, SUFFIX[size], self.pick(DREGS), self.dst_dreg(st)))
            return
        x = self.base(st, out, size)
        y = self.base(st, out, size, avoid=[x]) if x else None
        if y is None:
            return self.i_nop(out, st)
        out.append("%s.%s -(%s), -(%s)" % (op, SUFFIX[size], x, y))

    def i_cmpm(self, out, st):
        size = self.pick([1, 2, 4])
        x = self.base(st, out, size)
        y = self.base(st, out, size, avoid=[x]) if x else None
        if y is None:
            return self.i_nop(out, st)
        out.append("cmpm.%s (%s)+, (%s)+" % (SUFFIX[size], x, y))

    def i_neg_not(self, out, st):
        op = self.turn("neg", ["neg", "negx", "not"])
        size = self.pick([1, 2, 4])
        dst, _ = self.ea(st, out, size, "alt")
        out.append("%s.%s %s" % (op, SUFFIX[size], dst))

    def i_muldiv(self, out, st):
        op = self.turn("muldiv", ["mulu", "muls", "divu", "divs"])
        d = self.dst_dreg(st)
        if op.startswith("div") and self.chance(0.25):
            z = self.dst_dreg(st, avoid=[d])
            out.append("moveq #0, %s" % z)        # a zero divisor: the handler returns
            out.append("%s.w %s, %s" % (op, z, d))
            return
        if op.startswith("div") and self.chance(0.3):
            # A small dividend: the division completes instead of overflowing.
            out.append("andi.l #0x%X, %s" % (self.pick([0xFF, 0xFFF, 0xFFFF, 0x7FFFF]), d))
        src, _ = self.ea(st, out, 2, "data")
        out.append("%s.w %s, %s" % (op, src, d))

    def i_chk(self, out, st):
        d = self.pick(DREGS)
        if self.chance(0.5) and d not in st.protected:
            out.append("move.w #%d, %s" % (self.r(-20, 300), d))
        src, _ = self.ea(st, out, 2, "data")
        out.append("chk.w %s, %s" % (src, d))

    def i_tas(self, out, st):
        dst, _ = self.ea(st, out, 1, "alt")
        out.append("tas %s" % dst)

    def i_shift(self, out, st):
        op = self.turn("shift", ["asl", "asr", "lsl", "lsr", "rol", "ror", "roxl", "roxr"])
        k = self.turn("shift form", range(3))
        if k == 0:
            size = self.pick([1, 2, 4])
            out.append("%s.%s #%d, %s" % (op, SUFFIX[size], self.r(1, 8), self.dst_dreg(st)))
        elif k == 1:
            size = self.pick([1, 2, 4])
            c = self.pick(DREGS)
            if self.chance(0.5) and c not in st.protected:
                out.append("moveq #%d, %s" % (self.pick([0, 1, 7, 8, 9, 15, 16, 17, 31, 32,
                                                         33, 63, 64, self.r(0, 127)]), c))
            out.append("%s.%s %s, %s" % (op, SUFFIX[size], c, self.dst_dreg(st)))
        else:
            dst, _ = self.ea(st, out, 2, "mem")
            out.append("%s.w %s" % (op, dst))

    def i_bit(self, out, st):
        op = self.turn("bit", ["btst", "bchg", "bclr", "bset"])
        if self.chance(0.5):
            bit = "#%d" % self.r(0, 40)
        else:
            bit = self.pick(DREGS)
        kind = "data" if op == "btst" and bit.startswith("d") else "alt"
        modes = None
        if op == "btst" and bit.startswith("#"):
            modes = ["dreg", "ind", "postinc", "predec", "disp", "index", "abs_w", "abs_l",
                     "pc_disp", "pc_index"]
        dst, mode = self.ea(st, out, 1, kind, modes=modes, word_first=bit.startswith("#"))
        out.append("%s %s, %s" % (op, bit, dst))

    def i_bcd(self, out, st):
        op = self.turn("bcd", ["abcd", "sbcd", "nbcd"])
        if op == "nbcd":
            dst, _ = self.ea(st, out, 1, "alt")
            out.append("nbcd %s" % dst)
        elif self.chance(0.5):
            out.append("%s %s, %s" % (op, self.pick(DREGS), self.dst_dreg(st)))
        else:
            x = self.base(st, out, 1)
            y = self.base(st, out, 1, avoid=[x]) if x else None
            if y is None:
                return self.i_nop(out, st)
            out.append("%s -(%s), -(%s)" % (op, x, y))

    def i_scc(self, out, st):
        dst, _ = self.ea(st, out, 1, "alt")
        out.append("s%s %s" % (self.turn("scc", ALL_CONDS), dst))

    def sane_sr(self):
        # T clear, S set, any mask and flags.
        return 0x2000 | self.r(0, 7) << 8 | self.r(0, 31)

    def i_ccr_sr(self, out, st):
        k = self.turn("ccr sr", range(12))
        if k == 0:
            src, _ = self.ea(st, out, 2, "data")
            out.append("move.w %s, ccr" % src)
        elif k >= 10:
            out.append("%s.b #0x%02X, ccr" % (self.turn("ccr", ["andi", "ori", "eori"]),
                                              self.r(0, 255)))
        elif k == 2:
            dst, _ = self.ea(st, out, 2, "alt")
            out.append("move.w sr, %s" % dst)
        elif k == 3:
            out.append("move.w #0x%04X, sr" % self.sane_sr())
        elif k == 4:
            d = self.dst_dreg(st)
            out.append("ori.w #0x2000, %s" % d)
            out.append("andi.w #0x271F, %s" % d)
            out.append("move.w %s, sr" % d)
        elif k == 5:
            out.append("andi.w #0x%04X, sr" % (0x2000 | self.r(0, 7) << 8 | self.r(0, 31)))
        elif k == 6:
            out.append("ori.w #0x%04X, sr" % (self.r(0, 7) << 8 | self.r(0, 31)))
        elif k == 7:
            out.append("eori.w #0x%04X, sr" % (self.r(0, 7) << 8 | self.r(0, 31)))
        elif k in (1, 8):
            b = self.base(st, out, 2)
            if b is None:
                return self.i_nop(out, st)
            out.append("move.w #0x%04X, (%s)" % (self.sane_sr(), b))
            out.append("move.w (%s)+, sr" % b)
        else:
            out.append("move.w #0x%04X, (0x%06X).l" % (self.sane_sr(), M_SCRATCH))
            out.append("move.w (0x%06X).l, sr" % M_SCRATCH)

    def i_usp(self, out, st):
        if self.chance(0.5):
            out.append("move.l a6, usp")
        else:
            out.append("move.l usp, a6")

    def i_nop(self, out, st):
        out.append("nop")

    # ----- structures
    def block(self, out, st, n, depth):
        for _ in range(n):
            x = self.r(1, 100)
            if depth < 2 and x <= 6:
                self.s_skip(out, st, depth)
            elif depth < 2 and x <= 11:
                self.s_dbcc(out, st, depth)
            elif depth < 2 and x <= 15:
                self.s_bcc_loop(out, st, depth)
            elif depth < 2 and x <= 18 and not st.in_loop:
                self.s_out_of_line(out, st, depth)
            elif depth < 2 and x <= 20 and not st.in_loop:
                self.s_jump_table(out, st, depth)
            elif x <= 26:
                self.s_call(out, st)
            elif x <= 29:
                self.s_stack(out, st)
            elif x <= 31:
                self.s_trap(out, st)
            else:
                self.one(out, st)

    def s_skip(self, out, st, depth):
        """A forward Bcc over a block: both ways run, depending on the flags."""
        end = self.label()
        w = self.chance(0.3)
        self.count()
        out.append("b%s%s %s" % (self.turn("bcc", CONDS), ".w" if w else "", end))
        inner = st.copy()
        self.block(out, inner, self.r(1, 4), depth + 1)
        out.append("%s:" % end)
        st.join(inner)

    def loop_state(self, st, out, counter, iters):
        self.rebase_for_loop(st, out)
        inner = State(st.drift, st.protected | {counter}, st.mult * iters, True)
        return inner

    def s_dbcc(self, out, st, depth):
        d = self.dst_dreg(st)
        n = self.r(0, 5)
        out.append(self.pick(["moveq #%d, %s", "move.w #%d, %s"]) % (n, d))
        inner = self.loop_state(st, out, d, n + 1)
        head = self.label()
        out.append("%s:" % head)
        saved, self._mult = self._mult, inner.mult
        self.block(out, inner, self.r(1, 5), depth + 1)
        self.count()
        self._mult = saved
        out.append("db%s %s, %s" % (self.turn("dbcc", ALL_CONDS + ["ra"]), d, head))
        st.drift = inner.drift

    def s_bcc_loop(self, out, st, depth):
        """A backward Bcc on a byte counter that SUBQ counts down: always ends."""
        d = self.dst_dreg(st)
        n = self.r(1, 5)
        out.append("moveq #%d, %s" % (n, d))
        inner = self.loop_state(st, out, d, n + 1)
        head = self.label()
        out.append("%s:" % head)
        saved, self._mult = self._mult, inner.mult
        self.block(out, inner, self.r(1, 4), depth + 1)
        self.count(2)
        self._mult = saved
        out.append("subq.b #1, %s" % d)
        out.append("b%s%s %s" % (self.turn("loop", ["ne", "pl", "gt", "hi", "cc", "ge"]),
                                 self.pick(["", ".w"]), head))
        st.drift = inner.drift

    def jump(self, out, st, insn, target, k):
        """JMP or JSR to a label through addressing mode k (0-7) of the control modes."""
        x = self.dst_dreg(st)
        if k == 0 and not self.far_code:
            out.append("%s (%s).w" % (insn, target))
        elif k == 0:
            out.append("%s (%s).l" % (insn, target))
        elif k == 1:
            out.append("%s (%s).l" % (insn, target))
        elif k == 2:
            out.append("%s %s(pc)" % (insn, target))
        elif k == 3:
            out.append("lea (%s).l, a6\n %s (a6)" % (target, insn))
        elif k == 4:
            d = self.r(-0x100, 0x100)
            out.append("lea (%s%+d).l, a6\n %s %d(a6)" % (target, -d, insn, d))
        elif k == 5:
            d = self.r(-128, 127)
            out.append("moveq #%d, %s\n lea (%s%+d).l, a6\n suba.w %s, a6\n %s %d(a6,%s.w)"
                       % (self.r(-128, 127), x, target, -d, x, insn, d, x))
        elif k == 6:
            here = self.label("pcx")
            out.append("move.w #%s-(%s+2), %s\n%s: %s 0(pc,%s.w)" % (target, here, x, here, insn, x))
        else:
            here = self.label("ptr")           # an address from a table in the data
            self.data.append(".even\n%s: .long %s" % (here, target))
            out.append("movea.l (%s).l, a6\n %s (a6)" % (here, insn))

    def transfer(self, out, st, target):
        """An unconditional transfer to a label of this code, of a random form."""
        self.count()
        k = self.turn("transfer", range(10))
        if k == 8:
            out.append("bra %s" % target)     # the assembler takes the short form in reach
        elif k == 9:
            out.append("bra.w %s" % target)
        else:
            self.jump(out, st, "jmp", target, k)

    def s_out_of_line(self, out, st, depth):
        """Block A placed after block B, run A then B through forward and backward jumps."""
        la, lb, end = self.label(), self.label(), self.label()
        self.transfer(out, st, la)
        out.append("%s:" % lb)
        b_lines = []
        a_lines = []
        self.block(a_lines, st, self.r(1, 3), depth + 1)
        self.block(b_lines, st, self.r(1, 3), depth + 1)
        out.extend(b_lines)
        self.transfer(out, st, end)
        out.append("%s:" % la)
        out.extend(a_lines)
        self.transfer(out, st, lb)
        out.append("%s:" % end)

    def s_jump_table(self, out, st, depth):
        """A computed jump through a table of BRA.W or of addresses."""
        n = self.r(2, 4)
        k = self.r(0, n - 1)
        end = self.label()
        targets = [self.label() for _ in range(n)]
        x = self.dst_dreg(st)
        self.count(3)
        if self.chance(0.5):
            tbl = self.label()
            out.append("moveq #%d, %s" % (k, x))
            out.append("add.w %s, %s" % (x, x))
            out.append("add.w %s, %s" % (x, x))
            out.append("jmp %s(pc,%s.w)" % (tbl, x))
            out.append("%s:" % tbl)
            for t in targets:
                out.append("bra.w %s" % t)
        else:
            tbl = self.label("ptr")
            self.data.append(".even\n%s: .long %s" % (tbl, ", ".join(targets)))
            out.append("moveq #%d, %s" % (4 * k, x))
            out.append("lea (%s).l, a6" % tbl)
            out.append("movea.l 0(a6,%s.w), a6" % x)
            out.append("jmp (a6)")
        joined = None
        for t in targets:
            inner = st.copy()
            out.append("%s:" % t)
            self.block(out, inner, self.r(1, 3), depth + 1)
            self.transfer(out, inner, end)
            if joined is None:
                joined = inner
            else:
                joined.join(inner)
        out.append("%s:" % end)
        st.drift = joined.drift

    def s_call(self, out, st):
        callees = [s for s in self.callable
                   if self.sub_cost[s] * self._mult + self.cost <= CALL_COST_LIMIT
                   and (self.sub_preserves[s] or not st.in_loop)]
        if not callees:
            return self.s_local_leaf(out, st)
        s = self.pick(callees)
        self.cost += self.sub_cost[s] * self._mult
        k = self.turn("call", range(9))
        if k == 8:
            out.append("bsr.w %s" % s)
        else:
            self.jump(out, st, "jsr", s, k)
        if not self.sub_preserves[s]:
            st.forget_all()

    def s_local_leaf(self, out, st):
        """BSR.S to a short leaf right behind, which returns with RTS."""
        leaf, end = self.label(), self.label()
        self.count(3)
        out.append("bsr.s %s" % leaf)
        out.append("bra.s %s" % end)
        out.append("%s:" % leaf)
        inner = st.copy()
        lines = []
        for _ in range(self.r(1, 3)):
            self.one(lines, inner)
        if sum(len(x.split("\n")) for x in lines) > 6:   # keep the BRA.S in reach
            lines = ["nop"]
        out.extend(lines)
        out.append("rts")
        out.append("%s:" % end)
        st.join(inner)

    def s_stack(self, out, st):
        """The stack pointer in balanced pairs: pushes and pops, PEA, LINK, RTR and RTE."""
        self.count(4)
        k = self.turn("stack", range(8))
        d, e = self.pick(DREGS), self.dst_dreg(st)
        if k == 0:
            size = self.pick("bwl")            # a byte push moves A7 by 2
            out.append("move.%s %s, -(sp)\n move.%s (sp)+, %s" % (size, d, size, e))
        elif k == 1:
            lines = []
            src, _ = self.ea(st, lines, 0, "ctl")
            out.extend(self.labelled(lines + ["pea %s" % src]))
            out.append(self.pick(["move.l (sp)+, %s" % e, "addq.l #4, sp", "lea 4(sp), sp"]))
        elif k == 2:
            n = self.pick([4, 8, 16, 32])
            out.append("link a6, #-%d" % n)
            out.append("move.l %s, -4(a6)" % d)
            out.append("%s.w -%d(a6), %s" % (self.pick(["add", "sub", "or", "move"]),
                                             self.pick([2, 4]), e))
            out.append("move.w %d(sp), %s" % (n - self.pick([2, 4]), self.dst_dreg(st)))
            out.append("unlk a6")
        elif k == 3:
            l = self.label()
            out.append("pea %s(pc)" % l)
            out.append("move.w #0x%02X, -(sp)\n rtr" % self.r(0, 255))
            out.append("%s:" % l)
        elif k == 4:
            l = self.label()
            out.append("pea %s(pc)" % l)
            out.append("move.w #0x%04X, -(sp)\n rte" % self.sane_sr())
            out.append("%s:" % l)
        elif k == 5:
            l = self.label()
            out.append("pea (%s).l\n rts" % l)
            out.append("%s:" % l)
        elif k == 6:
            out.append("movem.l %s/a6, -(sp)" % d)
            out.append("movem.w (sp)+, %s/%s" % (e, self.dst_dreg(st, avoid=[e])))
            out.append("addq.l #4, sp")
        else:
            out.append("move.w sr, -(sp)")
            out.append("move.w (sp)+, %s" % e)

    def s_trap(self, out, st):
        if self.chance(0.3):
            out.append("move.w #0x%02X, ccr\n trapv" % self.r(0, 31))
            self.count(2)
            return
        known = [n for n in range(16) if "trap_%d" % n in self.sub_cost]
        if not known:
            return self.one(out, st)
        n = self.pick(known)
        self.cost += self.sub_cost["trap_%d" % n] * self._mult
        out.append("trap #%d" % n)

    # ----- whole routines
    def routine(self, name, preserve, n, ending):
        self.cost = 0
        self._mult = 1
        body = ["%s:" % name]
        if preserve:
            body.append("movem.l d0-d7/a0-a6, -(sp)")
        st = State()
        self.block(body, st, n, 0)
        if preserve:
            body.append("movem.l (sp)+, d0-d7/a0-a6")
        body.extend(ending)
        self.sub_cost[name] = self.cost + 4 * CYCLES_BOUND
        self.sub_preserves[name] = preserve
        return body

    def program(self, subs):
        code = []
        self.callable = []
        for n in range(16):
            code += self.routine("trap_%d" % n, True, self.r(2, 6),
                                 ["addq.l #1, (0x%06X).l" % M_TRAP, "rte"])
        for i in reversed(range(subs)):
            name = "sub_%d" % i
            ending = [self.pick(["rts", "move.w #0x%02X, -(sp)\n rtr" % self.r(0, 31)])]
            code += self.routine(name, self.chance(0.4), self.r(8, 30), ending)
            self.callable.append(name)
        return code


HEADER = """
        .text
        .org 0
        .long   0x{ssp:06X}
        .long   game_start
        .long   fault, fault, fault     | bus error, address error, illegal
        .long   zero_divide, chk_trap, trapv_trap
        .rept   17                      | privilege violation .. spurious
        .long   fault
        .endr
        .long   level1, level2, level3  | 0x64: autovectors 1-3
        .rept   4
        .long   fault
        .endr
        .long   {traps}
        .org    0x100
        .ascii  "RANDOM CODE SEED {seed}"
        .byte   0
        .org    0x180
        .long   code_start, code_end
        .org    0x400
code_start:
game_start:
        move.w  #0x2700, sr
        move.w  #7, (0x{ack:06X}).l
        lea     (data_image).l, a0
        lea     (0x{data:06X}).l, a1
        move.w  #0x{longs:X}-1, d0
1:      move.l  (a0)+, (a1)+
        dbra    d0, 1b
        lea     (0x{markers:06X}).l, a0
        moveq   #31, d0
2:      clr.l   (a0)+
        dbra    d0, 2b
        lea     (0x{usp:06X}).l, a0
        move.l  a0, usp
driver:
{calls}
        addq.l  #1, (0x{passes:06X}).l
        cmpi.l  #{npasses}, (0x{passes:06X}).l
        bcs.w   driver
        move.l  #0x{idle:08X}, (0x{idle_at:06X}).l
idle:   move.b  d0, (0x{wd:06X}).l
        bra.s   idle

| Exceptions the random code raises on purpose: counted, then back behind the instruction.
zero_divide:
        addq.l  #1, (0x{zdiv:06X}).l
        rte
chk_trap:
        addq.l  #1, (0x{chk:06X}).l
        rte
trapv_trap:
        addq.l  #1, (0x{trapv:06X}).l
        rte
| The vertical blank, wherever the mask lets it in: acknowledged and counted. The other
| levels are never raised while the game runs.
level1: move.w  #4, (0x{ack:06X}).l
        addq.l  #1, (0x{vblanks:06X}).l
        rte
level2: move.w  #2, (0x{ack:06X}).l
        rte
level3: move.w  #1, (0x{ack:06X}).l
        rte
| Anything else is a fault of the generator: keep the vector offset of the frame and stop.
fault:  move.l  2(sp), (0x{fault_pc:06X}).l
        move.l  #0x{fault_marker:X}, (0x{fault:06X}).l
3:      move.b  d0, (0x{wd:06X}).l
        bra.s   3b
"""


def assembly(code, data):
    return ("\n".join(" " + line if not line.endswith(":") else line for line in code)
            + "\ncode_end:\n        .even\n" + "\n".join(data) + "\n        .even\n")


def make_bank_source(seed, bank, trap_costs):
    """Bank `bank` of the window: a table of BRA.W to its subroutines at $200000, then them.

    The same address holds other code in every bank; the fixed part selects a bank and calls
    through the table, and nothing in the window selects another bank."""
    g = Gen(seed * 131 + bank + 1)
    g.far_code = True
    g.sub_cost.update(trap_costs)
    code = []
    for k in reversed(range(BANK_SUBS)):
        code += g.routine("bank_sub_%d" % k, g.chance(0.4), g.r(6, 20), ["rts"])
    table = "".join("        bra.w   bank_sub_%d\n" % k for k in range(BANK_SUBS))
    return "        .text\n        .org 0\ncode_start:\n" + table + assembly(code, g.data)


def make_source(seed, subs=64, passes=12):
    g = Gen(seed)
    code = g.program(subs)
    calls = []
    kick = "        move.b  d0, (0x%06X).l" % IO_WATCHDOG
    for i in range(subs):
        calls += [kick, "        jsr     (sub_%d).l" % i]
    for b in random.Random(seed).sample(range(BANKS), BANKS):
        calls.append("        move.b  #%d, (0x%06X).l" % (b, BANK_REGISTER))
        for k in range(BANK_SUBS):
            calls += [kick, "        jsr     (0x%06X).l" % (BANK_WINDOW + 4 * k)]
    calls.append("        move.b  #0, (0x%06X).l" % BANK_REGISTER)
    longs = (DATA_END - DATA_START) // 4
    src = HEADER.format(
        ssp=SSP_VALUE, seed=seed, ack=VIDEO_ACK, data=DATA_START, longs=longs, markers=MARKERS,
        usp=USP_VALUE, calls="\n".join(calls), passes=M_PASSES, npasses=passes,
        idle=IDLE_MARKER, idle_at=M_IDLE, wd=IO_WATCHDOG, zdiv=M_ZDIV, chk=M_CHK,
        trapv=M_TRAPV, vblanks=M_VBLANKS, fault=M_FAULT, fault_pc=M_FAULT_PC, fault_marker=FAULT_MARKER, traps=", ".join("trap_%d" % n for n in range(16)))
    src += assembly(code, g.data) + "        .balign 4\ndata_image:\n"
    rng = random.Random(seed * 7919 + 1)
    for _ in range(longs // 8):
        src += "        .long %s\n" % ", ".join("0x%08X" % rng.getrandbits(32) for _ in range(8))
    traps = {n: c for n, c in g.sub_cost.items() if n.startswith("trap_")}
    return src, [make_bank_source(seed, b, traps) for b in range(BANKS)]


def code_labels(elf):
    """The addresses of the labels between code_start and code_end of an assembled program."""
    syms = {}
    r = subprocess.run(["m68k-linux-gnu-nm", elf], capture_output=True, text=True, check=True)
    for line in r.stdout.splitlines():
        value, _, name = line.split()
        syms[name] = int(value, 16)
    start, end = syms["code_start"], syms["code_end"]
    return {a for a in syms.values() if start <= a < end and a % 2 == 0}


def write_entries(elfs, path):
    # The banked window's routines are made from bank 0: only its labels are entries there.
    addresses = sorted(set().union(*(code_labels(e) for e in elfs)))
    with open(path, "w") as f:
        f.writelines("%06X\n" % a for a in addresses)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--source", help="also write the generated program source here")
    ap.add_argument("--entries", help="also write the addresses of the code's labels here")
    ap.add_argument("out")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    src, banks = make_source(args.seed)
    if args.source:
        with open(args.source, "w") as f:
            f.write(src)
            for b, text in enumerate(banks):
                f.write("\n| ---- bank %d of the window at $%06X\n%s" % (b, BANK_WINDOW, text))
    for name, size in build_romset.DATA_FILES.items():
        build_romset.write(args.out, name, bytes(size))
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "random_code.s")
        with open(path, "w") as f:
            f.write(src)
        sysprog = build_romset.assemble(os.path.join(ROMS, "system", "sysprog.s"), 0xC00000,
                                        build_romset.SYSTEM_ROM_SIZE, tmp, "sysprog")
        game = bytearray(build_romset.assemble(path, 0, build_romset.PROGRAM_IMAGE_SIZE, tmp,
                                               "game"))
        bank_size = build_romset.PROG1_SIZE    # the banks follow the fixed megabyte
        for b, text in enumerate(banks):
            bank_path = os.path.join(tmp, "bank%d.s" % b)
            with open(bank_path, "w") as f:
                f.write(text)
            at = bank_size * (b + 1)
            game[at:at + bank_size] = build_romset.assemble(bank_path, BANK_WINDOW, bank_size,
                                                            tmp, "bank%d" % b)
        if args.entries:
            write_entries([os.path.join(tmp, "game.elf"), os.path.join(tmp, "bank0.elf")],
                          args.entries)
    build_romset.write(args.out, "sysprog-a.bin", build_romset.swap16(sysprog))
    build_romset.write(args.out, "swc12-prog1.bin",
                       build_romset.swap16(game[:build_romset.PROG1_SIZE]))
    build_romset.write(args.out, "swc12-prog2.bin",
                       build_romset.swap16(game[build_romset.PROG1_SIZE:]))


if __name__ == "__main__":
    main()
