// A node of two free cards asked by its free cards' classes: in a pool of
// few characters the pairs of classes its characters leave are few, and
// their masks fix the deck's shape, which the bounds over ranges leave
// open.
#include <algorithm>
#include <bit>

#include "common/check.h"
#include "search/dfs/dfs_node.h"

namespace vdz {

u64 DfsNode::pair_classes_of(u64 bound, const PartialSums& sums, usize depth, usize start, u32 used,
                             u64 mask, std::array<u64, 64>& tiers_of) const {
    const LastCardBound* last = state_.last_card;
    if (depth != 3 || !state_.tier_reach || !last || !last->classes_by_character() ||
        !context_.dominance_pruning || context_.final_chapter || m_.support_mode)
        return ~u64{0};
    const TierReach& reach = *state_.tier_reach;
    const usize row = reach.free_row(start, depth);
    if (!reach.listed_from(row)) return ~u64{0};
    const u64 classes = last->classes_outside(used);
    const BonusExtras wide = reach.extras(sums, 2, row, used);
    const i64 placed = sums.bonus_x10;
    // A deck enters only a tier its completions may land on (`mask`,
    // at most the bound's bonus), and a full tier cuts a live score at or
    // below its worst kept one, or below it (see `beneath`). Its free
    // cards' totals lie in its window: the first, in pool order, adds the
    // more, so it lies where `window_open` takes the next card; where it
    // adds x, the second adds what the window leaves less x, at most x, and
    // comes after it, so it lies past the first card's position among the
    // cards of those totals. Each run of one total x of the first card is
    // asked with the second card's range its x leaves: far narrower than
    // every card from the first's range on, and with the largest values of
    // the run alone. A tier that cuts nothing leaves all open. Per class
    // open, the tiers (below 64) whose pairs of it may enter them, in
    // `tiers_of`: its completions take no other (tiers past 64 are always
    // asked).
    const auto& tiers = state_.store.tiers;
    LastCardBound::PairShapes shapes(*last, sums, partial_);
    u64 open = 0;
    for (usize t = 0; t < tiers.size() && tiers[t].tier_key <= (bound >> 32); ++t) {
        if (t < 64 && !((mask >> t) & 1)) continue;
        const DfsTopDecks& decks = tiers[t].decks;
        // A tier that is not full, or whose worst live score is 0, takes
        // every deck that lands on it: there a class of the first card is
        // open where the second card's range holds a card of another class.
        const bool takes_all = !decks.full() || decks.worst_score() == 0;
        const u32 worst = takes_all ? 0 : static_cast<u32>(decks.worst_score());
        const TenthsWindow window = reach.window(tiers[t].tier_key, wide);
        const i64 lack = window.lo - placed;
        const usize from = reach.first_at_most(row, window.hi - placed);
        const usize to = reach.first_at_most(row, lack <= 0 ? -1 : (lack + 1) / 2 - 1);
        if (from >= to) continue;
        const u32 cut = state_.tiers_in_slot_order ? worst : worst - 1;
        const usize end = std::min<usize>(to, pool_.count());
        u64 in_tier = 0;
        for (usize a = from; a < end && (in_tier & classes) != classes;) {
            const i64 x = total_at(a);
            const usize b = std::min(reach.first_at_most(a, x - 1), end);
            const usize after = std::max(a + 1, reach.first_at_most(row, window.hi - placed - x));
            const usize after_end =
                lack - x <= 0 ? pool_.count() : reach.first_at_most(row, lack - x - 1);
            if (!takes_all) {
                in_tier |= last->pair_classes_above(shapes, a, b, after, after_end, classes,
                                                    m_.bonus_extra, cut);
            } else if (after < std::min<usize>(after_end, pool_.count())) {
                const u64 second =
                    classes & last->masks_in(after, std::min<usize>(after_end, pool_.count()));
                const u64 alone = (second & (second - 1)) == 0 ? second : 0;
                in_tier |= classes & last->masks_in(a, b) & ~alone;
            }
            a = b;
        }
        for (u64 left = in_tier & ~open; left != 0; left &= left - 1)
            tiers_of[static_cast<usize>(std::countr_zero(left))] = 0;
        for (u64 left = t < 64 ? in_tier : 0; left != 0; left &= left - 1)
            tiers_of[static_cast<usize>(std::countr_zero(left))] |= u64{1} << t;
        open |= in_tier;
        if ((open & classes) == classes) return ~u64{0};
    }
    // Cards of other classes keep their bits (none is admitted).
    return open == 0 ? 0 : open | ~classes;
}

u64 DfsNode::free_pair_classes(u64 bound, std::array<u64, 64>& tiers_of) const {
    if (k_ != 2) return ~u64{0};
    return pair_classes_of(bound, sums_, depth_, start_, used_, tier_mask_, tiers_of);
}

void check_free_pair(SearchNodeState& state, const DeckSlots& deck, [[maybe_unused]] u64 key) {
    const LastCardBound* last = state.last_card;
    if (!last || !last->classes_by_character() || !state.context.dominance_pruning ||
        state.context.final_chapter || state.bounds.support_mode || deck[3] >= deck[4] ||
        static_cast<u32>(key) == 0)
        return;
    // As a node of the first three cards asks it, the first free card's
    // range its own position, the second's from its own on: the first
    // card's class keys at least the deck's live score.
    PartialSums placed;
    u32 used = 0;
    for (usize d = 0; d < 3; ++d) {
        placed = child_sums(state.bounds, placed, deck[d]);
        used |= 1u << state.pool.character_id(deck[d]);
    }
    const PartialSums ceiled = with_skill_ceilings(state.bounds, placed, deck, 3, 2);
    LastCardBound::PairShapes shapes(*last, ceiled, deck);
    [[maybe_unused]] const u64 open = last->pair_classes_above(
        shapes, deck[3], usize{deck[3]} + 1, deck[4], state.pool.count(),
        last->classes_outside(used), state.bounds.bonus_extra, static_cast<u32>(key) - 1);
    VDZ_ASSERT((open >> last->mask_of(deck[3])) & 1);
    // So does the last card's mask bound of a range that holds it.
    if (last->mask_count() == 0) return;
    const PartialSums four = child_sums(state.bounds, placed, deck[3]);
    const usize k = last->mask_of(deck[4]);
    [[maybe_unused]] const u64 by_mask = last->mask_bound(
        last->mask_placed(four, deck, k), k, deck[4], usize{deck[4]} + 1, state.bounds.bonus_extra);
    VDZ_ASSERT(static_cast<u32>(key) <= static_cast<u32>(by_mask));
}

}  // namespace vdz
