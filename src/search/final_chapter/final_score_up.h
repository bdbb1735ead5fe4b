// The multi live score-up lower bound in the final-chapter card search: the
// most placed cards and open groups can add to a deck's score up, whether a
// node's decks can still reach the bound, and the open groups' maxima over
// only the cards that can.
#pragma once

#include <array>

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

// The table's sums of the groups from position `d` on.
OpenGroupSums table_open_sums(const ChosenGroupTable& t, usize d);

// The same over only the cards that a deck reaching the lower bound can
// hold, at a node of position `d` whose placed cards beside the leader add
// at most `others`.
OpenGroupSums open_group_sums(const GroupSearchState& gs, const std::array<usize, 4>& order,
                              const ChosenGroupTable& t, usize d, u32 others);

// Narrows the group bound's part `part` of the four groups `chosen` (all
// chosen) to the cards a deck reaching the lower bound can hold, as
// `open_group_sums` does at the card search's first node; its skill values
// stay. False when no deck of the groups reaches the bound.
bool score_up_part(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                   ChosenGroupsPart& part);

}  // namespace vdz
