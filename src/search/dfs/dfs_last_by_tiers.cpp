// The last card of a node with one free card, walked tier by tier: a
// deck's doubled bonus is its cards' total and, in a World Bloom event, the
// extras its placed cards leave exact, so each tier's last cards lie in known
// runs of positions, and a card is judged against the one tier it lands on.
#include <algorithm>
#include <bit>
#include <optional>

#include "common/check.h"
#include "common/numeric.h"
#include "search/dfs/dfs_node.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/deck_key.h"

namespace vdz {

bool DfsNode::last_by_tiers() const {
    const TierReach* reach = state_.tier_reach;
    if (k_ != 1 || !reach) return false;
    const usize row = reach->free_row(start_, depth_);
    // In a World Bloom event a deck adds an attribute bonus and a support
    // sum to its cards' total: where the placed cards leave those exact
    // (one value per attribute case of the last card, the cards that take
    // a support entry the placed cards' deck counts aside), a tier's last
    // cards still lie in known runs of positions.
    return reach->listed_from(row) &&
           (!context_.world_bloom || reach->kept_extras(sums_, 1, row, used_).exact_count != 0);
}

void DfsNode::expand_last_by_tiers() {
    const DfsStore& store = state_.store;
    const TierReach& reach = *state_.tier_reach;
    const i64 placed = sums_.bonus_x10;
    const usize row = reach.free_row(start_, depth_);
    // The extras of a deck of the placed cards and a last card: none
    // outside World Bloom, else one value per attribute case of the card.
    const BonusExtras extras = reach.kept_extras(sums_, 1, row, used_);
    const bool by_attrs = extras.exact_count != 0;
    // The bound this node was entered with leaves out the tiers it
    // cannot reach.
    const u64 entry = state_.entry_bound[depth_];
    const i64 upper = static_cast<i64>(entry >> 32);
    // The placed cards' skill values at most what each resolves to in a
    // deck of one card more, their power in a deck that fills a unit at
    // most their variants for the units they share, as the parent's window
    // test took it where it asked this node's cards.
    const PartialSums placed_ceiled = with_skill_ceilings(m_, sums_, partial_, depth_, 1);
    LastCardBound::PlacedByMask& by_mask = *state_.placed_by_mask;
    const std::optional<u64> handed = by_mask.unit_of(sums_, partial_);
    const u64 placed_unit =
        handed ? *handed : state_.last_card->placed_unit_power(sums_, partial_, depth_);
    // A last card that cannot lift its deck to the score-up lower bound
    // completes no deck: positions whose card's ceiling is below the floor
    // are passed over.
    std::optional<u32> floor;
    if (state_.score_up_suffix) floor = state_.score_up_suffix->last_card_floor(placed_ceiled);
    // Where one card per character, the classes of the characters not
    // placed hold every admitted last card.
    const u64 classes =
        context_.dominance_pruning ? state_.last_card->classes_outside(used_) : ~u64{0};
    const auto range_bound = [&](usize l, usize r) {
        return static_cast<u32>(state_.last_card->last_bound_of(placed_ceiled, placed_unit, l, r,
                                                                m_.bonus_extra, classes));
    };
    // Per unit mask of the last card, the placed cards as it leaves them
    // (`LastCardBound::mask_placed`), found on first use, once per class
    // of masks that leave them alike (`LastCardBound::PlacedByMask`); those
    // the parent asked of this node's cards are kept. Only a debug build's
    // checks of the decks met ask others meanwhile.
    const LastCardBound& last = *state_.last_card;
    const bool by_masks = last.mask_count() != 0;
    u64 placed_as = ~u64{0};
    const auto exact = [&](usize k) -> const LastCardBound::MaskPlaced& {
        if (by_mask.generation() != placed_as) placed_as = by_mask.place(sums_, partial_);
        return by_mask.of(k);
    };
    // The bound of a last card of mask k with the placed cards as it
    // leaves them, in its own deck's attribute case.
    const auto mask_card_bound = [&](usize k, u16 card) {
        return static_cast<u32>(last.mask_card_bound(exact(k), k, card, m_.bonus_extra));
    };
    // A last card that takes a support entry the placed cards' deck counts
    // (only where some card from `row` on does: the wide extras are then
    // not exact) has a support sum of its own: its deck's bonus, as the
    // evaluator sums it, names its tier (`store.tiers.size()` for none).
    // Those of a placed character are not admitted, and not asked.
    std::vector<std::pair<u16, u16>>& takers = state_.last_takers;
    takers.clear();
    if (by_attrs && reach.extras(sums_, 1, row, used_).exact_count == 0) {
        reach.for_each_taker(sums_, row, [&](u16 card, usize e) {
            if (context_.dominance_pruning && ((used_ >> pool_.character_id(card)) & 1)) return;
            const usize attrs = bit_count(sums_.attr_mask | (1u << (pool_.attr(card) & 7u)));
            const u32 doubled = reach.taker_doubled(sums_, e, placed + total_at(card), attrs);
            takers.emplace_back(card, static_cast<u16>(store.tier_at(doubled)));
        });
        std::sort(takers.begin(), takers.end());
    }
    std::vector<LastRun>& runs = state_.last_runs;
    for (usize index = store.tiers.size(); index-- > 0;) {
        // Of the first 64, only the tiers left in the mask: the next is
        // the highest of them below.
        if (index < 64 && !((tier_mask_ >> index) & 1)) {
            const u64 below = tier_mask_ & ((u64{1} << index) - 1);
            if (below == 0) break;
            index = static_cast<usize>(std::bit_width(below));
            continue;
        }
        const TierRecord& tier = store.tiers[index];
        const i64 key = tier.tier_key;
        if (key > upper) continue;
        const DfsTopDecks& decks = tier.decks;
        if (beneath(decks, static_cast<u32>(entry))) continue;
        // 1. The cards that land on this tier: per exact value of the
        // extras, those of its attributes whose totals lie in its window
        // (`exact_window`: the evaluator's own sum decides its ends), and
        // the takers whose decks do; else all whose totals lie in the
        // tier's window, exact outside World Bloom. In a pool listed by
        // bonus each window's cards are one run of positions; the runs,
        // met in ascending order, keep the tier's decks in slot order.
        std::array<LastRun, 5> windows{};
        usize window_count = 0;
        const TierWindows slack = reach.windows(static_cast<u32>(key), extras);
        for (usize w = 0; w < slack.count; ++w) {
            const TenthsWindow window =
                by_attrs ? reach.exact_window(static_cast<u32>(key), extras, w, slack.window[w])
                         : slack.window[w];
            const i64 low = window.lo - placed, high = window.hi - placed;
            if (high < 0 || low > high) continue;
            const usize begin = reach.first_at_most(row, high);
            const usize end = low <= 0 ? pool_.count() : reach.first_at_most(begin, low - 1);
            if (begin < end) windows[window_count++] = {begin, end, low, high, slack.attrs[w]};
        }
        runs.assign(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(window_count));
        for (const auto& [card, at] : takers)
            if (at == index)
                runs.push_back({card, usize{card} + 1u, total_at(card), total_at(card)});
        std::sort(runs.begin(), runs.end(),
                  [](const LastRun& x, const LastRun& y) { return x.begin < y.begin; });
        // Whether the card at position i, an admitted one, lands on this
        // tier.
        const auto lands = [&](usize i) {
            if (!by_attrs) return true;
            const auto taker = std::lower_bound(takers.begin(), takers.end(),
                                                std::pair<u16, u16>{static_cast<u16>(i), 0});
            if (taker != takers.end() && taker->first == i) return taker->second == index;
            const i64 total = total_at(i);
            const u8 attr = static_cast<u8>(1u << (pool_.attr(static_cast<u16>(i)) & 7u));
            for (usize w = 0; w < window_count; ++w)
                if ((windows[w].attrs & attr) && windows[w].low <= total &&
                    total <= windows[w].high)
                    return true;
            return false;
        };
        // The totals the run being visited holds, for the score-up bound.
        i64 low = 0, high = 0;
        // A full tier needs only cards whose deck's live score can
        // reach its worst one: per run of equal bonus, the largest
        // values from a card to the run's end bound the rest of it.
        // Halves of the range whose largest values (of the masks left
        // open, where masks are asked) cannot reach the tier's worst live
        // score hold no card it needs; nor do the cards of a unit mask
        // whose largest values over the tier's range cannot, with the
        // placed cards as any last card leaves them (bit k of `open` for
        // mask k; `LastCardBound::classes_left`: a key, or none where
        // another mask turned away holds its values). Masks are asked of
        // the whole range (`top`), and a mask left open of each card alone,
        // with the placed cards as the mask leaves them: over the whole
        // range those rarely close what the classes left open, and a half
        // rarely closes a mask its range left open. Ranges of sixteen cards
        // or fewer are asked card by card: their halves mostly pass again,
        // and the cards of the masks left open are few.
        const auto visit = [&](const auto& self, usize l, usize r, u64 open, bool top) -> void {
            if (floor) {
                const usize next = std::min(state_.score_up_suffix->first_at_least(l, *floor), r);
                check_below_score_up(l, next);
                l = next;
            }
            if (l >= r || state_.stop || state_.count_step()) return;
            if (state_.score_up && !state_.score_up->open(placed_ceiled, l, 1, low, high)) return;
            // Below the whole range, of the masks left open alone. A whole
            // run where masks are asked is asked class by class below: each
            // class's key is at most the range's, which the window's test of
            // the parent mostly left open already (`last_cards_beneath`).
            if (by_masks && !top) {
                const u32 b = static_cast<u32>(
                    last.classes_bound(placed_ceiled, placed_unit, open, l, r, m_.bonus_extra));
                if (beneath(decks, b)) {
                    if constexpr (CHECK_BOUNDS) check_class_cut(open, l, r, b);
                    return;
                }
            } else if (!by_masks && beneath(decks, range_bound(l, r))) {
                return;
            }
            if (by_masks && top) {
                open &= last.masks_in(l, r);
                open = last.classes_left(
                    placed_ceiled, placed_unit, open, l, r, m_.bonus_extra, [&](usize k, u64 key) {
                        if (!beneath(decks, static_cast<u32>(key))) return false;
                        if constexpr (CHECK_BOUNDS)
                            check_class_cut(u64{1} << k, l, r, static_cast<u32>(key));
                        return true;
                    });
                if (open == 0) return;
            }
            if (r - l > 16) {
                const usize mid = l + (r - l) / 2;
                self(self, l, mid, open, false);
                self(self, mid, r, open, false);
                return;
            }
            for (usize i = l; i < r && !state_.stop; ++i) {
                const u16 card = static_cast<u16>(i);
                if (!admitted(card) || !lands(i)) continue;
                const usize k = by_masks ? last.mask_of(card) : 0;
                if (by_masks && !((open >> k) & 1)) continue;
                // The card lands on this tier: its own range bound, far
                // cheaper than its deck's, turns most away.
                const u32 b = by_masks ? mask_card_bound(k, card) : range_bound(i, i + 1);
                partial_[depth_] = card;
                if (beneath(decks, b)) {
                    if constexpr (CHECK_BOUNDS) {
                        const auto key = evaluate_deck_key(pool_, context_, partial_);
                        VDZ_ASSERT(!key || static_cast<u32>(*key) <= b);
                    }
                    continue;
                }
                const PartialSums child = child_sums(m_, sums_, card);
                // Each skill at most what it resolves to in this deck: a
                // deck whose score up cannot meet the lower bound then is
                // not evaluated.
                if (state_.score_up &&
                    !state_.score_up->open(with_skill_ceilings(m_, child, partial_, 5, 0),
                                           pool_.count(), 0, 0, 0))
                    continue;
                // The deck lands on this tier, whose list alone decides
                // whether it enters. Of the decks the card's bound lets
                // through, the deck's own bound, which costs about half its
                // evaluation, would turn few away: the deck is evaluated,
                // under its card's bound.
                VDZ_ASSERT(!CHECK_BOUNDS ||
                           half_percent_steps(deck_event_bonus(pool_, context_, partial_)) == key);
                descend(card, child, (static_cast<u64>(key) << 32) | b);
            }
        };
        // 2. The runs in ascending order, those that overlap as one.
        for (usize r = 0; r < runs.size();) {
            usize end = runs[r].end;
            low = runs[r].low;
            high = runs[r].high;
            const usize begin = runs[r].begin;
            for (++r; r < runs.size() && runs[r].begin < end; ++r) {
                end = std::max(end, runs[r].end);
                low = std::min(low, runs[r].low);
                high = std::max(high, runs[r].high);
            }
            visit(visit, begin, end, classes, true);
        }
    }
}

}  // namespace vdz
