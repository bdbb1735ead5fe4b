// A bound of the decks of a set of four character groups that keeps each
// deck's power and event bonus on the same cards. The group and card
// bounds take each open group's largest power and largest bonus, often of
// different cards; in solo and auto lives the event points grow with the
// product of the two, which a sum of per-card scalars bounds (see the
// source). A frontier search keeps each card's skill value with them too.
#pragma once

#include <array>
#include <optional>
#include <vector>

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

// The frontier searches (`tied_frontier_beats`) of the children of one
// card-search node, the groups from position `p` open in each. A child is
// cut without a search where the card of a child cut before, at a worst
// key no larger, covers its card: it fits every shape the child's cards
// fit, with at least its scalar in each and at least its skill value at
// the node's most unit cards. Each deck of the child in such a shape is
// bounded by the one with the other card in its place, and the other's
// search found none of those to beat the list.
class FrontierChildren {
  public:
    // The node's placed part `node`, its cards' and the leader's skill
    // values `skills`, the leader's own `leader_skill`; the others as for
    // `tied_frontier_beats`, all kept by reference.
    FrontierChildren(const TiedBound& tb, const GroupSearchState& gs,
                     const std::array<usize, 4>& order, const UnitCounts& most, usize p,
                     const TiedPlaced& node, const TopFive& skills, u32 leader_skill);

    // `tied_frontier_beats` of the child placing `card`, whose part is
    // `child`, or false where a child cut before covers it.
    bool beats(u16 card, const TiedPlaced& child, u64 worst);

  private:
    struct Cut {
        u16 card = 0;
        u32 skill = 0;
        u64 worst = 0;
    };
    bool covers(const Cut& by, u16 card, u32 skill, u64 worst) const;

    const TiedBound& tb_;
    const GroupSearchState& gs_;
    const std::array<usize, 4>& order_;
    const UnitCounts& most_;
    usize p_;
    const TiedPlaced& node_;
    const TopFive& skills_;
    u32 leader_skill_;
    // The last children cut, a few: most children a node cuts are covered
    // by one of the strong cards its group lists first.
    std::array<Cut, 8> cuts_{};
    usize count_ = 0, next_ = 0;
};

// The cards of some groups, one each from their frontiers in one shape:
// their scalar sum in it, their and the leader's skill values.
struct FrontierCombo {
    double sum = 0.0;
    TopFive skills{};
    double rate = 0.0;  // at least the rate of the decks still asked of it
};

// The decks of frontier cards of a group search node's three chosen groups
// (see the source) that the tied bound lets through with the fourth group
// at the best of the groups still choosable: per shape, their scalar sums
// and their and the leader's skill values. Kept while the node tries its
// fourth groups in order: a later start only drops more of them, and each
// fourth group is asked with its own frontier against those left.
struct FrontierCombos {
    std::array<std::vector<FrontierCombo>, 16> by_shape;
    UnitCounts most{};  // of the node
    u32 leader_skill = 0;
    // The start and worst key they were last tested at, with the fourth
    // group at that start's best.
    usize kept_start = 0;
    u64 kept_worst = 0;
};

// The combos of the node of `chosen` (three groups) at start `start`;
// none while the frontier searches do not pay (as `gated` above) or the
// tied bound does not apply.
std::optional<FrontierCombos> tied_frontier_combos(const GroupSearchState& gs,
                                                   const std::array<usize, 4>& chosen, usize start,
                                                   const ChosenGroupsPart& part, u64 worst,
                                                   bool gated = true);

// Drops the combos that cannot beat `worst` with the fourth group from
// index `start` on; false when none is left. Gated as above: while the
// searches do not pay, it keeps them all and answers true.
bool keep_frontier_combos(FrontierCombos& combos, const GroupSearchState& gs, usize start,
                          u64 worst, bool gated = true);

// Whether a combo with a frontier card of group `group` can beat `worst`;
// true while the searches do not pay (gated as above).
bool frontier_combos_beat(const FrontierCombos& combos, const GroupSearchState& gs, usize group,
                          u64 worst, bool gated = true);

}  // namespace vdz
