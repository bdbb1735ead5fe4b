// Upper bounds of the depth-first search: for a partial deck, a key that no
// completion of it can beat, in the space of the ranking key. A subtree whose
// bound is not above the worst kept key is cut: its best deck could at most
// tie that key, and a tie never changes the keys a search returns.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/types.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"
#include "search/bounds/dfs_coupling.h"
#include "search/bounds/fixed_slot_layout.h"
#include "search/bounds/partial_sums.h"
#include "search/bounds/skill_ceiling.h"
#include "search/bounds/suffix_tables.h"
#include "search/bounds/support_bonus_bound.h"
#include "search/evaluation/deck_entry.h"

namespace vdz {

// Five skill values, largest first: a deck's values sorted the same way are
// each at most the one at their place.
using SkillValues = std::array<u32, 5>;

struct SlotSkills;

// What the bounds read, taken once per search; lives as long as the search.
struct BoundModel {
    const CardPool* pool = nullptr;
    const SearchContext* context = nullptr;
    const SuffixTables* suffix = nullptr;
    u64 power_extra = 0;  // the honor power, when positive
    u32 bonus_extra = 0;  // World Bloom support and attribute bonus at most, percent
    // Bonus target: by doubled bonus H from 0 to the largest some deck of
    // the pool reaches, the largest doubled bonus at most H that some deck
    // reaches (H where none does); empty where that is not known. Bounds
    // reckon the bonus in whole percents rounded up card by card, so equal
    // cards of a half-percent bonus all bound one step above every deck they
    // make, and their keys' live scores are never compared (see
    // `doubled_bonus_bound`).
    std::vector<u32> reachable_doubled_bonus;
    bool has_event = false;
    // The first slot leads every deck, so its card's skill value bounds the
    // leader's once it is placed.
    bool first_slot_leads = false;
    // World Bloom: the support and attribute-count bonus follow the deck.
    bool support_mode = false;
    // Each character's support list (the general one where it has none of
    // its own, or outside the final chapter), best first.
    std::array<SupportDeckList, CHARACTER_SLOT_COUNT> support_lists;
    // Per pool card, its place among the first 64 entries of the general
    // list sorted best first (bit of PartialSums::support_taken), or 0xFF.
    std::vector<u8> support_place;
    // Per character, which index of `support_indexes` is its list's.
    std::array<u8, CHARACTER_SLOT_COUNT> support_index_of{};
    std::vector<SupportListIndex> support_indexes;
    // By the attributes a deck holds (a) and its free slots (up to 5), the
    // largest attribute-count bonus of the counts a to a + free slots.
    std::array<std::array<u32, 6>, 6> attr_bonus_within{};
    // Score without an event: the unit-pattern composition bound applies.
    bool composition = false;
    // Per pool card, its power in a deck that fills no unit, without and
    // with one shared attribute: most complete decks are such decks.
    std::vector<u32> power_no_unit, power_no_unit_same_attr;
    // The bounds read the specific order's slot weights (see
    // `SuffixTables::slot_places_known`): every deck the search forms holds
    // its cards in the order they were placed, and every sums a bound reads
    // hold the placed cards slot by slot. So with one card per character; a
    // challenge live's nodes bound some decks by sums that stand in for a
    // run of cards, and there only the bonus-class walk, which places every
    // card in its slot, sets it, for itself.
    bool slot_places = false;
    // Power and skill kept together (score and bonus targets), and slot by
    // slot where a specific order fixes each slot's place (read only where
    // the bounds read the slots' places).
    Coupling coupling;
    SlotCoupling slot_coupling;
    // Where a deck takes one card per character: the characters of the fixed
    // cards and characters, which every deck the search records holds, and
    // where the pool lists their cards.
    u32 required_characters = 0;
    FixedSlotLayout fixed_layout;
    // The skill values the pool's cards can resolve to, given what a
    // partial deck fixes.
    std::shared_ptr<const SkillCeilings> ceilings;
    // The pool's power column and its plain powers as max trees: leaves
    // from `power_leaves` on.
    std::array<std::vector<u32>, 2> power_tree;
    usize power_leaves = 0;
    // Max trees of the same shape: per unit, the power column of that
    // unit's cards; per attribute, its cards' power in a deck sharing no
    // unit and that attribute; 0 at other cards.
    std::array<std::vector<u32>, 6> unit_power_tree;
    std::array<std::vector<u32>, 8> same_attr_power_tree;
    // What the bound key reads once per search: its formula for the
    // search's target and live formula (see `bound_key`), the honor power
    // with the cap as the power's limit, a room's power as a factor of the
    // deck's plus the teammates', and the honor power's coupled term.
    using KeyFormula = u64 (*)(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead,
                               u64 bonus, double coupled, const SlotSkills* slots);
    KeyFormula key_formula = nullptr;
    // `position_bound_of` in the steps of the search's formula, picked once
    // as `key_formula` is.
    using PositionKey = u64 (*)(const BoundModel& m, const SuffixTables& t, const PartialSums& sums,
                                usize row, usize columns, u64 bonus);
    PositionKey position_key = nullptr;
    u64 power_limit = UINT32_MAX;
    i64 room_power_factor = 5;
    i64 room_teammates = 0;
    double coupled_power_extra = 0.0;
    // The least four times a leader's value plus a deck's five values that
    // reaches the multi live score-up lower bound (0 without one).
    u32 score_up_floor_x5 = 0;

