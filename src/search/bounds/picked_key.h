// The bound key's formulas a search picks once for its target, live type
// and order strategy (`pick_key_formula`): each takes the general formula's
// steps with the search's switches decided. Inline, so that a bound that
// asks many keys of one search may take its formula's steps in its own
// (`with_key_shape`).
#pragma once

#include <algorithm>
#include <cmath>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/bound_key.h"
#include "search/bounds/dfs_coupling.h"
#include "search/bounds/event_points_bound.h"

namespace vdz {

// `general_bound_key`'s term of the slots' places (bound_key.cpp).
i64 slot_places_term(const SuffixTables& t, const SlotSkills& v, bool first_slot_leads, u32 lead);

// Whether the slot coupling bounds the decks of `slots`: the search's
// bounds read the slots' places, and `slots` says where its free cards come
// from.
inline bool slot_coupled(const BoundModel& m, const SlotSkills* slots) {
    return m.slot_places && m.slot_coupling.on && slots != nullptr &&
           (slots->row != SIZE_MAX || slots->free_best != nullptr);
}

// That bound of P x M: each free slot's card from `slots->free_best`'s row
// where given, else from `slots->row` on.
double slot_coupled_bound(const BoundModel& m, const SuffixTables& t, const SlotSkills& slots);

// The live formulas of the general one's switch, each a search's for good.
enum class LiveFormula : u8 {
    TEAMMATES_ANY_ORDER,  // multi or cheerful, teammates' score up, no specific order
    TEAMMATES_AT_PLACES,  // the same under a specific order naming the places
    ROOM_LEADER,          // multi or cheerful otherwise
    SOLO_AVERAGE,         // solo-formula lives at the mean order
    SOLO_PAIRED,          // solo-formula lives pairing values with weights
    SOLO_TOP,             // solo-formula lives otherwise
};

// `ceil_div` of a divisor above 0, unsigned where the dividend is not
// negative: the same quotient in fewer steps.
[[gnu::always_inline]] inline i64 ceil_div_fast(i64 num, i64 den) {
    if (num < 0) return num / den;
    return static_cast<i64>((static_cast<u64>(num) + static_cast<u64>(den - 1)) /
                            static_cast<u64>(den));
}

// The multiplier of `live_score_bound`'s switch under formula F, step for
// step.
template <LiveFormula F>
[[gnu::always_inline]] inline i64 picked_multiplier(const BoundModel& m, const SuffixTables& t,
                                                    const SkillValues& skills, u32 lead_value,
                                                    const SlotSkills* slots) {
    const i64 lead = lead_value;
    const auto sum = [&] { return i64{skills[0]} + skills[1] + skills[2] + skills[3] + skills[4]; };
    if constexpr (F == LiveFormula::TEAMMATES_ANY_ORDER) {
        const i64 leader5 = 4 * lead + sum();
        const i64 skill = teammates_skill_e6(t, leader5) + t.skill_last_e6 * leader5;
        return t.base_score_e6 + ceil_div_fast(skill, 500);
    } else if constexpr (F == LiveFormula::TEAMMATES_AT_PLACES) {
        const i64 leader5 = 4 * lead + sum();
        const i64 skill = (t.room_leader_places_e6 + t.skill_last_e6) * leader5 +
                          t.teammate_places_e6 * t.teammate_score_up_x5;
        return t.base_score_e6 + ceil_div_fast(skill, 500);
    } else if constexpr (F == LiveFormula::ROOM_LEADER) {
        return t.base_score_e6 +
               t.skill_sum_e6 * std::max(t.teammate_score_up_x5, 4 * lead + sum());
    } else if constexpr (F == LiveFormula::SOLO_AVERAGE) {
        return ceil_div_fast(t.skill_first5_e6 * sum(), 500) + t.base_score_e6 +
               ceil_div_fast(t.skill_last_e6 * lead, 100);
    } else if constexpr (F == LiveFormula::SOLO_PAIRED) {
        i64 paired = t.skill_last_e6 * lead;
        for (usize i = 0; i < 5; ++i)
            paired += t.paired_skill_e6[i] * skills[i];
        if (slots != nullptr && m.slot_places)
            paired = std::min(paired, slot_places_term(t, *slots, m.first_slot_leads, lead_value));
        return t.base_score_e6 + ceil_div_fast(paired, 100);
    } else {
        const i64 best = skills[0];
        return t.base_score_e6 +
               ceil_div_fast(t.skill_first5_e6 * best + t.skill_last_e6 * lead, 100);
    }
}

// `general_bound_key` for a search whose target ranks by the live score
// (or by the bonus, then the live score), whose live type scores in range
// under formula F, with a room term or none: the same steps without the
// switches the search fixed.
template <bool BonusTarget, bool RoomTerm, LiveFormula F>
inline u64 picked_key(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead_value,
                      u64 bonus, double coupled, const SlotSkills* slots) {
    const SuffixTables& t = *m.suffix;
    VDZ_ASSERT(lead_value <= skills[0]);
    const u64 p = std::min<u64>(power + m.power_extra, m.power_limit);
    const i64 pw = static_cast<i64>(p);  // below 2^32
    const i64 multiplier = picked_multiplier<F>(m, t, skills, lead_value, slots);
    i64 score = INT32_MAX, product, raw;
    if (!__builtin_mul_overflow(pw, multiplier, &product)) {
        if (m.coupling.on && coupled < INFINITY) {
            // The rounded-up bound is at least the square: where that is not
            // below the product, neither is the bound, which then leaves
            // the product as it is.
            const double square = coupled_square(m.coupling, m.coupled_power_extra, p, skills[0],
                                                 lead_value, coupled);
            if (square < static_cast<double>(product)) {
                const double c = coupled_rounded_up(square);
                if (c < static_cast<double>(product)) product = static_cast<i64>(c);
            }
        }
        if (slot_coupled(m, slots)) {
            const double c = slot_coupled_bound(m, t, *slots);
            if (c < static_cast<double>(product)) product = static_cast<i64>(c);
        }
        // Lives of no room term (all but multi and cheerful ones) add 0.
        i64 room_term = 0;
        if constexpr (RoomTerm)
            room_term =
                (m.room_power_factor * pw + m.room_teammates) * static_cast<i64>(t.multi_term_e6);
        if (!__builtin_mul_overflow(product, i64{4}, &product) &&
            !__builtin_add_overflow(room_term, product, &raw)) {
            score = std::clamp<i64>(ceil_div_fast(raw, 1'000'000), 0, INT32_MAX);
        }
    }
    u64 key;
    if constexpr (BonusTarget) {
        key = (doubled_bonus_bound(m, bonus) << 32) | static_cast<u64>(score);
    } else {
        const u64 high =
            m.has_event ? event_points_bound(t, score, bonus) : static_cast<u64>(score);
        key = (high << 32) | static_cast<u64>(score);
    }
    VDZ_ASSERT(key == general_bound_key(m, power, skills, lead_value, bonus, coupled, slots));
    return key;
}

// Which formula a search takes: a picked one (its target ranks by the live
// score, or by the bonus and then the live score, and its live type scores
// in range), or the general one.
struct KeyShape {
    bool picked = false;
    bool bonus_target = false;
    bool room_term = false;  // multi and cheerful lives
    LiveFormula formula = LiveFormula::SOLO_TOP;
};
KeyShape key_shape(const BoundModel& m);

// `picked.template operator()<BonusTarget, RoomTerm, F>()` of the search's
// picked formula, or `general()` where it takes the general one.
template <class Picked, class General>
auto with_key_shape(const KeyShape& s, Picked&& picked, General&& general) {
    if (!s.picked) return general();
    const auto of = [&]<bool BonusTarget, bool RoomTerm>() {
        switch (s.formula) {
            case LiveFormula::TEAMMATES_ANY_ORDER:
                return picked
                    .template operator()<BonusTarget, RoomTerm, LiveFormula::TEAMMATES_ANY_ORDER>();
            case LiveFormula::TEAMMATES_AT_PLACES:
                return picked
                    .template operator()<BonusTarget, RoomTerm, LiveFormula::TEAMMATES_AT_PLACES>();
            case LiveFormula::ROOM_LEADER:
                return picked
                    .template operator()<BonusTarget, RoomTerm, LiveFormula::ROOM_LEADER>();
            case LiveFormula::SOLO_AVERAGE:
                return picked
                    .template operator()<BonusTarget, RoomTerm, LiveFormula::SOLO_AVERAGE>();
            case LiveFormula::SOLO_PAIRED:
                return picked
                    .template operator()<BonusTarget, RoomTerm, LiveFormula::SOLO_PAIRED>();
            case LiveFormula::SOLO_TOP:
                break;
        }
        return picked.template operator()<BonusTarget, RoomTerm, LiveFormula::SOLO_TOP>();
    };
    if (s.bonus_target)
        return s.room_term ? of.template operator()<true, true>()
                           : of.template operator()<true, false>();
    return s.room_term ? of.template operator()<false, true>()
                       : of.template operator()<false, false>();
}

// `bound_key` under formula F as a key type (`ModelKey`): the picked
// formula's steps, taken in the bound's own.
template <bool BonusTarget, bool RoomTerm, LiveFormula F>
struct PickedKey {
    static u64 key(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead, u64 bonus,
                   double coupled, const SlotSkills* slots) {
        VDZ_ASSERT(m.key_formula == (picked_key<BonusTarget, RoomTerm, F>));
        if (below_score_up_floor(m, skills, lead)) return 0;
        return picked_key<BonusTarget, RoomTerm, F>(m, power, skills, lead, bonus, coupled, slots);
    }
};

// `of.template operator()<Key>()` of the search's key type: its picked
// formula's, or `ModelKey` where it takes the general one.
template <class Of>
auto with_key_type(const KeyShape& s, Of&& of) {
    return with_key_shape(
        s,
        [&]<bool BonusTarget, bool RoomTerm, LiveFormula F>() {
            return of.template operator()<PickedKey<BonusTarget, RoomTerm, F>>();
        },
        [&] { return of.template operator()<ModelKey>(); });
}

}  // namespace vdz
