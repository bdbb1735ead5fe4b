// Why the bound holds. Every deck has one shape j its leader allows (the
// units all five cards share, whether they share one attribute); each of
// its cards fits j and plays its variant p(c, j), so its power before the
// honor power and the cap is P = sum of p(c, j). Its event bonus in
// hundredths is E <= B0(j) + sum of b(c): b(c) a card's whole bonus (base
// and limited, whether counted or not), B0(j) the leader's honor and limit
// bonuses, its best support and the attribute bonus of the attribute counts
// shape j allows (one where its cards share the attribute, two to five
// otherwise). Then for any rate r >= 0,
//   ONE E + r P <= M(j) = sum over the deck's cards of (ONE b(c) + r p(c, j)),
// at most the leader's value and, per group, its largest over its cards
// that fit j, or per open group the largest of the groups still choosable.
// A deck in step s has a power of at least s x STEP with the honor power
// added and the cap applied, so P >= T(s) = s x STEP - honor power, and
//   E <= min(B(j), (M(j) - r T(s)) / ONE),
// B(j) the sum of the largest bonuses alone; its step is at most that of
// the largest power sum. Its key is at most the mysekai key at step s of
// that bonus, rounded up, and the bound is the largest over the steps and
// shapes. The rate is per leader and shape, near the rate at which its
// groups trade power for bonus, where the bound is tightest; any rate is
// sound.
#include "search/final_chapter/final_step_bound.h"

#include <algorithm>
#include <tuple>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/final_bound.h"

