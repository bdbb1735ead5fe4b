// Bound of a partial deck's completions split by the bonus of their weakest
// free card. The position bounds take the best power and skill values of any
// later cards beside the best bonuses of any, which come from other cards
// where the strong cards' bonus is low; event points grow with the live score
// and the bonus together, so a deck of the one and a deck of the other are
// bounded as a deck of both. Tables per class of cards of a least bonus pair
// each class's power and skill with its own bonus.
#pragma once

#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/dfs_bounds.h"
#include "search/bounds/suffix_tables.h"

namespace vdz {

// Built once per search from its pool and tables; read only afterwards.
struct BonusFloors {
    // Per class, largest floor first: its cards' least free bonus in tenths
    // of a percent (`SuffixTables::free_bonus_x10`), and the largest free
    // bonus, whole percent rounded up, of a card of the class below the
    // floor of the class before (the weakest free card of a completion of
    // the class has at most that).
    std::vector<u16> floor_x10;
    std::vector<u32> weakest_cap;
    // Per class, the tables of the cards of at least its floor; the last
    // class, every card, reads the search's own.
    std::vector<SuffixTables> tables;
    const SuffixTables* all = nullptr;

    const SuffixTables& of(usize k) const { return k < tables.size() ? tables[k] : *all; }
    usize count() const { return floor_x10.size(); }
};

// The classes of the pool's free bonuses: each of the largest distinct ones
// its own, the rest together in the last class. None where the pool's cards
// add one bonus, or where the key does not rank by event points then the
// live score.
BonusFloors build_bonus_floors(const CardPool& pool, const SearchContext& context,
                               const SuffixTables& all);

// Bound of every completion of `sums` whose `columns` further cards come from
// position `row` on, with `bonus_extra` as the deck's extra bonus, where
// `score` bounds the live score of them all. Once the bound is above `worst`
// it may return any value above it.
u64 bonus_floor_bound(const BoundModel& m, const BonusFloors& floors, const PartialSums& sums,
                      usize row, usize columns, u64 bonus_extra, u64 worst, u32 score);

}  // namespace vdz
