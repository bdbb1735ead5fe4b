// One inner node of the depth-first search and its candidate scan. The
// kernel's walks for one list and for several cards of a character live in
// `dfs_kernel.cpp`, the walk under bonus tiers in `dfs_tiered_node.cpp` (its
// runs of equal bonus in `dfs_tier_runs.cpp`); what both read stays here,
// where it can be inlined into either.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "search/bounds/bonus_floor_bound.h"
#include "search/bounds/child_support_bound.h"
#include "search/bounds/final_bound.h"
#include "search/dfs/dfs_state.h"

namespace vdz {

// Whether a full tier takes no deck whose live score is at most `score`:
// none below its worst kept one, and none at it either where the decks are
// met in ascending slot order from an empty store (`in_slot_order`), since
// a deck tied with the worst kept one enters only with smaller slots, which
// no later deck has.
inline bool tier_beneath(const DfsTopDecks& decks, bool in_slot_order, u32 score) {
    if (!decks.full() || decks.worst_score() == 0) return false;
    const u32 worst = static_cast<u32>(decks.worst_score());
    return in_slot_order ? score <= worst : score < worst;
}

// One inner node and its candidate scan.
class DfsNode {
  public:
    DfsNode(SearchNodeState& state, usize depth, usize start, DeckSlots& partial, u32 used,
            const PartialSums& sums, bool has_leader, u16 leader_index)
        : state_(state),
          m_(state.bounds),
          pool_(state.pool),
          context_(state.context),
          depth_(depth),
          start_(start),
          k_(5 - depth),
          partial_(partial),
          used_(used),
          sums_(sums),
          has_leader_(has_leader),
          leader_index_(leader_index) {}

    void expand();

  private:
    // Whether card i may fill this node's slot.
    bool admitted(u16 i) const {
        // 0. Where the earliest card in the pool leads, a card's kept
        // dominator c, in its place under the same leader, gives a deck at
        // least as good: as a later card under leader L once c stands after
        // L, as the leader once c stands before it (and so before every
        // later card). Re-admission brings back the decks passed over.
        if (!context_.kept_dominator.empty()) {
            const u16 c = context_.kept_dominator[i];
            if (c != NO_KEPT_DOMINATOR && (depth_ == 0 ? c < i : c > partial_[0])) return false;
        }
        // 1. The leader holds slot 0 only.
        if (has_leader_ && i == leader_index_) return false;
        // 2. In the final chapter some cards may only lead.
        if (depth_ > 0 && context_.final_chapter && i < context_.card_enabled.size() &&
            !(context_.card_enabled[i] & 1)) {
            return false;
        }
        // 3. Fixed cards fill the first slots, fixed characters the next ones.
        const usize fixed_cards = context_.fixed_cards.size();
        if (depth_ < fixed_cards) {
            if (pool_.card_id(i) != context_.fixed_cards[depth_]) return false;
        } else if (depth_ - fixed_cards < context_.fixed_characters.size()) {
            if (pool_.character_id(i) != context_.fixed_characters[depth_ - fixed_cards])
                return false;
        }
        // 4. One card per character, except in challenge lives.
        if (context_.dominance_pruning) return !((used_ >> pool_.character_id(i)) & 1);
        // 5. There, one card once: its skill variants share its id (one card
        // per character keeps ids apart, since an id names one character).
        for (usize s = 0; s < depth_; ++s)
            if (pool_.card_id(partial_[s]) == pool_.card_id(i)) return false;
        return true;
    }

    // Where this node's scan from position `from` starts, and where it ends.
    usize scan_begin(usize from) const { return std::max(from, state_.slot_begin[depth_]); }
    usize scan_end() const { return state_.slot_end[depth_]; }