    // The first pool position from `from` on whose power column (or plain
    // power) is at least `floor`; the pool's size when none is.
    usize first_power_at_least(usize from, u32 floor, bool plain) const;
    // The same in any of the max trees.
    usize first_at_least(const std::vector<u32>& tree, usize from, u32 floor) const;
};

// `reference`, when given, is a good deck (a seed): the coupling is made
// tightest for decks like it.
BoundModel make_bound_model(const CardPool& pool, const SearchContext& context,
                            const SuffixTables& suffix,
                            const std::optional<DeckSlots>& reference = std::nullopt);

// `sums` with `card` added; the parent's record is left unchanged.
PartialSums child_sums(const BoundModel& m, const PartialSums& sums, u16 card);

// The largest skill value `card` resolves to in any deck of the search's
// cards: its skill byte, or less where the pool rules that out (a unit-count
// skill without enough of its unit's cards, a difference skill in a pool of
// one unit). Tables that bound a card's skill by one value per card take
// this one: no deck the search forms holds the card at more.
u8 card_skill_ceiling(const BoundModel& m, u16 card);

// `sums` of the first `placed` cards of `deck`, their skill values lowered
// to what each can resolve to in a deck of `open` more cards.
PartialSums with_skill_ceilings(const BoundModel& m, const PartialSums& sums, const DeckSlots& deck,
                                usize placed, usize open);
// The same with the ceilings of the first `ceiling.size()` cards given.
PartialSums with_ceilings(const BoundModel& m, const PartialSums& sums, const DeckSlots& deck,
                          std::span<const u8> ceiling);

// The high half of a bonus key, for a deck whose event bonus, extras
// included, is at most `bonus` whole percent.
inline u64 doubled_bonus_bound(const BoundModel& m, u64 bonus) {
    // A deck's doubled bonus h is at most 2 x `bonus` and is one of the
    // values some deck of the pool reaches; so h is at most the largest such
    // value not above 2 x `bonus`, which is what the table holds. The key's
    // live-score half is still bounded on its own, so the packed key stays
    // at least the deck's: where the high halves are equal, the low halves
    // compare as before.
    const u64 doubled = std::min<u64>(2 * bonus, UINT32_MAX);
    const std::vector<u32>& reachable = m.reachable_doubled_bonus;
    if (reachable.empty()) return doubled;
    return doubled < reachable.size() ? reachable[doubled] : reachable.back();
}

// Fills `m.reachable_doubled_bonus` from the doubled bonuses some deck of the
// search's pool reaches (ascending, distinct; `known` as the table says).
void set_reachable_doubled_bonus(BoundModel& m, bool known, std::span<const u32> keys);

// The key of a deck whose card powers sum to at most `power` (before the
// honor power and the cap), whose skill values are bounded by `skills`, and
// whose event bonus, extras included, is at most `bonus` whole percent.
// The five largest of the placed cards' skill values and the first `count`
// of `more` (largest first).
template <class Values>
SkillValues merge_skills(const PartialSums& sums, const Values& more, usize count) {
    SkillValues out;
    usize a = 0, b = 0;
    for (u32& v : out) {
        if (b < count && (a >= 5 || u32{more[b]} > sums.skills[a])) {
            v = more[b++];
        } else {
            v = a < 5 ? sums.skills[a++] : 0;
        }
    }
    return out;
}

// The largest skill value the leader of a deck holding the cards of `sums`
// can have, when `skills` bounds the deck's values.
inline u32 lead_bound(const PartialSums& sums, const SkillValues& skills) {
    return sums.lead_known ? sums.lead_skill : skills[0];
}

// The free slots of a deck, in order, in runs whose cards each come from a
// range of their own: per run, its number of slots and the bounds of its
// cards' values, largest first.
struct FreeRuns {
    usize count = 0;
    std::array<u8, 5> slots{};
    std::array<std::array<u32, 5>, 5> values{};
};

// A deck's skill values by slot, for a specific order that plays each slot
// at a place fixed by which slot leads: the placed cards' values, and
// bounds of the free cards' values, largest first, then zeros.
// `row`, where known, is the first position the free cards come from;
// `free_best`, where given, holds per slot the slot coupling's best values,
// by weight, of the cards its free slots may take (`SlotCoupling::best`'s
// row of `row` otherwise).
// `runs`, where given, splits the free slots, in order, into runs whose
// cards each come from a range of their own (`FreeRuns`).
struct SlotSkills {
    const PartialSums* sums = nullptr;
    std::array<u32, 5> free{};
    usize row = SIZE_MAX;
    const std::array<const std::array<double, 5>*, 5>* free_best = nullptr;
    const FreeRuns* runs = nullptr;
};

template <class Values>
SlotSkills slot_skills(const PartialSums& sums, const Values& more, usize count,
                       usize row = SIZE_MAX) {
    SlotSkills out{&sums, {}, row};
    for (usize j = 0; j < count && j < 5; ++j)
        out.free[j] = more[j];
    return out;
}

// Whether no deck of skill values bounded by `skills`, its leader's by
// `lead`, reaches the multi live score-up lower bound (see `bound_key`).
inline bool below_score_up_floor(const BoundModel& m, const SkillValues& skills, u32 lead) {
    return 4 * lead + skills[0] + skills[1] + skills[2] + skills[3] + skills[4] <
           m.score_up_floor_x5;
}

// `lead` bounds the leader's skill value (at most `skills[0]`); `coupled`,
// when finite, bounds the deck's card values of the coupling; `slots`, when
// given, the same values slot by slot. The search's own formula, picked
// once: the searches ask millions of keys.
// Five times a deck's multi live score up is four times its leader's value
// plus its five values' sum, at most 4 `lead` plus the sum of `skills`:
// where that falls short of the lower bound, no deck the bound covers is
// ever recorded, and 0 bounds them all. So every bound that keeps a deck's
// skill values apart (a card's, a pair's) also drops the strong cards whose
// skills cannot make the lower bound (`below_score_up_floor`).
inline u64 bound_key(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead, u64 bonus,
                     double coupled = INFINITY, const SlotSkills* slots = nullptr) {
    if (below_score_up_floor(m, skills, lead)) return 0;
    return m.key_formula(m, power, skills, lead, bonus, coupled, slots);
}

// `bound_key` as a key type: the search's formula through its pointer. A
// bound that asks many keys may take a picked formula's own
// (`PickedKey`, `with_key_type`) in its steps instead.
struct ModelKey {
    static u64 key(const BoundModel& m, u64 power, const SkillValues& skills, u32 lead, u64 bonus,
                   double coupled, const SlotSkills* slots) {
        return bound_key(m, power, skills, lead, bonus, coupled, slots);
    }
};

// `bound_key` of the decks of the placed cards of `sums` and `count` free
// cards from position `row` on whose skill values, largest first, are at
// most `free`'s first `count`. Where these fill the deck's five slots, the
// key is also bounded slot by slot, as `position_bound` bounds it: the
// placed cards' values in their own slots, and each free value at least
// the value of the card it stands for in whichever free slot that card
// takes (the slot bound pairs them with the free slots' weights largest
// first); the slot coupling reads the best values from `row` on. With
// fewer free values the slots would read the missing ones as zero, so
// there the key is not taken slot by slot.
// Searches whose bounds read no slot's place (`BoundModel::slot_places`)
// read no slots either: the key is the same without them.
// Inline in every bound: the last card's bounds ask it some hundred
// thousand times a search, one call deeper.
template <class Values>
[[gnu::always_inline]] inline u64 free_slots_key(const BoundModel& m, const PartialSums& sums,
                                                 u64 power, const SkillValues& skills, u32 lead,
                                                 u64 bonus, double coupled, const Values& free,
                                                 usize count, usize row) {
    if (usize{sums.placed} + count != 5 || !m.slot_places)
        return bound_key(m, power, skills, lead, bonus, coupled);
    const SlotSkills slots = slot_skills(sums, free, count, row);
    return bound_key(m, power, skills, lead, bonus, coupled, &slots);
}

// Bound of every completion of the `depth` cards of `partial`: the k = 5 -
// depth best characters not yet used, each with its best card; without an
// event, also per deck composition.
u64 character_bound(const BoundModel& m, const PartialSums& sums, u32 used_characters, usize depth,
                    const DeckSlots& partial);

// The power of every completion of `sums` that takes its `columns` further
// cards from pool positions `row` and later, whose rows in `t` bound them:
// the larger of the decks whose five cards share a unit and of those that
// share none, and at most the power columns.
u64 completion_power(const SuffixTables& t, const PartialSums& sums, usize row, usize columns);

// Bound of every completion that takes its `columns` further cards from pool
// positions `row` and later, with `bonus_extra` as the deck's extra bonus.
u64 position_bound(const BoundModel& m, const PartialSums& sums, usize row, usize columns,
                   u64 bonus_extra);
// The same where the rows of `t` bound the power and skill values of the
// free cards (tables of some of the pool's cards bound the completions of
// those alone) and `bonus` the deck's event bonus, whole percent.
u64 position_bound_of(const BoundModel& m, const SuffixTables& t, const PartialSums& sums,
                      usize row, usize columns, u64 bonus);

// The least power a child at `row` or later needs for a completion of it to
// key above `worst`: its power column, or its plain power where the sums
// are plain. With the `columns` - 1 other free places at the best powers
// from `row` on, and every skill value and bonus at the best from there, a
// child of less power keys `worst` at most, since the key grows with the
// power. Above the pool's largest power when no child can.
// `placed`, when given, is the placed cards' power in every deck the child
// completes, in place of what the sums bound.
u32 child_power_floor(const BoundModel& m, const PartialSums& sums, usize row, usize columns,
                      u64 bonus_extra, u64 worst, std::optional<u64> placed = std::nullopt);

// Bound of the complete deck `deck`, whose sums are `sums`: its power is
// known from its units and attributes.
u64 complete_deck_bound(const BoundModel& m, const DeckSlots& deck, const PartialSums& sums,
                        u64 bonus_extra);
// The power that bound takes for the card `card` of a deck whose five cards
// share the units `units` and one attribute or not (`same_attr`).
u32 complete_deck_card_power(const BoundModel& m, u16 card, u32 units, bool same_attr);
// The same bound of a complete deck whose cards' powers there sum to `power`.
u64 complete_deck_bound_of_power(const BoundModel& m, u64 power, const PartialSums& sums,
                                 u64 bonus_extra);

// Per character order, the best k - 1 characters a node's children may still
// add, so that a child's bound is its node's minus what its own character
// takes away. Built once per node.
struct ExclusionTables {
    template <class Key>
    struct Order {
        Key total = 0;              // keys of the first `places` unused characters
        u32 mask = 0;               // those characters
        std::array<Key, 5> loss{};  // by slot rank: the key minus `next`
    };
    // Plain powers, for the children of a node whose cards can share no
    // unit and no attribute any more.
    bool plain = false;
    Order<u64> power, bonus;
    Order<double> coupled;
    // The skill order's first `places` unused characters and their values,
    // and the value of the next one.
    std::array<u8, 4> skill_slots{};
    std::array<u32, 4> skill_values{};
    usize places = 0;
    u32 next_skill = 0;
};

// `plain`: the node's sums are plain, and so are its children's.
ExclusionTables exclusion_tables(const BoundModel& m, u32 used_characters, usize places,
                                 bool plain);

// Bound of every completion of a child of character `character` whose sums
// (the child's card included) are `child`.
u64 exclusion_bound(const BoundModel& m, const ExclusionTables& t, const PartialSums& child,
                    u8 character, u64 bonus_extra);

// The doubled event bonus of every completion is at least this, in steps of
// half a percent: each card's bonus was rounded up by less than 1 %, in the
// final chapter each of its two parts.
u32 doubled_bonus_floor(const PartialSums& sums, usize depth);

}  // namespace vdz
