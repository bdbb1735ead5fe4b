// One run of the depth-first search over a pool, as the driver and the
// tiered seeding both start it: within a shared deadline, optionally within
// a number of steps, and, under tiers, from floors that known decks set.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/suffix_tables.h"
#include "search/deadline.h"
#include "search/evaluation/deck_entry.h"
#include "search/search_result.h"

namespace vdz {

// A place in slot order (decks ordered by their slots in turn, as the
// kernel forms them): the deck prefix whose first `depth` slots are
// `at`'s. None where `depth` is 0.
struct SlotPlace {
    static constexpr usize MAX_DEPTH = 3;  // the slots a place reads at most
    std::array<usize, MAX_DEPTH> at{};
    usize depth = 0;

    // Whether `slots`' first `depth` slots come before this place's.
    bool after(const DeckSlots& slots) const {
        return std::lexicographical_compare(slots.begin(), slots.begin() + depth, at.begin(),
                                            at.begin() + depth);
    }
};

// A floor under one tier (see `DfsTopDecks::set_floor`).
struct TierFloor {
    u32 tier_key = 0;  // the tier's key
    u64 floor = 0;     // no deck of the tier at or below this key is kept
};

// What a tiered run, or one of one list, starts from, beside its seeds;
// empty for an ordinary run.
struct TierStart {
    std::vector<TierFloor> floors;  // ascending by tier key
    // One list: no deck at or below this key is kept (0 for none).
    u64 list_floor = 0;
    // The best deck known, whose power and skills set the bounds' coupling
    // nearer the decks the search keeps than the pool's best values do.
    std::optional<DeckSlots> reference;
    // The known decks the floors come from, best first: real decks of the
    // pool, which a run stopped at its deadline or step limit lists beside
    // its own.
    std::vector<DeckEntry> known;
    // One list ranked by bonus: the steps after which a run not ended by
    // then learns the doubled bonuses its decks reach.
    u64 bonus_reach_after = 16'384;
    // Where an earlier run of the same pool, context and tiers met or cut
    // every deck before this place, and `known` holds that run's lists: the
    // run starts here, from those of the known decks that lie before it.
    SlotPlace resume;
};

// One run's end: its result, and whether it stopped at its step limit
// (before its deadline) rather than ending.
struct SearchRun {
    SearchResult result;
    bool gave_up = false;
    // Tiered or of one list, outside the final chapter, every deck before
    // this place was met or cut (`SearchNodeState::reached`).
    SlotPlace reached;
};

// The search as `dfs_search` describes it, over the caller's deadline,
// stopping after `max_steps` steps; the stats count this run alone, clock
// reads aside.
SearchRun run_dfs(const CardPool& pool, const SearchContext& context, const SuffixTables& suffix,
                  u64 limit, Deadline& deadline, std::vector<DeckEntry> seeds,
                  std::optional<std::span<const i32>> tiers, u64 max_steps, const TierStart& start);

}  // namespace vdz
