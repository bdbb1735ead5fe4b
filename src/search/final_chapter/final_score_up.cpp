// The score-up lower bound of the final-chapter card search. The evaluator
// reads a unit-count skill at the deck's own count of its unit, so a card is
// bounded by its ceiling and by its value for the most cards of its unit a
// deck can still hold: the placed cards' units and one card per open group.
#include "search/final_chapter/final_score_up.h"

#include <algorithm>
#include <optional>

#include "search/bounds/final_bound.h"
#include "search/final_chapter/final_card_search.h"
#include "search/final_chapter/final_group_search.h"
#include "search/final_chapter/final_groups.h"

namespace vdz {
namespace {

// The least sum of the values of the leader's four other cards with which a
// deck of at most `most[u]` cards of each unit u can reach the lower bound,
// the leader at its largest there; by bisection, as the test is monotone in
// the sum and four values of a byte never pass 1020.
i64 least_score_up_sum(const GroupSearchState& gs, const UnitCounts& most) {
    const LeaderValues& l = gs.leader;
    const u32 lead = std::min<u32>(l.score_up_skill, skill_up_to(l.skill_by_count, most));
    i64 low = 0, high = 1 << 11;
    while (low < high) {
        const i64 mid = (low + high) / 2;
        if (score_up_reachable(*gs.context, static_cast<u32>(mid) + lead, lead)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// How many of a group's score-up levels, from the first, hold cards whose
// ceiling is at least `least`: the levels' least ceilings fall.
usize levels_reaching(const std::vector<ScoreUpLevel>& levels, i64 least) {
    usize n = levels.size();
    while (n > 0 && i64{levels[n - 1].least} < least)
        --n;
    return n;
}

}  // namespace

u32 score_up_in(const GroupSearchState& gs, u16 c, const UnitCounts& most) {
    return std::min<u32>(gs.score_up_skill[c], skill_up_to(gs.skill_by_count[c], most));
}

u32 placed_score_up(const GroupSearchState& gs, const DeckSlots& deck, usize n,
                    const UnitCounts& most) {
    u32 sum = 0;
    for (usize k = 1; k <= n; ++k)
        sum += score_up_in(gs, deck[k], most);
    return sum;
}

void set_score_up_table(const GroupSearchState& gs, const std::array<usize, 4>& order,
                        ChosenGroupTable& t) {
    // Each group's ceiling is read in a deck of the leader and one card of
    // each group.
    if (!gs.context->multi_live_score_up_lower_bound) return;
    UnitCounts most{};
    for (usize u = 0; u < most.size(); ++u)
        most[u] = static_cast<u8>(std::min<u32>(
            ((gs.pool->unit_mask(gs.leader.card) >> u) & 1u) + t.open_units[0][u], 5));
    std::array<u32, 4>& ceiling = t.score_up_ceiling;
    for (usize p = 4; p-- > 0;) {
        const CharacterGroup& g = gs.groups[order[p]];
        ceiling[p] = group_score_up_bound(g, most);
        t.score_up_skill_sum[p] = t.score_up_skill_sum[p + 1] + ceiling[p];
        const i64 free =
            g.score_up_levels.empty() ? 0 : i64{ceiling[p]} - i64{g.score_up_levels.back().least};
        t.score_up_free[p] = std::max(t.score_up_free[p + 1], free);
    }
    t.score_up_need = least_score_up_sum(gs, most);
    // A group that gives the leader's unit a card gives up at most the gap
    // between its ceiling and its best of that unit: the m smallest gaps of
    // the groups from p on leave the largest sum.
    const u8 unit = gs.leader.skill_by_count.unit;
    for (usize p = 0; p < 5; ++p) {
        std::array<u32, 4> gaps{};
        usize n = 0;
        for (usize q = p; q < 4; ++q) {
            const CharacterGroup& g = gs.groups[order[q]];
            if (unit < CardPool::UNIT_SLOTS && ((g.units >> unit) & 1u))
                gaps[n++] = ceiling[q] - std::min(ceiling[q], g.max_score_up_skill_by_unit[unit]);
        }
        for (usize i = 1; i < n; ++i)
            for (usize j = i; j > 0 && gaps[j] < gaps[j - 1]; --j)
                std::swap(gaps[j], gaps[j - 1]);
        t.leader_unit_groups[p] = static_cast<u8>(n);
        t.score_up_with_leader_unit[p][0] = t.score_up_skill_sum[p];
        for (usize m = 1; m <= n; ++m)
            t.score_up_with_leader_unit[p][m] = t.score_up_with_leader_unit[p][m - 1] - gaps[m - 1];
    }
}

// If m of the open groups give a card of the leader's unit, the leader's
// value is at most its value at that many cards and the groups' ceilings at
// most their sum for m; every m is tried.
bool score_up_open(const GroupSearchState& gs, const ChosenGroupTable& t, usize p, u32 others,
                   u32 unit_cards) {
    const SearchContext& c = *gs.context;
    if (!c.multi_live_score_up_lower_bound) return true;
    const LeaderValues& l = gs.leader;
    for (usize m = 0; m <= t.leader_unit_groups[p]; ++m) {
        const u32 lead = std::min<u32>(l.score_up_skill,
                                       l.skill_by_count.up_to[std::min<u32>(unit_cards + m, 5)]);
        if (score_up_reachable(c, others + lead + t.score_up_with_leader_unit[p][m], lead))
            return true;
    }
    return false;
}

// A deck reaching the lower bound holds a card of each open group q whose
// ceiling, with the placed cards' `others` and every other open group's
// ceiling, reaches the least sum the bound needs (each value at least the
// evaluator's, the leader at its largest, and the bound's test monotone in
// the sum): the cards of the levels down to the last that does. The table's
// values, read at the leader's and every group's most cards of each unit,
// bound those at the node. Each group's maxima over those cards bound its
// card, so their sums bound the open groups' part of the deck.
std::optional<OpenGroupSums> narrowed_open_sums(const GroupSearchState& gs,
                                                const std::array<usize, 4>& order,
                                                const ChosenGroupTable& t, usize d, u32 others) {
    if (!gs.context->multi_live_score_up_lower_bound || d >= 4 || gs.shapes->level_powers.empty() ||
        gs.groups[order[d]].score_up_levels.empty())
        return std::nullopt;
    OpenGroupSums o;
    // The sum's surplus over the least one: a card of group q must have a
    // ceiling of at least the group's ceiling less the surplus.
    const i64 surplus = i64{others} + t.score_up_skill_sum[d] - t.score_up_need;
    if (surplus < 0) {
        o.reachable = false;
        return o;
    }
    if (surplus >= t.score_up_free[d]) return std::nullopt;
    std::array<usize, 4> level{};
    for (usize q = d; q < 4; ++q) {
        const usize n = levels_reaching(gs.groups[order[q]].score_up_levels,
                                        i64{t.score_up_ceiling[q]} - surplus);
        if (n == 0) {
            o.reachable = false;
            return o;
        }
        level[q] = n - 1;
    }
    // Each value also at most the group's own, which bounds every card.
    const LeaderShapeSet& set = gs.shapes->shapes;
    for (usize q = d; q < 4; ++q) {
        const CharacterGroup& g = gs.groups[order[q]];
        const ScoreUpLevel& v = g.score_up_levels[level[q]];
        const LeaderShapes::LevelPowers& w = gs.shapes->level_powers[order[q]][level[q]];
        const std::array<u32, 16>& entries = gs.shapes->group_shapes[order[q]];
        o.plain += v.plain_power;
        o.shared += std::min(w.shared, gs.shapes->shared_power[order[q]]);
        o.base_x10 += v.base_x10;
        o.bonus_and_limited_x10 += v.bonus_and_limited_x10;
        insert_top_five(o.limited_x10, v.limited_x10);
        for (usize k = 0; k < set.count; ++k)
            for (usize f = 0; f < 2; ++f)
                o.shapes[k][f] += std::min(w.shaped[2 * k + f], entries[2 * k + f]);
    }
    return o;
}

PartReach score_up_part(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                        ChosenGroupsPart& part) {
    const LeaderShapes& shapes = *gs.shapes;
    if (!gs.context->multi_live_score_up_lower_bound || shapes.level_powers.empty())
        return PartReach::ALL;
    // As `open_group_sums` with nothing placed, in a deck of these groups.
    std::array<u32, 4> ceiling{};
    i64 surplus = -least_score_up_sum(gs, part.most);
    for (usize k = 0; k < 4; ++k) {
        ceiling[k] = group_score_up_bound(gs.groups[chosen[k]], part.most);
        surplus += ceiling[k];
    }
    if (surplus < 0) return PartReach::NONE;
    std::array<usize, 4> level{};
    bool restricted = false;
    for (usize k = 0; k < 4; ++k) {
        const std::vector<ScoreUpLevel>& levels = gs.groups[chosen[k]].score_up_levels;
        const usize n = levels_reaching(levels, i64{ceiling[k]} - surplus);
        if (n == 0) return PartReach::NONE;
        level[k] = n - 1;
        restricted = restricted || n < levels.size();
    }
    if (!restricted) return PartReach::ALL;
    part.plain = part.shared = part.bonus = part.bonus_and_limited = 0;
    part.limited = {};
    part.shaped = shapes.leader_shape_power;
    for (usize k = 0; k < 4; ++k) {
        const usize g = chosen[k];
        const ScoreUpLevel& v = gs.groups[g].score_up_levels[level[k]];
        const LeaderShapes::LevelPowers& w = shapes.level_powers[g][level[k]];
        part.plain += v.plain_power;
        part.shared += std::min(w.shared, shapes.shared_power[g]);
        part.bonus += v.base_x10;
        part.bonus_and_limited += v.bonus_and_limited_x10;
        insert_top_five(part.limited, v.limited_x10);
        for (usize j = 0; j < 2 * shapes.shapes.count; ++j)
            part.shaped[j] += std::min(w.shaped[j], shapes.group_shapes[g][j]);
    }
    return PartReach::SOME;
}

u32 leader_unit_cards(const GroupSearchState& gs, const CardSearchState& s, u8 more) {
    const u8 unit = gs.leader.skill_by_count.unit;
    if (unit >= s.unit_cards.size()) return 0;
    return s.unit_cards[unit] + ((more >> unit) & 1u);
}

bool score_up_cuts_hold(const GroupSearchState& gs, const std::array<usize, 4>& order,
                        const ChosenGroupTable& t, const DeckSlots& deck) {
    CardSearchState s = root_card_state(gs, t.open_units[0]);
    for (usize d = 0; d <= 4; ++d) {
        UnitCounts most{};
        for (usize u = 0; u < most.size(); ++u)
            most[u] = static_cast<u8>(std::min(s.unit_cards[u] + t.open_units[d][u], 5));
        if (!score_up_open(gs, t, d, placed_score_up(gs, deck, d, most),
                           leader_unit_cards(gs, s, 0)))
            return false;
        if (d < 4) s = place_card(gs, s, deck[d + 1], most);
    }
    return holds_on_the_way_to(
        gs, order, [&](const std::array<usize, 4>& chosen, usize d, usize start) {
            return group_reaches_score_up(*gs.context, gs.groups, gs.group_suffix, start, chosen, d,
                                          gs.leader);
        });
}

}  // namespace vdz
