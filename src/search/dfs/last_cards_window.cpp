// A node's last card from one range of positions, asked whether any deck it
// completes can enter a full tier: in a pool of few characters the range
// mostly holds cards of characters already placed, which its bound leaves
// out.
#include <algorithm>
#include <bit>

#include "common/check.h"
#include "search/dfs/dfs_node.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/deck_key.h"

namespace vdz {

bool DfsNode::last_cards_beneath(const DfsTopDecks& decks, const PartialSums& sums, u64 placed_unit,
                                 usize from, usize to, u32 used, const WindowAsk& ask) const {
    // The range's cards of the classes a last card may come from (one card
    // per character: those of characters not placed) bound every deck whose
    // last card is there.
    const LastCardBound& last = *state_.last_card;
    const u64 classes = context_.dominance_pruning ? last.classes_outside(used) : ~u64{0};
    if (beneath(decks, static_cast<u32>(last.last_bound_of(sums, placed_unit, from, to,
                                                           m_.bonus_extra, classes))))
        return true;
    // Where the four placed cards are known, each unit mask of the range's
    // last cards by itself, with the same bounds and placed cards as the
    // node of those cards asks of its tier's runs (`expand_last_by_tiers`):
    // a deck of the tier whose last card is of mask k lies under mask k's
    // bound over any range that holds that card, so the window's whole
    // range bounds it too, and a window none of whose masks is left open
    // gives the tier no deck. Many a node of four cards that would be
    // formed only to close all its masks at once is so never formed, where
    // that is most of them (`PayingTest`); the node takes the placed
    // cards' power in a deck that fills a unit from here.
    if (!ask.deck || last.mask_count() == 0) return false;
    if (!state_.last_masks.due()) {
        state_.placed_by_mask->place(sums, *ask.deck, placed_unit);
        return false;
    }
    const auto cut = [&](usize k, u64 key) {
        if (!beneath(decks, static_cast<u32>(key))) return false;
        if constexpr (CHECK_BOUNDS) check_mask_cut(decks, *ask.deck, used, k, from, to, key);
        return true;
    };
    const bool closed = [&] {
        u64 open = last.classes_left(sums, placed_unit, classes & last.masks_in(from, to), from, to,
                                     m_.bonus_extra, cut);
        // The placed cards as each mask leaves them, formed once per class
        // of masks that leave them alike: the classes of the characters
        // left are mostly of a few unit masks.
        LastCardBound::PlacedByMask& by_mask = *state_.placed_by_mask;
        if (open != 0) by_mask.place(sums, *ask.deck, placed_unit);
        for (u64 left = open; left != 0; left &= left - 1) {
            const usize k = static_cast<usize>(std::countr_zero(left));
            if (!cut(k, last.mask_bound(by_mask.of(k), k, from, to, m_.bonus_extra))) return false;
        }
        return true;
    }();
    state_.last_masks.note(closed);
    return closed;
}

void DfsNode::check_mask_cut(const DfsTopDecks& decks, const DeckSlots& placed, u32 used,
                             usize mask, usize from, usize to, [[maybe_unused]] u64 bound) const {
    DeckSlots deck = placed;
    for (usize i = from; i < to; ++i) {
        const u16 card = static_cast<u16>(i);
        if (state_.last_card->mask_of(card) != mask) continue;
        if (context_.dominance_pruning && ((used >> pool_.character_id(card)) & 1)) continue;
        // A card placed already (the leader among them) makes no deck.
        if (std::any_of(placed.begin(), placed.begin() + 4,
                        [&](u16 p) { return pool_.card_id(p) == pool_.card_id(card); }))
            continue;
        deck[4] = card;
        // Only the decks that land on the tier asked.
        const usize tier =
            state_.store.tier_at(half_percent_steps(deck_event_bonus(pool_, context_, deck)));
        if (tier == state_.store.tiers.size() || &state_.store.tiers[tier].decks != &decks)
            continue;
        [[maybe_unused]] const auto key = evaluate_deck_key(pool_, context_, deck);
        VDZ_ASSERT(!key || static_cast<u32>(*key) <= static_cast<u32>(bound));
    }
}

}  // namespace vdz
