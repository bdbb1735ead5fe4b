// Bound of the decks whose next card comes from a range of pool positions
// and whose other free cards come after the range's start: in a pool listed
// by bonus the next card of a deck on a tier lies in one range (it adds the
// most of the free cards, at least their share of what the tier lacks, at
// most all of it), and the largest power, skill value and bonus within it,
// read from sparse tables in constant time, bound every card there, so a
// range none of whose decks can enter the tier costs one bound.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/check.h"
#include "common/types.h"
#include "search/bounds/card_suffix_bound.h"
#include "search/bounds/dfs_bounds.h"
#include "search/bounds/partial_sums.h"
#include "search/bounds/skill_ceiling.h"

namespace vdz {

// Built once per search from its bound model; read only afterwards.
class LastCardBound {
  public:
    explicit LastCardBound(const BoundModel& m);

    // Bound of every deck of the cards of `sums`, one card from positions
    // `begin`..`end` (not empty) and `rest` cards of distinct characters
    // from positions after `begin`, with the extra bonus `bonus_extra`.
    // Where a deck may repeat a character, only `rest` 0 bounds it.
    // `placed_unit`, where known, bounds the placed cards' power in a deck
    // that fills a unit (`placed_unit_power`). Where the `rest` cards are
    // known to come from `rest_from` (past `begin`) on, they are bounded
    // from there.
    u64 bound(const PartialSums& sums, usize begin, usize end, usize rest, u64 bonus_extra,
              std::optional<u64> placed_unit = std::nullopt, usize rest_from = 0) const;
    // The same where a deck may repeat a character: the `rest` cards are
    // any cards after `begin` (from `rest_from` on), bounded by the
    // per-card sums `cards`.
    u64 bound(const PartialSums& sums, usize begin, usize end, usize rest, u64 bonus_extra,
              const CardSuffixSums& cards, usize rest_from = 0) const;

    // The largest power the first `placed` cards of `deck` (those of
    // `sums`) have in a deck that fills a unit: a unit they all share, each
    // card in the attribute cases the deck may have.
    u64 placed_unit_power(const PartialSums& sums, const DeckSlots& deck, usize placed) const;
    // One placed card's share of it: it reads of `sums` only the units the
    // placed cards share and whether their attributes differ.
    u32 placed_card_unit_power(const PartialSums& sums, u16 card) const {
        const UnitShare& share = unit_share_[card];
        if (!share.tabled) return unit_share_of(card, sums.common_units, sums.mixed_attrs);
        const u32 out =
            share.power[unit_share_index(share.units, sums.common_units, sums.mixed_attrs)];
        VDZ_ASSERT(out == unit_share_of(card, sums.common_units, sums.mixed_attrs));
        return out;
    }
    // `bound` of a last card (no rest) whose placed cards have at most
    // `placed_unit` power (`placed_unit_power`) in a deck that fills a unit.
    u64 last_bound(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                   u64 bonus_extra) const;

    // `last_bound` of the last cards of classes in the bit set `classes`
    // alone, which holds every class of each of its characters
    // (`classes_outside`), or 0 where the range holds none. Where
    // the classes are not split by character, or all are asked, it is
    // `last_bound` itself.
    u64 last_bound_of(const PartialSums& sums, u64 placed_unit, usize begin, usize end,
                      u64 bonus_extra, u64 classes) const;

    // `bound` of the decks of the cards of `sums` whose two free cards come
    // one from positions `begin`..`end` and one from `begin2`..`end2` (both
    // not empty), their characters aside; `placed_unit` as `last_bound`
    // takes it.
    u64 pair_bound(const PartialSums& sums, u64 placed_unit, usize begin, usize end, usize begin2,
                   usize end2, u64 bonus_extra) const;

    // The largest skill value of the cards at positions `begin`..`end`.
    u32 skill_max(usize begin, usize end) const;
    // The attributes of the cards at positions `begin`..`end` (bit
    // attr & 7).
    u8 attrs_within(usize begin, usize end) const {
        return begin < end ? static_cast<u8>(attr_bits_.max(begin, end)) : 0;
    }

    // `sums` with one card of positions `begin`..`end` added by its parts'
    // largest values there (its bonus aside), and the placed cards' power
    // in a deck that fills a unit with that card (`placed_unit` without
    // it): every bound that grows with each part then holds for each card
    // of the range in its place.
    u64 add_range_card(PartialSums& sums, u64 placed_unit, usize begin, usize end) const;

