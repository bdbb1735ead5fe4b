// The branch-and-bound search of the challenge-live road when more than one
// deck is asked for, or fixed cards are given: ascending combinations of an
// ordered candidate list, fixed cards forced slot by slot, every complete
// deck evaluated, the best `limit` kept. Once the list is full a subtree is
// cut when the best choices still open (their power, and their skill and bonus
// where the key reads them) cannot beat the worst kept deck. Two cards of one character may share a
// deck; two cards of one card id may not. A pool of every character can hold hundreds of cards, so
// it watches the deadline like the depth-first search.
#pragma once

#include <span>

#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/suffix_tables.h"
#include "search/deadline.h"
#include "search/search_result.h"

namespace vdz {

// Decks best first, slots in candidate-list order (in the final chapter,
// under their best leader, slots 1 to 4 in their cards' best order, see
// `arrange_final_deck`).
// `candidates` holds every pool card once, the cards of each fixed card id
// first (in the order of the fixed cards), then the rest. When the deadline passes, the best decks
// found so far. Counts a step per node and per child bound test. Challenge lives only: the bounds
// are theirs.
SearchResult search_bounded(const CardPool& pool, const SearchContext& context,
                            const SuffixTables& suffix, std::span<const u16> candidates, u64 limit,
                            Deadline& deadline);

// Whether a final-chapter search meets each card set once and chooses its
// leader at the end, which it does where every candidate may lead (no
// leader's character, or every card of it) and the skill order does not
// read which slot leads; else each card that may lead is placed first in
// turn, with the other four from the whole list.
bool final_leads_at_leaf(const CardPool& pool, const SearchContext& context,
                         std::span<const u16> candidates);

}  // namespace vdz
