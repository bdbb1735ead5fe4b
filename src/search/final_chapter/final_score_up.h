// The multi live score-up lower bound in the final-chapter card search: the
// most placed cards and open groups can add to a deck's score up, whether a
// node's decks can still reach the bound, and the open groups' maxima over
// only the cards that can.
#pragma once

#include <array>
#include <optional>

#include "search/evaluation/deck_entry.h"
#include "search/final_chapter/final_records.h"

namespace vdz {

// The most card `c` adds to the multi live score up in a deck of at most
// `most[u]` cards of each unit u.
u32 score_up_in(const GroupSearchState& gs, u16 c, const UnitCounts& most);

// The same summed over the placed cards `deck[1..n]`, the leader left out.
u32 placed_score_up(const GroupSearchState& gs, const DeckSlots& deck, usize n,
                    const UnitCounts& most);

// Fills the score-up part of the table of the ordered groups `order`
// (nothing without a lower bound).
void set_score_up_table(const GroupSearchState& gs, const std::array<usize, 4>& order,
                        ChosenGroupTable& t);

// The deck's cards of the leader's unit among those of `s` and a card of
// units `more`.
u32 leader_unit_cards(const GroupSearchState& gs, const CardSearchState& s, u8 more);

// Whether a deck completing placed cards other than the leader worth at
// most `others`, `unit_cards` of them and the leader of the leader's unit,
// over the ordered groups from position p on can reach the lower bound.
bool score_up_open(const GroupSearchState& gs, const ChosenGroupTable& t, usize p, u32 others,
                   u32 unit_cards);

// What the card bound reads of the open groups from a position on: their
// powers (plain, shared, per shape), bonuses in tenths and limited bonuses.
struct OpenGroupSums {
    u32 plain = 0, shared = 0, base_x10 = 0, bonus_and_limited_x10 = 0;
    TopFive limited_x10{};
    ShapeSums shapes{};
    bool reachable = true;  // false: no deck of the node reaches the lower bound
};

// The open groups' sums from position `d` on over only the cards that a
// deck reaching the lower bound can hold, at a node whose placed cards
// beside the leader add at most `others`; none where every card can (the
// table's sums apply).
std::optional<OpenGroupSums> narrowed_open_sums(const GroupSearchState& gs,
                                                const std::array<usize, 4>& order,
                                                const ChosenGroupTable& t, usize d, u32 others);

// Which cards of a set of groups a deck reaching the lower bound can hold.
enum class PartReach { ALL, SOME, NONE };

// Narrows the group bound's part `part` of the four groups `chosen` (all
// chosen) to the cards a deck reaching the lower bound can hold, as
// `narrowed_open_sums` does at the card search's first node; its skill
// values stay. `part` changes only where SOME is returned.
PartReach score_up_part(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                        ChosenGroupsPart& part);

// Whether every node of the card search on the way to the complete deck
// `deck` over the ordered groups `order`, and every node of the group
// search that chose its groups, lets it through the score-up lower bound's
// cut: the debug builds' check of each deck the evaluator admits.
bool score_up_cuts_hold(const GroupSearchState& gs, const std::array<usize, 4>& order,
                        const ChosenGroupTable& t, const DeckSlots& deck);

}  // namespace vdz