    // Whether some tier can still take a deck under `bound` that holds the
    // cards of `sums` (`depth` of them) and 5 - depth more from
    // position `next` on. Outside the final chapter a tier must also be
    // within the bonus those cards can add; a tier that is not full, or whose
    // worst live score the bound reaches, has room. Unless `bonus_only`,
    // where `sums` holds the last placed card's bonus but not its power or
    // skill (a run of equal bonus tested as one), the live score of the
    // positions that fit each tier's bonus refines the bound; `placed_unit`,
    // where known, bounds the placed cards' power in a deck that fills a unit
    // (`LastCardBound::placed_unit_power`). `deck`, where given, holds the
    // placed cards in its first `depth` slots: in a World Bloom event a last
    // card that takes a support entry their deck counts is then judged by
    // its own deck's bonus, and the others by the exact windows of the
    // entries the placed cards leave.
    // `open_tiers`, where given, takes the tiers (bit i for tier i below 64)
    // that may take one of these completions, all of them asked; every bit
    // where the windows leave support entries to a last card or a block's
    // cards that take them (two free cards' takers name their tiers).
    bool tiers_open(u64 bound, const PartialSums& sums, usize depth, usize next, u32 used,
                    bool bonus_only = false, std::optional<u64> placed_unit = std::nullopt,
                    const DeckSlots* deck = nullptr, u64* open_tiers = nullptr) const;

    // With `WorldBloomPairBound`: whether completions of the three placed
    // cards of `child` (characters `used`, entered with `bound`) by two free
    // cards from `row` on land on a tier with room, where the extras give
    // exact windows; `child_unit` as `tiers_open` takes `placed_unit`. True
    // where the bound cannot tell.
    // `open_tiers`, where given, takes the tiers (bit i for tier i below
    // 64) that may take one of these completions, all of them asked, as
    // `tiers_open` gives them; every bit where the bound cannot tell.
    bool pair_tiers_open(u64 bound, const PartialSums& child, usize row, u32 used,
                         std::optional<u64> child_unit, u64* open_tiers = nullptr) const;
    // Whether a completion of that child holding a card from `row` on that
    // takes one of the support entries its deck counts may land on a tier
    // with room; the child's three cards are in `partial_`. The same for
    // the completions holding `taker`, one such card.
    bool taker_decks_open(u64 bound, const PartialSums& child, usize row, u32 used) const;
    // Whether a deck of the placed cards of `placed` (in `partial_`, of
    // characters `used`, two of them) and three cards from `from` on, one of
    // which takes a support entry the placed cards' deck counts, may land
    // on a tier with room; `open_tiers` as `pair_tiers_open` takes it.
    bool takers_as_placed_open(u64 bound, const PartialSums& placed, usize from, u32 used,
                               u64* open_tiers) const;
    bool taker_deck_open(u64 bound, const PartialSums& child, usize row, u32 used, u16 taker) const;
    friend void check_world_bloom_pair(SearchNodeState& state, const DeckSlots& deck, u64 key);

    // Whether a completion of the three placed cards of `sums` (`deck`'s
    // first slots, characters `used`, entered with `bound`) by two free
    // cards from `row` on, one of which takes a support entry their deck
    // counts, lands on a tier with room, where `pair_split_applies`
    // (`pair_takers.h`). `open_tiers`, where given, takes every such tier
    // (bit i for tier i; every bit where there are more than 64).
    bool pair_takers_open(u64 bound, const PartialSums& sums, usize row, u32 used,
                          const DeckSlots& deck, u64* open_tiers = nullptr) const;

    // Whether a last card from `row` on that takes a support entry the
    // deck of the placed cards in `deck` (four, of `sums`) counts lands
    // on a tier with room under `score`.
    bool takers_open(u32 score, const PartialSums& sums, const DeckSlots& deck, usize row,
                     u32 used) const;
    // The same for a block's stand-in `run` (`first_range_`) whose cards
    // take no entry of the placed cards' deck, nor the one after them: the
    // block's card leaves the deck's attribute count at most one higher.
    bool block_takers_open(u32 score, const PartialSums& run, usize row, u32 used) const;
    // Whether a card of the block `first_range_` takes one of the entries
    // the deck of the placed cards of `run` counts or the one after them.
    bool block_takes(const PartialSums& run) const;

    // The completions one `tiers_open` asks about, the same for each of its
    // windows: those of `sums` by `free` cards from `row` on, `used`
    // holding the placed cards' characters (`bonus_only` and `placed_unit`
    // as `tiers_open` takes them); and the later bound last formed, with
    // its first position, since tiers in ascending order mostly share it.
    struct WindowAsk {
        const PartialSums* sums = nullptr;
        usize row = 0;
        usize free = 0;
        bool bonus_only = false;
        std::optional<u64> placed_unit;
        u32 used = 0;
        // The attribute bonus of the window asked where the extras give
        // it exactly, else negative.
        double attr_bonus = -1.0;
        usize later_from = SIZE_MAX;
        u32 later = 0;
        // With one free card, the four placed cards where known.
        const DeckSlots* deck = nullptr;
    };

