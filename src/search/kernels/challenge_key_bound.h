// The bound key of a challenge-live deck from sums of its cards, for the
// bounded search: its coefficients, taken once per request, and the key no
// deck with given power, skill and bonus sums can pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/types.h"
#include "search/bounds/suffix_tables.h"

// Its own namespace: the depth-first bounds have a model of the same name.
namespace vdz::challenge_key {

// Under a specific order, one way the open slots of a deck may meet the
// weights (see `open_places`): where the first slot leads, the places 1 to
// 4 they take; where the largest value leads, the slot that leads.
struct OpenChoice {
    u8 open_places = 0;                 // first slot leads: bit p - 1 for place p
    std::array<i64, 5> slot_weights{};  // largest leads: each slot's weight
    std::array<i64, 6> open_sums{};     // [k]: the k highest open weights' sum
    std::array<i64, 5> open_weights{};  // the open weights, highest first
};

// The coefficients of the bound key, taken once from the suffix tables.
struct BoundModel {
    Target target = Target::SCORE;
    bool event_points_ranked = false;
    u32 power_extra = 0;
    std::optional<u32> power_cap;
    i64 skill_base = 0;
    i64 skill_rate = 0;
    // At each weight's size: the five activation weights, highest first,
    // and the leader's, per point of skill value,
    // times 1,000,000 and rounded up.
    bool paired_skills = false;
    std::array<i64, 5> weights_e6{};
    i64 leader_weight_e6 = 0;
    // A specific skill order: the leader's activation is place 0's, whose
    // weight adds to the leader's own, and the other four cards take places
    // 1 to 4, whose weights `place_weights_e6` hold highest first.
    bool leader_place = false;
    i64 leader_place_e6 = 0;
    std::array<i64, 4> place_weights_e6{};
    std::array<i64, 5> place_e6{};  // each place's weight, in place order
    // Per number of placed slots, the choices of `OpenChoice`, where the
    // first slot leads (`[1]` to `[5]`) and where the largest value leads.
    std::array<std::array<OpenChoice, 6>, 6> first_leads_choices{}, largest_leads_choices{};
    std::array<u8, 6> first_leads_count{}, largest_leads_count{};
    // The best order: the values meet the weights largest with highest.
    bool best_order = false;
    // The worst order (every weight at least 0) or the average order: the
    // values do not meet the weights largest with highest, and their sum
    // bounds the term (see `spread_skills_e6`).
    bool spread_order = false;
    bool average_order = false;
    std::array<i64, 5> ascending_e6{};  // `weights_e6`, lowest first
    i64 weight_sum_e6 = 0;
    bool first_slot_leads = false;
    bool live_score_in_range = false;  // see `SuffixTables`
    // Under a specific order, the skill parts already worked out, by their
    // inputs (skill sum, largest skill, leader's skill): a search asks for
    // few distinct ones, each many times. Owned by the one search that
    // built the model; a slot is overwritten by the next inputs it serves.
    mutable std::vector<std::pair<u32, i64>> placed_skills_memo;
};

BoundModel bound_model(const SearchContext& context, const SuffixTables& suffix);

// The multiplier of a deck whose slots' values are at most `values`, slot
// by slot, whichever slot leads (see the definition).
i64 slot_places_multiplier_e6(const BoundModel& m, const std::array<u8, 5>& values);

// Under a specific order, what the placed cards of a deck add at each
// choice of the model's `OpenChoice` row for them, worked out once for
// them; an open slot then adds at most what `open_places_multiplier_e6`
// finds (see the definition).
struct OpenPlaces {
    usize open = 0;                   // slots still open
    std::span<const OpenChoice> row;  // the model's choices
    std::array<i64, 6> fixed{};       // what the placed cards add at each
};

// Specific orders only (`leader_place`), and where the first slot leads,
// with the leader placed.
OpenPlaces open_places(const BoundModel& m, const std::array<u8, 5>& values,
                       const std::array<u16, 5>& ids, usize placed);

// The multiplier of a deck of those placed cards whose open slots hold
// values of at most `cap` each, summing to at most `sum`.
i64 open_places_multiplier_e6(const BoundModel& m, const OpenPlaces& o, u8 cap, u32 sum);

// The same for a deck whose first `placed` slots hold cards of ids `ids`,
// the others open, each slot's value at most its entry of `values`.
i64 id_places_multiplier_e6(const BoundModel& m, const std::array<u8, 5>& values,
                            const std::array<u16, 5>& ids, usize placed);

// The live score of a deck of power `p` at most, with skill sum `skill` and
// largest skill `best` at most, rounded up and saturated rather than
// wrapped: a live score never exceeds i32's range.
// `cap`, when given, is a further bound of the multiplier.
u32 live_score_bound(const BoundModel& m, u32 p, u32 skill, u8 best, u8 lead, i64 cap = INT64_MAX);

// The bound key of a deck with power sum `power`, skill sum `skill`,
// largest skill `best`, leader's skill `lead` and event bonus `bonus_bound_e3` (thousandths of a
// percent) at most.
u64 bound_key(const BoundModel& m, u32 power, u32 skill, u8 best, u8 lead, u64 bonus_bound_e3,
              i64 multiplier_cap = INT64_MAX);

// Whether that key is above `worst`, found without the sums part of the
// multiplier where the cap alone settles it.
bool bound_key_above(const BoundModel& m, u32 power, u32 skill, u8 best, u8 lead,
                     u64 bonus_bound_e3, i64 multiplier_cap, u64 worst);

}  // namespace vdz::challenge_key
