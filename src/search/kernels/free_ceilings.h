// The skill ceilings of a search's free list, split by whether a card's
// skill reads the deck's other cards. A reference skill's ceiling takes the
// largest share any card could give it; once weak cards are placed, every
// such skill in the deck lies some way below it (`SkillCeilings::
// reading_drop`), and the bounds over the free cards can take that off the
// reading ones alone.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "search/bounds/shape_power_bound.h"
#include "search/bounds/skill_ceiling.h"
#include "search/bounds/top_sums.h"

namespace vdz {

// Built once per search; the least-power tables are built when first asked.
class FreeCeilings {
  public:
    // `free_cards`: the cards of the free list, in its order.
    FreeCeilings(const CardPool& pool, std::span<const u16> free_cards,
                 const SkillCeilings& ceilings, bool one_per_character);

    // The largest sum of r ceilings of free cards from position `from` on,
    // one per character where a deck holds one of each, with each reading
    // skill's ceiling lowered by `drop`.
    u64 best_sum(usize from, usize r, u64 drop) const;

    // The least sum of the powers in decks of `shape` of i free cards from
    // position `from` on whose ceilings, lowered by `drop` for reading
    // skills, reach `t`; TopSums::NONE when fewer than i such cards are
    // there.
    u64 least_reaching(usize from, usize i, u64 t, u64 drop, DeckShapeLeft shape);

  private:
    // The free cards of one family, as a list of their own.
    struct Family {
        std::vector<u16> cards;
        std::vector<u8> ceilings;
        std::vector<u32> first;           // [j]: the first member at free position j or later
        std::vector<u8> levels;           // distinct ceilings, ascending
        std::array<u16, 256> level_of{};  // [t]: the first level at least t
        std::optional<TopSums> best;
        // [shape code x levels + level]: least powers of the members whose
        // ceiling reaches the level.
        std::vector<std::unique_ptr<TopSums>> least;
    };
    enum { ALL, PLAIN, READING };

    // The least sums of the powers in decks of `shape` of the members of
    // `f` whose ceiling reaches t, built when first asked; none where no
    // member's does.
    const TopSums* reaching(Family& f, u64 t, DeckShapeLeft shape);

    // The least sum of i of those members from free position `from` on: 0
    // for none, TopSums::NONE where fewer than i are there.
    static u64 least_of(const Family& f, const TopSums* sums, usize from, usize i);

    const CardPool& pool_;
    bool one_per_character_;
    std::array<Family, 3> families_;
};

}  // namespace vdz