    // A last card's unit mask fixes its deck's shape: the units all five
    // share, each unit's cards and the distinct units. The placed cards of
    // a deck of four, as a last card of one mask leaves them (`mask_placed`):
    // their sums with each skill at its ceiling in such a deck, their power
    // in it in each attribute case (of mixed attributes, and all of one
    // attribute), and the units the deck shares.
    struct MaskPlaced {
        PartialSums sums;
        std::array<u64, 2> power{};
        u32 shared = 0;
        u32 units = 0;  // the placed cards' units, whatever the mask
    };
    // The classes of the pool's cards, indexed in order of first meeting:
    // their unit masks and, where the pool's cards fall in few enough such
    // pairs, their characters; none where there are more than 64. A
    // class's "mask" below is its index, whose cards carry one unit mask.
    usize mask_count() const { return masks_.size(); }
    usize mask_of(u16 card) const { return mask_index_[card]; }
    // Bit k where a card at positions `begin`..`end` is of class k.
    u64 masks_in(usize begin, usize end) const;
    // Bit k where class k holds a card of a character not in the bit set
    // `characters`: a deck that holds those characters takes its last card
    // from these classes alone.
    u64 classes_outside(u32 characters) const;
    // The four placed cards as a last card of mask `mask` leaves them.
    MaskPlaced mask_placed(const PartialSums& sums, const DeckSlots& deck, usize mask) const;
    // Bound of every deck of the four placed cards of `placed` and a last
    // card of mask `mask` from positions `begin`..`end` (one is there).
    u64 mask_bound(const MaskPlaced& placed, usize mask, usize begin, usize end,
                   u64 bonus_extra) const;
    // The same of the one last card `card`, whose attribute fixes the
    // deck's attribute case.
    u64 mask_card_bound(const MaskPlaced& placed, usize mask, u16 card, u64 bonus_extra) const;
    // `last_bound` of the last cards of the classes in the bit set `open`
    // alone at positions `begin`..`end`, or 0 where the range holds none:
    // no mask's placed cards are formed for it.
    u64 classes_bound(const PartialSums& sums, u64 placed_unit, u64 open, usize begin, usize end,
                      u64 bonus_extra) const;
    // The classes of the bit set `open` (each with a card at positions
    // `begin`..`end`) that `cut(k, key)` does not turn away, asked with a
    // key at least `classes_bound` of each class k alone. `cut` must turn
    // away every key below one it turned away.
    template <class Cut>
    u64 classes_left(const PartialSums& sums, u64 placed_unit, u64 open, usize begin, usize end,
                     u64 bonus_extra, Cut&& cut) const;

    // The placed cards of a deck of three (`deck`, sums `sums`) as two
    // free cards of unit masks a and b leave them: the units all five
    // share fix each placed card's power in each attribute case (`own`),
    // and each unit's cards and the distinct units their skills' ceilings
    // (`placed`). Found once per class of pairs of masks a node asks (the
    // node owns it): pairs that agree on the units all five share and on
    // what the placed ceilings read (`SkillCeilings::last_mask_read`: the
    // counts of the units they count, the distinct units up to three)
    // leave the placed cards alike.
    class PairShapes {
      public:
        PairShapes(const LastCardBound& last, const PartialSums& sums, const DeckSlots& deck);
        struct Shape {
            PartialSums placed;
            std::array<u64, 2> own{};  // of several attributes, and of one
            u32 shared = 0;
        };
        const Shape& of(u8 a, u8 b);
        // What tells pairs of masks apart: two pairs of one key leave the
        // placed cards alike.
        u32 key_of(u8 a, u8 b) const;
        const PartialSums& sums() const { return sums_; }

      private:
        Shape shape_of(u8 a, u8 b) const;

        const LastCardBound& last_;
        const PartialSums& sums_;
        const DeckSlots& deck_;
        SkillCeilings::LastMaskRead read_;
        union Slot {
            Slot() {}
            Shape shape;
        };
        static_assert(std::is_trivially_destructible_v<Shape>);
        std::array<u32, 64> keys_;
        std::array<Slot, 65> found_;  // the last for pairs past 64
        usize count_ = 0;
    };
    // The two free cards of a deck of three placed cards (`shapes`) of
    // classes in `classes`, each pair of classes of distinct characters,
    // the first from positions `begin`..`end`, the second from `after` up
    // to `after_end` (`free_pair_classes.cpp`): the first card's classes
    // some such pair of which may key a live score above `cut`; none where
    // no pair does. Only where classes are split by character.
    u64 pair_classes_above(PairShapes& shapes, usize begin, usize end, usize after, usize after_end,
                           u64 classes, u64 bonus_extra, u32 cut) const;
    bool classes_by_character() const { return by_character_; }

