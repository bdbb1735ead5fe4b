// Bound of the completions of a World Bloom partial deck of three cards by
// its two free cards, read per class of bonus total and attribute. A tier
// takes a deck only where its cards' total and its attribute count fit the
// tier together, and the tables by total alone mix in the many strong pairs
// of the wrong attributes, of the placed cards' characters and of one
// character twice; per class and attribute the best card of each character
// from a position on tells the parts of the pairs that do fit.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "common/types.h"
#include "search/bounds/dfs_bounds.h"
#include "search/bounds/partial_sums.h"

namespace vdz {

// Built once per tiered search of a World Bloom event whose pool is listed
// by bonus from some position on; read only afterwards.
class WorldBloomPairBound {
  public:
    // `pairs_asked` as `PAIRS_ASKED`, `streak` as `STREAK` and `kept` as
    // `KEPT` (tests ask fewer pairs one by one, read kept sides at once and
    // keep fewer pairs of runs).
    explicit WorldBloomPairBound(const BoundModel& m, usize pairs_asked = PAIRS_ASKED,
                                 usize streak = STREAK, usize kept = KEPT);

    // Whether free cards from position `row` on lie where the pool is
    // listed by bonus.
    bool covers(usize row) const { return row >= sorted_from_ && row < class_at_.size(); }

    // Bound of every deck of the three cards of `placed` (characters `used`,
    // power at most `placed_unit` in a deck that fills a unit) and two cards
    // of distinct characters outside `used` from positions `row` on, whose
    // totals add `lo`..=`hi` tenths and which bring n attributes the placed
    // cards lack for a bit n of `new_attrs`, with the extra bonus
    // `bonus_extra`; none where no two cards do. Where the caller cuts at
    // live scores up to `cut_at`, a key above it may be returned as soon as
    // one is found, which tells the same.
    // `deck`, where given with `cut_at`, holds the three placed cards (those
    // of `placed`, their skill values at most their ceilings) in its first
    // slots: a pair of runs and attributes whose key passes the cut then
    // takes as its live score the largest of its decks' own bounds
    // (`decks_key`).
    std::optional<u64> bound(const PartialSums& placed, u64 placed_unit, usize row, u32 used,
                             i64 lo, i64 hi, u8 new_attrs, u64 bonus_extra,
                             std::optional<u32> cut_at = std::nullopt,
                             const DeckSlots* deck = nullptr) const;

    // A pair of runs and attributes of at most this many pairs is asked
    // pair by pair; one of more, of at most `SCREENED` cards a side, card
    // by card first. Each deck costs about what a card does, and most pairs
    // asked hold few.
    static constexpr usize PAIRS_ASKED = 64;
    static constexpr usize SCREENED = 256;
    // At most this many pairs of runs and attributes are kept to be asked
    // one by one; where more hold pairs, the largest of each part answers.
    static constexpr usize KEPT = 256;
    // Kept sides serve from this many questions of one `used` in a row.
    static constexpr usize STREAK = 64;

