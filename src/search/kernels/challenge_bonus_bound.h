// The event bonus bound of the bounded search, in thousandths of a percent:
// what each card brings to a deck's bonus at most, what the deck adds beyond
// its cards (the final chapter's leader bonus, World Bloom support and
// attribute count), and what the cards still to come from a candidate
// position on bring. Built once per search, read only during it.
#pragma once

#include <array>
#include <span>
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
        return first_at_most(first_placed, first_e3_placed) +
               attrs_e3[std::min<u32>(bit_count(attrs_seen), 5)][free];
    }
    // The slot-0 part alone.
    u64 first_at_most(bool first_placed, u64 first_e3_placed) const {
        return first_placed ? first_e3_placed : open_first_e3;
    }
};

ExtraBonus extra_bonus(const CardPool& pool, const SearchContext& context,
                       const std::vector<u32>& card_bonus_e3);

// Per candidate position, the largest card bound from there on, and the
// first later position of a larger one: a search passing over the cards
// below some bound leaps from one larger bound to the next. A card's second
// variant shares its card id, so a deck holding one never takes the other;
// where the largest bound from a position on is one card id's alone, the
// largest of the other ids bounds every later card beside it.
struct LaterBonuses {
    static constexpr u32 MANY_IDS = UINT32_MAX;
    std::vector<u32> largest;      // [s]: the largest card bound from position s on
    std::vector<u32> next_larger;  // [s]: the first position after s of a larger one, else n
    std::vector<u32> bonus_e3;     // [s]: the bound at position s
    std::vector<u32> largest_id;   // [s]: the card id of every card of `largest`, or MANY_IDS
    std::vector<u32> other_ids;    // [s]: the largest bound of the other card ids from s on

    // The largest bound of one card from `from` on whose card id is none
    // of `placed`.
    u32 largest_besides(usize from, std::span<const u16> placed) const {
        for (const u16 id : placed)
            if (id == largest_id[from]) return other_ids[from];
        return largest[from];
    }

    // The first position from `from` on whose bound is at least `floor`,
    // n where none is.
    usize first_reaching(usize from, u32 floor) const {
        while (from < bonus_e3.size() && bonus_e3[from] < floor)
            from = next_larger[from];
        return from;
    }
};

LaterBonuses later_bonuses(const CardPool& pool, std::span<const u16> candidates,
                           const std::vector<u32>& card_bonus_e3);

// The cards still to come and the attribute bonus together, in thousandths:
// per candidate position s, number of cards r and attributes the deck
// already holds, the largest sum of r cards' bounds from s on plus the
// bonus of the attributes the deck then ends with. A deck gains the bonus of
// a fifth attribute only through a card of it, and where the cards of high
// bounds share few attributes the two largest parts never meet in one deck,
// as `ExtraBonus::attrs_e3` and the r largest bounds apart let them.
// Attributes are held as one bit per attribute code the candidates carry
// (`bit`), none off World Bloom events, where attributes add nothing.
class BonusAttrSums {
  public:
    BonusAttrSums() = default;
    BonusAttrSums(const CardPool& pool, const SearchContext& context,
                  std::span<const u16> candidates, const std::vector<u32>& card_bonus_e3);

    u8 bit(u8 attr) const { return bits_[attr & 7u]; }
    u32 at(usize start, usize free, u8 attrs) const {
        return sums_[(start * 6 + free) * masks_ + attrs];
    }
    // The same where one card more, of any attribute and whose own bound
    // is not counted, comes from `start` on before them.
    u32 after_any(usize start, usize free, u8 attrs) const {
        u32 best = at(start, free, attrs);
        for (usize b = 1; b < masks_; b <<= 1)
            best = std::max(best, at(start, free, static_cast<u8>(attrs | b)));
        return best;
    }

  private:
    std::array<u8, 8> bits_{};
    usize masks_ = 1;
    std::vector<u32> sums_;  // [(start * 6 + free) * masks_ + attrs]
};

}  // namespace vdz
