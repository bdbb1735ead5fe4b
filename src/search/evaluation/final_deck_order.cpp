// Choosing the counted cards first and then keeping card-id order wherever
// it does no harm makes the order a function of the leader and the card set
// alone: one deck per set, whichever order a search reached it in, and the
// order the result lists show outside the limited bonus's reach.
#include "search/evaluation/final_deck_order.h"

#include <algorithm>

#include "search/evaluation/deck_evaluator.h"

namespace vdz {

void arrange_final_deck(const CardPool& pool, const SearchContext& context, DeckSlots& deck) {
    // 1. Slots 1 to 4 by card id (by pool index within one id).
    std::array<u16, 4> rest = {deck[1], deck[2], deck[3], deck[4]};
    std::sort(rest.begin(), rest.end(), [&](u16 a, u16 b) {
        const u16 ia = pool.card_id(a), ib = pool.card_id(b);
        return ia != ib ? ia < ib : a < b;
    });
    // 2. The places the leader leaves: it stands first, so its limited bonus
    // counts whenever any does.
    const u64 cap = context.limited_bonus_count;
    const u64 places = cap != 0 && pool.limited_x10(deck[0]) != 0 ? cap - 1 : cap;
    usize carrying = 0;
    for (const u16 c : rest)
        carrying += pool.limited_x10(c) != 0;
    // 3. The counted cards: the largest limited bonuses, the first in card-id
    // order among equal ones. When all of them fit, every order counts them.
    std::array<bool, 4> counted{};
    if (carrying > places) {
        for (u64 p = 0; p < places; ++p) {
            usize best = 4;
            for (usize i = 0; i < 4; ++i)
                if (!counted[i] && pool.limited_x10(rest[i]) != 0 &&
                    (best == 4 || pool.limited_x10(rest[i]) > pool.limited_x10(rest[best])))
                    best = i;
            counted[best] = true;
        }
    }
    // 4. Card-id order; an uncounted card carrying a limited bonus waits
    // until every counted card has its place.
    u64 left = carrying > places ? places : 0;
    std::array<u16, 4> waiting{};
    usize waits = 0, out = 1;
    for (usize i = 0; i < 4; ++i) {
        if (left > 0 && !counted[i] && pool.limited_x10(rest[i]) != 0) {
            waiting[waits++] = rest[i];
            continue;
        }
        deck[out++] = rest[i];
        if (counted[i] && --left == 0) {
            for (usize w = 0; w < waits; ++w)
                deck[out++] = waiting[w];
            waits = 0;
        }
    }
    VDZ_ASSERT(waits == 0 && out == 5);
}

std::optional<u8> final_leader_character(const CardPool& pool, const SearchContext& context) {
    if (context.designated_character) return context.designated_character;
    if (!context.fixed_cards.empty()) {
        for (u16 i = 0; i < pool.count(); ++i)
            if (pool.card_id(i) == context.fixed_cards[0]) return pool.character_id(i);
        return std::nullopt;
    }
    if (!context.fixed_characters.empty()) return context.fixed_characters[0];
    return std::nullopt;
}

std::optional<u64> lead_final_deck_at_best(const CardPool& pool, const SearchContext& context,
                                           std::optional<u8> leader_character, DeckSlots& deck) {
    std::optional<u64> best;
    DeckSlots best_deck = deck;
    for (usize lead = 0; lead < 5; ++lead) {
        if (leader_character && pool.character_id(deck[lead]) != *leader_character) continue;
        DeckSlots led = deck;
        std::swap(led[0], led[lead]);
        arrange_final_deck(pool, context, led);
        const auto key = evaluate_deck_key(pool, context, led);
        if (key && (!best || *key > *best)) {
            best = key;
            best_deck = led;
        }
    }
    deck = best_deck;
    return best;
}

}  // namespace vdz