  private:
    // The parts each card brings, summed over the two free cards.
    enum Part : usize {
        POWER,      // power column
        PLAIN,      // power in a deck sharing no unit and no attribute
        SAME_ATTR,  // power in a deck sharing no unit and one attribute
        SKILL,      // skill value
        // The same in a deck of at most one, two distinct units: a
        // difference skill's steps count them (`within_units`).
        SKILL_ONE_UNIT,
        SKILL_TWO_UNITS,
        UNIT,              // per unit, the power column of that unit's cards
        MIXED = UNIT + 6,  // the same without the shared attribute
        PARTS = MIXED + 6,
    };
    // The best card of each of the first `LIST` characters by one part,
    // largest first: three characters placed and one taken by the other
    // free card leave one.
    static constexpr usize LIST = 5;
    struct Best {
        std::array<u32, LIST> value{};
        std::array<u8, LIST> character{};
        u8 count = 0;
        void add(u32 v, u8 c);
    };
    // A run of equal totals, from position `begin`.
    struct Class {
        u32 total = 0;
        u32 begin = 0;
    };
    // The parts of the pairs of a card of lists `x` and one of lists `y`
    // (the same lists where `same`), of distinct characters outside `used`:
    // the power of their decks with the placed cards of `placed` (of one
    // attribute where `one_attr`) and their two skill values, largest
    // first; false where there are no such pairs.
    // Its fields are plain, so that a list of them costs nothing until each
    // is set (every question zeroed 8 kB before); `Combo{}` is all zero.
    struct Combo {
        u64 power;
        std::array<u32, 2> skill;
        // Its runs, attribute indexes and first positions.
        u16 k1, k2;
        u8 a1, a2;
        u16 p1, p2;
        // The part its skill values are read from: SKILL, or one of a
        // number of units where its decks span no more.
        u8 skill_of;
    };
    // Its skill values are those of part `combo.skill_of`, which the caller
    // sets.
    bool combo_of(const PartialSums& placed, u64 placed_unit, const Best* x, const Best* y,
                  u32 used, bool same, bool one_attr, Combo& combo) const;
    // Per run and attribute index, the lists of all its cards whose units
    // are among `units` (`inside`) and of its other cards: a deck of placed
    // cards of those units and two inside cards spans only them, and its
    // skill values are read so. Formed on first use, per placed units.
    struct Split {
        u32 units = 0;
        std::vector<Best> inside, outside;
    };
    const Split& split_of(u32 units) const;
    // The keys of `c`'s pairs split by the placed cards' units `split.units`:
    // those of two inside cards, and the others; none where there are no
    // such pairs.
    struct SplitKeys {
        std::optional<u64> inside, outside;
    };
    SplitKeys split_keys(const PartialSums& placed, u64 placed_unit, const Combo& c, u32 used,
                         const Split& split, u64 bonus, const DeckSlots& deck, u32 cut) const;
    // The lists `y` of the other side of many cards asked one by one (see
    // `decks_key`), read once: per part, its first two entries of
    // characters outside `used` (-1 where there are fewer). Only
    // the parts `form_combo` reads of placed cards that share `units` are
    // set.
    struct Tops {
        std::array<i64, PARTS> first{};
        std::array<i64, PARTS> second{};
        std::array<u8, PARTS> character{};
    };
    Tops tops_of(const Best* y, u32 used, u32 units, usize skill) const;
    // A side of the first pass: `tops_of` its lists (every part that pass
    // reads) for the characters outside `used`.
    struct Side {
        u32 used = ~u32{0};
        Tops tops;
    };
    // The side of run `k` and attribute index `a` from position `p` on
    // (`scratch` where `p` is inside the run), kept per run and index for
    // the last `used` asked.
    const Side& run_side(usize k, usize a, usize p, u32 used, Side& scratch) const {
        if (p == classes_[k].begin) {
            const Side& kept = run_sides_[k * attrs_ + a];
            if (kept.used == used) return kept;
        }
        return read_side(k, a, p, used, scratch);
    }
    const Side& read_side(usize k, usize a, usize p, u32 used, Side& scratch) const;
    mutable std::vector<Side> run_sides_;  // per run and attribute index
    // Where the search asks one `used` many times in a row (where fixed
    // characters fill the first slots, every deck shares them), each
    // question reads each run's side beside many others, and the kept
    // sides serve it; elsewhere each pair's lists are read as asked.
    mutable u32 streak_used_ = ~u32{0};
    mutable usize streak_ = 0;
    // `pair_max` of part `part` of two sides (one where `same`).
    static i64 side_pair(const Side& x, const Side& y, bool same, usize part);
    // `combo_of` of the card at position `card` alone, of a character
    // outside `used`, and the lists `y` read into `tops`: the same parts,
    // each the card's value and the best of the other side of another
    // character.
    bool card_combo(const PartialSums& placed, u64 placed_unit, usize card, const Tops& tops,
                    bool one_attr, Combo& combo) const;
    // `combo_of` of the lists `x` and those read into `tops`, of another run
    // or attribute.
    bool lists_combo(const PartialSums& placed, u64 placed_unit, const Best* x, const Tops& tops,
                     u32 used, bool one_attr, Combo& combo) const;
    // `combo_of` of two sides (one where `same`).
    bool sides_combo(const PartialSums& placed, u64 placed_unit, const Side& x, const Side& y,
                     bool same, bool one_attr, Combo& combo) const;
    // The parts of a pair as `combo_of` forms them from `pair_of(part)`, the
    // largest sum of the pair's values of one part (-1 where it has
    // none), and `first_skills()`, the first skill value of each side
    // outside the used characters.
    template <class PairOf, class FirstSkills>
    bool form_combo(const PartialSums& placed, u64 placed_unit, bool one_attr,
                    const PairOf& pair_of, const FirstSkills& first_skills, Combo& combo) const;
    // The key of the decks of `placed` and the pairs of `c`, whose free
    // cards' bonus is at most `bonus` whole percent in all.
    u64 combo_key(const PartialSums& placed, const Combo& c, u64 bonus) const;
    // The unit masks of the cards of run `k` and attribute index `a`
    // (bit m for mask m) that have none of `outside_units`.
    u64 side_masks(usize k, usize a, u32 outside_units) const;
    // `placed` (the sums of `deck`'s three cards) with each card's skill
    // value at most its ceiling in a deck whose free cards have unit masks
    // of `masks_x` and `masks_y` (bits as `side_masks`).
    PartialSums placed_beside(const PartialSums& placed, const DeckSlots& deck, u64 masks_x,
                              u64 masks_y) const;
    // The ceilings of `deck`'s three cards in a deck whose free cards have
    // unit masks `x` and `y` (`SkillCeilings::of_placed_and_free`), kept
    // for the last placed cards asked: each pair of runs, each tier and
    // each card screened ask the same few.
    std::array<u8, 3> ceilings_beside(const DeckSlots& deck, u8 x, u8 y) const;
    // Kept per pair of masks (the smaller first, each below 64) for the
    // placed cards of the current `beside_stamp_`: an entry of another
    // stamp is not theirs.
    struct Beside {
        u32 stamp = 0;
        std::array<u8, 3> ceiling{};
    };
    mutable std::array<u16, 3> beside_deck_{0xFFFF, 0xFFFF, 0xFFFF};
    mutable std::array<Beside, 64 * 64> beside_{};
    mutable u32 beside_stamp_ = 1;
    // The key `key` of `c`, which passes `cut`, with the largest of its
    // decks' own live score bounds in its low half where it holds at most
    // `pairs_asked_` pairs, or those of the pairs both of whose cards pass
    // with the other side's lists (the others' keys, at most `cut`, bound
    // theirs); `key` where it holds more. With `inside`, only the pairs of
    // two inside cards are asked (the others' keys being at most `cut`).
    u64 decks_key(const PartialSums& placed, u64 placed_unit, const DeckSlots& deck, const Combo& c,
                  u32 used, u64 bonus, u32 cut, u64 key, const Split* inside = nullptr) const;
    // The lists of the card at position `card` alone.
    const Best* single(usize card) const { return singles_.data() + (card - sorted_from_) * PARTS; }
    // The cards of run `k` with attribute index `a` from position `from` on:
    // those of the list `begin`..`end` (by power column, largest first) at
    // `from` or after it; `size` counts the list.
    struct Members {
        const u16* begin;
        const u16* end;
        u16 from;
        usize size() const { return static_cast<usize>(end - begin); }
    };
    Members members(usize k, usize a, usize from) const;
    // The live score bound the search takes of the complete deck of
    // `deck`'s three cards (sums `placed`), `x` and `y`.
    u32 complete_live(const PartialSums& placed, const DeckSlots& deck, u16 x, u16 y) const;
    // The largest live score bound of the decks of `deck`'s three cards
    // (sums `placed`) and a card of `x` and one of `y` of distinct
    // characters outside `used`, the second after the first where both
    // lists are one (`same`); 0 where there are none. Stops at the first
    // above `cut`.
    u32 pairs_live(const PartialSums& placed, const DeckSlots& deck, Members x, Members y,
                   bool same, u32 used, u64 bonus, u32 cut) const;

