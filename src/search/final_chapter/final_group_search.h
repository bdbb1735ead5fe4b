// The group level of the final-chapter search: for one leader card, every
// set of four character groups in lexicographic order, cut as soon as the
// group bound cannot beat the worst kept deck; each complete set is ordered
// and handed to the card-level search.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "search/final_chapter/final_records.h"

namespace vdz {

// n + 1 entries for n groups: entry i holds the five best maxima of groups
// i .. n - 1, the last entry zero.
std::vector<GroupSuffixEntry> build_group_suffix_table(std::span<const CharacterGroup> groups);

// The shared powers of the decks of leader card `leader` over `groups`;
// the groups' cards' powers per shape too with `card_shapes`, which only
// the card search reads.
LeaderShapes leader_shapes(const CardPool& pool, std::span<const CharacterGroup> groups, u16 leader,
                           bool card_shapes = true);

// Upper bound of every deck of the leader of `gs` over the four groups
// `chosen` that reaches the score-up lower bound (0 when none can): the
// group bound over only the cards such a deck can hold.
u64 score_up_group_bound(const GroupSearchState& gs, const std::array<usize, 4>& chosen);

// Upper bound of every deck of `leader` whose other cards come from the
// `depth` chosen groups and 4 - depth groups from index `start` on;
// `shapes` are the leader's over the same groups.
u64 group_upper_bound(const SuffixTables& tables, u64 limited_bonus_cap,
                      std::span<const CharacterGroup> groups,
                      std::span<const GroupSuffixEntry> suffix, usize start,
                      const std::array<usize, 4>& chosen, usize depth, const LeaderValues& leader,
                      const LeaderShapes& shapes);

// The tied bound (final_tied_bound.h) of the same decks, the largest key
// where it does not apply.
u64 tied_group_upper_bound(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                           usize depth, usize start);

// Whether the tied bound's frontier combos (final_tied_bound.h) of the
// group search's node of the first three groups of `chosen` (by index) and
// start `start` let a deck of key `key` with the fourth through: the debug
// checks' view of those cuts.
bool tied_group_frontier_holds(const GroupSearchState& gs, const std::array<usize, 4>& chosen,
                               usize start, u64 key);

// Whether the decks that bound covers can reach the request's multi live
// score-up lower bound, by the same best maxima of the open groups.
bool group_reaches_score_up(const SearchContext& context, std::span<const CharacterGroup> groups,
                            std::span<const GroupSuffixEntry> suffix, usize start,
                            const std::array<usize, 4>& chosen, usize depth,
                            const LeaderValues& leader);

// Whether `holds(chosen, depth, start)` at every node of the group search
// on the way to the groups of `order`: the groups by index (`chosen`), each
// node holding the first `depth` of them and any start up to the next. The
// debug checks' walk over the cuts a deck of those groups passed.
template <class Holds>
bool holds_on_the_way_to(const GroupSearchState& gs, const std::array<usize, 4>& order,
                         Holds&& holds) {
    std::array<usize, 4> chosen = order;
    std::sort(chosen.begin(), chosen.end());
    for (usize d = 0; d <= 4; ++d) {
        const usize first = d == 0 ? 0 : chosen[d - 1] + 1;
        const usize last = d == 4 ? gs.groups.size() : chosen[d];
        for (usize start = first; start <= last; ++start)
            if (!holds(chosen, d, start)) return false;
    }
    return true;
}

// Chooses groups depth .. 3 from `start` on and searches their cards.
void search_character_groups(const GroupSearchState& gs, usize depth, usize start,
                             std::array<usize, 4>& chosen);

}  // namespace vdz
