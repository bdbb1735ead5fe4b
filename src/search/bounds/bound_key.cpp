// The bound key of a deck from bounds of its power, skill values and bonus:
// the live score and event points at those inputs (see dfs_bounds.cpp for
// why that bounds every deck they cover). The general formula reads the
// target, the live type, the order strategy and the couplings on every
// call; a search fixes all of them, so it takes its formula, one of the
// `picked_key` instances, once, and the general one stays for the rare
// modes and for debug builds to check every picked key against.
#include "search/bounds/bound_key.h"

#include <algorithm>
#include <cmath>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/event_points_bound.h"
#include "search/bounds/picked_key.h"

namespace vdz {
namespace {

// `slot_places_term` where the best skill leads and the free slots come in
// runs, each of cards from a range of its own (`SlotSkills::runs`). Per
// leading slot l: a placed leader's value is its own, a free one's at most
// the largest of its run's bounds; no other value is above the leader's, so
// each is capped at the leader's bound; the placed values meet their own
// slots' weights, and each run's values, largest first, its own slots'
// weights (the leader's aside), largest first. No matching of a run's cards
// with its slots sums to more: the run's cards' values, largest first, are
// each at most its bound of that rank, and in the leader's run the leader
// holds the largest, the others the rest. The largest over the leading
// slots bounds the deck's term.
i64 runs_places_term(const SuffixTables& t, const SlotSkills& v, usize d) {
    const PartialSums& sums = *v.sums;
    const FreeRuns& runs = *v.runs;
    i64 top = 0;
    for (usize l = 0; l < 5; ++l) {
        const std::array<i64, 5>& weight = t.slot_weight_e6[l];
        // The leader's run, and its value's bound.
        usize lead_run = runs.count;
        i64 leader = l < d ? sums.slot_skills[l] : 0;
        for (usize r = 0, s = d; r < runs.count && l >= d; s += runs.slots[r++]) {
            if (l < s + runs.slots[r]) {
                lead_run = r;
                leader = runs.values[r][0];
                break;
            }
        }
        i64 total = weight[l] * leader;
        for (usize s = 0; s < d; ++s)
            if (s != l) total += weight[s] * std::min<i64>(sums.slot_skills[s], leader);
        for (usize r = 0, s = d; r < runs.count; s += runs.slots[r++]) {
            std::array<i64, 5> own{};
            usize n = 0;
            for (usize q = s; q < s + runs.slots[r] && q < 5; ++q) {
                if (q == l) continue;
                // Largest first, by insertion: at most five weights.
                usize j = n++;
                for (; j > 0 && own[j - 1] < weight[q]; --j)
                    own[j] = own[j - 1];
                own[j] = weight[q];
            }
            const usize first = r == lead_run ? 1 : 0;
            for (usize j = 0; j < n; ++j)
                total += own[j] * std::min<i64>(runs.values[r][first + j], leader);
        }
        top = std::max(top, total);
    }
    return top;
}

}  // namespace

// Under a specific order outside the final chapter, the skill part of the
// multiplier (in the units of `paired` below) of the decks whose slots hold
// at most the values of `v`. No weight is negative, so a bound of each
// value at the weight it meets bounds the term.
//   - The first slot leads: it plays place 0 and the encore, and the others
//     follow by card id, so any of them may meet any of places 1 to 4; their
//     values and those weights paired largest first give the most any
//     matching can. Before the first slot is placed, none of this is known.
//   - The best skill leads: the leading slot l plays place 0 and the encore,
//     the first slot place l, every other slot its own place. Per l, the
//     free values meet the free slots' weights, paired largest first, and no
//     other value is above the leader's, so each is capped at the leader's
//     bound. The largest over the leading slots bounds the deck's term.
//     Where the free slots come in runs, `runs_places_term` pairs each
//     run's values with its own slots' weights.
// Out of line: few searches ask it, and inlined it crowds the registers of
// the keys that never do.
[[gnu::noinline]] i64 slot_places_term(const SuffixTables& t, const SlotSkills& v,
                                       bool first_slot_leads, u32 lead) {
    const PartialSums& sums = *v.sums;
    const usize d = std::min<usize>(sums.placed, 5);
    if (first_slot_leads) {
        if (d == 0) return INT64_MAX;
        std::array<i64, 4> rest{};
        usize n = 0;
        for (usize s = 1; s < d; ++s)
            rest[n++] = sums.slot_skills[s];
        for (usize j = 0; n < 4; ++j)
            rest[n++] = v.free[j];
        std::sort(rest.begin(), rest.end(), std::greater<i64>());
        const std::array<i64, 5>& others = t.free_slot_weights_e6[1][0];
        i64 total = t.slot_weight_e6[0][0] * std::min<i64>(sums.slot_skills[0], lead);
        for (usize j = 0; j < 4; ++j)
            total += others[j] * rest[j];
        return total;
    }
    if (v.runs != nullptr) return runs_places_term(t, v, d);
    i64 top = 0;
    for (usize l = 0; l < 5; ++l) {
        const std::array<i64, 5>& weight = t.slot_weight_e6[l];
        const bool placed_leader = l < d;
        const i64 leader = placed_leader ? sums.slot_skills[l] : v.free[0];
        i64 total = weight[l] * leader;
        for (usize s = 0; s < d; ++s)
            if (s != l) total += weight[s] * std::min<i64>(sums.slot_skills[s], leader);
        const std::array<i64, 5>& free = t.free_slot_weights_e6[d][l];
        const usize first = placed_leader ? 0 : 1;
        for (usize j = 0; j + d + first < 5; ++j)
            total += free[j] * std::min<i64>(v.free[first + j], leader);
        top = std::max(top, total);
    }
    return top;
}

double slot_coupled_bound(const BoundModel& m, const SuffixTables& t, const SlotSkills& slots) {
    std::array<const std::array<double, 5>*, 5> best{};
    if (slots.free_best != nullptr) {
        best = *slots.free_best;
    } else {
        best.fill(&m.slot_coupling.best[slots.row]);
    }
    const PartialSums& sums = *slots.sums;
    return slot_coupled_product_bound(m.slot_coupling, t, m.power_extra, sums.power_sum,
                                      sums.slot_skills, std::min<usize>(sums.placed, 5), best);
}

namespace {

// The live score of a deck of power `p` with skill values bounded by
// `skills`. The coefficients are the evaluator's weights
// times 1,000,000 rounded up, every division rounds up, and so does the
// last one, which also absorbs the rounding of the evaluator's
// floating-point steps (far below one point): the result is never below the
// evaluator's truncated score. The general formula; `picked_key` takes the
// same steps with the search's switches decided.
i64 live_score_bound(const BoundModel& m, u64 p, const SkillValues& skills, u32 lead_value,
                     double coupled, const SlotSkills* slots) {
    const SuffixTables& t = *m.suffix;
    const i64 power = static_cast<i64>(p);  // below 2^32
    const i64 s = i64{skills[0]} + skills[1] + skills[2] + skills[3] + skills[4];
    const i64 best = skills[0];
    VDZ_ASSERT(lead_value <= skills[0]);
    const i64 lead = lead_value;
    if (t.effective_live_type == LiveType::MYSEKAI) return 0;
    // Coefficients far beyond any song's could overflow the products below.
    if (!t.live_score_in_range) return INT32_MAX;
    i64 multiplier;
    switch (t.effective_live_type) {
        case LiveType::MULTI:
        case LiveType::CHEERFUL:
            if (t.teammate_score_up_given &&
                t.skill_order_choose_strategy != SkillOrderChooseStrategy::SPECIFIC) {
                // With the teammates' score up given, one activation is the
                // room leader's (4 v0 + S) / 5 and four are the teammates'
                // value (see `teammates_skill_e6`), and the encore is the
                // room leader's.
                const i64 leader5 = 4 * lead + s;
                const i64 skill = teammates_skill_e6(t, leader5) + t.skill_last_e6 * leader5;
                multiplier = t.base_score_e6 + ceil_div(skill, 500);
                break;
            }
            if (t.room_places_known) {
                // A specific order names which places read the room
                // leader's activation; the others read the teammates'.
                const i64 leader5 = 4 * lead + s;
                const i64 skill = (t.room_leader_places_e6 + t.skill_last_e6) * leader5 +
                                  t.teammate_places_e6 * t.teammate_score_up_x5;
                multiplier = t.base_score_e6 + ceil_div(skill, 500);
                break;
            }
            // Every activation is the room leader's (4 v0 + S) / 5 or the
            // teammates' fixed value.
            multiplier =
                t.base_score_e6 + t.skill_sum_e6 * std::max(t.teammate_score_up_x5, 4 * lead + s);
            break;
        case LiveType::SOLO:
        case LiveType::AUTO:
        case LiveType::CHALLENGE:
        case LiveType::CHALLENGE_AUTO:
            // A challenge live scores as a solo (or auto) one.
            if (t.skill_order_choose_strategy == SkillOrderChooseStrategy::AVERAGE) {
                // Five activations at the mean, then the leader's encore.
                multiplier = ceil_div(t.skill_first5_e6 * s, 500) + t.base_score_e6 +
                             ceil_div(t.skill_last_e6 * lead, 100);
                break;
            }
            [[fallthrough]];
        default:
            if (t.paired_skill_weights) {
                // Activations paired with the weights, the largest value with
                // the largest weight, sum to the most; each grows with its
                // value. The leader's encore is at most its value.
                i64 paired = t.skill_last_e6 * lead;
                for (usize i = 0; i < 5; ++i)
                    paired += t.paired_skill_e6[i] * skills[i];
                if (slots != nullptr && m.slot_places)
                    paired = std::min(paired,
                                      slot_places_term(t, *slots, m.first_slot_leads, lead_value));
                multiplier = t.base_score_e6 + ceil_div(paired, 100);
                break;
            }
            // Five activations none above the best skill value, and the
            // leader's encore.
            multiplier =
                t.base_score_e6 + ceil_div(t.skill_first5_e6 * best + t.skill_last_e6 * lead, 100);
            break;
    }
    const i64 room = t.teammate_power ? power + 4 * i64{*t.teammate_power} : 5 * power;
    // Inputs far beyond any game's values would overflow: no bound then.
    i64 product, raw;
    if (__builtin_mul_overflow(power, multiplier, &product)) return INT32_MAX;
    if (m.coupling.on && coupled < INFINITY) {
        const double c =
            coupled_product_bound(m.coupling, m.power_extra, p, skills[0], lead_value, coupled);
        if (c < static_cast<double>(product)) product = static_cast<i64>(c);
    }
    if (slot_coupled(m, slots)) {
        const double c = slot_coupled_bound(m, t, *slots);
        if (c < static_cast<double>(product)) product = static_cast<i64>(c);
    }
    if (__builtin_mul_overflow(product, i64{4}, &product) ||
        __builtin_add_overflow(room * static_cast<i64>(t.multi_term_e6), product, &raw)) {
        return INT32_MAX;
    }
    // The evaluator's score is a non-negative 32-bit signed value.
    return std::clamp<i64>(ceil_div(raw, 1'000'000), 0, INT32_MAX);
}

u64 pack(u64 high, u64 low) {
    return (high << 32) | low;
}

}  // namespace

void set_reachable_doubled_bonus(BoundModel& m, bool known, std::span<const u32> keys) {
    m.reachable_doubled_bonus.clear();
    if (!known || keys.empty()) return;
    m.reachable_doubled_bonus.resize(usize{keys.back()} + 1);
    usize next = 0;
    for (u32 h = 0; h <= keys.back(); ++h) {
        while (next < keys.size() && keys[next] <= h)
            ++next;
        m.reachable_doubled_bonus[h] = next == 0 ? h : keys[next - 1];
    }
}

u64 general_bound_key(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead,
                      u64 bonus, double coupled, const SlotSkills* slots) {
    const SuffixTables& t = *m.suffix;
    // Power with the honor power, under the cap when there is one.
    u64 p = power + m.power_extra;
    if (t.wl3_power_cap != 0) p = std::min<u64>(p, t.power_cap);
    p = std::min<u64>(p, UINT32_MAX);
    switch (t.target) {
        case Target::MYSEKAI: {
            const double steps = static_cast<double>(p / 45000 + 10);
            return saturating_cast<u32>((static_cast<double>(bonus) + 100.0) * steps * 500.0 /
                                        1000.0);
        }
        case Target::SCORE:
        case Target::BONUS:
            break;
        default:
            return UINT64_MAX;  // no depth-first search ranks by these
    }
    const i64 score = live_score_bound(m, p, skills, lead, coupled, slots);
    if (t.target == Target::BONUS)
        return pack(doubled_bonus_bound(m, bonus), static_cast<u64>(score));
    if (!m.has_event) return pack(static_cast<u64>(score), static_cast<u64>(score));
    return pack(event_points_bound(t, score, bonus), static_cast<u64>(score));
}

KeyShape key_shape(const BoundModel& m) {
    const SuffixTables& t = *m.suffix;
    // The general formula's switches in its order: the target, then the
    // live type, the teammates' score up and the order strategy.
    if (t.target != Target::SCORE && t.target != Target::BONUS) return {};
    if (t.effective_live_type == LiveType::MYSEKAI || !t.live_score_in_range) return {};
    LiveFormula f = t.paired_skill_weights ? LiveFormula::SOLO_PAIRED : LiveFormula::SOLO_TOP;
    switch (t.effective_live_type) {
        case LiveType::MULTI:
        case LiveType::CHEERFUL:
            if (t.teammate_score_up_given &&
                t.skill_order_choose_strategy != SkillOrderChooseStrategy::SPECIFIC) {
                f = LiveFormula::TEAMMATES_ANY_ORDER;
            } else if (t.room_places_known) {
                f = LiveFormula::TEAMMATES_AT_PLACES;
            } else {
                f = LiveFormula::ROOM_LEADER;
            }
            break;
        case LiveType::SOLO:
        case LiveType::AUTO:
        case LiveType::CHALLENGE:
        case LiveType::CHALLENGE_AUTO:
            if (t.skill_order_choose_strategy == SkillOrderChooseStrategy::AVERAGE)
                f = LiveFormula::SOLO_AVERAGE;
            break;
        default:
            break;
    }
    return {true, t.target == Target::BONUS, t.multi_term_e6 != 0, f};
}

BoundModel::KeyFormula pick_key_formula(const BoundModel& m) {
    return with_key_shape(
        key_shape(m),
        []<bool BonusTarget, bool RoomTerm, LiveFormula F>() {
            return BoundModel::KeyFormula{picked_key<BonusTarget, RoomTerm, F>};
        },
        [] { return BoundModel::KeyFormula{general_bound_key}; });
}

}  // namespace vdz
