// Which list positions each slot of the power and skill search may take,
// and one value's bounds over them: the fixed slots' own cards and the free
// positions' best sums. Built once per search, read only afterwards.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/top_sums.h"

namespace vdz {

// A challenge live's deck may repeat a character (its pool usually holds one
// character only), so there decks differ only in card ids, as in the other
// challenge-live searches.
inline bool repeats_characters(const SearchContext& context) {
    return !context.dominance_pruning;
}

// Which list positions each slot may take.
struct SlotPlan {
    usize fixed = 0;  // fixed slots: the final chapter's leader's first, then fixed cards
    std::array<std::vector<u32>, 5> fixed_options;  // per fixed slot, ascending
    std::vector<u32> free_options;                  // positions a free slot may take
    std::array<bool, 5> by_character{};             // per fixed slot: a fixed character's
    bool leader_first = false;                      // slot 0 holds the final chapter's leader
    bool overfull = false;  // more fixed slots than a deck has: no deck holds them all

    // A free slot never takes a character that a fixed slot always places,
    // nor, where characters may repeat, a fixed card id.
    static SlotPlan of(const CardPool& pool, const SearchContext& context,
                       std::span<const u16> list);

    // Whether every fixed slot has a card and the free positions hold as
    // many characters (card ids where characters repeat) as free slots.
    bool satisfiable(const CardPool& pool, const SearchContext& context,
                     std::span<const u16> list) const;
};

// One value's bounds over a plan: the best value of each fixed slot's cards
// and the best sums over the free positions.
struct PlanValues {
    std::array<u64, 6> fixed_rest{};  // [d]: sum over fixed slots d.. of their best
    std::array<u64, 6> fixed_top{};   // [d]: the largest best of fixed slots d..
    TopSums free;

    PlanValues(const CardPool& pool, std::span<const u16> list, const SlotPlan& plan,
               const std::function<u64(u16)>& value, bool smallest, bool one_per_character);

    static std::vector<u16> free_cards(std::span<const u16> list, const SlotPlan& plan);
    static std::vector<u64> free_values(std::span<const u16> list, const SlotPlan& plan,
                                        const std::function<u64(u16)>& value);
};

}  // namespace vdz