    // Whether no deck of the placed cards of `sums` and a last card from
    // positions `from`..`to` (not empty) can enter the full tier `decks`
    // (`last_cards_window.cpp`); `ask` gives the placed cards themselves,
    // where known.
    bool last_cards_beneath(const DfsTopDecks& decks, const PartialSums& sums, u64 placed_unit,
                            usize from, usize to, u32 used, const WindowAsk& ask) const;

    // With two free cards, the classes of the first free card some
    // completion of which under `bound` may enter a tier
    // (`LastCardBound::pair_classes_above`), and per such class the tiers
    // (bit i for tier i below 64) it may enter in `tiers_of`; every bit,
    // and `tiers_of` not set, where not asked or all are open.
    u64 free_pair_classes(u64 bound, std::array<u64, 64>& tiers_of) const;
    // The same of a node of three placed cards, those of `partial_`, of
    // sums `sums` and characters `used`, its scan from `start` on, asked of
    // the tiers of `mask` (`depth`, 3, names the node's).
    u64 pair_classes_of(u64 bound, const PartialSums& sums, usize depth, usize start, u32 used,
                        u64 mask, std::array<u64, 64>& tiers_of) const;

    // Whether the completions of `ask` whose cards' total lies in `window`
    // may enter `decks` (see `tiers_open`).
    bool window_open(const TenthsWindow& window, u8 attrs, const DfsTopDecks& decks,
                     WindowAsk& ask) const;
    // Whether a block's decks with two cards from `from` on, whose cards
    // total `lack`..=`high` tenths more (the window `ask` names), may enter
    // `decks`, by the two cards' runs, attributes and characters; `block`
    // is the placed cards with the block's card by its range's largest
    // values, `unit` their power in a deck that fills a unit.
    bool block_pairs_open(const PartialSums& block, u64 unit, usize from, i64 lack, i64 high,
                          const DfsTopDecks& decks, const WindowAsk& ask) const;

    // What `tiers_open` asks of each tier: its completions (`plain`, and
    // `mixed` for the windows that read the placed cards as of several
    // attributes, with a later bound of their own), the bound's halves,
    // and where its tiers begin: a tier whose widest window, five times
    // its key plus `slack`, ends below the placed cards' total takes none
    // of these decks.
    struct TierAsk {
        WindowAsk plain;
        WindowAsk mixed;
        u32 upper = 0;
        u32 score = 0;
        i64 slack = 0;
        bool may_share = false;
    };

    // Whether tier `tier`, which is not beneath `ask`'s live score, takes a
    // completion of `ask` whose extras are `extras`.
    bool tier_open(const TierRecord& tier, const BonusExtras& extras, TierAsk& ask) const;

    // Whether some tier that `tier_mask_` leaves takes a completion of `ask`
    // whose extras are `extras`. One tier with room is enough, but with
    // `collect` every tier is asked, and `*collect` takes the open ones
    // (bit i for tier i below 64).
    bool some_tier_open(const BonusExtras& extras, TierAsk& ask, u64* collect) const;

    // Whether a full tier takes no deck whose live score is at most `score`
    // (`tier_beneath`).
    bool beneath(const DfsTopDecks& decks, u32 score) const {
        return tier_beneath(decks, state_.tiers_in_slot_order, score);
    }

    // Bound of the completions of `sums` whose next card comes from
    // positions `begin`..`end` and whose `rest` cards come after `begin`
    // (from `rest_from` on, where known): of distinct characters, or any
    // cards where a deck may repeat one (a last card has no rest, so the
    // per-character rows serve it too). `placed_unit` as `tiers_open`
    // takes it.
    u64 range_bound(const PartialSums& sums, usize begin, usize end, usize rest,
                    std::optional<u64> placed_unit = std::nullopt, usize rest_from = 0) const {
        if (rest == 0 || !state_.card_sums)
            return state_.last_card->bound(sums, begin, end, rest, m_.bonus_extra, placed_unit,
                                           rest_from);
        return state_.last_card->bound(sums, begin, end, rest, m_.bonus_extra, *state_.card_sums,
                                       rest_from);
    }

