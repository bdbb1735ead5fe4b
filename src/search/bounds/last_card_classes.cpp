// A last card's bound by the classes it may come from: in a pool of few
// characters, a range of positions mostly holds cards of characters the
// deck already has, whose values the range's maxima would otherwise read.
// Each character has a table of its own cards' values, so the characters a
// deck may still take bound its last card as tightly as a range of those
// cards alone would.
#include <algorithm>
#include <bit>
#include <cmath>

#include "search/bounds/last_card_bound.h"

namespace vdz {

u64 LastCardBound::last_bound_of(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                                 u64 bonus_extra, u64 classes) const {
    if (!by_character_ || classes == ~u64{0})
        return last_bound(sums, placed_unit, begin, end, bonus_extra);
    // 1. The last card is of one class of `classes` that the range holds,
    // so of one of those classes' characters, and each of its parts is at
    // most the largest of that character's cards there, and so at most the
    // largest over those characters. Its power, as `power_bound` takes it
    // per deck shape: a deck fills a unit the placed cards share only with
    // a last card of that unit, so only where some class of the character
    // that the range holds has one, and then with at most the character's
    // largest power column (or variant without a shared attribute). So the
    // bound may exceed `last_bound` only where that holds a unit power of a
    // card without the unit, and is mostly below it.
    u64 power = 0;
    u32 skill = 0, bonus = 0;
    double coupled = -INFINITY;
    bool any = false;
    const u64 present = classes & masks_in(begin, end);
    for (u32 left = characters_; left != 0; left &= left - 1) {
        const usize c = static_cast<usize>(std::countr_zero(left));
        if ((classes_of_[c] & present) == 0) continue;
        const ClassValues t = character_tables_[character_table_[c]].max(begin, end);
        any = true;
        skill = std::max(skill, t.skill);
        bonus = std::max(bonus, t.bonus);
        coupled = std::max(coupled, t.coupled);
        bool shares = false;
        for (u64 held = classes_of_[c] & present; held != 0 && !shares; held &= held - 1)
            shares = (masks_[static_cast<usize>(std::countr_zero(held))] & sums.common_units) != 0;
        const u64 of_character = values_power(sums, placed_unit, t, shares);
        power = std::max(power, of_character);
    }
    if (!any) return 0;
    // 2. The key of those parts, as `last_bound` forms it.
    return values_key(sums, power, skill, bonus, coupled, bonus_extra, begin);
}

u64 LastCardBound::classes_bound(const PartialSums& sums, u64 placed_unit, u64 open, usize begin,
                                 usize end, u64 bonus_extra) const {
    // The last card is of one of the classes, so each of its parts is at
    // most the largest of its class's cards in the range, as `last_bound_of`
    // reads a character's, and so at most the largest over the classes;
    // its power, per deck shape, at most the largest its class's values
    // give; its skill value at most its ceiling in a deck of one card more,
    // which `sums` already holds for the placed cards.
    u64 power = 0;
    u32 skill = 0, bonus = 0;
    double coupled = -INFINITY;
    bool any = false;
    for (u64 left = open & masks_in(begin, end); left != 0; left &= left - 1) {
        const usize k = static_cast<usize>(std::countr_zero(left));
        const ClassValues t = mask_tables_[k].max(begin, end);
        any = true;
        skill = std::max(skill, t.skill);
        bonus = std::max(bonus, t.bonus);
        coupled = std::max(coupled, t.coupled);
        power = std::max(power,
                         values_power(sums, placed_unit, t, (masks_[k] & sums.common_units) != 0));
    }
    if (!any) return 0;
    return values_key(sums, power, skill, bonus, coupled, bonus_extra, begin);
}

u64 LastCardBound::values_power(const PartialSums& sums, u64 placed_unit, const ClassValues& t,
                                bool shares) const {
    // As `power_bound` takes it per deck shape, with the cards' largest
    // values `t`: a deck fills a unit the placed cards share only with a
    // last card of that unit (`shares` where one of those cards has one).
    const u64 plain = u64{sums.plain_power_sum} + t.plain;
    if (sums.plain()) return plain;
    if (sums.first_attr == 0xFF) return u64{sums.power_sum} + t.power;
    u64 none = plain;
    if (!sums.mixed_attrs) none = std::max(none, u64{sums.unitless_power_sum} + t.unitless);
    const u64 shared = shares ? placed_unit + (sums.mixed_attrs ? t.mixed : t.power) : 0;
    return std::min(u64{sums.power_sum} + t.power, std::max(none, shared));
}

u64 LastCardBound::values_key(const PartialSums& sums, u64 power, u32 skill, u32 bonus,
                              double coupled, u64 bonus_extra, usize begin) const {
    const BoundModel& m = *m_;
    const std::array<u32, 1> skills{skill};
    const u64 bonus_total = u64{sums.bonus_sum} + bonus + bonus_extra;
    const double coupled_total = m.coupling.on ? sums.coupled + coupled : INFINITY;
    const SkillValues merged = merge_skills(sums, skills, 1);
    return free_slots_key(m, sums, power, merged, lead_bound(sums, merged), bonus_total,
                          coupled_total, skills, 1, begin);
}

}  // namespace vdz
