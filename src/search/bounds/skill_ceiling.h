// Ceilings of the skill values cards resolve to in a deck. A card's skill
// byte is the largest value it resolves to in any deck; what the pool holds
// and what a partial deck already fixes often rule that value out: a
// unit-count skill needs its unit's cards, a difference skill distinct units,
// a reference skill a strong card to read. The power and skill searches bound
// their decks' multi live score up with these ceilings.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "common/numeric.h"
#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"

namespace vdz {

// Built once per search from the cards it may place; read only afterwards.
class SkillCeilings {
  public:
    // `cards`: every pool card a deck of the search may hold.
    // `repeats_characters`: a deck may hold several cards of one character.
    SkillCeilings(const CardPool& pool, const SearchContext& context, std::span<const u16> cards,
                  bool repeats_characters);

    // The card's ceiling in any deck of the search's cards.
    u8 of(u16 card) const { return by_card_[card]; }

    // The ceilings of the `placed` cards in any deck that holds them and
    // `open` more of the search's cards, written to `out` (same order).
    void of_placed(std::span<const u16> placed, usize open, std::span<u8> out) const;

    // The ceiling of `card` in any deck that holds it and the `placed`
    // cards: `of`, but a reference skill reads the placed cards at their
    // own ceilings rather than at the largest value any card holds.
    u8 joining(u16 card, std::span<const u16> placed) const;

    // Whether the card's ceiling reads the other cards' values: a reference
    // skill that may be switched on.
    bool reads_others(u16 card) const;

    // How far below `of` the ceiling of every card that `reads_others`
    // lies in any deck that holds the `placed` cards: the least such drop
    // over the search's reading skills, as `joining` finds it.
    u8 reading_drop(std::span<const u16> placed) const;

    // The ceilings of the `placed` cards in a deck completed by one more
    // card whose unit mask is `last_units`: its units fix every count. A
    // reference skill reads the last card's value before resolution at
    // `last_read`, or where none is given at the largest any card has.
    void of_placed_and_last(std::span<const u16> placed, u8 last_units, std::span<u8> out,
                            std::optional<u32> last_read = std::nullopt) const {
        of_placed_and_free(placed, {&last_units, 1}, out, last_read);
    }
    // The same for a deck completed by cards of the unit masks `free_units`.
    void of_placed_and_free(std::span<const u16> placed, std::span<const u8> free_units,
                            std::span<u8> out, std::optional<u32> last_read = std::nullopt) const;

    // The ceiling of `card` as the last card of a deck holding the four
    // `placed` cards: their units and its own fix its unit counts and
    // distinct units; a reference skill reads them at their ceilings.
    u8 completing(u16 card, std::span<const u16> placed) const;

    // What `of_placed_and_last` reads of the last card's unit mask for some
    // placed cards: its bits at the units their unit-count skills count,
    // and, where one has a difference skill, the deck's distinct units up
    // to three (past which the steps stop). Masks of one `key` give the
    // placed cards the same ceilings.
    struct LastMaskRead {
        u32 counted = 0;        // the units the placed unit-count skills count
        u32 placed_units = 0;   // the placed cards' units
        bool distinct = false;  // a placed card has a difference skill
        u32 key(u32 last_units) const {
            const u32 units = bit_count((placed_units | last_units) & 0x3Fu);
            return (last_units & counted) | (distinct ? std::min<u32>(units, 3) << 6 : 0u);
        }
    };
    LastMaskRead last_mask_read(std::span<const u16> placed) const;

    // The card's ceiling in any deck of the search's cards that spans at
    // most `units` distinct units.
    u8 within_units(u16 card, u32 units) const {
        return ceiling(card, {}, unit_cards_, std::min(units, units_),
                       {read_, read_, read_, read_});
    }

  private:
    // The most each of the deck's four other cards' values before resolution
    // can be, as a reference skill reads them.
    using OtherReads = std::array<u32, 4>;

    // The ceiling of `card` when at most `unit_cards[u]` deck cards, and at
    // least `least_unit_cards[u]`, count for unit u, the deck spans at most
    // `units` distinct units and the other cards' values before resolution
    // are at most `reads`.
    u8 ceiling(u16 card, const std::array<u8, 6>& least_unit_cards,
               const std::array<u8, 6>& unit_cards, u32 units, const OtherReads& reads) const;

    // `reads` for a reference skill among `placed` at `self`: the other
    // placed cards' values as `out` holds them, the rest at `open_read`.
    OtherReads reads_of_others(std::span<const u16> placed, usize self, std::span<const u8> out,
                               u32 open_read) const;

    // `reads` for a card joining the `placed` cards: theirs at their
    // ceilings in any deck, the rest at the largest.
    OtherReads reads_joining(std::span<const u16> placed) const;

    // A switched-on reference skill's ceiling: its plain value and the
    // choice strategy's share of the others at most `reads`.
    u8 reference_ceiling(u32 plain, u32 rate, u32 cap, const OtherReads& reads) const;

    // Whether the card's special skill applies under the kept training state.
    bool special_applies(u16 card) const;

    const CardPool& pool_;
    const SearchContext& context_;
    bool mysekai_mode_;  // reference skills are never switched on
    std::array<u8, CardPool::MAX_CARDS> by_card_{};
    std::array<u8, 6> unit_cards_{};  // most deck cards of each unit
    u32 units_ = 0;                   // most distinct units of a deck
    u32 widest_ = 0;                  // most units of one card
    u32 read_ = 0;                    // largest value before resolution
    // Each distinct skill that `reads_others`: its plain value, rate, cap
    // and ceiling; what `reading_drop` asks.
    struct Reader {
        u8 plain, rate, cap, ceiling;
    };
    std::vector<Reader> readers_;
};

}  // namespace vdz