    // Bound of the completions of `sums` whose `free` cards come from
    // position `row` on.
    u64 later_bound(const PartialSums& sums, usize row, usize free) const {
        if (state_.card_sums)
            return card_suffix_bound(m_, *state_.card_sums, sums, row, free, m_.bonus_extra);
        return position_bound(m_, sums, row, free, m_.bonus_extra);
    }

    // The characters a child of `card` uses.
    u32 child_used(u16 card) const { return used_ | (1u << pool_.character_id(card)); }

    // Every deck before this node's card i has been met or cut, unless the
    // search stopped within the last one's.
    void note_reached(usize i) {
        if (depth_ < SlotPlace::MAX_DEPTH && !state_.stop) {
            state_.reached.at[depth_] = i;
            state_.reached.depth = depth_ + 1;
        }
    }

    void note_bound(u64 bound) {
        if constexpr (CHECK_BOUNDS)
            state_.bound_above[depth_] = std::min(state_.bound_above[depth_], bound);
    }

    // `found_tiers`, where given, with `found`: the child's free pair
    // classes and their tiers, which it takes instead of asking them
    // (`pair_classes_of`).
    void descend(u16 card, const PartialSums& child, u64 bound,
                 const std::array<u64, 64>* found_tiers = nullptr, u64 found = 0) {
        state_.entry_bound[depth_ + 1] = bound;
        state_.entry_tiers[depth_ + 1] = tier_mask_;
        state_.entry_pair_tiers[depth_ + 1] = found_tiers;
        state_.entry_pair_classes[depth_ + 1] = found;
        if constexpr (CHECK_BOUNDS)
            state_.bound_above[depth_ + 1] = std::min(state_.bound_above[depth_], bound);
        partial_[depth_] = card;
        const u32 used = child_used(card);
        // On the place a search resumes from, the child starts at its card
        // there: the decks before it were met by an earlier run.
        usize next = usize{card} + 1;
        const SlotPlace& resume = state_.resume;
        if (depth_ + 1 < resume.depth &&
            std::equal(partial_.begin(), partial_.begin() + depth_ + 1, resume.at.begin()))
            next = resume.at[depth_ + 1];
        dfs_expand(state_, depth_ + 1, next, partial_, used, child, has_leader_, leader_index_);
    }

    // Whether every deck this node completes with a card from position i on
    // comes after `deck` in slot order: its slots below this node's depth,
    // then this slot, compared in turn.
    bool slots_precede(const DeckSlots& deck, usize i) const;

    // One list: no threshold until it is full and its worst key is above 0;
    // from the moment it is, the node and its further children are tested.
    // A full list whose worst key is 0 takes a deck only on a tie that comes
    // first in slot order: once no completion of this node can key above 0
    // and the worst kept deck precedes all of them, none can enter, and the
    // search, which forms decks in ascending slot order, meets the rest of
    // a pool whose keys are all 0 (a mysekai live ranked by live score) the
    // same way.
    void expand_single(usize from);

    // The extra bonus of this node's completions and of a child's.
    u64 node_extra() const {
        return m_.support_mode ? std::min<u64>(support_bonus_bound(m_, k_, key_), m_.bonus_extra)
                               : m_.bonus_extra;
    }
    u64 child_extra(u16 card) const {
        if (!m_.support_mode) return m_.bonus_extra;
        if (child_support_)
            return std::min<u64>(child_support_->bound(pool_, card, k_ - 1), m_.bonus_extra);
        PartialDeckKey key = key_;
        key.add(pool_, card);
        return std::min<u64>(support_bonus_bound(m_, k_ - 1, key), m_.bonus_extra);
    }

