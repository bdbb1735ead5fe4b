// A node's last card from one range of positions, asked whether any deck it
// completes can enter a full tier: in a pool of few characters the range
// mostly holds cards of characters already placed, which its bound leaves
// out.
#include "search/dfs/dfs_node.h"

namespace vdz {

bool DfsNode::last_cards_beneath(const DfsTopDecks& decks, const PartialSums& sums, u64 placed_unit,
                                 usize from, usize to, u32 used) const {
    // The range's cards of the classes a last card may come from (one card
    // per character: those of characters not placed) bound every deck whose
    // last card is there.
    const LastCardBound& last = *state_.last_card;
    const u64 classes = context_.dominance_pruning ? last.classes_outside(used) : ~u64{0};
    return beneath(decks, static_cast<u32>(last.last_bound_of(sums, placed_unit, from, to,
                                                              m_.bonus_extra, classes)));
}

}  // namespace vdz