    // `mask_placed` of each mask asked of one set of four placed cards,
    // found once per class of masks that leave the placed cards alike:
    // masks that agree on the units the placed cards share and on what
    // their ceilings read (`SkillCeilings::last_mask_read`) fix the same
    // ceilings, shared units and so power. One per search, so that no
    // node clears room for all of them: the last card's node asks it, and
    // the node of three placed cards that asked a child's last cards leaves
    // there the child's cards, with the masks it asked and their power in
    // a deck that fills a unit.
    class PlacedByMask {
      public:
        explicit PlacedByMask(const LastCardBound& last) : last_(last) {}
        // Takes the placed cards of `sums`, the first four of `deck`; the
        // masks found stay while the cards and sums are the same. Returns
        // `generation()`. `unit`, where given, bounds the placed cards'
        // power in a deck that fills a unit (`placed_unit_power`).
        u64 place(const PartialSums& sums, const DeckSlots& deck,
                  std::optional<u64> unit = std::nullopt);
        // The least `unit` given with these placed cards, where one was.
        std::optional<u64> unit_of(const PartialSums& sums, const DeckSlots& deck) const {
            return holds(sums, deck) ? unit_ : std::nullopt;
        }
        // Changes whenever other placed cards are taken: a caller that
        // placed its own may hold them while it reads the same.
        u64 generation() const { return generation_; }
        const MaskPlaced& of(usize mask) {
            const u8 known = class_of_[mask];
            return known != 0 ? found_[known - 1].placed : first_of(mask);
        }

      private:
        // `of` a mask not asked before.
        const MaskPlaced& first_of(usize mask);
        bool holds(const PartialSums& sums, const DeckSlots& deck) const {
            return placed_ && sums == sums_ &&
                   std::equal(deck.begin(), deck.begin() + 4, deck_.begin());
        }

        const LastCardBound& last_;
        PartialSums sums_;
        DeckSlots deck_{};
        std::optional<u64> unit_;
        bool placed_ = false;
        u64 generation_ = 0;
        SkillCeilings::LastMaskRead read_;
        std::array<u8, 64> class_of_{};  // per mask, 1 + its class; 0 before it is asked
        // Per class below `classes_`, its key and its placed cards, formed
        // when first asked: a node asks a few classes of up to 64.
        union Slot {
            Slot() {}
            MaskPlaced placed;
        };
        static_assert(std::is_trivially_destructible_v<MaskPlaced>);
        std::array<u32, 64> keys_;
        std::array<Slot, 64> found_;
        usize classes_ = 0;
    };

  private:
    // A class's values of one card, or their largest over a range: its
    // power column, its variants of no unit (`plain`, and `unitless` in a
    // deck of one attribute), its unit variant without a shared attribute
    // (`mixed`, as `unit_power_mixed_` holds it for its units), skill value,
    // rounded-up bonus and coupled value. Kept together, so that a range
    // reads them all at once.
    struct ClassValues {
        u32 power = 0, plain = 0, unitless = 0, mixed = 0, skill = 0, bonus = 0;
        double coupled = -std::numeric_limits<double>::infinity();
    };
    // Per level j, the largest value over positions i..i + 2^j; for bit
    // sets (u64), their union; for a class's values, each one's largest.
    template <class T>
    struct Table {
        std::vector<std::vector<T>> levels;
        void build(std::vector<T> values);
        T max(usize begin, usize end) const;
        static T join(T a, T b) {
            if constexpr (std::is_same_v<T, u64>) {
                return a | b;
            } else if constexpr (std::is_same_v<T, ClassValues>) {
                return {std::max(a.power, b.power),       std::max(a.plain, b.plain),
                        std::max(a.unitless, b.unitless), std::max(a.mixed, b.mixed),
                        std::max(a.skill, b.skill),       std::max(a.bonus, b.bonus),
                        std::max(a.coupled, b.coupled)};
            } else {
                return std::max(a, b);
            }
        }
    };

