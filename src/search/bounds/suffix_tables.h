// The read-only bound tables of the branch-and-bound searches, built once per
// search from a pool and its context: per-position sums of the best
// per-character maxima, the characters ranked by their best card, each
// character's best power per unit pattern, and the live-score coefficients in
// fixed point, so that a bound is a few array reads and integer steps.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/types.h"
#include "handler/enums.h"
#include "pool/card_pool.h"
#include "pool/search_context.h"

namespace vdz {

// Sums of the k best per-character maxima, k = 0..5; entry 0 is always 0.
using SuffixRow = std::array<u32, 6>;

inline constexpr usize CHARACTER_SLOT_COUNT = 27;
// Unit patterns (6 bits) x seven attribute cases (0..5, 6 = mixed).
inline constexpr usize UNIT_PATTERN_ROWS = 64 * 7;

// Owned by one search (or by the searches of one pool), read only while they
// run; nothing in it points into the pool or the context.
struct SuffixTables {
    // Rows 0..n; row i covers pool positions i..n-1, row n is all zero.
    std::vector<SuffixRow> bonus_total_sums;    // whole-percent event bonus, rounded up
    std::vector<SuffixRow> bonus_base_sums;     // its base part (final chapter), else the total
    std::vector<SuffixRow> bonus_limited_sums;  // its limited part (final chapter), else zero
    std::vector<SuffixRow> power_sums;          // card power
    std::vector<SuffixRow> plain_power_sums;    // card power in a deck sharing no unit or attribute
    std::vector<SuffixRow> skill_sums;          // skill value
    std::vector<u16> max_skill_from;            // largest skill value from position i on
    // Per pool card, the event bonus in tenths of a percent it adds at most
    // as a free card beside its deck's extra (`free_card_bonus_x10`): the
    // bonus rows above hold it, rounded up, outside the final chapter.
    std::vector<u16> free_bonus_x10;
    // Per unit (bit of the unit mask), power_sums over that unit's cards
    // alone; per attribute (low three bits), the rows of its cards' power in
    // a deck sharing no unit and that one attribute.
    std::array<std::vector<SuffixRow>, 6> unit_power_sums;
    std::array<std::vector<SuffixRow>, 8> same_attr_power_sums;

    // Row 7p + a, slot c: character c's best power under unit pattern p with
    // the whole deck of attribute a (a < 6) or mixed (a = 6). Only for the
    // score target without an event; empty otherwise.
    std::vector<std::array<u32, CHARACTER_SLOT_COUNT>> power_by_unit_pattern;
    // Per row of it, the character slots by their value, descending (ties:
    // lower slot), and the values in that order.
    std::vector<std::array<u8, CHARACTER_SLOT_COUNT>> unit_pattern_order;
    std::vector<std::array<u32, CHARACTER_SLOT_COUNT>> unit_pattern_by_rank;

    // Character slots by their best card, descending (ties: lower slot), and
    // the best values in that order.
    std::array<u8, CHARACTER_SLOT_COUNT> power_order{};
    std::array<u8, CHARACTER_SLOT_COUNT> skill_order{};
    std::array<u8, CHARACTER_SLOT_COUNT> bonus_order{};
    std::array<u8, CHARACTER_SLOT_COUNT> plain_power_order{};
    std::array<u32, CHARACTER_SLOT_COUNT> power_by_rank{};
    std::array<u32, CHARACTER_SLOT_COUNT> plain_power_by_rank{};
    std::array<u16, CHARACTER_SLOT_COUNT> skill_by_rank{};
    std::array<u16, CHARACTER_SLOT_COUNT> bonus_by_rank{};

    // The general World Bloom support list and how many entries a deck takes.
    std::vector<SupportEntry> support_list;
    u8 support_count = 0;