    // The smaller of a child's two bounds: its remaining cards come from the
    // later positions, and from characters other than the used ones and its
    // own.
    u64 child_bound(const ExclusionTables& exclusion, u16 card, const PartialSums& child) const {
        return child_bound(exclusion, card, child, child_extra(card));
    }
    u64 child_bound(const ExclusionTables& exclusion, u16 card, const PartialSums& child,
                    u64 extra) const {
        if (k_ == 1) {
            partial_[depth_] = card;
            return complete_deck_bound(m_, partial_, with_skill_ceilings(m_, child, partial_, 5, 0),
                                       extra);
        }
        return std::min(exclusion_bound(m_, exclusion, child, pool_.character_id(card), extra),
                        position_bound(m_, child, usize{card} + 1, k_ - 1, extra));
    }
    // The same where a child not above `worst` is cut: once its position
    // bound is not above it, its exclusion bound is not asked. A child with
    // two or more free slots is asked its position bound once more with its
    // placed skills at what each can resolve to in a deck of its free cards
    // more, where that lowers any: in every deck of its subtree each resolves
    // to at most that, so the bound holds for them all. With one free slot
    // the unit-shape bound of its last card reads exact ceilings instead.
    // Where they are lowered, `child` takes them into the subtree.
    u64 child_bound_above(const ExclusionTables& exclusion, u16 card, PartialSums& child,
                          u64 worst) const {
        const u64 extra = child_extra(card);
        if (k_ == 1) {
            // The deck's own skill values bound what they resolve to: where
            // that cuts, their ceilings need not be found.
            partial_[depth_] = card;
            const u64 plain = complete_deck_bound(m_, partial_, child, extra);
            if (plain <= worst) return plain;
            return std::min(plain, child_bound(exclusion, card, child, extra));
        }
        u64 later = position_bound(m_, child, usize{card} + 1, k_ - 1, extra);
        if (later <= worst) return later;
        // A child of one free card: its last card bounded by the unit
        // shape each unit mask makes (only a cut: past the worst kept key
        // that bound stops early, and is no bound then).
        if (k_ == 2 && state_.last_units) {
            partial_[depth_] = card;
            const u64 units = last_card_units_bound(m_, *state_.last_units, child, partial_,
                                                    usize{card} + 1, extra, worst);
            if (units <= worst) return units;
            // Then by unit mask and character, the placed characters left
            // out, also only a cut.
            const u64 apart =
                last_card_characters_bound(m_, *state_.last_units, child, partial_,
                                           child_used(card), usize{card} + 1, extra, worst);
            if (apart <= worst) {
                check_cut_last_cards(card, worst);
                return apart;
            }
        }
        // The position bound pairs the best power and skill values of any
        // later card with the best bonus of any; split by the free cards'
        // weakest bonus, each class pairs its own. Its live score half
        // bounds every completion's live score. Above `worst` the split
        // stops at its first class that is, and bounds no more.
        if (state_.bonus_floors) {
            const u64 split = bonus_floor_bound(m_, *state_.bonus_floors, child, usize{card} + 1,
                                                k_ - 1, extra, worst, static_cast<u32>(later));
            if (split <= worst) return split;
        }
        // The bound the child asks first on entry, asked before it is
        // entered: its rows know which characters the child has used and,
        // without an event, the power each unit composition allows, which
        // the position rows do not. In a pool of few characters the
        // position rows let through most children whose every completion
        // falls short there.
        partial_[depth_] = card;
        later = std::min(later, character_bound(m_, child, child_used(card), depth_ + 1, partial_));
        if (later <= worst) return later;
        if (m_.ceilings && k_ >= 3) {
            const PartialSums ceiled = with_skill_ceilings(m_, child, partial_, depth_ + 1, k_ - 1);
            if (ceiled.skill_sum < child.skill_sum) {
                later = std::min(later, position_bound(m_, ceiled, usize{card} + 1, k_ - 1, extra));
                if (later <= worst) return later;
                child = ceiled;
            }
        }
        return std::min(later,
                        exclusion_bound(m_, exclusion, child, pool_.character_id(card), extra));
    }

    // Debug builds: every last card after the child of `card` (this node's
    // cards and it in `partial_`) of a character none of them has makes a
    // deck that cannot beat `worst`.
    void check_cut_last_cards(u16 card, u64 worst) const;

    // A last card that shares no unit with all the placed cards leaves the
    // deck no unit to fill, so every card counts the variant of the deck's
    // attribute case alone: the deck's power is known, and the card needs a
    // floor of its own in that case. Floors per case, found on first use.
    bool last_card_below_floor(u16 card, usize from, u64 extra, u64 worst);

    u32 case_floor(bool same_attr, usize from, u64 extra, u64 worst);

    // The first position from `i` on whose last card may pass the floors: a
    // card sharing a unit with every placed card needs the node's `floor`
    // in its power column, one sharing none the floor of its attribute case
    // in that case's power (a card of the placed cards' one attribute that
    // falls short of its case is met in the other case's tree, and passed
    // over by its own test).
    usize next_last_card(usize i, u32 floor, usize from, u64 extra, u64 worst);

