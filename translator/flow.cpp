#include "translator/flow.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace {

using op = m68k_op;

uint32_t sx8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
uint32_t sx16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }

// The fixed address of a control operand, where the instruction stream alone gives it.
bool fixed_address(const guest_insn& i, const m68k_operand& o, uint32_t* a) {
    uint32_t at = i.pc + 2u * o.ext_at;
    switch (o.mode) {
    case m68k_mode::abs_w: *a = sx16(i.ext(o.ext_at)); return true;
    case m68k_mode::abs_l: *a = i.ext(o.ext_at) << 16 | i.ext(o.ext_at + 1); return true;
    case m68k_mode::pc_disp: *a = at + sx16(i.ext(o.ext_at)); return true;
    default: return false;
    }
}

void classify(guest_insn& i) {
    const m68k_decoded& d = i.d;
    switch (d.op) {
    case op::bra:
    case op::bcc:
    case op::dbcc: {
        uint32_t base = i.pc + 2;
        uint32_t disp = d.op == op::dbcc || d.quick == 0 ? sx16(i.w[1]) : sx8(uint32_t(d.quick));
        i.target = base + disp;
        i.has_target = true;
        i.flow = d.op == op::bra ? flow_branch : flow_cond;
        break;
    }
    case op::bsr: {
        uint32_t disp = d.quick == 0 ? sx16(i.w[1]) : sx8(uint32_t(d.quick));
        i.target = i.pc + 2 + disp;
        i.has_target = true;
        i.flow = flow_exit_resume;
        break;
    }
    case op::jsr:
        i.has_target = fixed_address(i, d.src.mode != m68k_mode::none ? d.src : d.dst, &i.target);
        i.flow = flow_exit_resume;
        break;
    case op::jmp:
        i.has_target = fixed_address(i, d.src.mode != m68k_mode::none ? d.src : d.dst, &i.target);
        i.flow = flow_exit;
        break;
    case op::trap:
    case op::move_to_sr:
    case op::andi_sr:
    case op::ori_sr:
    case op::eori_sr: i.flow = flow_exit_resume; break;
    case op::rts:
    case op::rte:
    case op::rtr:
    case op::illegal:
    case op::illegal_insn:
    case op::line_a:
    case op::line_f: i.flow = flow_exit; break;
    case op::stop:
    case op::reset: i.flow = flow_interpret; break;
    default: i.flow = flow_next; break;
    }
}

// Instructions whose next address is where the guest resumes after an exception or a call:
// it is an entry of some routine.
bool resumes_at_next(const guest_insn& i) {
    switch (i.d.op) {
    case op::chk:
    case op::divu:
    case op::divs:
    case op::trapv: return true;
    default: return i.flow == flow_exit_resume || i.flow == flow_interpret;
    }
}

bool even_code(uint32_t a) { return !(a & 1) && image_region(a) != region_none && (a >> 24) == 0; }

struct reach_result {
    std::vector<uint32_t> insns;   // ascending
    std::vector<uint32_t> found;   // entries the code shows
};

// A routine holds at most this many instructions: past it (bytes that only decode, such as a
// zero-filled ROM reached by a wrong entry), the code still waiting becomes entries of routines
// of their own, so that no unit grows beyond what a compiler takes in reasonable time.
constexpr size_t routine_insn_limit = 8192;

reach_result reach(insn_cache& cache, uint32_t entry, bool single) {
    reach_result r;
    std::set<uint32_t> seen;
    std::deque<uint32_t> work{entry};
    while (!work.empty()) {
        uint32_t pc = work.front();
        work.pop_front();
        if (seen.count(pc)) continue;
        if (seen.size() >= routine_insn_limit) {
            r.found.push_back(pc);
            continue;
        }
        seen.insert(pc);
        const guest_insn& i = cache.get(pc);
        if (i.flow == flow_interpret) {
            // The routine ends before STOP or RESET; the guest resumes after it.
            r.found.push_back(i.next());
            if (!single && image_region(i.next()) == image_region(pc)) work.push_back(i.next());
            continue;
        }
        if (i.has_target && even_code(i.target) &&
            (i.flow == flow_exit_resume || i.flow == flow_exit))
            r.found.push_back(i.target);
        if (resumes_at_next(i) && even_code(i.next())) r.found.push_back(i.next());
        if (single) continue;
        if ((i.flow == flow_branch || i.flow == flow_cond) && branch_held(pc, i.target)) {
            work.push_back(i.target);
            if (i.target <= pc) r.found.push_back(i.target);   // budget exits land there
        }
        bool next = i.flow == flow_next || i.flow == flow_cond ||
                    (i.flow == flow_exit_resume && resumes_at_next(i));
        if (next && image_region(i.next()) == image_region(pc)) work.push_back(i.next());
    }
    r.insns.assign(seen.begin(), seen.end());
    return r;
}

}   // namespace

bool branch_held(uint32_t from, uint32_t target) {
    return even_code(target) && image_region(target) == image_region(from);
}

const guest_insn& insn_cache::get(uint32_t pc) {
    auto it = at.find(pc);
    if (it != at.end()) return it->second;
    guest_insn i;
    i.pc = pc;
    uint16_t w0 = 0;
    if (!image_word(*image, pc, &w0)) {
        i.readable = false;
    } else {
        i.d = m68k_decode(w0);
        i.w[0] = w0;
        i.length = m68k_instruction_length(i.d);
        for (unsigned k = 1; k <= i.d.ext_words && k < 5; k++)
            if (!image_word(*image, pc + 2 * k, &i.w[k])) i.readable = false;
    }
    if (!i.readable) {
        // Words that run past the code cannot be run as what they start: the illegal word.
        i.d = m68k_decode(0x4AFC);
        i.d.op = m68k_op::illegal;
        i.length = 2;
    }
    classify(i);
    return at.emplace(pc, i).first->second;
}

translation_plan plan_routines(insn_cache& cache, const std::set<uint32_t>& seeds, bool single) {
    translation_plan plan;
    std::unordered_map<uint32_t, reach_result> reached;
    std::deque<uint32_t> work;
    // STOP and RESET are the interpreter's: a routine entered there could only leave again
    // at once, so their addresses are never entries.
    auto add = [&](uint32_t e) {
        if (!even_code(e) || cache.get(e).flow == flow_interpret) {
            plan.dropped.insert(e);
            return;
        }
        if (plan.entries.insert(e).second) work.push_back(e);
    };
    for (uint32_t e : seeds) add(e);
    while (!work.empty()) {
        uint32_t e = work.front();
        work.pop_front();
        reach_result r = reach(cache, e, single);
        for (uint32_t f : r.found) add(f);
        reached.emplace(e, std::move(r));
    }

    // The entries with the largest reach become routines first; an entry that starts an
    // instruction of such a routine joins it, since all it reaches is held there already.
    std::vector<uint32_t> order(plan.entries.begin(), plan.entries.end());
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return reached[a].insns.size() > reached[b].insns.size();
    });
    std::set<uint32_t> assigned;
    for (uint32_t root : order) {
        if (assigned.count(root)) continue;
        routine rt;
        rt.root = root;
        rt.insns = reached[root].insns;
        if (!single) {
            for (uint32_t a : rt.insns)
                if (plan.entries.count(a) && !assigned.count(a)) rt.entries.push_back(a);
        } else {
            rt.entries.push_back(root);
        }
        for (uint32_t a : rt.entries) assigned.insert(a);
        plan.routines.push_back(std::move(rt));
    }
    std::sort(plan.routines.begin(), plan.routines.end(),
              [](const routine& a, const routine& b) { return a.entries[0] < b.entries[0]; });
    return plan;
}
