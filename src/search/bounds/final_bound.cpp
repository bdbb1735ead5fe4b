// Each branch follows the deck evaluator's formula for its target, with every
// real factor replaced by an integer that is not smaller, so the result
// bounds the exact key. Every division of the live score rounds up, the last
// one too: a truncated skill term, multiplied by four times the power, falls
// a few points below the exact score, and a truncated last quotient up to one
// more. The event points truncate where the evaluator truncates, on inputs
// that are not smaller, which keeps them a bound.
#include "search/bounds/final_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/check.h"
#include "common/numeric.h"
#include "search/bounds/event_points_bound.h"

namespace vdz {
namespace {

// ceil_div(x, 1'000'000), multiplying where the compiler divides: for
// 0 <= y < 2^63, y / 10^6 is (y * m) >> 83 with m = ceil(2^83 / 10^6), as
// m * 10^6 exceeds 2^83 by less than 2^20 (by 350,592).
i64 ceil_div_million(i64 x) {
    if (x < 0 || x > INT64_MAX - 999'999) return ceil_div(x, 1'000'000);
    constexpr unsigned __int128 m = 0x8637'bd05'af6c'69b6u;
    const u64 y = static_cast<u64>(x) + 999'999;
    const i64 q = static_cast<i64>((y * m) >> 83);
    VDZ_ASSERT(q == ceil_div(x, 1'000'000));
    return q;
}

// Live score bound.
i64 score_bound(const SuffixTables& t, u32 power, const FinalSkills& skills, u32 leader) {
    if (t.effective_live_type == LiveType::MYSEKAI) return 0;
    // Coefficients far beyond any song's could overflow the products below.
    if (!t.live_score_in_range) return INT32_MAX;
    const i64 p = power, k = detail::skill_rate(t, skills, leader);
    const i64 room = t.teammate_power ? p + 4 * i64{*t.teammate_power} : 5 * p;
    // Inputs far beyond any game's values would overflow: no bound then.
    i64 deck, team, raw;
    if (__builtin_mul_overflow(4 * p, k, &deck) ||
        __builtin_mul_overflow(room, static_cast<i64>(t.multi_term_e6), &team) ||
        __builtin_add_overflow(team, deck, &raw)) {
        return INT32_MAX;
    }
    return ceil_div_million(raw);
}

u64 pack(u32 high, u32 low) {
    return (u64{high} << 32) | low;
}

}  // namespace

u64 mysekai_step_key(u64 step, u64 bonus_x100) {
    // In hundredths, exactly: the points move with a fifth of a percent of
    // bonus or less. The exact quotient is a multiple of 1/200, so the
    // evaluator's rounding, far smaller, truncates to the same.
    return std::min<u64>((bonus_x100 + 10000) * (step + 10) / 200, UINT32_MAX);
}

u64 final_bound_key(const SuffixTables& t, u32 power, const FinalSkills& skills, u32 leader,
                    u32 bonus_x100) {
    // 0. Power as the evaluator sums it: the honor power, then the cap.
    power += t.honor_power;
    if (t.wl3_power_cap != 0) power = std::min(power, t.power_cap);
    switch (t.target) {
        case Target::POWER:
            return power;
        case Target::SKILL:
            return u64{2} * (u64{skills[0]} + skills[1] + skills[2] + skills[3] + skills[4]) +
                   u64{8} * leader;
        case Target::MYSEKAI: {
            return mysekai_step_key(power / MYSEKAI_POWER_STEP, bonus_x100);
        }
        case Target::SCORE:
        case Target::BONUS:
            break;
    }
    // The other keys read the bonus in whole percent, rounded up.
    const u32 bonus_pct = bonus_x100 / 100 + (bonus_x100 % 100 != 0 ? 1 : 0);
    const i32 score = saturate_to<i32>(score_bound(t, power, skills, leader));
    const u32 low = static_cast<u32>(std::max(score, 0));
    if (t.target == Target::BONUS) {
        const u32 high = (bonus_pct >> 31) != 0 ? 0xFFFF'FFFFu : 2 * bonus_pct;
        return pack(high, low);
    }
    if (!t.has_event) return pack(low, low);
    return pack(static_cast<u32>(event_points_bound(t, score, bonus_pct)), low);
}

bool score_up_reachable(const SearchContext& context, u32 skill, u32 leader) {
    if (!context.multi_live_score_up_lower_bound) return true;
    const double up = leader + 0.2 * (static_cast<double>(skill) - leader);
    // A margin above the evaluator's own 1e-9: the bound must never cut a
    // deck the evaluator admits, whatever the rounding.
    return !(up + 1e-6 < *context.multi_live_score_up_lower_bound);
}

}  // namespace vdz
