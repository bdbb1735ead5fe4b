// A bound of the mysekai decks of one leader card that keeps each deck's
// power and event bonus on the same cards, per deck shape. The mysekai key
// grows with the bonus and with the power's step; the group bounds take each
// open group's largest power and largest bonus, often of different cards (a
// limited card brings bonus and little power), and the attribute bonus of
// five attributes with the power of decks that share one. See the source
// for why it holds.
#pragma once

#include <array>
#include <vector>

#include "common/types.h"
#include "search/final_chapter/final_records.h"

namespace vdz {

// The values of `gs.leader` over `gs.groups` (`gs.step` unread); none apply
// (shape_count 0) where the key is not mysekai's or the leader's deck
// shapes are not known.
StepLeader step_leader(const GroupSearchState& gs);

// The step bound of the decks whose other cards come one from each group of
// `order` (card-search order); not `valid` without `gs.step` values.
StepBound step_bound(const GroupSearchState& gs, const std::array<usize, 4>& order);

// The placed cards' part of the bound: their bonuses, and their powers and
// mixed values per shape, for the shapes every placed card fits.
struct StepPlaced {
    i64 bonus = 0;
    std::array<i64, 16> power{}, mixed{};
    u32 shapes = ~0u;
    u8 attrs = 0;  // bit (attribute & 7) per placed card
};

// `placed` with `card` added.
StepPlaced step_with(const GroupSearchState& gs, const StepPlaced& placed, u16 card);

// The part of the cards at deck[1 .. d].
StepPlaced step_placed(const GroupSearchState& gs, const DeckSlots& deck, usize d);

// Upper bound of the key of every deck of the set with the `placed` cards in
// the positions before `p`, the groups from `p` on open, and a support of at
// most `support_x100` hundredths; the largest key where `sb` is not valid.
u64 step_key(const StepBound& sb, const GroupSearchState& gs, const StepPlaced& placed, usize p,
             u32 support_x100);

// Upper bound of the key of every deck of `gs.leader` whose other cards come
// from the `depth` chosen groups and 4 - depth groups from index `start` on;
// the largest key where `gs.step` does not apply.
u64 step_group_key(const GroupSearchState& gs, const std::array<usize, 4>& chosen, usize depth,
                   usize start);

}  // namespace vdz