namespace vdz {
namespace {

// Mixed values are ONE x bonus + rate x power, rate = ONE x the bonus
// (hundredths) one power point is worth: exact integers, far within 64 bits
// (bonuses below 2^32, powers below 2^24, rates below 2^24).
constexpr i64 ONE = i64{1} << 16;
constexpr i64 MAX_RATE = i64{1} << 24;

// Whether `card` fits shape j of `set`: it counts for the shape's units and,
// in a shape sharing the attribute, has the leader's.
bool fits(const CardPool& pool, const LeaderShapeSet& set, u16 card, usize j) {
    const u8 units = set.units[j / 2];
    return (pool.unit_mask(card) & units) == units && (j % 2 == 0 || pool.attr(card) == set.attr);
}

// The rate of shape j: the middle one of its groups' trades, each the bonus
// a group's best-bonus card gains over its best-power card per power point
// it loses.
i64 shape_rate(const GroupSearchState& gs, usize j) {
    const CardPool& pool = *gs.pool;
    const LeaderShapes& shapes = *gs.shapes;
    std::vector<double> trades;
    for (const CharacterGroup& g : gs.groups) {
        i64 power_p = -1, power_b = 0, bonus_b = -1, bonus_p = 0;
        for (const u16 card : g.cards) {
            if (!fits(pool, shapes.shapes, card, j)) continue;
            const i64 p = shapes.card_shapes[card][j / 2][j % 2];
            const i64 b = 10 * i64{pool.event_bonus(card).total_x10()};
            if (p > power_p || (p == power_p && b > power_b))
                std::tie(power_p, power_b) = std::pair{p, b};
            if (b > bonus_b || (b == bonus_b && p > bonus_p))
                std::tie(bonus_b, bonus_p) = std::pair{b, p};
        }
        if (bonus_b > power_b && power_p > bonus_p)
            trades.push_back(static_cast<double>(bonus_b - power_b) /
                             static_cast<double>(power_p - bonus_p));
    }
    if (trades.empty()) return 0;
    const auto mid = trades.begin() + static_cast<std::ptrdiff_t>(trades.size() / 2);
    std::nth_element(trades.begin(), mid, trades.end());
    return std::clamp<i64>(static_cast<i64>(*mid * static_cast<double>(ONE)), 0, MAX_RATE);
}

void insert_top_four(std::array<i64, 4>& top, i64 v) {
    for (usize i = 0; i < 4; ++i)
        if (v > top[i]) std::swap(v, top[i]);
}

i64 top_sum(const std::array<i64, 4>& top, usize r) {
    i64 sum = 0;
    for (usize i = 0; i < r; ++i)
        sum += top[i];
    return sum;
}

// The bound of the decks of one shape whose largest bonus, power and mixed
// sums are these, above `best` only where it beats it.
u64 shape_key(const SuffixTables& t, const StepValues& sums, i64 rate, u64 best) {
    u64 power = static_cast<u64>(sums.power) + t.honor_power;
    if (t.wl3_power_cap != 0) power = std::min<u64>(power, t.power_cap);
    for (u64 step = power / MYSEKAI_POWER_STEP;; --step) {
        // No lower step beats `best` with at most the same bonus.
        if (mysekai_step_key(step, static_cast<u64>(sums.bonus)) <= best) break;
        const i64 least_power = static_cast<i64>(step * MYSEKAI_POWER_STEP) - t.honor_power;
        const i64 rest = sums.mixed - rate * least_power;
        const i64 bonus = std::min(sums.bonus, rest < 0 ? -1 : (rest + ONE - 1) / ONE);
        if (bonus >= 0) best = std::max(best, mysekai_step_key(step, static_cast<u64>(bonus)));
        if (step == 0) break;
    }
    return best;
}

}  // namespace

StepLeader step_leader(const GroupSearchState& gs) {
    StepLeader sl;
    const SuffixTables& t = *gs.tables;
    const LeaderShapes& shapes = *gs.shapes;
    if (t.target != Target::MYSEKAI || !shapes.shapes.known || shapes.card_shapes.empty() ||
        gs.groups.size() < 4) {
        return sl;
    }
    const CardPool& pool = *gs.pool;
    const SearchContext& c = *gs.context;
    const LeaderValues& l = gs.leader;
    const usize n = 2 * shapes.shapes.count;
    // 1. The leader's part per shape, and the rates.
    for (usize j = 0; j < n; ++j) {
        const u32 attr = !c.world_bloom ? 0
                         : j % 2 == 1   ? attribute_count_part(c, 1, 0)
                                        : attribute_count_part(c, 2, 3);
        sl.rate[j] = shape_rate(gs, j);
        StepValues& v = sl.leader[j];
        v.bonus = bonus_hundredths(l.bonus_x10 + l.limited_x10, l.support_x100, attr);
        v.power = shapes.leader_shape_power[j];
        v.mixed = ONE * v.bonus + sl.rate[j] * v.power;
    }
    // 2. Each group's largest values per shape.
    sl.groups.assign(gs.groups.size(), {});
    for (usize g = 0; g < gs.groups.size(); ++g)
        for (const u16 card : gs.groups[g].cards) {
            const i64 b = 10 * i64{pool.event_bonus(card).total_x10()};
            for (usize j = 0; j < n; ++j) {
                if (!fits(pool, shapes.shapes, card, j)) continue;
                const i64 p = shapes.card_shapes[card][j / 2][j % 2];
                StepValues& v = sl.groups[g][j];
                v.bonus = std::max(v.bonus, b);
                v.power = std::max(v.power, p);
                v.mixed = std::max(v.mixed, ONE * b + sl.rate[j] * p);
            }
        }
    // 3. The suffix tops.
    sl.suffix.assign(gs.groups.size() + 1, {});
    for (usize g = gs.groups.size(); g-- > 0;) {
        sl.suffix[g] = sl.suffix[g + 1];
        for (usize j = 0; j < n; ++j) {
            const StepValues& v = sl.groups[g][j];
            if (v.bonus < 0) continue;
            StepTop& top = sl.suffix[g][j];
            insert_top_four(top.bonus, v.bonus);
            insert_top_four(top.power, v.power);
            insert_top_four(top.mixed, v.mixed);
            top.count = static_cast<u8>(std::min(top.count + 1, 4));
        }
    }
    sl.shape_count = n;
    return sl;
}

u64 step_group_key(const GroupSearchState& gs, const std::array<usize, 4>& chosen, usize depth,
                   usize start) {
    const StepLeader* sl = gs.step;
    if (sl == nullptr || sl->shape_count == 0) return UINT64_MAX;
    VDZ_ASSERT(depth <= 4 && start < sl->suffix.size());
    const usize r = 4 - depth;
    u64 best = 0;
    for (usize j = 0; j < sl->shape_count; ++j) {
        const StepTop& open = sl->suffix[start][j];
        if (open.count < r) continue;
        StepValues sums = sl->leader[j];
        bool possible = true;
        for (usize k = 0; k < depth && possible; ++k) {
            const StepValues& v = sl->groups[chosen[k]][j];
            possible = v.bonus >= 0;
            sums.bonus += v.bonus;
            sums.power += v.power;
            sums.mixed += v.mixed;
        }
        if (!possible) continue;
        sums.bonus += top_sum(open.bonus, r);
        sums.power += top_sum(open.power, r);
        sums.mixed += top_sum(open.mixed, r);
        best = shape_key(*gs.tables, sums, sl->rate[j], best);
    }
    return best;
}

StepBound step_bound(const GroupSearchState& gs, const std::array<usize, 4>& order) {
    StepBound sb;
    const StepLeader* sl = gs.step;
    if (sl == nullptr || sl->shape_count == 0) return sb;
    for (usize j = 0; j < sl->shape_count; ++j) {
        // Position 4: the leader alone.
        sb.open[4][j] = sl->leader[j];
        for (usize q = 4; q-- > 0;) {
            const StepValues& v = sl->groups[order[q]][j];
            StepValues& out = sb.open[q][j];
            out = sb.open[q + 1][j];
            if (out.bonus < 0 || v.bonus < 0) {
                out.bonus = -1;
                continue;
            }
            out.bonus += v.bonus;
            out.power += v.power;
            out.mixed += v.mixed;
        }
    }
    sb.valid = true;
    return sb;
}

StepPlaced step_with(const GroupSearchState& gs, const StepPlaced& placed, u16 card) {
    const StepLeader& sl = *gs.step;
    const CardPool& pool = *gs.pool;
    const LeaderShapeSet& set = gs.shapes->shapes;
    const ShapeSums& own = gs.shapes->card_shapes[card];
    StepPlaced out = placed;
    const i64 b = 10 * i64{pool.event_bonus(card).total_x10()};
    out.bonus += b;
    out.attrs |= static_cast<u8>(1u << (pool.attr(card) & 7u));
    for (usize j = 0; j < sl.shape_count; ++j) {
        if (!fits(pool, set, card, j)) {
            out.shapes &= ~(1u << j);
            continue;
        }
        const i64 p = own[j / 2][j % 2];
        out.power[j] += p;
        out.mixed[j] += ONE * b + sl.rate[j] * p;
    }
    return out;
}

StepPlaced step_placed(const GroupSearchState& gs, const DeckSlots& deck, usize d) {
    StepPlaced out;
    for (usize i = 1; i <= d; ++i)
        out = step_with(gs, out, deck[i]);
    return out;
}

u64 step_key(const StepBound& sb, const GroupSearchState& gs, const StepPlaced& placed, usize p,
             u32 support_x100) {
    if (!sb.valid) return UINT64_MAX;
    VDZ_ASSERT(p <= 4);
    const StepLeader& sl = *gs.step;
    // The placed cards take support entries away: the node's support, where
    // below the leader's best, lowers every deck's bonus by the difference.
    const i64 support_cut = std::min<i64>(i64{support_x100} - i64{gs.leader.support_x100}, 0);
    // A deck whose cards do not share one attribute has at least two and at
    // most the placed ones' and one per open group: where the placed cards
    // repeat attributes, fewer than the five the leader's part counts.
    const SearchContext& c = *gs.context;
    const u8 attrs = static_cast<u8>(placed.attrs | (1u << (gs.pool->attr(gs.leader.card) & 7u)));
    const usize pc = bit_count(attrs), open_groups = 4 - p;
    const bool mixed_attrs = pc >= 2 || open_groups > 0;
    i64 attr_cut = 0;
    if (c.world_bloom && mixed_attrs) {
        const u32 most = pc >= 2 ? attribute_count_part(c, pc, open_groups)
                                 : attribute_count_part(c, 2, open_groups - 1);
        attr_cut = 100 * (i64{most} - i64{attribute_count_part(c, 2, 3)});
    }
    u64 best = 0;
    for (usize j = 0; j < sl.shape_count; ++j) {
        const StepValues& open = sb.open[p][j];
        if (!((placed.shapes >> j) & 1u) || open.bonus < 0) continue;
        if (j % 2 == 0 && !mixed_attrs) continue;
        const i64 cut = support_cut + (j % 2 == 0 ? attr_cut : 0);
        StepValues sums;
        sums.bonus = open.bonus + placed.bonus + cut;
        sums.power = open.power + placed.power[j];
        sums.mixed = open.mixed + placed.mixed[j] + ONE * cut;
        best = shape_key(*gs.tables, sums, sl.rate[j], best);
    }
    return best;
}

}  // namespace vdz
