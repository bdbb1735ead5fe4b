// A child of two free cards asked once more, last, by the two cards' runs,
// attributes and characters (`WorldBloomPairBound`): in World Bloom events
// the tables by bonus total let through most such children, whose pairs
// that fit a tier's window for their attribute count are weaker than its
// worst kept deck or do not exist. Where a free card may take one of the
// support entries the placed cards' deck counts, the completions whose free
// cards take none have exact windows of those entries' sum and are asked so;
// the others hold one of the few cards that take one, and each such card is
// asked as a fourth placed card with one free card from the free cards'
// first position on (`taker_decks_open`).
#include <algorithm>

#include "common/check.h"
#include "common/numeric.h"
#include "search/dfs/dfs_node.h"
#include "search/dfs/pair_takers.h"

namespace vdz {

bool DfsNode::pair_tiers_open(u64 bound, const PartialSums& child, usize row, u32 used,
                              std::optional<u64> child_unit, u64* open_tiers) const {
    const WorldBloomPairBound* pair = state_.world_bloom_pair;
    if (!pair || !child_unit || !pair->covers(row) || bit_count(used) > 3) return true;
    const TierReach& reach = *state_.tier_reach;
    const BonusExtras wide = reach.extras(child, 2, row, used);
    BonusExtras extras = wide;
    if (wide.exact_count == 0) {
        extras = reach.kept_extras(child, 2, row, used);
        if (extras.exact_count == 0) return true;
        // Asked however many takers there are: a child let through scans
        // its next cards, each tested about as a taker is, and where many
        // cards take entries nearly every such child lands on no tier (in
        // one search of grown cards, 13 of 71 k).
        if (taker_decks_open(bound, child, row, used)) return true;
    }
    // Per exact value, the attribute counts that give it, as numbers of
    // attributes the free cards add.
    const usize placed = bit_count(child.attr_mask);
    std::array<u8, 5> adds{};
    for (usize c = std::max<usize>(placed, 1); c <= std::min<usize>(placed + 2, 5); ++c)
        for (usize v = 0; v < std::min(extras.exact_count, adds.size()); ++v)
            if (static_cast<double>(context_.distinct_attr_bonus[c]) == extras.exact[v])
                adds[v] = static_cast<u8>(adds[v] | (1u << (c - placed)));
    const u32 upper = static_cast<u32>(bound >> 32);
    const u32 score = static_cast<u32>(bound);
    const auto& tiers = state_.store.tiers;
    // Past this point the completions that hold a taker enter no tier, so
    // the tiers the others may enter are all the child's.
    bool any = false;
    u64 open = 0;
    for (usize t = 0; t < tiers.size(); ++t) {
        const TierRecord& tier = tiers[t];
        if (tier.tier_key > upper) break;
        if (t < 64 && !((tier_mask_ >> t) & 1)) continue;
        if (beneath(tier.decks, score)) continue;
        // The tier cuts a live score at or below its worst kept one, or
        // below it (see `beneath`); one that is not full cuts none. Where
        // it cuts, its pairs are asked by their decks, those of the
        // child's three cards in `partial_`.
        u32 cut_at = 0;
        const DeckSlots* deck = nullptr;
        if (tier.decks.full() && tier.decks.worst_score() != 0) {
            deck = &partial_;
            const u32 worst = static_cast<u32>(tier.decks.worst_score());
            cut_at = state_.tiers_in_slot_order ? worst : worst - 1;
        }
        const TierWindows windows = reach.windows(tier.tier_key, extras);
        for (usize w = 0; w < windows.count; ++w) {
            if (adds[w] == 0) continue;
            const TenthsWindow window =
                reach.exact_window(tier.tier_key, extras, w, windows.window[w]);
            if (window.lo > window.hi || !reach.reaches(row, 2, child.bonus_x10, window)) continue;
            const std::optional<u64> key = pair->bound(
                child, *child_unit, row, used, window.lo - i64{child.bonus_x10},
                window.hi - i64{child.bonus_x10}, adds[w], m_.bonus_extra, cut_at, deck);
            if (key && !beneath(tier.decks, static_cast<u32>(*key))) {
                if (!open_tiers) return true;
                any = true;
                if (t < 64) open |= u64{1} << t;
                break;
            }
        }
    }
    if (open_tiers) *open_tiers = open;
    return any;
}

bool DfsNode::taker_decks_open(u64 bound, const PartialSums& child, usize row, u32 used) const {
    bool open = false;
    state_.tier_reach->for_each_taker(child, row, [&](u16 card, usize) {
        open = open || taker_deck_open(bound, child, row, used, card);
    });
    return open;
}

bool DfsNode::taker_deck_open(u64 bound, const PartialSums& child, usize row, u32 used,
                              u16 taker) const {
    // A completion holding the taker t is the placed cards, t and one card
    // more from `row` on, of a character outside `used` and t's (one card
    // per character: the pair test runs only there): a node of those four
    // cards with one free card from `row` on holds it, whichever of the two
    // the search places first, and `tiers_open` of such a node holds for
    // every completion of its cards. The child's bound holds for them too;
    // each half of a key bounds on its own.
    if ((used >> pool_.character_id(taker)) & 1) return false;
    const PartialSums with = child_sums(m_, child, taker);
    DeckSlots deck = partial_;  // the child's three cards, then t
    deck[3] = taker;
    const u64 own = position_bound(m_, with, row, 1, m_.bonus_extra);
    const u64 capped =
        (std::min(bound >> 32, own >> 32) << 32) | std::min(bound & 0xFFFFFFFFu, own & 0xFFFFFFFFu);
    return tiers_open(capped, with, 4, row, used | (1u << pool_.character_id(taker)), false,
                      state_.last_card->placed_unit_power(with, deck, 4), &deck);
}

bool DfsNode::takers_as_placed_open(u64 bound, const PartialSums& placed, usize from, u32 used,
                                    u64* open_tiers) const {
    // Such a deck is the placed cards (in `partial_`, one per character of
    // `used`) and three cards from `from` on, one of them a taker t: a node
    // of the placed cards and t with two free cards from `from` on holds it
    // (the other two are cards of distinct characters outside the three
    // placed, from there on), and `pair_tiers_open` of that node holds for
    // every completion of its cards. The caller's bound holds for them too.
    const usize depth = bit_count(used);
    const u16 kept = partial_[depth];
    bool any = false;
    u64 open = 0;
    // A taker closed from some position on, under a bound and within tiers,
    // stays closed from later positions, under a bound no larger in either
    // half and within fewer tiers: its completions there are some of those,
    // and a tier's worst kept deck only rises.
    const auto closed = [&](u16 taker) {
        for (const ClosedTaker& c : closed_takers_)
            if (c.taker == taker && c.from <= from && (bound >> 32) <= (c.bound >> 32) &&
                static_cast<u32>(bound) <= static_cast<u32>(c.bound) &&
                (tier_mask_ & ~c.tiers) == 0)
                return true;
        return false;
    };
    state_.tier_reach->for_each_taker(placed, from, [&](u16 taker, usize) {
        if ((any && !open_tiers) || ((used >> pool_.character_id(taker)) & 1) || closed(taker))
            return;
        const PartialSums with = child_sums(m_, placed, taker);
        partial_[depth] = taker;
        const PartialSums ceiled = with_skill_ceilings(m_, with, partial_, depth + 1, 2);
        const u64 unit = state_.last_card->placed_unit_power(with, partial_, depth + 1);
        u64 tiers = ~u64{0};
        if (pair_tiers_open(bound, ceiled, from, used | (1u << pool_.character_id(taker)), unit,
                            open_tiers ? &tiers : nullptr)) {
            any = true;
            open |= tiers;
        } else {
            closed_takers_.push_back({taker, from, bound, tier_mask_});
        }
    });
    partial_[depth] = kept;
    if (open_tiers) *open_tiers = open;
    return any;
}

bool DfsNode::block_pairs_open(const PartialSums& block, u64 unit, usize from, i64 lack, i64 high,
                               const DfsTopDecks& decks, const WindowAsk& ask) const {
    // A deck of the block is its placed cards, a card b of the block's
    // range and two cards x and y from `from` on of distinct characters
    // outside the placed ones: x and y are the free cards of the placed
    // cards and b, whose sums `block` bounds part by part (b's character
    // aside, which only admits more pairs). Its attribute count is that of
    // the placed cards' attributes, b's and those x and y add: where the
    // range's cards share one attribute it is the placed cards'; else b's
    // may add one, and a pair adding n attributes to the placed cards' is
    // asked where n or n + 1 more give the window's attribute bonus.
    const WorldBloomPairBound* pair = state_.world_bloom_pair;
    if (!pair || !pair->covers(from) || bit_count(ask.used) > 2) return true;
    // Where the block's slot holds a fixed character, b, a child of this
    // node (`admitted`), is of it, and x and y, one card per character,
    // are of others; the range may hold other cards, which no deck takes
    // there.
    u32 used = ask.used;
    const usize fixed = context_.fixed_cards.size();
    if (context_.dominance_pruning && depth_ >= fixed &&
        depth_ - fixed < context_.fixed_characters.size())
        used |= 1u << context_.fixed_characters[depth_ - fixed];
    PartialSums placed = block;
    const u8 range_attrs = first_range_->attrs;
    const bool one = bit_count(range_attrs) == 1;
    if (one) placed.attr_mask |= range_attrs;
    const bool may_add = !one && (range_attrs & ~placed.attr_mask) != 0;
    const usize count = bit_count(placed.attr_mask);
    u8 adds = 0;
    for (usize n = 0; n <= 2; ++n) {
        for (usize c = count + n; c <= std::min<usize>(count + n + (may_add ? 1 : 0), 5); ++c)
            if (c >= 1 && (ask.attr_bonus < 0.0 ||
                           static_cast<double>(context_.distinct_attr_bonus[c]) == ask.attr_bonus))
                adds = static_cast<u8>(adds | (1u << n));
    }
    // The tier cuts a live score at or below its worst kept one, or below
    // it (see `beneath`).
    const u32 worst = static_cast<u32>(decks.worst_score());
    const std::optional<u64> key =
        pair->bound(placed, unit, from, used, lack, high, adds, m_.bonus_extra,
                    state_.tiers_in_slot_order ? worst : worst - 1);
    return key && !beneath(decks, static_cast<u32>(*key));
}

void check_world_bloom_pair(SearchNodeState& state, const DeckSlots& deck,
                            [[maybe_unused]] u64 key) {
    const WorldBloomPairBound* pair = state.world_bloom_pair;
    if (!pair || !pair->covers(usize{deck[2]} + 1)) return;
    const CardPool& pool = state.pool;
    PartialSums placed;
    u32 used = 0;
    for (usize d = 0; d < 3; ++d) {
        placed = child_sums(state.bounds, placed, deck[d]);
        used |= 1u << pool.character_id(deck[d]);
    }
    // As the search asks it: the placed skill values at their ceilings in a
    // deck of two cards more, the deck's own total and attribute count.
    const PartialSums ceiled = with_skill_ceilings(state.bounds, placed, deck, 3, 2);
    const i64 total =
        i64{pool.event_bonus(deck[3]).total_x10()} + pool.event_bonus(deck[4]).total_x10();
    const u32 attrs =
        placed.attr_mask | (1u << (pool.attr(deck[3]) & 7u)) | (1u << (pool.attr(deck[4]) & 7u));
    const u64 placed_unit = state.last_card->placed_unit_power(placed, deck, 3);
    const u8 new_attrs = static_cast<u8>(1u << (bit_count(attrs) - bit_count(placed.attr_mask)));
    [[maybe_unused]] const std::optional<u64> b =
        pair->bound(ceiled, placed_unit, usize{deck[2]} + 1, used, total, total, new_attrs,
                    state.bounds.bonus_extra);
    VDZ_ASSERT(b && static_cast<u32>(key) <= static_cast<u32>(*b));
    // Asked to cut just below the deck's live score, each pair of runs and
    // attributes by its own key, and by its decks: it must not.
    if (static_cast<u32>(key) > 0) {
        [[maybe_unused]] const std::optional<u64> cut =
            pair->bound(ceiled, placed_unit, usize{deck[2]} + 1, used, total, total, new_attrs,
                        state.bounds.bonus_extra, static_cast<u32>(key) - 1);
        VDZ_ASSERT(cut && static_cast<u32>(key) <= static_cast<u32>(*cut));
        [[maybe_unused]] const std::optional<u64> by_decks =
            pair->bound(ceiled, placed_unit, usize{deck[2]} + 1, used, total, total, new_attrs,
                        state.bounds.bonus_extra, static_cast<u32>(key) - 1, &deck);
        VDZ_ASSERT(by_decks && static_cast<u32>(key) <= static_cast<u32>(*by_decks));
    }
    // As a block's decks ask it: two placed cards, the third as a block of
    // its own card, two cards after it.
    PartialSums two;
    for (usize d = 0; d < 2; ++d)
        two = child_sums(state.bounds, two, deck[d]);
    PartialSums block = with_skill_ceilings(state.bounds, two, deck, 2, 3);
    block.bonus_sum = placed.bonus_sum;
    block.bonus_x10 = placed.bonus_x10;
    block.attr_mask |= 1u << (pool.attr(deck[2]) & 7u);
    const u64 unit = state.last_card->add_range_card(
        block, state.last_card->placed_unit_power(two, deck, 2), deck[2], usize{deck[2]} + 1);
    [[maybe_unused]] const std::optional<u64> in_block =
        pair->bound(block, unit, usize{deck[2]} + 1, used & ~(1u << pool.character_id(deck[2])),
                    total, total, new_attrs, state.bounds.bonus_extra);
    VDZ_ASSERT(in_block && static_cast<u32>(key) <= static_cast<u32>(*in_block));
    // A deck its tier takes, one of whose free cards takes an entry the
    // placed cards' deck counts, is let through by that card's own test.
    const usize tier = state.store.tier_at(static_cast<u32>(key >> 32));
    if (tier == state.store.tiers.size()) return;
    DeckSlots slots = deck;
    const DfsNode node(state, 2, deck[2], slots, used, ceiled, false, 0);
    if (node.beneath(state.store.tiers[tier].decks, static_cast<u32>(key))) return;
    state.tier_reach->for_each_taker(placed, usize{deck[2]} + 1, [&](u16 card, usize) {
        if (card != deck[3] && card != deck[4]) return;
        VDZ_ASSERT(node.taker_deck_open(~u64{0}, ceiled, usize{deck[2]} + 1, used, card));
    });
}

}  // namespace vdz
