// The bound key of the final-chapter search: bounded totals of a partial
// deck (power, skill values, leader skill, event bonus in whole percent)
// turned into a key laid out like the exact score key, so a bound compares
// directly with the worst deck kept. It reads the score model of the
// search's suffix tables.
#pragma once

#include <array>
#include <optional>

#include "common/numeric.h"
#include "common/types.h"
#include "pool/search_context.h"
#include "search/bounds/suffix_tables.h"

namespace vdz {

// Five skill values, largest first: each card of a deck matched with one
// entry that is at least its value (the leader's included).
using FinalSkills = std::array<u32, 5>;

// Upper bound of the exact key of every deck whose power column sum is at
// most `power`, whose cards' skill values are bounded by `skills`, led by a
// card of skill value `leader`, and whose event bonus is at most
// `bonus_x100` hundredths of a percent.
u64 final_bound_key(const SuffixTables& tables, u32 power, const FinalSkills& skills, u32 leader,
                    u32 bonus_x100);

// The mysekai key moves with the deck's power in steps of this many points.
inline constexpr u32 MYSEKAI_POWER_STEP = 45000;

// The mysekai key of a deck whose power (the honor power added, after any
// cap) is in step `step` (power / MYSEKAI_POWER_STEP) and whose event bonus
// is at most `bonus_x100` hundredths of a percent.
u64 mysekai_step_key(u64 step, u64 bonus_x100);

// The live score bound above as a line in the deck's power, where it is
// one: in solo, auto, multi and cheerful lives every deck of power column
// sum p (the honor power added, before any cap) scores at most
// ceil((slope x p + offset) / 10^6). None in other lives or out of range.
struct ScoreLine {
    i64 slope = 0;
    i64 offset = 0;
};
// Inline: the final chapter's frontier searches ask it for nearly every
// bound they form.
inline std::optional<ScoreLine> score_line(const SuffixTables& tables, const FinalSkills& skills,
                                           u32 leader);

// Whether a deck whose skill values sum to at most `skill`, led by a card of
// skill value `leader`, can reach the request's multi live score-up lower
// bound (always true without one). Slot 0 leads a final-chapter deck and a
// card's skill value is at least every value the evaluator gives it, so the
// deck's score up, the leader's value plus a fifth of the others', is at
// most leader + (skill - leader) / 5.
bool score_up_reachable(const SearchContext& context, u32 skill, u32 leader);

// ---------------------------------------------------------------------------

namespace detail {

// The four entries of `skills` (largest first) left when one entry equal
// to `v` is taken out, none when no entry equals it.
inline std::optional<std::array<u32, 4>> without_one(const FinalSkills& skills, u32 v) {
    std::array<u32, 4> out{};
    usize n = 0;
    bool taken = false;
    for (const u32 x : skills) {
        if (!taken && x == v) {
            taken = true;
        } else if (n < 4) {
            out[n++] = x;
        }
    }
    if (!taken) return std::nullopt;
    return out;
}

// The live score bound's rate: a deck of power p scores at most
// 4 p k / 10^6 plus its room's part. The skill term bounds every activation by the largest
// skill value it can take: the leader's own value for the encore, and in
// multi lives the leader's value (4L + S) / 5 or the teammates' fixed one.
// Rounding the last quotient up also absorbs the evaluator's floating-point
// rounding, far below one point.
[[gnu::always_inline]] inline i64 skill_rate(const SuffixTables& t, const FinalSkills& skills,
                                             u32 leader) {
    const LiveType live_type = t.effective_live_type;
    const i64 l = leader;
    // The values' sum, which only some branches read.
    const auto sum = [&] { return i64{skills[0]} + skills[1] + skills[2] + skills[3] + skills[4]; };
    i64 k;
    const bool multi = live_type == LiveType::MULTI || live_type == LiveType::CHEERFUL;
    if (multi && t.teammate_score_up_given) {
        // With the teammates' score up given, one activation is the room
        // leader's value (4L + S) / 5 and four are the teammates'; the
        // encore is the leader's value. A specific order names the places
        // that read the leader's activation, the others read the
        // teammates'. Any other order gives the larger of the two at most
        // the weight `skill_top_e6`, the others the rest.
        const i64 leader5 = 4 * l + sum(), teammate5 = t.teammate_score_up_x5;
        const i64 skill = t.room_places_known
                              ? (t.room_leader_places_e6 + t.skill_last_e6) * leader5 +
                                    t.teammate_places_e6 * teammate5
                              : teammates_skill_e6(t, leader5) + t.skill_last_e6 * leader5;
        k = t.base_score_e6 + ceil_div(skill, 500);
    } else if (multi) {
        k = t.base_score_e6 + t.skill_sum_e6 * std::max(t.teammate_score_up_x5, 4 * l + sum());
    } else if (t.skill_order_choose_strategy == SkillOrderChooseStrategy::AVERAGE) {
        k = ceil_div(t.skill_first5_e6 * sum(), 500) + t.base_score_e6 +
            ceil_div(t.skill_last_e6 * l, 100);
    } else if (t.paired_skill_weights) {
        // The best and worst orders pair the deck's values, sorted, with
        // sorted weights; the weights of `paired_skill_e6` (sizes, in the
        // order they meet values sorted largest first) pair at least as
        // high, and each sorted value is at most the entry of `skills` at
        // its rank, since each card's value is at most its own entry.
        i64 paired = 0;
        for (usize i = 0; i < 5; ++i)
            paired += t.paired_skill_e6[i] * skills[i];
        // Where the order names the leader's places, the leader's value
        // (at most `leader`) meets their weight, and the other four values
        // meet the other places' weights, sorted, each at most the entry
        // of its rank once one entry `leader` is taken out: the leader's
        // entry, or one that another card shares with it, whose card then
        // takes the leader's entry, no smaller.
        if (t.leader_place_known) {
            if (const auto others = without_one(skills, leader)) {
                i64 placed = t.leader_place_e6 * l;
                for (usize i = 0; i < 4; ++i)
                    placed += t.other_places_e6[i] * (*others)[i];
                paired = std::min(paired, placed);
            }
        }
        k = t.base_score_e6 + ceil_div(paired, 100) + ceil_div(t.skill_last_e6 * l, 100);
    } else {
        // Any other order, which may repeat a card: no activation is above
        // the deck's largest value.
        k = t.base_score_e6 + ceil_div(t.skill_first5_e6 * skills[0], 100) +
            ceil_div(t.skill_last_e6 * l, 100);
    }
    return k;
}

}  // namespace detail

inline std::optional<ScoreLine> score_line(const SuffixTables& t, const FinalSkills& skills,
                                           u32 leader) {
    const LiveType live_type = t.effective_live_type;
    if (live_type == LiveType::MYSEKAI || live_type == LiveType::CHALLENGE ||
        live_type == LiveType::CHALLENGE_AUTO || !t.live_score_in_range) {
        return std::nullopt;
    }
    // `score_bound` term by term: 4 p k for the deck, and the room's
    // (p + 4 T) m or 5 p m.
    const i64 k = detail::skill_rate(t, skills, leader), m = static_cast<i64>(t.multi_term_e6);
    // A teammates' score up near its largest accepted value gives no line.
    if (k < 0 || k > (i64{1} << 59)) return std::nullopt;
    if (t.teammate_power) return ScoreLine{4 * k + m, 4 * i64{*t.teammate_power} * m};
    return ScoreLine{4 * k + 5 * m, 0};
}

}  // namespace vdz
