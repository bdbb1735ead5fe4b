// A bound of the decks of a set of four character groups that keeps each
// deck's power and event bonus on the same cards. The group and card
// bounds take each open group's largest power and largest bonus, often of
// different cards; in solo and auto lives the event points grow with the
// product of the two, which a sum of per-card scalars bounds (see the
// source). A frontier search keeps each card's skill value with them too.
#pragma once

#include <array>

#include "common/types.h"
#include "search/final_chapter/final_records.h"

namespace vdz {

// The values of `gs.leader` over `gs.groups` (`gs.tied` unread). None
// apply (shape_count 0) where the request's key is not event points of a
// solo, auto, multi or cheerful live or the leader's deck shapes are not
// known.
TiedLeader tied_leader(const GroupSearchState& gs);

// The tied bound of the decks whose other cards come one from each group of
// `order` (card-search order), whose `part` (at depth 4) bounds their skill
// values; not `valid` without `gs.tied` values.
TiedBound tied_bound(const GroupSearchState& gs, const std::array<usize, 4>& order,
                     const ChosenGroupsPart& part);

// The bound of the decks whose groups are the `depth` chosen ones and
// 4 - depth from index `start` on, whose skill values `skills` and
// `leader_skill` bound; the largest key without `gs.tied` values.
u64 tied_group_key(const GroupSearchState& gs, const std::array<usize, 4>& chosen, usize depth,
                   usize start, const TopFive& skills, u32 leader_skill);

// The placed cards' part of the bound: their scalars per shape, and the
// shapes every placed card fits.
struct TiedPlaced {
    std::array<double, 16> sum{};
    u32 shapes = ~0u;
};

// `placed` with `card` added.
TiedPlaced tied_with(const GroupSearchState& gs, const TiedPlaced& placed, u16 card);

// The part of the cards at deck[1 .. d].
TiedPlaced tied_placed(const GroupSearchState& gs, const DeckSlots& deck, usize d);

// Upper bound of the key of every deck of the set with the `placed` cards
// in the positions before `p` and the groups from `p` on open; the largest
// key where `tb` is not valid.
u64 tied_key(const TiedBound& tb, const GroupSearchState& gs, const TiedPlaced& placed, usize p);

// The same where `skills` and `leader_skill` bound the decks' skill values
// more tightly than the set's, at their rate; the largest key where that
// rate is not below the set's (ask `tied_key` for the set's rate).
u64 tied_key_at(const TiedBound& tb, const GroupSearchState& gs, const TiedPlaced& placed, usize p,
                const TopFive& skills, u32 leader_skill);

// Whether some deck of the set of `tb` (`order` in card-search order) with
// the `placed` cards before position `p` can beat `worst` by the tied bound
// at the rate of its own skill values: the bound of the deck with each
// open group's card replaced by a card of its group's frontier, every
// card's skill value at most its value in a deck of at most `most` cards
// per unit. `skills` and `card_skill`: the placed cards' and the leader's
// skill values, `leader_skill` the leader's. The bounds above read every
// open group's largest scalar and largest skill value at once, often of
// different cards. `gated`: the search runs only while it pays (see the
// source), true otherwise; the debug checks run it always.
bool tied_frontier_beats(const TiedBound& tb, const GroupSearchState& gs,
                         const std::array<usize, 4>& order, const UnitCounts& most, usize p,
                         const TiedPlaced& placed, const TopFive& skills, u32 card_skill,
                         u32 leader_skill, u64 worst, bool gated = true);

// The same over the decks the group search bounds at a node: the `depth`
// chosen groups' cards from their frontiers, the 4 - depth groups from
// index `start` on bounded by the best of the groups still choosable;
// `part` the chosen groups' part of the group bound. True where the tied
// bound does not apply.
bool tied_group_frontier_beats(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                               usize depth, usize start, const ChosenGroupsPart& part, u64 worst,
                               bool gated = true);

}  // namespace vdz
