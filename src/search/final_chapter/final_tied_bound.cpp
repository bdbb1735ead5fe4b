// Why the bound holds. A deck's event points are f(e x (q + c)), f growing,
// e = 100 + its event bonus in percent, q its live score / D truncated and c
// a constant: D = 20,000 and c = 100 in solo and auto lives; in multi and
// cheerful lives D = 17,000 and c = 110 plus the room's part, min(r /
// 340,000, 13) of a reference r, the other score when given, else at most
// 13. For decks of one set of groups, with the skill values at the group
// bound's, whose live score line (`score_line`) has slope 4k and offset o,
//   e <= X = X0 + sum of x(c),  x(c) = the card's bonus (base and limited) / 10,
//   X0 = 100 + attribute bonus + leader's bonus + support (hundredths rounded up),
// and in a deck of shape j (every deck has one its leader allows, and each
// of its cards fits it and plays its variant for it)
//   q + c <= Y = Y0 + k sum of y(c, j),  y(c, j) = 4 p(c, j) / 10^6 / D,
//   Y0 = c + (o / 10^6 + 1) / D + 4 k (leader's p(j) + honor power) / 10^6 / D,
// as the score is at most (4 k P + o) / 10^6 + 1 for a power P (the cap
// only lowers it). For any positive A and B, X Y <= ((X / A + Y / B) / 2)^2 A B
// (the means of two numbers), and with B = k beta, X / A + Y / B is
// X0 / A + Y0 / B plus, per card, x / A + y / beta, for an open group at
// most its largest such scalar over its cards that fit the shape, which
// reads no k. A and beta are per leader, near each part's largest: the
// bound is the exact product where one card of each group is best in both,
// and it falls as they part (a normalizer a few percent off costs only the
// square of that). Every deck's product is at most the largest over the
// shapes its cards fit, taken up by a relative margin far above the
// doubles' rounding, and its points at most f of that. Any rate k at least
// the deck's own bounds its Y, and with it any B: in the card search the
// skill values a child's decks can hold give a rate often below the set's,
// and per shape the bound (S + W / k)^2 k beta (S the sum without the
// constant W / k, W = (Y0's part without k) / beta) is least over k >= that
// rate at the larger of the rate and W / S.
//
// The frontier search. The rate grows with the deck's skill values, so the
// bounds above, which take each open group's largest scalar with its
// largest skill value, are loose where a group's best scalar and best
// skill lie on different cards (a strong card of a small skill, a weak one
// of the largest). Per shape j the bound of a deck only grows with the sum
// of its cards' scalars in j and with each of its skill values (at a
// larger rate the least over k >= it cannot fall). A card is covered in j
// by a card of its group that fits j, of at least its scalar in j and at
// least its skill value in every deck (at each count of one unit, or its
// least value at least the other's largest): a deck's bound in j is at
// most that of the deck with each card replaced by its cover, the same
// cover for copies. The search goes over those decks of covers, each
// group's covers its frontier in j, cutting a node when its bound in j,
// the open groups at their largest scalars and skill values, cannot beat
// the list; a deck of the node beats it only if some leaf does.
#include "search/final_chapter/final_tied_bound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "common/check.h"
#include "search/bounds/final_bound.h"
#include "search/final_chapter/final_groups.h"