    const BoundModel* m_;
    // The power of a last card whose parts are at most `t`, per deck shape
    // as `power_bound` takes it; `shares` where some of those cards has a
    // unit the placed cards share.
    u64 values_power(const PartialSums& sums, u64 placed_unit, const ClassValues& t,
                     bool shares) const;
    // The key of a deck of the cards of `sums` and a last card of those
    // parts, from position `begin`.
    u64 values_key(const PartialSums& sums, u64 power, u32 skill, u32 bonus, double coupled,
                   u64 bonus_extra, usize begin) const;
    // `mask_bound` of the decks of several attributes (`mixed`), of one
    // (`one_attr`), or both.
    u64 mask_cases_bound(const MaskPlaced& placed, usize mask, usize begin, usize end,
                         u64 bonus_extra, bool mixed, bool one_attr) const;
    // The bound of the decks of three placed cards as two free cards'
    // masks leave them (`shape`) and those free cards with at most the
    // values `a` and `b`, and at most the power columns `a_same` and
    // `b_same` where they share the placed cards' attribute.
    u64 mask_pair_bound(const PartialSums& sums, const PairShapes::Shape& shape,
                        const ClassValues& a, const ClassValues& b, u32 a_same, u32 b_same,
                        usize row, u64 bonus_extra) const;
    // The largest power column of the cards of class `k` and attribute
    // `attr` at positions `begin`..`end`; 0 where there are none.
    u32 attr_power(usize k, u8 attr, usize begin, usize end) const {
        const Table<u32>& t = attr_power_[k * ATTR_CODES + (attr & 7u)];
        return t.levels.empty() ? 0 : t.max(begin, end);
    }
    // `bound` with the decks' power bounded by `power`, the `rest` cards
    // from position `after` on.
    u64 bound_parts(const PartialSums& sums, u64 power, usize begin, usize end, usize rest,
                    u64 bonus_extra, usize after) const;
    // The largest power of the decks the bound covers, per deck shape.
    // `placed_unit` bounds the placed cards' power where the deck fills a
    // unit; their power column sum always does.
    u64 power_bound(const PartialSums& sums, usize begin, usize end, usize rest, u64 placed_unit,
                    usize after) const;

    // `placed_card_unit_power` of `card` where the placed cards share
    // `common_units` and their attributes differ where `mixed_attrs`.
    u32 unit_share_of(u16 card, u32 common_units, bool mixed_attrs) const;
    // The same per card of at most two units (`units`), found once: by
    // which of them the placed cards share and whether their attributes
    // differ.
    static usize unit_share_index(u32 units, u32 common_units, bool mixed_attrs) {
        const u32 shared = units & common_units;
        const u32 low = units & (0u - units);
        return ((shared & low) != 0 ? 1u : 0u) | ((shared & ~low) != 0 ? 2u : 0u) |
               (mixed_attrs ? 4u : 0u);
    }
    struct UnitShare {
        std::array<u32, 8> power{};
        u8 units = 0;
        bool tabled = false;  // of at most two units
    };
    std::vector<UnitShare> unit_share_;

    Table<u32> power_, plain_power_, same_attr_power_, skill_, bonus_;
    Table<u64> attr_bits_;  // per card, its attribute's bit
    // Per unit, the power column of the cards of that unit, 0 elsewhere.
    std::array<Table<u32>, 6> unit_power_;
    // The same in a deck of several attributes: each card's largest variant
    // without the shared attribute.
    std::array<Table<u32>, 6> unit_power_mixed_;
    Table<double> coupled_;
    // The classes' tables, each over the whole pool, hold at most this
    // many cards' values in all where classes are split by character.
    static constexpr usize CLASS_TABLES_BUDGET = usize{1} << 15;
    // Classes are split by character only in pools of at most this many
    // characters (a unit's members and the virtual singers).
    static constexpr usize FEW_POOL_CHARACTERS = 10;
    std::vector<u8> masks_;             // per class, its cards' unit mask
    bool by_character_ = false;         // whether a class is of one character
    u64 all_classes_ = 0;               // a bit per class, where by character
    std::array<u64, 32> classes_of_{};  // per character, its classes, where by character
    std::vector<u8> mask_index_;        // per card, its class
    // Per class, the table of its cards' values (none elsewhere: 0, and
    // the least coupled value there is, as a card of another class never
    // counts).
    std::vector<Table<ClassValues>> mask_tables_;
    // Where classes are split by character, the same per character (of
    // the pool's characters, `characters_`): a range's cards of a few
    // characters cost a read each, where their classes cost one per mask.
    u32 characters_ = 0;
    std::array<u8, 32> character_table_{};
    std::vector<Table<ClassValues>> character_tables_;
    // A last card's unit mask and the placed cards fix the deck's distinct
    // units: per unit mask and deck of d = 1 or 2 units (`skill[d - 1]`),
    // the skill ceilings and coupled values of the mask's cards there, where
    // some card of it resolves lower than in any deck (its `levels` empty
    // elsewhere). A class reads its mask's (`within_of_`): those bound its
    // own cards too.
    struct WithinUnits {
        std::array<Table<u32>, 2> skill;
        std::array<Table<double>, 2> coupled;
    };
    std::vector<WithinUnits> within_;
    std::vector<u8> within_of_;  // per class, its unit mask's entry of `within_`
    // Where classes are split by character, per class and attribute code,
    // the power columns of its cards of that attribute (no levels where it
    // has none): a deck of one attribute holds only those.
    static constexpr usize ATTR_CODES = 8;
    std::vector<Table<u32>> attr_power_;
    std::vector<u8> mask_group_;  // per class, its mask's index among the distinct ones
    Table<u64> mask_bits_;