    // The first position from `i` on whose last card may lift the deck to
    // the score-up lower bound: its ceiling at least the least value the
    // placed cards, at what each can resolve to in a deck of one card more,
    // leave it to make up (found on first use). `i` itself where no lower
    // bound is asked.
    usize next_score_up_card(usize i);

    // With one free slot, moves `i` to the position before the next card
    // that may lift the deck to the score-up lower bound, where that skips
    // any; whether it did, so the scan goes on from there.
    bool skip_below_score_up(usize& i);

    // Debug builds: a last card passed over for the score-up lower bound,
    // at positions `from` to `to`, makes a deck the evaluator rejects.
    void check_below_score_up(usize from, usize to);

    // Debug builds: every deck of the placed cards and a last card of a
    // class of the bit set `classes` at positions `from` to `to` has a key
    // whose live score is at most `bound`.
    void check_class_cut(u64 classes, usize from, usize to, u32 bound);
    // The same of the four placed cards `placed` (characters `used`) and a
    // last card of unit mask `mask`, where the node holds fewer.
    void check_mask_cut(const DfsTopDecks& decks, const DeckSlots& placed, u32 used, usize mask,
                        usize from, usize to, u64 bound) const;

    // Debug builds: a last card below the power floor, at positions `from`
    // to `to`, makes a deck that cannot beat the worst kept key.
    void check_below_floor(usize from, usize to, [[maybe_unused]] u64 worst);

    // Single list, full: the node and each child are tested against the
    // worst kept key, which rises as the scan records decks.
    void expand_bounded(usize from, u64 worst);
    // The cards of the placed characters, one bit per position, where a
    // deck takes one card per character; none where it need not.
    std::array<u64, CardPool::MASK_WORDS_PER_SET> placed_characters_cards() const;
    // The first position from `i` on whose bit `placed` (the cards of the
    // placed characters, one bit per position) leaves clear; at least the
    // pool's size where none is.
    static usize next_unplaced(const std::array<u64, CardPool::MASK_WORDS_PER_SET>& placed,
                               usize i);
    // The first position from `from` to `to` whose position bound is not
    // above `worst`, `to` where none is; positions from it to `to` hold no
    // next card of a deck above `worst`.
    usize position_end(usize from, usize to, u64 extra, u64 worst) const;

    // Where a deck may hold several cards of one character: the node and
    // each child bounded by the best cards after a position, against the
    // single list or the tiers.
    void expand_by_cards();

    // Tiers: the node and each child must leave room in some tier.
    void expand_tiered();

    // A run of equal bonus whose stand-in a tier admitted: its end, the
    // position it was first asked at and its last bound asked.
    struct PassedRun {
        usize end = SIZE_MAX;
        usize first = 0;
        u64 bound = 0;
    };

    // Whether `tiers_open` is known to hold for `bound` from position `next`
    // without asking it: a node below the root of a tiered search was
    // entered only after its parent asked it for this node's own sums,
    // characters and start under the entry bound, and the tiers have taken
    // no deck since; a bound no smaller in either half meets every tier's
    // key and worst live score at least as well, so the answer stands. The
    // final chapter's leaders enter with no bound asked.
    bool entry_admits(u64 bound, usize next) const;

    // The last cards at positions `l`..`r`, of one bonus: halves whose
    // largest values leave no tier room hold no card a tier takes. Visited
    // in ascending order, as the scan would.
    void visit_last_cards(usize l, usize r, u64 extra);

    // Bound of the decks this node's last card completes from positions
    // `l`..`r`: the placed cards' skill values at most what each resolves
    // to in a deck of five, their power in a deck that fills a unit at most
    // their variants for the units they share (found on first use).
    u64 last_cards_bound(usize l, usize r, u64 extra);

    // Per attribute (attr & 7) of a run's last card, its deck's doubled
    // bonus and the position of that tier in the store (`tiers.size()` for
    // none).
    struct RunTiers {
        std::array<u32, 8> doubled{};
        std::array<usize, 8> tier{};
    };

