// Each pair's rows are built backwards: a position's best is the next one's,
// raised by the card there where it carries the pair.
#include "search/kernels/last_card_masks.h"

#include <algorithm>

namespace vdz {

using namespace deck_shapes;

LastCardMasks last_card_masks(const CardPool& pool, std::span<const u16> candidates,
                              const std::vector<ShapePowers>& card_powers,
                              const std::vector<u32>& card_bonus_e3, const SkillCeilings& ceilings,
                              bool by_attr) {
    // Pairs are numbered in order of first appearance, found by a linear scan over those already
    // seen, so `pair_of[i]` indexes `t.masks`, `t.attrs` and `t.rows` alike.
    LastCardMasks t;
    const usize n = candidates.size();
    std::vector<usize> pair_of(n);  // by candidate position
    for (usize i = 0; i < n; ++i) {
        const u8 mask = pool.unit_mask(candidates[i]) & ALL_UNITS,
                 attr = by_attr ? pool.attr(candidates[i]) : NO_ATTR;
        usize k = 0;
        while (k < t.masks.size() && (t.masks[k] != mask || t.attrs[k] != attr))
            ++k;
        if (k == t.masks.size()) {
            t.masks.push_back(mask);
            t.attrs.push_back(attr);
        }
        pair_of[i] = k;
    }
    // Each row has n + 1 entries; entry n stays default (`any` false, all zeros) and ends the
    // backward fill.
    t.rows.assign(t.masks.size(), std::vector<LastCardMasks::Best>(n + 1));
    for (usize k = 0; k < t.masks.size(); ++k) {
        // Walking backwards makes each entry a running maximum over positions i..n-1: if only
        // positions 1 and 3 carry pair k, with bonuses 5 and 9, entries 0 to 3 hold 9 and entry 4
        // holds 0.
        for (usize i = n; i-- > 0;) {
            LastCardMasks::Best& b = t.rows[k][i];
            b = t.rows[k][i + 1];
            const u16 c = candidates[i];
            // The copy comes before this skip, so other pairs' positions still carry the later
            // best.
            if (pair_of[i] != k) continue;
            b.any = true;
            for (usize shape = 0; shape < SHAPE_COUNT; ++shape)
                b.power[shape] = std::max(b.power[shape], card_powers[c][shape]);
            b.bonus_e3 = std::max<u32>(b.bonus_e3, card_bonus_e3[c]);
            // `skill[0]` stays 0. Each entry is the card's skill value capped by its ceiling
            // within d distinct units.
            for (u32 d = 1; d < b.skill.size(); ++d)
                b.skill[d] = std::max(b.skill[d],
                                      std::min(pool.skill_value(c), ceilings.within_units(c, d)));
        }
    }
    return t;
}

}  // namespace vdz
