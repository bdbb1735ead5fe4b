// The World Bloom extra bonus a partial deck's completions can still get: its
// support list's best entries that are not its own cards, and the attribute
// counts it can reach. The depth-first search asks it for nearly every child,
// so each list's first entries are indexed once per search.
#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/partial_sums.h"

namespace vdz {

struct BoundModel;

// What the support bound reads of one support list sorted best first;
// owned by the bound model, built once per search. A deck takes the list's
// first `count` entries that are not its cards, so only the first `count`
// plus five entries can be reached; where their card ids are distinct and
// fit 64 places, a card id finds its entry's place at once.
struct SupportListIndex {
    bool on = false;
    // `head_mask`: the places of the entries a deck holding none of them
    // takes, and their sum's bound (the sum rounded up, as the walk does).
    u64 head_mask = 0;
    u64 head_value = 0;
    // The entries' values, none below 0, summed in list order: `prefix[j]`
    // holds the first j, each added to the sum before it, so a walk that
    // takes them all reaches the same double.
    std::vector<double> prefix;
    // Every value is a multiple of 2^-30 and all together stay below 2^22:
    // then every sum of some of them, in any order, is a multiple of 2^-30
    // below 2^22, which a double holds exactly, so each addition is exact
    // and a sum is the same whichever entries it leaves out and how.
    bool exact = false;
    // By card id, its entry's place among the reachable ones, or 0xFF.
    std::vector<u8> place;
};

SupportListIndex make_support_list_index(const SupportDeckList& list);

// The extra bonus of every completion of a partial deck with `free_slots`
// slots left: its support list's best entries not already in the deck, and
// the attribute-count bonus of the attribute counts it can still reach.
u64 support_bonus_bound(const BoundModel& m, usize free_slots, const PartialDeckKey& key);

// Beyond 2^40 thousandths of a percent every key that reads the bonus
// saturates, so support bounds stop there and sums of them cannot wrap.
inline constexpr u64 SUPPORT_CAP_E3 = u64{1} << 40;

// The list's `count` largest entries and then the next largest, if any, as
// (card id, value at least 0), largest first; none of card id `skipped`.
std::vector<std::pair<u16, double>> top_support_entries(const SupportDeckList& list,
                                                        std::optional<u16> skipped = std::nullopt);

// Per card id with entries among the list's `count` largest, what a deck
// holding the card loses at least of their sum, in thousandths of a percent
// rounded down; the losses of a deck's cards add up.
std::unordered_map<u16, u64> support_losses_e3(const SupportDeckList& list);

// Per pool card, in tenths of a percent, what it adds at most to the bonus
// of a deck it completes as a free card, beside the extra bonus its placed
// cards allow (their support and attribute bonus at most): its own total,
// less, outside the final chapter, what holding it costs the deck's
// support where the general list's largest entries hold it.
std::vector<u16> free_card_bonus_x10(const CardPool& pool, const SearchContext& context);

}  // namespace vdz
