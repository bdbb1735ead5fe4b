// A last card's bound by the classes it may come from: in a pool of few
// characters, a range of positions mostly holds cards of characters the
// deck already has, whose values the range's maxima would otherwise read.
// Each class (a unit mask and a character) has tables of its own cards'
// values, so the classes of the characters a deck may still take bound its
// last card as tightly as a range of those cards alone would.
#include <algorithm>
#include <bit>
#include <cmath>

#include "common/check.h"
#include "search/bounds/last_card_bound.h"

namespace vdz {

u64 LastCardBound::last_bound_of(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                                 u64 bonus_extra, u64 classes) const {
    if (!by_character_ || classes == ~u64{0})
        return last_bound(sums, placed_unit, begin, end, bonus_extra);
    // 1. The last card is of one class of `classes` that the range holds,
    // so each of its parts is at most the largest of that class's cards
    // there, and so at most the largest over those classes. Its power, as
    // `power_bound` takes it per deck shape: a deck that fills a unit the
    // placed cards share has a last card of that unit, which the class's
    // mask tells, so the shapes of units the mask lacks are no deck's.
    const BoundModel& m = *m_;
    u64 power = 0;
    u32 skill = 0, bonus = 0;
    double coupled = -INFINITY;
    bool any = false;
    for (u64 left = classes & masks_in(begin, end); left != 0; left &= left - 1) {
        const usize k = static_cast<usize>(std::countr_zero(left));
        const ClassValues t = mask_tables_[k].max(begin, end);
        any = true;
        skill = std::max(skill, t.skill);
        bonus = std::max(bonus, t.bonus);
        coupled = std::max(coupled, t.coupled);
        u64 of_class = u64{sums.plain_power_sum} + t.plain;
        if (!sums.plain() && sums.first_attr == 0xFF) {
            of_class = u64{sums.power_sum} + t.power;
        } else if (!sums.plain()) {
            u64 none = of_class;
            if (!sums.mixed_attrs) none = std::max(none, u64{sums.unitless_power_sum} + t.unitless);
            u64 shared = 0;
            if ((sums.common_units & masks_[k]) != 0)
                shared = placed_unit + (sums.mixed_attrs ? t.mixed : t.power);
            of_class = std::min(u64{sums.power_sum} + t.power, std::max(none, shared));
        }
        power = std::max(power, of_class);
    }
    if (!any) return 0;
    // 2. The key of those parts, as `last_bound` forms it.
    const std::array<u32, 1> skills{skill};
    const u64 bonus_total = u64{sums.bonus_sum} + bonus + bonus_extra;
    const double coupled_total = m.coupling.on ? sums.coupled + coupled : INFINITY;
    const SkillValues merged = merge_skills(sums, skills, 1);
    const u64 key = free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus_total,
                                   coupled_total, skills, 1, begin);
    VDZ_ASSERT(key <= last_bound(sums, placed_unit, begin, end, bonus_extra));
    return key;
}

}  // namespace vdz