    // Where the support entries the run's decks count are known (no last
    // card from `l` on takes one), a deck's bonus follows from its cards'
    // total, the run's, and its attribute count, which the last card's
    // attribute decides: the evaluator's own sum gives it per attribute.
    std::optional<RunTiers> run_tiers(usize l) const;

    // `visit_last_cards` where each card's tier is known: a half is cut
    // when its largest values leave none of the run's tiers room.
    void visit_known_tiers(usize l, usize r, u64 extra, const RunTiers& run);

    // A last card completes the deck, whose bonus the evaluator's own sum
    // gives exactly: the deck has a tier only where that bonus names one, and
    // that tier takes it only where its live score bound leaves room.
    void try_last_card(u16 card, const PartialSums& child);

    // The last card `card`, whose deck's doubled bonus is `doubled`. Under
    // the bonus target the bound's low half, the live score, does not read
    // the bonus, so the exact bonus beside it bounds the deck's key.
    void take_last_card(u16 card, const PartialSums& child, u32 doubled);

    const TierReach& reach() const { return *state_.tier_reach; }

    // Under tiers, from positions listed by bonus, what the next card's
    // bonus in tenths may be. A deck lands on a tier only when its cards'
    // total is within the tier's window; the next card and the k - 1 after
    // it each have at most the next card's bonus and at least none, so the
    // next card has at least 1 / k of what the deck still lacks and at most
    // all of it. Tiers that are full and whose worst live score the node's
    // bound cannot reach need no card.
    struct BonusRuns {
        bool on = false;
        usize first = 0;  // the first position a free card may come from
        usize count = 0;
        // Up to five windows per tier, the first `count` set: left
        // unwritten beyond them, since a node makes one and reads no more.
        struct Window {
            i64 lo;
            i64 hi;
        };
        std::array<Window, 32 * 5> run;

        bool admit(i64 total) const {
            for (usize r = 0; r < count; ++r)
                if (run[r].lo <= total && total <= run[r].hi) return true;
            return false;
        }
        // The largest end of a run below `total`, -1 when none.
        i64 end_below(i64 total) const {
            i64 out = -1;
            for (usize r = 0; r < count; ++r)
                if (run[r].hi < total) out = std::max(out, run[r].hi);
            return out;
        }
    };

    i64 total_at(usize i) const { return pool_.event_bonus(static_cast<u16>(i)).total_x10(); }

    // Under runs, whether card i is tried: cards of equal bonus stand or
    // fall together, by their stand-in under `run_bound`, a bound of the
    // node's decks whose next card is one of them; past a card no run
    // admits, the next admitted bonus is the largest run end below it.
    // Moves `i` to the last card passed over.
    enum class RunStep { TRY, SKIP, END };
    RunStep run_step(usize& i, const BonusRuns& runs, u64 run_bound) const;

    BonusRuns next_card_runs(u64 node_bound) const;

    // The stand-in of the cards at positions `l`..`r`, of one bonus total,
    // with `first_range_` set to them: their total, and with a score-up
    // lower bound the placed cards' skill values at their ceilings and the
    // range's largest value (`placed_unit` as `tiers_open` takes it).
    PartialSums range_stand_in(usize l, usize r, std::optional<u64> placed_unit);
    // Under runs with two or three free slots, the cards of one bonus total
    // at positions `l` to `r` as a block, appended to `out` where some of
    // them may take a tier, with the later cards from the positions of
    // their windows' bonus (`first_range_`), and with the tiers some of
    // its decks may land on (see `tiers_open`'s `open_tiers`), asked
    // within `tier_mask_`.
    struct Block {
        usize begin = 0;
        usize end = 0;
        u64 tiers = ~u64{0};
    };
    void pair_blocks(usize l, usize r, u64 extra, std::optional<u64> placed_unit,
                     std::vector<Block>& out);
    // Asks the cards of `blocks[block]` from position `i` on again as
    // blocks of their own (`pair_blocks`, within the block's tiers and
    // `node_mask`): the block ends at `i`, the new blocks follow it, and
    // `block` moves to the first of them (or the one after them).
    void reask_block(usize i, u64 extra, std::optional<u64> placed_unit, u64 node_mask,
                     std::vector<Block>& blocks, usize& block);
    // Children of a block turned away in a row before its later cards are
    // asked again as a block (`reask_block`): `REASK_AFTER` where the test
    // costs about what a few children's do. With three free slots in a World
    // Bloom event it also asks the pair bound of the two cards after the
    // block's card (`block_pairs_open`), for each of its halves: there more
    // children are met first.
    static constexpr usize REASK_AFTER = 6;
    static constexpr usize REASK_AFTER_WORLD_BLOOM_PAIRS = 16;
    usize reask_block_after() const {
        return k_ == 3 && state_.world_bloom_pair ? REASK_AFTER_WORLD_BLOOM_PAIRS : REASK_AFTER;
    }

