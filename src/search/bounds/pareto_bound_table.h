// The bound table of the bounded search over all pool cards: for every
// position of its ordered candidate list and every number of cards still to
// choose, the sums of power, skill value and event bonus (and the largest
// skill value) that some choice of that many later candidates reaches,
// reduced to the choices that no other beats in every field. A column the
// search's key does not read is given as zeros, so it keeps no choice alive.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/types.h"

namespace vdz {

// What one choice of cards adds to a deck.
struct BoundTriple {
    u32 power_sum = 0;
    u32 skill_sum = 0;
    u16 max_skill = 0;
    u32 bonus_sum = 0;  // of the cards' own event bonuses, in tenths of a percent

    bool operator==(const BoundTriple&) const = default;
};

// Lists 0..5 of one start position: choices of exactly that many cards,
// each list by power sum, highest first.
using BoundLists = std::array<std::vector<BoundTriple>, 6>;

// Built once per search before it starts, read only during it. Row i stands
// for candidates[i..n); row n holds only the empty choice.
struct ParetoBoundTable {
    std::vector<BoundLists> rows;
};

// One power, skill value and bonus per candidate, in list order.
ParetoBoundTable build_pareto_bound_table(std::span<const u32> powers, std::span<const u8> skills,
                                          std::span<const u32> bonuses);

}  // namespace vdz
