#!/usr/bin/env python3
"""Host instructions of the translated mix by guest instruction class, for
bench/callgrind_by_class.sh.

  callgrind_by_class.py CALLGRIND_OUT PCS UNITS_DIR PROGRAM GUEST

CALLGRIND_OUT is a callgrind output with --dump-instr=yes of PROGRAM (the benchmark built
with line tables in its units) running GUEST guest instructions; PCS the "pc count" lines of
its --count-pcs mode for the same passes; UNITS_DIR the folder of the generated units.
Each host instruction's cost goes to the unit line it came from, code inlined from the
headers to the unit line that holds it (the outermost place of its inline chain, by
addr2line); a guest instruction is its label line `L_XXXXXX: // <disassembly>` and the line
after it, and calls from its lines to functions outside the units count for it with all
they cost. Prints the table and, last, the
worst three classes on one line.
"""
import collections
import glob
import os
import re
import subprocess
import sys

LABEL = re.compile(r'^L_([0-9A-F]{6}): // (.*)$')
UNIT = re.compile(r'(?:^|/)unit_\d+\.cpp$')
CONDITIONS = {'t', 'f', 'hi', 'ls', 'cc', 'cs', 'hs', 'lo', 'ne', 'eq', 'vc', 'vs', 'pl', 'mi',
              'ge', 'lt', 'gt', 'le', 'ra'}


def instruction_class(disassembly):
    """The mnemonic with its size suffix; the conditional forms in one class each."""
    mnemonic = disassembly.split()[0]
    base = mnemonic.split('.')[0]
    if base.startswith('db') and base[2:] in CONDITIONS:
        return 'dbcc'
    if base not in ('bra', 'bsr') and base.startswith('b') and base[1:] in CONDITIONS:
        return 'bcc'
    if base.startswith('s') and base[1:] in CONDITIONS - {'ra'}:
        return 'scc'
    return mnemonic


def read_units(folder):
    """{(unit file name, line): guest address} for the two lines of each instruction, and
    {guest address: disassembly}."""
    lines, disassembly = {}, {}
    for path in sorted(glob.glob(os.path.join(folder, 'unit_*.cpp'))):
        name = os.path.basename(path)
        with open(path) as f:
            for number, text in enumerate(f, 1):
                m = LABEL.match(text.rstrip('\n'))
                if m:
                    pc = int(m.group(1), 16)
                    lines[(name, number)] = lines[(name, number + 1)] = pc
                    disassembly[pc] = m.group(2)
    return lines, disassembly


def read_callgrind(path, program):
    """From a callgrind output: the self cost (Ir) of each host instruction of PROGRAM, the
    function (callgrind's number) each is in, the calls made from them as (address, called
    function, cost of the call with all it calls), and the run's total."""
    costs = collections.Counter()
    function_of = {}
    calls = []
    names = {}
    total = None
    in_program = False
    function = callee = None
    call = False
    address = 0
    with open(path) as f:
        for text in f:
            c = text[0]
            if c.isdigit() or c in '+-*':
                fields = text.split()
                a = fields[0]
                if a[0] in '+-':
                    address += int(a)
                elif a != '*':
                    address = int(a, 0)
                ir = int(fields[2]) if len(fields) > 2 else 0
                if in_program and call:
                    calls.append((address, callee, ir))
                elif in_program:
                    costs[address] += ir
                    function_of[address] = function
                call = False
            elif text.startswith(('ob=', 'cob=')):
                # Objects are named once, where they first appear, for both kinds of line.
                m = re.match(r'c?ob=\((\d+)\)(?: (.*))?$', text.rstrip('\n'))
                if m.group(2) is not None:
                    names[m.group(1)] = m.group(2)
                if text[0] == 'o':
                    in_program = os.path.realpath(names.get(m.group(1), '')) == program
            elif text.startswith(('fn=', 'cfn=')):
                number = re.match(r'c?fn=\((\d+)\)', text).group(1)
                if text[0] == 'f':
                    function = number
                else:
                    callee = number
            elif text.startswith('calls='):
                call = True   # the next cost line is the call's
            elif text.startswith('totals:') or (text.startswith('summary:') and total is None):
                total = int(text.split()[1])
    return costs, function_of, calls, total


