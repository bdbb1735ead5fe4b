// The event bonus bound of the bounded search, in thousandths of a percent:
// what each card brings to a deck's bonus at most, and what the deck adds
// beyond its cards (the final chapter's leader bonus, World Bloom support and
// attribute count). Built once per search, read only during it.
#pragma once

#include <array>
#include <vector>

#include "common/numeric.h"
#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"

namespace vdz {

// Per pool card, what it brings to a deck's bonus at most beyond `ExtraBonus`:
// its own bonus less what holding it costs every support list a deck may
// read (see the definition). Thousandths of a percent: the support lists'
// values are fractions of a percent held as floats (0.1 is a little above
// it), so a bound rounded to tenths would stand 0.1 % above the bonus of
// every deck taking them, and the mysekai key, which grows by several points
// per 0.1 %, above the many decks that tie with the worst kept one.
std::vector<u32> card_bonus_bounds_e3(const CardPool& pool, const SearchContext& context);

// What a deck's event bonus holds beyond its cards' bounds above, in
// thousandths of a percent: in the final chapter the leader bonus of the
// card in slot 0; in World Bloom events the support entries of the list slot
// 0's card selects, and the bonus of the deck's number of attributes. Once
// slot 0 is placed, its leader bonus is known and its support is at most the
// `count` largest entries of its list but its own (which the deck holds),
// with what its card's bound in `card_bonus_e3` took for them; before, the
// largest of these over the pool bounds it. Attributes are only ever added, so a deck with `k`
// attributes and `r` cards to place ends with k to k + r of them (at least
// one, at most five).
struct ExtraBonus {
    std::vector<u64> first_e3;  // per pool card: what it adds in slot 0
    u64 open_first_e3 = 0;      // the largest of `first_e3`
    // [attributes seen][cards still to place]: the largest attribute bonus
    // the deck can still end with.
    std::array<std::array<u32, 6>, 6> attrs_e3{};

    u64 at_most(bool first_placed, u64 first_e3_placed, u8 attrs_seen, usize free) const {
        const u64 first = first_placed ? first_e3_placed : open_first_e3;
        return first + attrs_e3[std::min<u32>(bit_count(attrs_seen), 5)][free];
    }
};

ExtraBonus extra_bonus(const CardPool& pool, const SearchContext& context,
                       const std::vector<u32>& card_bonus_e3);

}  // namespace vdz