    // `LastCardBound::placed_unit_power` of a child of `card` whose sums
    // are `child`: this node's cards' share depends only on the units the
    // child's cards share and whether their attributes differ, so it is
    // kept per such pair.
    u64 child_unit_power(const PartialSums& child, u16 card);
    struct UnitPart {
        u8 units = 0;
        bool mixed = false;
        u64 power = 0;
    };
    std::array<UnitPart, 4> unit_parts_{};
    usize unit_parts_used_ = 0;

    // While `pair_blocks` asks the tiers: the block's positions and the
    // placed cards' power in a deck that fills a unit; `window_open` then
    // bounds the block's card and the last card each by its own range.
    struct FirstRange {
        usize begin = 0;
        usize end = 0;
        u64 placed_unit = 0;
        u8 attrs = 0;  // the range's cards' attributes (bit attr & 7)
    };
    std::optional<FirstRange> first_range_;
    // The placed cards' sums that `window_open` bounds a block's decks by
    // (see `pair_blocks`).
    std::optional<PartialSums> pair_placed_;
    // The takers `takers_as_placed_open` found closed in this node: each
    // from `from` on, under `bound` and within `tiers`.
    struct ClosedTaker {
        u16 taker = 0;
        usize from = 0;
        u64 bound = 0;
        u64 tiers = 0;
    };
    mutable std::vector<ClosedTaker> closed_takers_;

    // The last card of a deck from positions listed by bonus, walked per
    // tier over the positions whose cards land on it: where the deck's
    // bonus is its cards' alone, or, in a World Bloom event, that plus
    // extras the placed cards leave exact (`TierReach::kept_extras`).
    bool last_by_tiers() const;

    void expand_last_by_tiers();

    SearchNodeState& state_;
    const BoundModel& m_;
    const CardPool& pool_;
    const SearchContext& context_;
    const usize depth_;
    const usize start_;
    const usize k_;  // free slots
    DeckSlots& partial_;
    const u32 used_;
    const PartialSums& sums_;
    const bool has_leader_;
    const u16 leader_index_;
    PartialDeckKey key_;                              // this node's cards, in support-bonus mode
    std::optional<ChildSupportBound> child_support_;  // its children's, once key_ is set
    // Per attribute case, the last card's power floor where it fills no unit.
    std::array<std::optional<u32>, 2> case_floor_;
    // The least ceiling a last card needs for the score-up lower bound.
    std::optional<u32> score_up_floor_;
    // The last card's placed sums and power (see `last_cards_bound`).
    PartialSums placed_ceiled_;
    std::optional<u64> placed_unit_;
    // Bit i clear where no completion of this node lands on tier i, or none
    // can enter it; while its children are asked, no completion of theirs.
    u64 tier_mask_ = ~u64{0};
    // Where the children's cards lie in the fixed slots' runs, the tiers
    // the completions of a child of a card at positions `begin`..`end`
    // (admitted ones) can land on (`CompletionBonusReach`).
    u64 child_tiers(usize begin, usize end);
    // The first position from `i` on (the run's end where none is) whose
    // child may land on a tier of `mask`: the children before it are passed
    // over.
    usize next_child_with_tiers(usize i, u64 mask);
    const std::vector<u64>* run_tiers_ = nullptr;  // per position of the slot's run
    std::vector<u64> spare_tiers_;
};

// Debug builds: the two free cards' bound of a World Bloom deck's first
// three cards, as the search asks it, holds the deck of key `key`.
void check_world_bloom_pair(SearchNodeState& state, const DeckSlots& deck, u64 key);
// Debug builds: the free pair classes of the deck's first three cards let
// the deck through (`DfsNode::free_pair_classes`), and so does its last
// card's mask bound.
void check_free_pair(SearchNodeState& state, const DeckSlots& deck, u64 key);

}  // namespace vdz