def unit_lines(program, addresses):
    """{address: (unit file name, line)} for the addresses whose outermost place is a unit."""
    query = ''.join('0x%x\n' % a for a in addresses)
    out = subprocess.run(['addr2line', '-i', '-a', '-e', program], input=query,
                         capture_output=True, text=True, check=True).stdout
    places = {}
    current, last = None, None
    for text in out.splitlines() + ['0x0']:
        if text.startswith('0x'):
            if current is not None and last is not None:
                file, _, line = last.partition(' ')[0].rpartition(':')
                if UNIT.search(file) and line.isdigit():
                    places[current] = (file.rsplit('/', 1)[-1], int(line))
            current, last = int(text, 16), None
        else:
            last = text
    return places


def main():
    callgrind_out, pcs_path, units_dir, program, run_guest = sys.argv[1:6]
    program = os.path.realpath(program)
    lines, disassembly = read_units(units_dir)
    costs, function_of, calls, total = read_callgrind(callgrind_out, program)
    places = unit_lines(program, sorted(costs))

    guest_by_pc = {}
    with open(pcs_path) as f:
        for text in f:
            pc, count = text.split()
            guest_by_pc[int(pc, 16)] = int(count)
    missing = sorted(pc for pc in guest_by_pc if pc not in disassembly)
    if missing:
        sys.exit('error: guest addresses ran that no unit translates: ' +
                 ' '.join('$%06X' % pc for pc in missing[:10]))

    # A host instruction on an instruction's lines is that instruction's, and so is what the
    # functions it calls outside the units cost; the rest of the routines' own code is their
    # frame; everything else ran in the dispatcher or under it.
    routines = {function_of[a] for a in costs if a in places}
    if not routines:
        sys.exit('error: no host instruction of %s is on a line of the units in %s (built '
                 'without line tables?)' % (program, units_dir))
    host_by_pc = collections.Counter()
    called_by_pc = collections.Counter()
    frame = 0
    for address, ir in costs.items():
        place = places.get(address)
        if place in lines:
            host_by_pc[lines[place]] += ir
        elif function_of[address] in routines:
            frame += ir
    for address, callee, ir in calls:
        if callee in routines or function_of.get(address) not in routines:
            continue
        place = places.get(address)
        if place in lines:
            host_by_pc[lines[place]] += ir
            called_by_pc[lines[place]] += ir
        else:
            frame += ir
    rest = total - sum(host_by_pc.values()) - frame

    guest = collections.Counter()
    host = collections.Counter()
    called = collections.Counter()
    for pc in set(guest_by_pc) | set(host_by_pc):
        name = instruction_class(disassembly[pc])
        guest[name] += guest_by_pc.get(pc, 0)
        host[name] += host_by_pc.get(pc, 0)
        called[name] += called_by_pc.get(pc, 0)
    guest_total = sum(guest.values())
    if guest_total != int(run_guest):
        sys.exit('error: the interpreter counted %d guest instructions, the translated run %s' %
                 (guest_total, run_guest))

    def row(name, g, h, c=''):
        per = '%.2f' % (h / g) if g else ''
        print('%-24s %12s %12s %10s %10s %7.1f%%' % (name, g, h, c, per, 100.0 * h / total))

    print('%-24s %12s %12s %10s %10s %8s' % ('class', 'guest insns', 'host insns', 'in calls',
                                              'per guest', 'share'))
    order = sorted(host, key=lambda n: (-host[n], n))
    for name in order:
        row(name, guest[name], host[name], called[name] or '')
    row('routine frame and exits', '', frame)
    row('dispatcher and the rest', '', rest)
    row('total', guest_total, total)
    worst = ', '.join('%s %.1f%% (%.1f per guest instruction)' %
                      (n, 100.0 * host[n] / total, host[n] / guest[n] if guest[n] else 0)
                      for n in order[:3])
    print('worst three classes: ' + worst)


if __name__ == '__main__':
    main()