    // Live-score coefficients, times 1,000,000 and rounded up, so that a
    // bound formed from them is never below the evaluator's score; they
    // read each weight's size (see `fill_parameters`).
    i64 base_score_e6 = 0;    // the live type's base score
    i64 skill_sum_e6 = 0;     // (W0 + .. + W5) / 500
    i64 skill_first5_e6 = 0;  // W0 + .. + W4
    i64 skill_last_e6 = 0;    // W5
    // The most weight the larger of a multi live's room leader's and
    // teammates' activations meets (see `fill_parameters`), and
    // W0 + .. + W4 without it, plus one for the rounding.
    i64 skill_top_e6 = 0;
    i64 skill_rest_e6 = 0;
    // The same where the room leader's activation is below the teammates':
    // the weight it then meets, and W0 + .. + W4 without it, plus one.
    i64 skill_low_e6 = 0;
    i64 skill_low_rest_e6 = 0;
    // Solo-formula lives ranking by the best or worst skill order: W0..W4
    // times 1,000,000 rounded up, in the order they meet the deck's skill
    // values sorted largest first.
    bool paired_skill_weights = false;
    // The worst order of a song's weights (none negative): the values and
    // the weights meet oppositely sorted.
    bool opposite_pairs = false;
    std::array<i64, 5> paired_skill_e6{};
    // A specific order in the final chapter, where slot 0 always leads:
    // the summed weight of the places that read slot 0, and those of the
    // other four places, times 1,000,000 rounded up, largest first.
    bool leader_place_known = false;
    i64 leader_place_e6 = 0;
    std::array<i64, 4> other_places_e6{};
    // A specific order outside the final chapter, for a search whose decks'
    // slots are their cards in the order it placed them (see
    // `BoundModel::slot_places`): where the best skill leads, the place a
    // slot plays follows from which slot leads (the leader plays place 0,
    // the first slot the leader's place). Per leading
    // slot l, each slot's weight, the leader's encore included; per depth d
    // and leading slot l, the weights of the free slots d..4 that do not
    // lead, largest first, then zeros (for d = 1 and l = 0 the weights of
    // places 1 to 4, largest first). Times 1,000,000 rounded up.
    bool slot_places_known = false;
    std::array<std::array<i64, 5>, 5> slot_weight_e6{};
    std::array<std::array<std::array<i64, 5>, 5>, 5> free_slot_weights_e6{};
    // The base score and every weight within 10,000 in size (songs stay
    // near 1), and the teammates' score up times the summed weights within
    // 2^61: the bounds' products of these coefficients with skill values and
    // powers then fit in 64 bits or are caught. Outside, a bound gives the
    // largest live score.
    bool live_score_in_range = false;
    // Multi and cheerful lives under a specific order with the teammates'
    // score up given: the summed weight of the places that read the room
    // leader's activation, and of those that read a teammate's, times
    // 1,000,000 rounded up.
    bool room_places_known = false;
    i64 room_leader_places_e6 = 0;
    i64 teammate_places_e6 = 0;
    // Multi and cheerful lives: the teammates' score up is given (0
    // included), and 5 x its size, 0 when absent.
    bool teammate_score_up_given = false;
    i64 teammate_score_up_x5 = 0;
    u64 multi_term_e6 = 0;                          // 0.075 in multi and cheerful lives, else 0
    u32 cheerful_factor = 0;                        // cheerful event-point factor in 1/5000, else 0
    LiveType effective_live_type = LiveType::SOLO;  // multi in a cheerful carnival: cheerful
    bool has_event = false;

    // Copies of the context values the bounds read.
    std::optional<u32> teammate_power;  // the teammates' power, each (never negative)
    u32 wl3_power_cap = 0;              // non-zero: power is capped at `power_cap`
    u32 power_cap = 0;
    u64 limited_bonus_count = 0;
    u32 music_event_rate = 0;
    u32 boost_rate = 0;
    u32 other_score = 0;
    u32 bonus_bound = 0;  // the deck's extra event bonus at most, percent
    std::array<u16, 6> distinct_attr_bonus{};
    // Added to every deck power; at most i32's largest value (see the card
    // power), so the sum with five cards' powers never wraps.
    u32 honor_power = 0;
    bool world_bloom = false;
    bool final_chapter = false;
    SkillOrderChooseStrategy skill_order_choose_strategy = SkillOrderChooseStrategy::BEST;
    Target target = Target::SCORE;
};

// Cards whose free bonus (`free_card_bonus_x10`) is below
// `least_free_bonus_x10` are left out of every row and ranking: the tables
// then bound the cards of at least that bonus alone.
SuffixTables build_suffix_tables(const CardPool& pool, const SearchContext& context,
                                 u16 least_free_bonus_x10 = 0);

// A card's in-deck power for a deck whose cards all share the units of
// pattern `p` (a shared unit may or may not fill the deck) and, when
// `same_attr` is 1, one attribute.
u32 pattern_power(const CardPool& pool, u16 card, u32 p, u32 same_attr);

// The weight each of the five skill values meets in a solo-formula live:
// the best order pairs the largest value with the largest weight and the
// worst order with the smallest, so their weights stand as they are; a
// specific order plays the value at each named place, so a place's weight
// is the sum of the weights that name it (0 for a place none names). Any
// pairing of five values with these weights sums to at most the largest
// with the largest, in turn.
std::array<double, 5> activation_weights(const SearchContext& context,
                                         const std::array<double, 6>& w);

// A multi or cheerful live with the teammates' score up given, under any
// order but a specific one: the five activations' weighted sum times
// 500,000, from five times the room leader's activation, `leader5` (at
// least 0). The real sum is first5 x t + w (a - t), w the weight the
// leader's a meets, which never falls as a grows (each weight read by its
// size); each branch holds for its side of t with the weights rounded up,
// so an upper bound of `leader5` gives an upper bound of the sum. Below t
// the sum is also at most its value at t, which keeps the bound growing
// with `leader5` across the two roundings.
inline i64 teammates_skill_e6(const SuffixTables& t, i64 leader5) {
    const i64 teammate5 = t.teammate_score_up_x5;
    const i64 at_teammates = (t.skill_top_e6 + t.skill_rest_e6) * teammate5;
    if (leader5 >= teammate5) return at_teammates + t.skill_top_e6 * (leader5 - teammate5);
    return std::min(at_teammates, t.skill_low_e6 * leader5 + t.skill_low_rest_e6 * teammate5);
}

// Whole percent, rounded up, of a bonus in tenths of a percent.
inline u32 ceil_percent(u32 x10) {
    return (x10 + 9) / 10;
}

}  // namespace vdz