    // Per unit mask, its classes of each side of a pair's question and
    // their largest values there (`pair_classes_above`).
    struct PairSide {
        ClassValues values;
        u32 same = 0;
        bool any = false;
        void add(const ClassValues& t, u32 s) {
            values = any ? Table<ClassValues>::join(values, t) : t;
            same = std::max(same, s);
            any = true;
        }
    };
    struct PairGroup {
        u8 mask = 0;
        u64 members = 0;
        u64 firsts = 0;
        PairSide first, second;
    };
    // The groups of one question: its ranges, classes and the placed
    // cards' attribute fix them. The last few are kept: the children of
    // one node ask the same ranges of the same classes again.
    struct PairGroups {
        usize begin = 0, end = 0, after = 0, after_end = 0;
        u64 classes = 0;
        u8 attr = 0;
        bool valid = false;
        usize count = 0;
        std::array<PairGroup, 64> groups;  // the first `count`
    };
    const PairGroups& pair_groups(usize begin, usize end, usize after, usize after_end, u64 classes,
                                  u8 attr) const;
    mutable std::array<PairGroups, 8> pair_groups_;
    mutable usize pair_groups_next_ = 0;
};

// ---------------------------------------------------------------------------

template <class Cut>
u64 LastCardBound::classes_left(const PartialSums& sums, u64 placed_unit, u64 open, usize begin,
                                usize end, u64 bonus_extra, Cut&& cut) const {
    // A class whose largest values over the range are each at most those
    // of a class turned away, and which shares a unit with the placed
    // cards only where that one does, has a power and a key at most that
    // one's (each grows with every value), which are asked in place of its
    // own: the key turned away, and so is every key below it.
    struct Away {
        ClassValues t;
        bool shares = false;
        u64 key = 0;
    };
    std::array<Away, 4> away;
    usize count = 0;
    for (u64 left = open; left != 0; left &= left - 1) {
        const usize k = static_cast<usize>(std::countr_zero(left));
        const ClassValues t = mask_tables_[k].max(begin, end);
        const bool shares = (masks_[k] & sums.common_units) != 0;
        const Away* below = nullptr;
        for (usize j = 0; j < count && !below; ++j) {
            const Away& a = away[j];
            if ((!shares || a.shares) && t.power <= a.t.power && t.plain <= a.t.plain &&
                t.unitless <= a.t.unitless && t.mixed <= a.t.mixed && t.skill <= a.t.skill &&
                t.bonus <= a.t.bonus && t.coupled <= a.t.coupled)
                below = &a;
        }
        if (below) {
            VDZ_ASSERT(classes_bound(sums, placed_unit, u64{1} << k, begin, end, bonus_extra) <=
                       below->key);
            if (cut(k, below->key)) open &= ~(u64{1} << k);
            continue;
        }
        const u64 key = values_key(sums, values_power(sums, placed_unit, t, shares), t.skill,
                                   t.bonus, t.coupled, bonus_extra, begin);
        if (!cut(k, key)) continue;
        open &= ~(u64{1} << k);
        if (count < away.size()) away[count++] = {t, shares, key};
    }
    return open;
}

template <class T>
T LastCardBound::Table<T>::max(usize begin, usize end) const {
    VDZ_ASSERT(begin < end && end <= levels[0].size());
    const usize j = static_cast<usize>(std::bit_width(end - begin)) - 1;
    return join(levels[j][begin], levels[j][end - (usize{1} << j)]);
}

}  // namespace vdz