    // The lists of the cards of attribute index `a` from position `p` to
    // the end of its run.
    const Best* lists(usize p, usize a) const {
        return best_.data() + ((p - sorted_from_) * attrs_ + a) * PARTS;
    }

    const BoundModel* m_;
    usize sorted_from_ = 0;          // totals never rise from here on
    std::vector<Class> classes_;     // largest total first
    std::vector<u16> class_at_;      // per position from sorted_from_, its run
    std::array<u8, 8> attr_code_{};  // per index, its bit (attr & 7)
    usize attrs_ = 0;
    std::vector<Best> best_;     // per position from sorted_from_, index, part
    std::vector<Best> singles_;  // per position from sorted_from_, part: its card alone
    // The positions of each run's cards by attribute index, by power
    // column, largest first: those of run k and index a from
    // `member_at_[k * attrs_ + a]` on.
    std::vector<u16> members_;
    std::vector<u32> member_at_;
    std::vector<u64> member_masks_;  // per run and index, bit m for each unit mask m
    // The last few splits asked: a search's placed cards span few sets of
    // units.
    mutable std::vector<Split> splits_;
    // Per such card (index of `members_`) and part, the lists of the cards
    // of its run and index from it on in that order.
    std::vector<Best> member_lists_;
    usize pairs_asked_ = PAIRS_ASKED;
    usize streak_needed_ = STREAK;
    usize kept_ = KEPT;
};

}  // namespace vdz