namespace vdz {
namespace {

// The rate k of the live score line at these skill values, none where the
// bound does not apply.
std::optional<double> tied_rate(const SuffixTables& t, const FinalSkills& skills, u32 leader) {
    const std::optional<ScoreLine> line = score_line(t, skills, leader);
    if (!line || line->slope <= 0) return std::nullopt;
    return static_cast<double>(line->slope) / 4.0;
}

double bonus_of(const GroupSearchState& gs, u16 card) {
    return gs.pool->event_bonus(card).total_x10() / 10.0;
}

u16 fit_mask(const TiedLeader& tl, const GroupSearchState& gs, u16 card) {
    const CardPool& pool = *gs.pool;
    return tl.fits[pool.unit_mask(card) & 0x3Fu][pool.attr(card) == gs.shapes->shapes.attr ? 1 : 0];
}

// The four largest of `values` summed.
double top_four_sum(std::vector<double> values) {
    const usize n = std::min<usize>(values.size(), 4);
    std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end(),
                      std::greater<>());
    double sum = 0.0;
    for (usize i = 0; i < n; ++i)
        sum += values[i];
    return sum;
}

// The key of the evaluator's integer steps on a product below `bound`
// (a whole number, at least 1), none beyond 64 bits. It never falls as
// `bound` grows: each step is a product and a quotient of nonnegative
// numbers, and an overflow or a points value past 32 bits is the largest
// key.
u64 bound_points_key(const SuffixTables& t, i64 bound) {
    i64 points = 0;
    if (__builtin_mul_overflow(bound, i64{t.music_event_rate}, &points)) return UINT64_MAX;
    points /= 10000;
    if (t.effective_live_type == LiveType::CHEERFUL &&
        __builtin_mul_overflow(points, i64{t.cheerful_factor}, &points)) {
        return UINT64_MAX;
    }
    if (t.effective_live_type == LiveType::CHEERFUL) points /= 5000;
    if (__builtin_mul_overflow(points, i64{t.boost_rate}, &points)) return UINT64_MAX;
    points /= 100;
    if (points >= i64{UINT32_MAX}) return UINT64_MAX;
    return (static_cast<u64>(points) << 32) | UINT32_MAX;
}

// The key bound of decks whose e x (q + c) is at most `product`: the
// evaluator's integer steps on the larger product, none beyond 64 bits.
u64 points_key(const SuffixTables& t, double product) {
    if (!(product < 1e15)) return UINT64_MAX;
    return bound_points_key(t, static_cast<i64>(std::floor(product * (1.0 + 1e-9))) + 1);
}

// The frontier searches compare millions of products with one worst key:
// `points_key(t, x) <= worst` holds exactly when x < 1e15 and
// x (1 + 1e-9) < B, B the largest bound whose key is at most `worst` (0
// where none is), since floor(y) + 1 <= B just when y < B and the key
// never falls as the bound grows; B is found once per worst key by
// halving. The bounds of products below 1e15 stay below 2 x 10^15, which
// doubles hold exactly.
double points_limit(const SuffixTables& t, u64 worst) {
    i64 lo = 0, hi = 2'000'000'000'000'000;
    while (lo < hi) {
        const i64 mid = lo + (hi - lo + 1) / 2;
        if (bound_points_key(t, mid) <= worst) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return static_cast<double>(lo);
}

// The product limit of `worst`, which the leader's values keep for the
// last worst key asked.
double cached_points_limit(const TiedLeader& tl, const SuffixTables& t, u64 worst) {
    if (!tl.limit_known || tl.limit_worst != worst) {
        tl.limit = points_limit(t, worst);
        tl.limit_worst = worst;
        tl.limit_known = true;
    }
    return tl.limit;
}

// `points_key(t, product) <= worst` by `limit`, the product limit of `worst`.
inline bool points_key_at_most([[maybe_unused]] const SuffixTables& t, double product, u64 worst,
                               double limit) {
    if (!(product < 1e15)) return worst == UINT64_MAX;
    const bool at_most = product * (1.0 + 1e-9) < limit;
    VDZ_ASSERT(at_most == (points_key(t, product) <= worst));
    return at_most;
}

// Y's rate-free constant c + (o / 10^6 + 1) / D, and D, for the live type
// of `t`; none where the points do not follow e x (q + c).
std::optional<std::pair<double, double>> y_constant(const SuffixTables& t, const ScoreLine& line) {
    double c = 0.0, d = 0.0;
    switch (t.effective_live_type) {
        case LiveType::SOLO:
        case LiveType::AUTO:
            c = 100.0;
            d = 20000.0;
            break;
        case LiveType::MULTI:
        case LiveType::CHEERFUL:
            c = 110.0 + (t.other_score != 0 ? std::min<u32>(t.other_score / 340000, 13) : 13);
            d = 17000.0;
            break;
        default:
            return std::nullopt;
    }
    return std::pair{c + (static_cast<double>(line.offset) / 1e6 + 1.0) / d, d};
}

// Whether skill `a` is at least `b` in every deck: at each count of one
// unit, or its least value at least the other's largest.
bool skill_covers(const UnitCountSkill& a, const UnitCountSkill& b) {
    if (a.unit == b.unit) {
        for (usize m = 0; m < a.up_to.size(); ++m)
            if (a.up_to[m] < b.up_to[m]) return false;
        return true;
    }
    return *std::min_element(a.up_to.begin(), a.up_to.end()) >=
           *std::max_element(b.up_to.begin(), b.up_to.end());
}

// Appends to `tl.frontier_cards` the cards of `cards` that fit shape j
// and that no card before them in falling scalar in j (then index) matches
// or beats in skill: every card that fits j is one of them or covered by
// one, at least its scalar and its skill. Best scalar first. `scratch`: a
// buffer reused across calls.
void add_shape_frontier(TiedLeader& tl, const GroupSearchState& gs, const std::vector<u16>& cards,
                        usize j, std::vector<u16>& scratch) {
    const usize n = tl.shape_count;
    scratch.clear();
    for (const u16 c : cards)
        if ((tl.card_fits[c] >> j) & 1u) scratch.push_back(c);
    std::sort(scratch.begin(), scratch.end(), [&](u16 a, u16 b) {
        const double x = tl.card_scalar[a * n + j], y = tl.card_scalar[b * n + j];
        return x != y ? x > y : a < b;
    });
    const usize first = tl.frontier_cards.size();
    for (const u16 c : scratch) {
        bool covered = false;
        for (usize k = first; k < tl.frontier_cards.size() && !covered; ++k)
            covered = skill_covers(gs.skill_by_count[tl.frontier_cards[k]], gs.skill_by_count[c]);
        if (!covered) tl.frontier_cards.push_back(c);
    }
    // The searches end a frontier's walk at its first card cut at a rate
    // above every card's: the later ones have no larger scalar.
    VDZ_ASSERT(std::is_sorted(
        tl.frontier_cards.begin() + static_cast<std::ptrdiff_t>(first), tl.frontier_cards.end(),
        [&](u16 a, u16 b) { return tl.card_scalar[a * n + j] > tl.card_scalar[b * n + j]; }));
}

// The search of the frontier bounds in one shape j: the decks whose cards
// from the first `m` groups of `groups` come from their frontiers in j and
// whose other open groups (none in the card search, the group search's
// open ones) are bounded by their best.
struct FrontierBeats {
    const GroupSearchState& gs;
    std::array<usize, 4> groups{};
    usize m = 0;
    // Per position p (0..m): the groups from p on and the open ones, their
    // largest scalar sum in j (negative: one has no card of the shape),
    // and their skill bounds.
    std::array<double, 5> open{};
    std::array<TopFive, 5> open_skills{};
    UnitCounts most{};
    u32 leader_skill = 0;
    double rate_cap = 0.0;  // a rate at least every deck's, 0 for none
    u64 worst = 0;
    double limit = 0.0;  // the product limit of `worst`
    usize j = 0;
    // Where given, the leaves that pass are added here and the search goes
    // on: the decks of the searched groups' frontier cards.
    std::vector<FrontierCombo>* collect = nullptr;

    // The rate the bound in j takes for decks whose skill values (the
    // leader's with them) `skills` bound, as `tied_key_at` takes it: their
    // rate or the cap, the lower; 0 where neither applies (no deck is cut).
    double rate_of(const TopFive& skills) const {
        const std::optional<double> rate = tied_rate(*gs.tables, skills, leader_skill);
        if (!rate) return rate_cap;
        return rate_cap > 0.0 ? std::min(*rate, rate_cap) : *rate;
    }

    // Whether decks of scalar sum `total` in j whose rate is at most `k`
    // (positive) cannot beat `worst`. Per shape the bound, the least over
    // rates of at least the deck's, never falls as `k` grows, so a rate
    // above the decks' own only loosens it: a set of decks whose skill
    // values are each at most another's is cut at the other's rate first,
    // without a rate of its own.
    bool cut_at(double total, double k) const {
        const TiedLeader& tl = *gs.tied;
        const double s = tl.rate_free_sum[j] + total;
        const double w = tl.w[j];
        const double product =
            k * s >= w ? (s + w / k) * (s + w / k) * k * tl.beta[j] : 4.0 * s * w * tl.beta[j];
        return points_key_at_most(*gs.tables, product * tl.a / 4.0, worst, limit);
    }

    // The same at the decks' own rate (`rate_of` of `skills`).
    bool cut(double total, const TopFive& skills) const {
        const double k = rate_of(skills);
        return k > 0.0 && cut_at(total, k);
    }

    // Whether a deck of the node at position p, whose cards before p sum to
    // the scalar `sum` in j and hold (with the leader) the skill values
    // `skills`, can beat `worst`. `enumerate`: a group from p on holds a
    // choice in j.
    bool from(usize p, double sum, const TopFive& skills, bool enumerate) const {
        // The decks of the node: the open groups' largest scalars and skill
        // values.
        if (open[p] < 0.0) return false;
        const double k = rate_of(merged_top_five(skills, open_skills[p]));
        if (k > 0.0 && cut_at(sum + open[p], k)) return false;
        if (p == m && collect) {
            collect->push_back({sum, skills, k});
            return false;
        }
        if (p == m || (!enumerate && !collect)) return true;
        if (open[p + 1] < 0.0) return false;
        const TiedLeader& tl = *gs.tied;
        const usize n = tl.shape_count;
        for (const u16 c : tl.frontier(groups[p], j)) {
            const double child = sum + tl.card_scalar[c * n + j];
            // A child's skill values are each at most the node's open ones
            // (its card's at most its group's bound), so k is at least its
            // rate: a child cut at k needs no rate of its own, and as the
            // frontier falls in scalar, neither does any later one.
            if (k > 0.0 && cut_at(child + open[p + 1], k)) break;
            TopFive with = skills;
            const u32 skill = skill_up_to(gs.skill_by_count[c], most);
            VDZ_ASSERT(skill <= group_skill_bound(gs.groups[groups[p]], most));
            insert_top_five(with, skill);
            if (from(p + 1, child, with, true)) return true;
        }
        return false;
    }

    // Whether some shape of `shapes` has a deck that can beat `worst`, the
    // cards before the groups summing to `sums`, `open_of(j, p)` filling
    // `open`. A deck's bound is that of one shape its cards fit. Where no
    // group searched holds a choice in a shape (bit j of `choice`), its
    // node's bound alone decides.
    template <class OpenOf>
    bool any_shape(u32 shapes, u16 choice, const std::array<double, 16>& sums,
                   const TopFive& skills, OpenOf open_of) {
        const TiedLeader& tl = *gs.tied;
        for (j = 0; j < tl.shape_count; ++j) {
            if (!((shapes >> j) & 1u)) continue;
            for (usize p = 0; p <= m; ++p)
                open[p] = open_of(j, p);
            if (from(0, sums[j], skills, ((choice >> j) & 1u) != 0)) return true;
        }
        return false;
    }
};

// Whether to run a frontier search. It costs many bounds, and on some
// requests never cuts (each group's best scalar comes with its best skill
// in effect), so past its first runs it runs while it cuts one in sixteen,
// and every 64th time otherwise, to follow the list as it fills.
bool frontier_due(SearchCounters& c) {
    if (c.frontier_tests < 256 || 16 * c.frontier_cuts >= c.frontier_tests) return true;
    return ++c.frontier_skipped % 64 == 0;
}

// `beats`, counted: a search that finds no deck cuts.
bool counted(SearchCounters& c, bool beats) {
    ++c.frontier_tests;
    if (!beats) ++c.frontier_cuts;
    return beats;
}

}  // namespace

TiedLeader tied_leader(const GroupSearchState& gs) {
    TiedLeader tl;
    const SuffixTables& t = *gs.tables;
    const LeaderShapes& shapes = *gs.shapes;
    if (t.target != Target::SCORE || !t.has_event || !shapes.shapes.known ||
        shapes.card_shapes.empty() || t.music_event_rate >= (1u << 20) ||
        t.boost_rate >= (1u << 16) || gs.groups.size() < 4 || gs.group_suffix.empty()) {
        return tl;
    }
    // The rate of the best skills any deck of the leader can hold sets beta
    // (any positive one is sound).
    const LeaderValues& leader = gs.leader;
    TopFive skills = gs.group_suffix[0].top_skill;
    insert_top_five(skills, leader.skill);
    const std::optional<double> rate = tied_rate(t, skills, leader.skill);
    // The line's offset is the same at any skill values.
    const auto constant = rate ? y_constant(t, *score_line(t, skills, leader.skill)) : std::nullopt;
    if (!constant || t.cheerful_factor >= (1u << 14)) return tl;
    tl.y_const = constant->first;
    tl.y_per_power = 4.0 / (1e6 * constant->second);
    const LeaderShapeSet& set = shapes.shapes;
    const usize n = 2 * set.count;
    for (usize units = 0; units < 64; ++units)
        for (usize f = 0; f < 2; ++f)
            for (usize j = 0; j < n; ++j)
                if ((set.units[j / 2] & ~units) == 0 && (j % 2 == 0 || f == 1))
                    tl.fits[units][f] |= static_cast<u16>(1u << j);
    tl.x0 = 100.0 + leader.attr_bonus +
            (10.0 * (leader.bonus_x10 + leader.limited_x10) + leader.support_x100) / 100.0;
    // 1. Each group's largest bonus and power per shape.
    std::vector<double> x_max(gs.groups.size(), 0.0);
    std::vector<std::array<double, 16>> y_max(gs.groups.size());
    for (usize g = 0; g < gs.groups.size(); ++g)
        for (const u16 card : gs.groups[g].cards) {
            x_max[g] = std::max(x_max[g], bonus_of(gs, card));
            const u16 fits = fit_mask(tl, gs, card);
            const ShapeSums& p = shapes.card_shapes[card];
            for (usize j = 0; j < n; ++j)
                if ((fits >> j) & 1u)
                    y_max[g][j] = std::max(y_max[g][j], tl.y_per_power * p[j / 2][j % 2]);
        }
    // 2. Normalizers near the best four groups' sums.
    tl.a = tl.x0 + top_four_sum(x_max);
    const double k = *rate;
    for (usize j = 0; j < n; ++j) {
        tl.y0_rate[j] =
            tl.y_per_power * (static_cast<double>(shapes.leader_shape_power[j]) + t.honor_power);
        std::vector<double> column(gs.groups.size());
        for (usize g = 0; g < gs.groups.size(); ++g)
            column[g] = y_max[g][j];
        tl.beta[j] = tl.y_const / k + tl.y0_rate[j] + top_four_sum(std::move(column));
        tl.inv_beta[j] = tl.y_per_power / tl.beta[j];
        tl.rate_free_sum[j] = tl.x0 / tl.a + tl.y0_rate[j] / tl.beta[j];
        tl.w[j] = tl.y_const / tl.beta[j];
    }
    // 3. Per card and shape its scalar, and per group and shape its best
    // card's.
    tl.card_scalar.assign(gs.pool->count() * n, 0.0);
    tl.card_fits.assign(gs.pool->count(), 0);
    tl.group_scalar.assign(gs.groups.size(), {});
    for (usize g = 0; g < gs.groups.size(); ++g) {
        std::array<double, 16>& best = tl.group_scalar[g];
        best.fill(-1.0);
        for (const u16 card : gs.groups[g].cards) {
            const double x = bonus_of(gs, card) / tl.a;
            const u16 fits = fit_mask(tl, gs, card);
            const ShapeSums& p = shapes.card_shapes[card];
            double* scalar = &tl.card_scalar[card * n];
            tl.card_fits[card] = fits;
            for (usize j = 0; j < n; ++j) {
                scalar[j] = x + p[j / 2][j % 2] * tl.inv_beta[j];
                if ((fits >> j) & 1u) best[j] = std::max(best[j], scalar[j]);
            }
        }
    }
    std::array<std::array<double, 4>, 16> none;
    for (auto& top : none)
        top.fill(-1.0);
    tl.suffix_top.assign(gs.groups.size() + 1, none);
    for (usize g = gs.groups.size(); g-- > 0;) {
        tl.suffix_top[g] = tl.suffix_top[g + 1];
        for (usize j = 0; j < n; ++j) {
            std::array<double, 4>& top = tl.suffix_top[g][j];
            double v = tl.group_scalar[g][j];
            for (usize i = 0; i < 4 && v >= 0.0; ++i)
                if (v > top[i]) std::swap(v, top[i]);
        }
    }
    tl.shape_count = n;
    tl.frontier_start.assign(16 * gs.groups.size() + 1, 0);
    tl.shape_choice.assign(gs.groups.size(), 0);
    std::vector<u16> scratch;
    for (usize g = 0; g < gs.groups.size(); ++g)
        for (usize j = 0; j < 16; ++j) {
            tl.frontier_start[16 * g + j] = static_cast<u32>(tl.frontier_cards.size());
            if (j < n) add_shape_frontier(tl, gs, gs.groups[g].cards, j, scratch);
            if (tl.frontier_cards.size() > tl.frontier_start[16 * g + j] + 1)
                tl.shape_choice[g] = static_cast<u16>(tl.shape_choice[g] | (1u << j));
        }
    tl.frontier_start.back() = static_cast<u32>(tl.frontier_cards.size());
    return tl;
}

TiedBound tied_bound(const GroupSearchState& gs, const std::array<usize, 4>& order,
                     const ChosenGroupsPart& part) {
    TiedBound tb;
    const TiedLeader* tl = gs.tied;
    if (tl == nullptr || tl->shape_count == 0) return tb;
    const std::optional<double> rate = tied_rate(*gs.tables, part.skills, part.leader_skill);
    if (!rate) return tb;
    const double k = *rate;
    const usize n = tl->shape_count;
    tb.shape_count = n;
    tb.a = tl->a;
    tb.rate = k;
    for (usize j = 0; j < n; ++j) {
        tb.b[j] = k * tl->beta[j];
        tb.base[j] = tl->x0 / tl->a + (tl->y_const + k * tl->y0_rate[j]) / tb.b[j];
    }
    for (usize q = 4; q-- > 0;) {
        const std::array<double, 16>& best = tl->group_scalar[order[q]];
        for (usize j = 0; j < n; ++j)
            tb.open[q][j] =
                tb.open[q + 1][j] < 0.0 || best[j] < 0.0 ? -1.0 : tb.open[q + 1][j] + best[j];
    }
    tb.valid = true;
    return tb;
}

u64 tied_group_key(const GroupSearchState& gs, const std::array<usize, 4>& chosen, usize depth,
                   usize start, const TopFive& skills, u32 leader_skill) {
    const TiedLeader* tl = gs.tied;
    if (tl == nullptr || tl->shape_count == 0) return UINT64_MAX;
    VDZ_ASSERT(depth <= 4 && start < tl->suffix_top.size());
    const std::optional<double> rate = tied_rate(*gs.tables, skills, leader_skill);
    if (!rate) return UINT64_MAX;
    const double k = *rate;
    const usize r = 4 - depth;
    double product = 0.0;
    for (usize j = 0; j < tl->shape_count; ++j) {
        const double b = k * tl->beta[j];
        double sum = tl->x0 / tl->a + (tl->y_const + k * tl->y0_rate[j]) / b;
        bool possible = true;
        for (usize c = 0; c < depth; ++c) {
            const double v = tl->group_scalar[chosen[c]][j];
            possible = possible && v >= 0.0;
            sum += v;
        }
        for (usize i = 0; i < r; ++i) {
            const double v = tl->suffix_top[start][j][i];
            possible = possible && v >= 0.0;
            sum += v;
        }
        if (possible) product = std::max(product, sum * sum * b);
    }
    return points_key(*gs.tables, product * tl->a / 4.0);
}

TiedPlaced tied_with(const GroupSearchState& gs, const TiedPlaced& placed, u16 card) {
    const TiedLeader& tl = *gs.tied;
    TiedPlaced out = placed;
    const double* scalar = &tl.card_scalar[card * tl.shape_count];
    for (usize j = 0; j < tl.shape_count; ++j)
        out.sum[j] += scalar[j];
    out.shapes &= tl.card_fits[card];
    return out;
}

TiedPlaced tied_placed(const GroupSearchState& gs, const DeckSlots& deck, usize d) {
    TiedPlaced out;
    for (usize i = 1; i <= d; ++i)
        out = tied_with(gs, out, deck[i]);
    return out;
}

u64 tied_key(const TiedBound& tb, const GroupSearchState& gs, const TiedPlaced& placed, usize p) {
    if (!tb.valid) return UINT64_MAX;
    VDZ_ASSERT(p <= 4);
    double product = 0.0;
    for (usize j = 0; j < tb.shape_count; ++j) {
        if (!((placed.shapes >> j) & 1u) || tb.open[p][j] < 0.0) continue;
        const double sum = tb.base[j] + placed.sum[j] + tb.open[p][j];
        product = std::max(product, sum * sum * tb.b[j]);
    }
    return points_key(*gs.tables, product * tb.a / 4.0);
}

u64 tied_key_at(const TiedBound& tb, const GroupSearchState& gs, const TiedPlaced& placed, usize p,
                const TopFive& skills, u32 leader_skill) {
    if (!tb.valid) return UINT64_MAX;
    VDZ_ASSERT(p <= 4);
    const std::optional<double> rate = tied_rate(*gs.tables, skills, leader_skill);
    // At or above the set's rate the bound is the set's own, which the
    // caller has asked already: no second walk over the shapes for it.
    if (!rate || *rate >= tb.rate) return UINT64_MAX;
    // Per shape the least bound over k >= `rate` (see above), never above
    // the one at the set's rate: at k = `rate` where W / S is at most it,
    // else at k = W / S, where (S + W / k)^2 k beta is 4 S W beta.
    const TiedLeader& tl = *gs.tied;
    const double k = *rate;
    const double inv_k = 1.0 / k;
    double product = 0.0;
    for (usize j = 0; j < tb.shape_count; ++j) {
        if (!((placed.shapes >> j) & 1u) || tb.open[p][j] < 0.0) continue;
        const double s = tl.rate_free_sum[j] + placed.sum[j] + tb.open[p][j];
        const double sum = s + tl.w[j] * inv_k;
        const double at =
            k * s >= tl.w[j] ? sum * sum * k * tl.beta[j] : 4.0 * s * tl.w[j] * tl.beta[j];
        product = std::max(product, at);
    }
    return points_key(*gs.tables, product * tb.a / 4.0);
}

bool tied_frontier_beats(const TiedBound& tb, const GroupSearchState& gs,
                         const std::array<usize, 4>& order, const UnitCounts& most, usize p,
                         const TiedPlaced& placed, const TopFive& skills, u32 card_skill,
                         u32 leader_skill, u64 worst, bool gated) {
    if (!tb.valid || (gated && !frontier_due(*gs.counters))) return true;
    // Without a choice in the groups searched the bound is the node's own.
    u16 choice = 0;
    for (usize q = p; q < 4; ++q)
        choice |= gs.tied->shape_choice[order[q]];
    if ((choice & placed.shapes) == 0) return true;
    TopFive with = skills;
    insert_top_five(with, card_skill);
    FrontierBeats f{gs};
    f.m = 4 - p;
    for (usize q = f.m; q-- > 0;) {
        f.groups[q] = order[p + q];
        f.open_skills[q] = f.open_skills[q + 1];
        insert_top_five(f.open_skills[q], group_skill_bound(gs.groups[f.groups[q]], most));
    }
    f.most = most;
    f.leader_skill = leader_skill;
    f.rate_cap = tb.rate;
    f.worst = worst;
    f.limit = cached_points_limit(*gs.tied, *gs.tables, worst);
    const bool beats = f.any_shape(placed.shapes, choice, placed.sum, with,
                                   [&](usize j, usize q) { return tb.open[p + q][j]; });
    return gated ? counted(*gs.counters, beats) : beats;
}

FrontierChildren::FrontierChildren(const TiedBound& tb, const GroupSearchState& gs,
                                   const std::array<usize, 4>& order, const UnitCounts& most,
                                   usize p, const TiedPlaced& node, const TopFive& skills,
                                   u32 leader_skill)
    : tb_(tb),
      gs_(gs),
      order_(order),
      most_(most),
      p_(p),
      node_(node),
      skills_(skills),
      leader_skill_(leader_skill) {}

bool FrontierChildren::covers(const Cut& by, u16 card, u32 skill, u64 worst) const {
    if (by.worst > worst || by.skill < skill) return false;
    const TiedLeader& tl = *gs_.tied;
    const u32 shapes = node_.shapes & tl.card_fits[card];
    if ((shapes & ~u32{tl.card_fits[by.card]}) != 0) return false;
    const usize n = tl.shape_count;
    for (usize j = 0; j < n; ++j)
        if (((shapes >> j) & 1u) && tl.card_scalar[by.card * n + j] < tl.card_scalar[card * n + j])
            return false;
    return true;
}

bool FrontierChildren::beats(u16 card, const TiedPlaced& child, u64 worst) {
    const u32 skill = skill_up_to(gs_.skill_by_count[card], most_);
    for (usize k = 0; k < count_; ++k)
        if (covers(cuts_[k], card, skill, worst)) {
            VDZ_ASSERT(!tied_frontier_beats(tb_, gs_, order_, most_, p_, child, skills_, skill,
                                            leader_skill_, worst, false));
            ++gs_.counters->frontier_covered;
            return false;
        }
    if (tied_frontier_beats(tb_, gs_, order_, most_, p_, child, skills_, skill, leader_skill_,
                            worst))
        return true;
    cuts_[next_++ % cuts_.size()] = {card, skill, worst};
    count_ = std::min(count_ + 1, cuts_.size());
    return false;
}

std::optional<FrontierCombos> tied_frontier_combos(const GroupSearchState& gs,
                                                   const std::array<usize, 4>& chosen, usize start,
                                                   const ChosenGroupsPart& part, u64 worst,
                                                   bool gated) {
    const TiedLeader* tl = gs.tied;
    if (tl == nullptr || tl->shape_count == 0 || (gated && !frontier_due(*gs.counters)))
        return std::nullopt;
    VDZ_ASSERT(start < tl->suffix_top.size());
    // The three groups' frontiers searched, the fourth group at the best of
    // those from `start` on; the leaves that pass are kept.
    FrontierCombos combos;
    FrontierBeats f{gs};
    f.m = 3;
    insert_top_five(f.open_skills[3], gs.group_suffix[start].top_skill[0]);
    for (usize q = 3; q-- > 0;) {
        f.groups[q] = chosen[q];
        f.open_skills[q] = f.open_skills[q + 1];
        insert_top_five(f.open_skills[q], group_skill_bound(gs.groups[chosen[q]], part.most));
    }
    f.most = part.most;
    f.leader_skill = part.leader_skill;
    f.worst = worst;
    f.limit = cached_points_limit(*gs.tied, *gs.tables, worst);
    for (f.j = 0; f.j < tl->shape_count; ++f.j) {
        f.open[3] = tl->suffix_top[start][f.j][0];
        for (usize q = 3; q-- > 0;) {
            const double v = tl->group_scalar[chosen[q]][f.j];
            f.open[q] = f.open[q + 1] < 0.0 || v < 0.0 ? -1.0 : f.open[q + 1] + v;
        }
        f.collect = &combos.by_shape[f.j];
        f.from(0, 0.0, {part.leader_skill, 0, 0, 0, 0}, true);
    }
    combos.most = part.most;
    combos.leader_skill = part.leader_skill;
    combos.kept_start = start;
    combos.kept_worst = worst;
    return combos;
}

// The test of kept combos against the list's `worst` key.
static FrontierBeats combos_beats(const FrontierCombos& combos, const GroupSearchState& gs,
                                  u64 worst) {
    FrontierBeats f{gs};
    f.leader_skill = combos.leader_skill;
    f.worst = worst;
    f.limit = cached_points_limit(*gs.tied, *gs.tables, worst);
    return f;
}

bool keep_frontier_combos(FrontierCombos& combos, const GroupSearchState& gs, usize start,
                          u64 worst, bool gated) {
    if (gated && !frontier_due(*gs.counters)) return true;
    const TiedLeader& tl = *gs.tied;
    const u32 skill = gs.group_suffix[start].top_skill[0];
    // Where the worst key and the best of the groups from `start` are those
    // the combos were last tested with, the same test drops none of them.
    bool same =
        worst == combos.kept_worst && skill == gs.group_suffix[combos.kept_start].top_skill[0];
    for (usize j = 0; j < tl.shape_count && same; ++j)
        same = tl.suffix_top[start][j][0] == tl.suffix_top[combos.kept_start][j][0];
    combos.kept_start = start;
    combos.kept_worst = worst;
    FrontierBeats f = combos_beats(combos, gs, worst);
    bool any = false;
    for (f.j = 0; f.j < tl.shape_count; ++f.j) {
        std::vector<FrontierCombo>& list = combos.by_shape[f.j];
        const double open = tl.suffix_top[start][f.j][0];
        // A combo's rate was found with the fourth group at the best of an
        // earlier start's, whose skill value is at least this start's.
        const auto drops = [&](FrontierCombo& c) {
            if (open < 0.0 || (c.rate > 0.0 && f.cut_at(c.sum + open, c.rate))) return true;
            TopFive skills = c.skills;
            insert_top_five(skills, skill);
            c.rate = f.rate_of(skills);
            return c.rate > 0.0 && f.cut_at(c.sum + open, c.rate);
        };
        if (same) {
            VDZ_ASSERT(std::none_of(list.begin(), list.end(), drops));
        } else {
            std::erase_if(list, drops);
        }
        any = any || !list.empty();
    }
    return gated ? counted(*gs.counters, any) : any;
}

bool frontier_combos_beat(const FrontierCombos& combos, const GroupSearchState& gs, usize group,
                          u64 worst, bool gated) {
    if (gated && !frontier_due(*gs.counters)) return true;
    const TiedLeader& tl = *gs.tied;
    FrontierBeats f = combos_beats(combos, gs, worst);
    const usize n = tl.shape_count;
    const u32 group_skill = group_skill_bound(gs.groups[group], combos.most);
    for (f.j = 0; f.j < n; ++f.j) {
        const std::span<const u16> frontier = tl.frontier(group, f.j);
        const double best = tl.group_scalar[group][f.j];
        for (const FrontierCombo& c : combos.by_shape[f.j]) {
            // The group's best scalar and skill bound first: each card's
            // deck is cut where they are, and at their rate.
            TopFive most_skills = c.skills;
            insert_top_five(most_skills, group_skill);
            const double k = f.rate_of(most_skills);
            if (k > 0.0 && f.cut_at(c.sum + best, k)) continue;
            for (const u16 card : frontier) {
                const double total = c.sum + tl.card_scalar[card * n + f.j];
                const u32 skill = skill_up_to(gs.skill_by_count[card], combos.most);
                VDZ_ASSERT(skill <= group_skill);
                // The frontier falls in scalar: the later cards are cut too.
                if (k > 0.0 && f.cut_at(total, k)) break;
                TopFive skills = c.skills;
                insert_top_five(skills, skill);
                if (!f.cut(total, skills)) return !gated || counted(*gs.counters, true);
            }
        }
    }
    if (gated) counted(*gs.counters, false);
    return false;
}

}  // namespace vdz
