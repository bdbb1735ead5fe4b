// Seeding of the tiered search. A tier's list cuts nothing until it holds
// `limit` decks, so a search that starts with empty lists walks much of the
// pool before its cuts bite. The same search over each character's
// strongest cards is far cheaper and finds decks near the best of each tier:
// the `limit`-th best of a tier is a floor under the worst deck the tier
// will keep, and the full search cuts at it from its first node. A search
// of one list is seeded the same way: its seed decks fill it, but mostly
// far below the decks it keeps.
#pragma once

#include "search/dfs/dfs_run.h"

namespace vdz {

// How a tiered search is seeded: fixed for every request; tests shrink it to
// reach the seeding on small pools.
struct TierSeeding {
    // A tiered search that has not ended after this many steps is begun
    // again from floors: most requests end within it and run as they would,
    // and a long one loses only these steps. A search of one list ranked by
    // bonus learns then which doubled bonuses its decks reach.
    u64 trial_steps = 16'384;
    // The most steps a seeding pass takes, its own seeding included. A pass
    // usually takes a fifth to a third of what it saves; one among many ties
    // or tiers its pool can't fill stops here with what it found.
    u64 seeding_steps = 262'144;
    // Up to this many cards a search costs about what its seeding pass
    // would: it runs unseeded.
    usize min_pool = 60;
    // Of every character's cards, one in this many (rounded up) is kept.
    usize kept_part = 4;
    // The same for one list, whose seeds fill it from the start: a pass
    // that finds it a better worst kept deck pays only where it is cheap.
    usize list_kept_part = 8;
    // Below this many decks, the tiers asked times `limit`, the lists are
    // short: they mostly fill at once and then cut as floors would, so
    // there the seeding only costs, unless the search runs long anyway.
    u64 min_listed = 100;
    // The trial's steps where the lists are short. Thirty tiers of three
    // decks, each of an exact bonus, fill slowly: such a search can walk
    // millions of steps that floors would spare it.
    u64 short_trial_steps = 131'072;
};

// Floors under the tiers of which `decks` (real decks of the pool, with
// their keys) hold at least `limit` card sets: one below the live score of
// the tier's `limit`-th best, so a deck tied with it is still met. Card sets
// count as the lists count them, by card ids: a card the pool lists twice
// (as it was before and after training) makes one set of two decks, which a
// list keeps once. A tier whose `limit`-th best scores below 2 gets none,
// since a floor must stay inside the tier's keys and its live score above
// 0, which means no cut. Not `tiered`, the decks set the one list's floor
// instead, one below the whole key of its `limit`-th best.
TierStart tier_start(const CardPool& pool, std::vector<DeckEntry> decks, u64 limit,
                     bool tiered = true);

// The search of `run_dfs` without a step limit and from no floors, where it
// ends soon or isn't the plain road (tiered, or one list); else, once it has
// taken a few thousand steps, begun again from floors. Either way it keeps
// the decks the unseeded search keeps.
SearchRun seeded_dfs(const CardPool& pool, const SearchContext& context, const SuffixTables& suffix,
                     u64 limit, Deadline& deadline, std::vector<DeckEntry> seeds,
                     std::optional<std::span<const i32>> tiers, const TierSeeding& seeding);

}  // namespace vdz
