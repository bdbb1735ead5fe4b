// The depth-first search's node under bonus tiers: a deck counts only where
// its doubled bonus names a requested tier, so a node asks which tiers its
// completions can still reach and enter, and the last card of a deck is
// judged against its own tier. Why each test holds is said where it is made.
#include <algorithm>
#include <bit>
#include <optional>

#include "common/check.h"
#include "common/numeric.h"
#include "search/dfs/dfs_node.h"
#include "search/dfs/pair_takers.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/evaluation/deck_key.h"

namespace vdz {
namespace {

// Whether the tiers leave room for a completion under `bound`: some tier
// between its least and greatest doubled bonus whose list is not full or
// whose worst live score the bound may still reach. A smaller bound admits
// no more tiers than a larger one.
bool tiers_admit(const DfsStore& store, u64 bound, const PartialSums& sums, usize depth,
                 u64 tier_mask) {
    const u32 upper = static_cast<u32>(bound >> 32);
    const u32 score = static_cast<u32>(bound);
    const u32 lower = doubled_bonus_floor(sums, depth);
    for (usize t = 0; t < store.tiers.size(); ++t) {
        const TierRecord& tier = store.tiers[t];
        if (tier.tier_key < lower || (t < 64 && !((tier_mask >> t) & 1))) continue;
        if (tier.tier_key > upper) return false;
        if (!tier.decks.full() || tier.decks.worst_score() == 0 ||
            score >= static_cast<u32>(tier.decks.worst_score())) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DfsNode::tiers_open(u64 bound, const PartialSums& sums, usize depth, usize next, u32 used,
                         bool bonus_only, std::optional<u64> placed_unit, const DeckSlots* deck,
                         u64* open_tiers) const {
    const DfsStore& store = state_.store;
    if (open_tiers) *open_tiers = ~u64{0};
    if (!state_.tier_reach) return tiers_admit(store, bound, sums, depth, tier_mask_);
    const TierReach& reach = *state_.tier_reach;
    const usize row = reach.free_row(next, depth);
    const u32 upper = static_cast<u32>(bound >> 32);
    const u32 score = static_cast<u32>(bound);
    const usize free = 5 - depth;
    // A run's stand-in holds its card's bonus but not its attribute or
    // support place: those count as one more free card from the run's
    // first position.
    const BonusExtras wide = bonus_only ? reach.extras(sums, free + 1, next - 1, used)
                                        : reach.extras(sums, free, row, used);
    // A last card that may take a support entry the placed cards' deck
    // counts leaves the windows wide; the decks of the cards that take
    // none take those entries, so their windows are exact, and the few
    // cards that take one are judged each by its own deck.
    // So for a block's stand-in whose cards take none, with one card after
    // it: the decks whose last card takes none either have exact windows.
    const bool split = deck && !bonus_only && free == 1 && wide.exact_count == 0;
    const bool block_split =
        bonus_only && first_range_ && free == 1 && wide.exact_count == 0 && !block_takes(sums);
    // So for two free cards in the fixed slots' layout (`pair_takers.h`):
    // the completions whose free cards take none have exact windows, and
    // the others are judged by their takers' decks.
    const bool pair_split = deck && !bonus_only && free == 2 && wide.exact_count == 0 &&
                            pair_split_applies(state_, depth);
    // So for a block's stand-in with two cards after it in World Bloom:
    // the completions whose block card and later cards take none have
    // exact windows, and the others are asked by their takers' nodes of
    // two free cards. Not for a block of a fixed slot's run: a taker past
    // the runs, placed third, leaves a free card in that run, which its
    // node's tables read past.
    const bool three = bonus_only && first_range_ && free == 2 && wide.exact_count == 0 &&
                       state_.world_bloom_pair && bit_count(used) == 2 &&
                       m_.fixed_layout.slots() <= 2;
    WindowAsk plain{&sums, row, free, bonus_only, placed_unit, used};
    if (free == 1 && !bonus_only) plain.deck = deck;
    // A tier's widest window ends at five times its key plus a slack the
    // extras fix: the wide extras' window holds the kept extras' too.
    TierAsk ask{plain,
                plain,
                upper,
                score,
                reach.window(0, wide).hi,
                !sums.mixed_attrs && bit_count(sums.attr_mask) <= 1};
    // Not where a last card or a block's cards that take support entries
    // are judged apart, by no tier's window: there the open tiers are not
    // collected. Two free cards' takers name their tiers.
    if (three) {
        const BonusExtras kept = reach.kept_extras(sums, 3, next - 1, used);
        if (kept.exact_count != 0) {
            u64 in_windows = 0, taken = 0;
            const bool windows_open = some_tier_open(kept, ask, open_tiers ? &in_windows : nullptr);
            if (windows_open && !open_tiers) return true;
            const bool taken_open =
                takers_as_placed_open(bound, sums_, next - 1, used, open_tiers ? &taken : nullptr);
            if (open_tiers) *open_tiers = in_windows | taken;
            return windows_open || taken_open;
        }
    }
    if (split || pair_split || block_split) {
        const BonusExtras kept = block_split ? reach.kept_extras(sums, free + 1, next - 1, used)
                                             : reach.kept_extras(sums, free, row, used);
        if (kept.exact_count != 0) {
            if (pair_split && open_tiers) {
                u64 in_windows = 0;
                const bool windows_open = some_tier_open(kept, ask, &in_windows);
                u64 taken = 0;
                const bool taken_open = pair_takers_open(bound, sums, row, used, *deck, &taken);
                *open_tiers = in_windows | taken;
                return windows_open || taken_open;
            }
            if (some_tier_open(kept, ask, nullptr)) return true;
            if (pair_split) return pair_takers_open(bound, sums, row, used, *deck);
            return split ? takers_open(score, sums, *deck, row, used)
                         : block_takers_open(score, sums, row, used);
        }
    }
    return some_tier_open(wide, ask, open_tiers);
}

bool DfsNode::some_tier_open(const BonusExtras& extras, TierAsk& ask, u64* collect) const {
    const auto& tiers = state_.store.tiers;
    const usize count = tiers.size();
    const i64 placed = ask.plain.sums->bonus_x10;
    // The tiers in ascending order, the first 64 as bits; those above the
    // bound's bonus are passed over, as are those whose widest window ends
    // below the placed cards' total, which all come first.
    u64 found = 0;
    bool any = false;
    for (u64 left = tier_mask_; left != 0; left &= left - 1) {
        const usize t = static_cast<usize>(std::countr_zero(left));
        if (t >= count || tiers[t].tier_key > ask.upper) break;
        if (5 * i64{tiers[t].tier_key} + ask.slack < placed) continue;
        if (beneath(tiers[t].decks, ask.score) || !tier_open(tiers[t], extras, ask)) continue;
        if (!collect) return true;
        found |= u64{1} << t;
        any = true;
    }
    for (usize t = 64; t < count && tiers[t].tier_key <= ask.upper; ++t) {
        if (5 * i64{tiers[t].tier_key} + ask.slack < placed) continue;
        if (beneath(tiers[t].decks, ask.score) || !tier_open(tiers[t], extras, ask)) continue;
        if (!collect) return true;
        any = true;
    }
    if (collect) *collect = found;
    return any;
}

bool DfsNode::tier_open(const TierRecord& tier, const BonusExtras& extras, TierAsk& ask) const {
    const TierReach& reach = *state_.tier_reach;
    const DfsTopDecks& decks = tier.decks;
    // Without exact windows a tier has one, of every attribute count.
    if (extras.exact_count == 0)
        return window_open(reach.window(tier.tier_key, extras), 0xFF, decks, ask.plain);
    const PartialSums& sums = *ask.plain.sums;
    const usize row = ask.plain.row, free = ask.plain.free;
    // The window of the extras' range holds every exact one: where it holds
    // no sum the later cards make, none does.
    if (!reach.reaches(row, free, sums.bonus_x10, reach.window(tier.tier_key, extras)))
        return false;
    const TierWindows windows = reach.windows(tier.tier_key, extras);
    for (usize w = 0; w < windows.count; ++w) {
        TenthsWindow window = windows.window[w];
        // Most windows hold no sum the later cards make; only those that do
        // are worth their exact ends.
        if (!reach.reaches(row, free, sums.bonus_x10, window)) continue;
        window = reach.exact_window(tier.tier_key, extras, w, window);
        if (window.lo > window.hi) continue;
        // A window whose attribute bonus only decks of two attributes or
        // more take holds no deck whose cards share one: its bounds read
        // the placed cards as of several attributes.
        if (ask.may_share && context_.distinct_attr_bonus[1] != extras.exact[w]) {
            PartialSums mixed = sums;
            mixed.mixed_attrs = true;
            ask.mixed.sums = &mixed;
            ask.mixed.attr_bonus = extras.exact[w];
            const bool open = window_open(window, windows.attrs[w], decks, ask.mixed);
            ask.mixed.attr_bonus = -1.0;
            if (open) return true;
            continue;
        }
        ask.plain.attr_bonus = extras.exact[w];
        const bool open = window_open(window, windows.attrs[w], decks, ask.plain);
        ask.plain.attr_bonus = -1.0;
        if (open) return true;
    }
    return false;
}

bool DfsNode::block_takes(const PartialSums& run) const {
    bool takes = false;
    state_.tier_reach->for_each_taker(
        run, first_range_->begin,
        [&](u16 card, usize) { takes = takes || card < first_range_->end; }, 1);
    return takes;
}

bool DfsNode::block_takers_open(u32 score, const PartialSums& run, usize row, u32 used) const {
    // A block's card takes none of the entries after the placed cards', so
    // a last card that takes one moves the deck's entries as it would
    // without the block's card; that card's attribute is among the others'
    // or one more.
    const TierReach& reach = *state_.tier_reach;
    const auto& tiers = state_.store.tiers;
    bool open = false;
    reach.for_each_taker(run, row, [&](u16 card, usize entry) {
        if (open || (context_.dominance_pruning && ((used >> pool_.character_id(card)) & 1)))
            return;
        const usize least = bit_count(run.attr_mask | (1u << (pool_.attr(card) & 7u)));
        for (usize attrs = least; attrs <= std::min<usize>(least + 1, 5) && !open; ++attrs) {
            const usize tier = state_.store.tier_at(
                reach.taker_doubled(run, entry, i64{run.bonus_x10} + total_at(card), attrs));
            open = tier < tiers.size() && !beneath(tiers[tier].decks, score);
        }
    });
    return open;
}

bool DfsNode::takers_open(u32 score, const PartialSums& sums, const DeckSlots& deck, usize row,
                          u32 used) const {
    const auto& tiers = state_.store.tiers;
    const TakerPlace place{sums.support_taken, sums.bonus_x10, used, static_cast<u32>(row),
                           sums.attr_mask};
    auto known = state_.taker_tiers.find(place);
    if (known == state_.taker_tiers.end()) {
        std::vector<u16> landed;
        const TierReach& reach = *state_.tier_reach;
        reach.for_each_taker(sums, row, [&](u16 card, usize entry) {
            if (context_.dominance_pruning && ((used >> pool_.character_id(card)) & 1)) return;
            const u32 doubled =
                reach.taker_doubled(sums, entry, i64{sums.bonus_x10} + total_at(card),
                                    bit_count(sums.attr_mask | (1u << (pool_.attr(card) & 7u))));
            if constexpr (CHECK_BOUNDS) {
                DeckSlots complete = deck;
                complete[4] = card;
                VDZ_ASSERT(doubled ==
                           half_percent_steps(deck_event_bonus(pool_, context_, complete)));
            }
            const usize tier = state_.store.tier_at(doubled);
            if (tier < tiers.size() &&
                std::find(landed.begin(), landed.end(), tier) == landed.end())
                landed.push_back(static_cast<u16>(tier));
        });
        // Kept within a few megabytes: a search that asks more starts over.
        if (state_.taker_tiers.size() >= (usize{1} << 16)) state_.taker_tiers.clear();
        known = state_.taker_tiers.emplace(place, std::move(landed)).first;
    }
    for (const u16 tier : known->second)
        if (!beneath(tiers[tier].decks, score)) return true;
    return false;
}

bool DfsNode::window_open(const TenthsWindow& window, u8 attrs, const DfsTopDecks& decks,
                          WindowAsk& ask) const {
    const TierReach& reach = *state_.tier_reach;
    const PartialSums& sums = *ask.sums;
    const usize row = ask.row, free = ask.free;
    const bool bonus_only = ask.bonus_only;
    const std::optional<u64>& placed_unit = ask.placed_unit;
    const u32 used = ask.used;
    const i64 lack = window.lo - i64{sums.bonus_x10};
    // Each free card adds at most what the window leaves, so in a
    // pool listed by bonus they all come from `from` on; the next of
    // them adds the most, at least its share of what the deck
    // lacks, so it comes before `to`.
    usize from = reach.first_at_most(row, window.hi - i64{sums.bonus_x10});
    // A last card must also lift its deck to the score-up lower bound: the
    // positions before the first whose card can hold none of it.
    if (free == 1 && !bonus_only && state_.score_up_suffix)
        from = state_.score_up_suffix->first_last_card(sums, from);
    const bool listed = free > 0 && reach.listed_from(row);
    const i64 spread = static_cast<i64>(std::max<usize>(free, 1));
    const i64 share = lack <= 0 ? 0 : (lack + spread - 1) / spread;
    const usize to = listed ? reach.first_at_most(row, share - 1) : SIZE_MAX;
    if (listed && from >= to) return false;
    if (!reach.reaches(from, free, sums.bonus_x10, window)) return false;
    // A run's stand-in holds no skill value of its card, a block's its
    // largest.
    if ((!bonus_only || first_range_) && state_.score_up &&
        !state_.score_up->open(sums, from, free, window.lo - i64{sums.bonus_x10},
                               window.hi - i64{sums.bonus_x10})) {
        return false;
    }
    // The last card to come must also bring the deck to the window's
    // attribute count (a run's stand-in already holds its card).
    if (free == 1 && !bonus_only && attrs != 0xFF &&
        !reach.one_reaches(from, attrs, sums.bonus_x10, window))
        return false;
    // A block of a run: its card and the last card each from its range.
    if (bonus_only && first_range_ && free == 1 && listed && decks.full() &&
        decks.worst_score() != 0) {
        const u64 b = state_.last_card->pair_bound(
            *pair_placed_, first_range_->placed_unit, first_range_->begin, first_range_->end, from,
            std::min<usize>(to, pool_.count()), m_.bonus_extra);
        if (beneath(decks, static_cast<u32>(b))) return false;
    }
    // A block with two cards after it: the block's card by its range's
    // largest values, the two after it by the best cards of each exact
    // total the window leaves them (`add_range_card` says why it holds).
    if (bonus_only && first_range_ && free == 2 && state_.bonus_total && !context_.final_chapter &&
        decks.full() && decks.worst_score() != 0) {
        PartialSums block = *pair_placed_;
        block.mixed_attrs = sums.mixed_attrs;
        block.bonus_sum = sums.bonus_sum;
        block.bonus_x10 = sums.bonus_x10;
        const u64 unit = state_.last_card->add_range_card(block, first_range_->placed_unit,
                                                          first_range_->begin, first_range_->end);
        // The tier cuts a live score at or below its worst kept one, or
        // below it (see `beneath`), so the bound may stop at a key above it.
        const u32 worst = static_cast<u32>(decks.worst_score());
        const u64 b = state_.bonus_total->bound(
            block, from, 2, window.lo - i64{sums.bonus_x10}, window.hi - i64{sums.bonus_x10},
            m_.bonus_extra, unit, state_.tiers_in_slot_order ? worst : worst - 1, used);
        if (beneath(decks, static_cast<u32>(b))) return false;
        if (!block_pairs_open(block, unit, from, window.lo - i64{sums.bonus_x10},
                              window.hi - i64{sums.bonus_x10}, decks, ask))
            return false;
    }
    if (!bonus_only && free > 0 && decks.full() && decks.worst_score() != 0) {
        // The tier cuts a live score at or below its worst kept one, or
        // below it (see `beneath`). A last card's window only where that
        // pays (`PayingTest`).
        const u32 worst = static_cast<u32>(decks.worst_score());
        const bool last = listed && free == 1 && placed_unit;
        const auto totals_cut = [&] {
            if (!state_.bonus_total || (last && !state_.last_totals.due())) return false;
            const bool cut =
                beneath(decks, static_cast<u32>(state_.bonus_total->bound(
                                   sums, from, free, window.lo - i64{sums.bonus_x10},
                                   window.hi - i64{sums.bonus_x10}, m_.bonus_extra, placed_unit,
                                   state_.tiers_in_slot_order ? worst : worst - 1, used)));
            if (last) state_.last_totals.note(cut);
            return cut;
        };
        // With two free cards or more, the totals bound turns away most of
        // the windows the range bounds below would, at less cost: it is
        // asked first. With three or more, the few windows it leaves that
        // those would turn away cost less to search than asking them all,
        // so it alone is asked.
        if (free >= 3 && state_.bonus_total) return !totals_cut();
        if (free == 2 && totals_cut()) return false;
        const bool ends_before = listed && to < pool_.count();
        if (listed && free == 1 && placed_unit) {
            // A last card, one card per character, is of a character not
            // placed: its range is bounded by its cards' classes, even where
            // it runs to the pool's end.
            if (last_cards_beneath(decks, sums, *placed_unit, from, to, used, ask)) return false;
        } else if (ends_before) {
            // The cards after the next one each add at most half of what
            // the window leaves (`TierReach::rest_from`).
            const u64 b = range_bound(sums, from, to, free - 1, placed_unit,
                                      reach.rest_from(row, from, window.hi - i64{sums.bonus_x10}));
            if (beneath(decks, static_cast<u32>(b))) return false;
        }
        // Where the range runs to the pool's end, the later cards' own bound
        // reads what the range's maxima do not.
        if (!ends_before && from > row) {
            // Tiers in ascending order mostly share their first
            // position.
            if (from != ask.later_from) {
                ask.later_from = from;
                ask.later = static_cast<u32>(later_bound(sums, from, free));
            }
            if (beneath(decks, ask.later)) return false;
        }
        if (free < 2 && totals_cut()) return false;
    }
    return true;
}

void DfsNode::expand_tiered() {
    // The tiers the parent found some completion of this node may enter: a
    // tier that none could then enters none later, as its worst kept deck
    // only rises.
    if (depth_ > 0) tier_mask_ = state_.entry_tiers[depth_];
    // The last card's runs of positions bound it by itself.
    if (last_by_tiers()) {
        expand_last_by_tiers();
        return;
    }
    // Where this node's cards lie in the fixed slots' runs, the table of
    // what the rest can add tells exactly which tiers its completions can
    // land on; the others need no window, and a node that lands on none is
    // done.
    if (state_.completion_reach && depth_ > 0 && state_.completion_reach->on(depth_)) {
        tier_mask_ &= state_.completion_reach->reachable_tiers(depth_, partial_, state_.tier_keys);
        if (tier_mask_ == 0) return;
    }
    if (m_.support_mode) key_ = partial_deck_key(depth_, partial_, pool_);
    const u64 bound = character_bound(m_, sums_, used_, depth_, partial_);
    // The placed cards' power in a deck that fills a unit, for the bounds
    // of this node's completions and, with its card, of each child's.
    std::optional<u64> placed_unit;
    if (state_.tier_reach && state_.last_card)
        placed_unit = state_.last_card->placed_unit_power(sums_, partial_, depth_);
    if (!entry_admits(bound, start_) &&
        !tiers_open(bound, sums_, depth_, start_, used_, false, placed_unit, &partial_))
        return;
    // With two free cards in a pool of few characters, the classes of the
    // characters left whose pairs may still enter a tier, and the tiers
    // each may enter: a child of another class completes no deck that
    // enters one, and a child of one none other than those. Found by the
    // parent, where it asked them before entering this node.
    std::array<u64, 64> found_tiers;
    const std::array<u64, 64>* entered = depth_ > 0 ? state_.entry_pair_tiers[depth_] : nullptr;
    const u64 pair_classes =
        entered ? state_.entry_pair_classes[depth_] : free_pair_classes(bound, found_tiers);
    const std::array<u64, 64>& class_tiers = entered ? *entered : found_tiers;
    if (pair_classes == 0) return;
    if (m_.support_mode && depth_ > 0) child_support_.emplace(m_, key_);
    note_bound(bound);
    const ExclusionTables exclusion = exclusion_tables(m_, used_, k_ - 1, sums_.plain());
    const u64 extra = node_extra();
    const BonusRuns runs = next_card_runs(bound);
    PassedRun passed;
    // With two or three free slots, the open blocks of the current run.
    const bool pairs = runs.on && (k_ == 2 || k_ == 3);
    std::vector<Block> blocks;
    usize blocks_end = SIZE_MAX, block = 0;
    // The children of the current block turned away since it was asked.
    usize missed_block = SIZE_MAX, turned_away = 0;
    const usize reask_after = reask_block_after();
    // The tiers the current block's decks may land on.
    u64 block_tiers = ~u64{0};
    // Within a fixed slot's run, the end of the cards of one total met last.
    const bool fixed_run =
        !runs.on && k_ > 1 && state_.tier_reach && depth_ < m_.fixed_layout.slots();
    usize total_end = 0;
    // Where a child's cards lie in the runs too, the table tells which
    // tiers its completions can land on, and its tests ask only those.
    const u64 node_mask = tier_mask_;
    const bool child_masks = state_.completion_reach && state_.completion_reach->on(depth_ + 1);
    usize i = scan_begin(runs.on ? runs.first : start_);
    // Where a deck takes one card per character, the cards of the placed
    // characters are passed over in whole words of the pool's masks: none
    // is admitted, and a run's or block's test that starts past them bounds
    // the admitted cards of the run all the same.
    const std::array<u64, CardPool::MASK_WORDS_PER_SET> placed = placed_characters_cards();
    const bool by_character = context_.dominance_pruning;
    usize position_due = start_ + (i - std::min(i, start_) + 15) / 16 * 16;
    // The children turned away so far, one bit per position: no completion
    // of theirs enters a tier. A later child c2 that an earlier one c1
    // covers (`SearchNodeState::coverers`) completes no deck that enters
    // either: each of its decks, c1 in c2's place, is one of c1's
    // completions (its later cards come after c2, so after c1), of the
    // same doubled bonus and at least its live score, and the tiers' worst
    // kept decks only rise since c1 was turned away.
    std::array<u64, CardPool::MASK_WORDS_PER_SET> turned{};
    const std::vector<std::vector<u16>>* coverers = state_.coverers;
    const auto turn = [&](u16 card) { turned[card / 64] |= u64{1} << (card % 64); };
    const auto covered = [&](u16 card) {
        for (const u16 c : (*coverers)[card])
            if ((turned[c / 64] >> (c % 64)) & 1) return true;
        return false;
    };
    // A child entered whose subtree ended with no tier taking a deck is
    // turned away as well: each completion of it was cut or turned away by
    // its tier, and will be at any later time. Not where the search resumed
    // within it (an earlier run met the decks before that place, and the
    // tiers hold them already), nor once it stopped.
    const auto enter = [&](u16 card, auto&& go) {
        const u64 taken = state_.store.taken;
        go();
        const SlotPlace& resume = state_.resume;
        if (coverers && !state_.stop && state_.store.taken == taken &&
            !(depth_ + 1 < resume.depth &&
              std::equal(partial_.begin(), partial_.begin() + depth_ + 1, resume.at.begin())))
            turn(card);
    };
    // Where card i lies in no open block of its run (which ends at `end`),
    // moves i to the card before the next block, or to the run's last card
    // where none is left, and says so.
    const auto skip_to_block = [&](usize end) {
        if (block == blocks.size()) {
            i = end - 1;
            return true;
        }
        if (blocks[block].begin > i) {
            i = blocks[block].begin - 1;
            return true;
        }
        return false;
    };
    for (; i < scan_end(); ++i) {
        if (by_character && (i = next_unplaced(placed, i)) >= scan_end()) return;
        note_reached(i);
        if (state_.stop || state_.count_step()) return;
        tier_mask_ = node_mask;
        if (runs.on) {
            const usize end = reach().first_at_most(i, total_at(i) - 1);
            // A run that passed is asked again at every sixteenth card,
            // with its bound from there on, and only where that bound
            // has fallen: the same bound, a little later, rarely closes
            // what it left open, and each child is judged on its own.
            if (end != passed.end || ((i - passed.first) & 15) == 0) {
                const u64 run_bound = k_ == 1
                                          ? last_cards_bound(i, end, extra)
                                          : state_.last_card->bound(sums_, i, end, k_ - 1, extra);
                if (end != passed.end || run_bound != passed.bound) {
                    const RunStep step = run_step(i, runs, run_bound);
                    if (step == RunStep::END) return;
                    if (step == RunStep::SKIP) continue;
                    if (end != passed.end) passed.first = i;
                    passed.end = end;
                    passed.bound = run_bound;
                }
            }
            if (k_ == 1) {
                visit_last_cards(i, end, extra);
                i = end - 1;
                continue;
            }
            if (pairs) {
                if (end != blocks_end) {
                    blocks_end = end;
                    blocks.clear();
                    block = 0;
                    pair_blocks(i, end, extra, placed_unit, blocks);
                }
                while (block < blocks.size() && blocks[block].end <= i)
                    ++block;
                if (skip_to_block(end)) continue;
                // A block whose cards keep being turned away is asked again
                // from the current card on: a block's test bounds every deck
                // whose next card it holds, so the block's later cards are
                // a block of their own, and their largest values, which the
                // run's order by power lowers as it goes, may leave no tier
                // room. Asked after every few children turned away in a row
                // (`reask_block_after`).
                if (block != missed_block) {
                    missed_block = block;
                    turned_away = 0;
                }
                if (turned_away >= reask_after && blocks[block].end - i >= 2) {
                    turned_away = 0;
                    reask_block(i, extra, placed_unit, node_mask, blocks, block);
                    missed_block = block;
                    if (skip_to_block(end)) continue;
                }
                block_tiers = blocks[block].tiers;
            }
        }
        // There the cards of one total stand or fall together by their
        // stand-in, as a run of equal bonus does (see `run_step`).
        if (fixed_run && i >= total_end) {
            if (child_masks && (i = next_child_with_tiers(i, node_mask)) == scan_end()) return;
            total_end = i + 1;
            while (total_end < scan_end() && total_at(total_end) == total_at(i))
                ++total_end;
            PartialSums run = sums_;
            run.bonus_sum += ceil_percent(static_cast<u32>(total_at(i)));
            run.bonus_x10 += static_cast<u32>(total_at(i));
            if (child_masks) tier_mask_ = node_mask & child_tiers(i, total_end);
            // With two cards after them, as a block of a run: the cards'
            // largest values with the best two cards of each total
            // (`window_open`).
            if (k_ == 3 && state_.bonus_total && !context_.final_chapter)
                run = range_stand_in(i, total_end, placed_unit);
            const bool open = tier_mask_ != 0 && tiers_open(state_.last_card->bound(
                                                                sums_, i, total_end, k_ - 1, extra),
                                                            run, depth_ + 1, i + 1, used_, true);
            first_range_.reset();
            if (!open) {
                i = total_end - 1;
                continue;
            }
            tier_mask_ = node_mask;
        }
        // Later positions have smaller rows: once no tier is open from
        // here on, none is further on. Asked at the first position
        // visited in each stretch of sixteen from the node's start: its
        // tiers cost more than the children it would spare, each of which
        // its own position bound mostly turns away.
        if (i >= position_due) {
            position_due = start_ + ((i - start_) / 16 + 1) * 16;
            const u64 position = position_bound(m_, sums_, i, k_, extra);
            if (!entry_admits(position, i) &&
                !tiers_open(position, sums_, depth_, i, used_, false, placed_unit, &partial_))
                return;
        }
        const u16 card = static_cast<u16>(i);
        if (!admitted(card)) continue;
        if (coverers && covered(card)) {
            turn(card);
            continue;
        }
        ++turned_away;
        const usize card_class = pair_classes != ~u64{0} ? state_.last_card->mask_of(card) : 0;
        if (pair_classes != ~u64{0} && !((pair_classes >> card_class) & 1)) {
            turn(card);
            continue;
        }
        // A child's completions are some of its block's.
        tier_mask_ = node_mask & block_tiers;
        if (pair_classes != ~u64{0}) tier_mask_ &= class_tiers[card_class];
        if (child_masks && (tier_mask_ &= child_tiers(i, i + 1)) == 0) {
            turn(card);
            continue;
        }
        const PartialSums child = child_sums(m_, sums_, card);
        if (k_ == 1 && state_.tier_reach) {
            try_last_card(card, child);
            continue;
        }
        // Each bound of the child holds for all its completions: the
        // position bound alone turns most away, and the smaller of the
        // two is formed only for those it admits.
        const u64 extra_of_child = child_extra(card);
        const u64 first = k_ == 1 ? child_bound(exclusion, card, child, extra_of_child)
                                  : position_bound(m_, child, i + 1, k_ - 1, extra_of_child);
        std::optional<u64> child_unit;
        if (placed_unit) child_unit = child_unit_power(child, card);
        partial_[depth_] = card;
        // The tiers it may land on are all asked: its later questions, and
        // its subtree, ask only those.
        u64 open = ~u64{0};
        if (!tiers_open(first, child, depth_ + 1, i + 1, child_used(card), false, child_unit,
                        &partial_, &open)) {
            turn(card);
            continue;
        }
        tier_mask_ &= open;
        // With three free slots or more, the placed skills at most what
        // each resolves to in a deck of the child's free cards more; the
        // child and its subtree bound their decks with these, which hold
        // for every deck below it.
        partial_[depth_] = card;
        const PartialSums ceiled =
            k_ >= 3 ? with_skill_ceilings(m_, child, partial_, depth_ + 1, k_ - 1) : child;
        // With two free cards after it, its free pair classes (under its
        // first bound, of the tiers left open), which turn most such
        // children away in a pool of few characters, before its further
        // tests; the child takes them as its own: no deck is recorded
        // before it is entered, and its later tests only narrow its tiers.
        std::array<u64, 64> child_tiers_of;
        const u64 child_pairs = k_ == 3
                                    ? pair_classes_of(first, ceiled, depth_ + 1, i + 1,
                                                      child_used(card), tier_mask_, child_tiers_of)
                                    : ~u64{0};
        // A child turned away by its pairs' shapes says nothing of the
        // block's largest values, which its test reads: it does not count
        // toward asking the block again.
        if (child_pairs == 0) {
            --turned_away;
            turn(card);
            continue;
        }
        const u64 bound = k_ == 1 ? first : child_bound(exclusion, card, child, extra_of_child);
        if (bound != first && !tiers_open(bound, child, depth_ + 1, i + 1, child_used(card), false,
                                          child_unit, &partial_)) {
            turn(card);
            continue;
        }
        // Last, for the few children left, the ceiled skills.
        if (k_ >= 3) {
            if (ceiled.skills != child.skills) {
                if (!tiers_open(bound, ceiled, depth_ + 1, i + 1, child_used(card), false,
                                child_unit, nullptr, &open)) {
                    turn(card);
                    continue;
                }
                tier_mask_ &= open;
            }
            if (k_ == 3) {
                u64 pairs = ~u64{0};
                if (!pair_tiers_open(bound, ceiled, i + 1, child_used(card), child_unit, &pairs)) {
                    turn(card);
                    continue;
                }
                tier_mask_ &= pairs;
            }
            turned_away = 0;
            enter(card, [&] {
                descend(card, ceiled, bound, k_ == 3 ? &child_tiers_of : nullptr, child_pairs);
            });
            continue;
        }
        turned_away = 0;
        enter(card, [&] { descend(card, child, bound); });
    }
}

u64 DfsNode::child_unit_power(const PartialSums& child, u16 card) {
    const LastCardBound& last = *state_.last_card;
    for (usize e = 0; e < unit_parts_used_; ++e) {
        const UnitPart& part = unit_parts_[e];
        if (part.units == child.common_units && part.mixed == child.mixed_attrs)
            return part.power + last.placed_card_unit_power(child, card);
    }
    const u64 placed = last.placed_unit_power(child, partial_, depth_);
    if (unit_parts_used_ < unit_parts_.size())
        unit_parts_[unit_parts_used_++] = {child.common_units, child.mixed_attrs, placed};
    return placed + last.placed_card_unit_power(child, card);
}

bool DfsNode::entry_admits(u64 bound, usize next) const {
    const u64 entry = state_.entry_bound[depth_];
    if (depth_ == 0 || next != start_ || entry == ~u64{0}) return false;
    return (bound >> 32) >= (entry >> 32) && static_cast<u32>(bound) >= static_cast<u32>(entry);
}

void DfsNode::try_last_card(u16 card, const PartialSums& child) {
    partial_[depth_] = card;
    take_last_card(card, child, half_percent_steps(deck_event_bonus(pool_, context_, partial_)));
}

void DfsNode::take_last_card(u16 card, const PartialSums& child, u32 doubled) {
    partial_[depth_] = card;
    VDZ_ASSERT(!CHECK_BOUNDS ||
               half_percent_steps(deck_event_bonus(pool_, context_, partial_)) == doubled);
    const usize tier = state_.store.tier_at(doubled);
    if (tier == state_.store.tiers.size()) return;
    const u32 live = static_cast<u32>(
        complete_deck_bound(m_, partial_, with_skill_ceilings(m_, child, partial_, 5, 0), 0));
    if (beneath(state_.store.tiers[tier].decks, live)) return;
    descend(card, child, (u64{doubled} << 32) | live);
}

}  // namespace vdz
