// Trimming phases of the pool builder, in the order they run:
//   a   rarity filter (events only, unless the card power step thinned already)
//   a'  per-character ranking of the rest, K places per character
//   b   challenge lives: at most 19 cards per character
//   c   broad targets outside World Bloom: at most 10 per character
//   d   power and skill targets: at most 10 per character by the target's key
// and, only when more candidates remain than a pool holds, a last cut (a''
// below) that ranks the rest and lowers K until they fit.
// Under a multi live score up lower bound, each character's card of the
// largest skill value is protected through all of them.
//
// None of these cuts is exact: they rank cards by bonus, rarity and power,
// not by what a card can add to a deck. What each one does guarantee is
// that a request which had a deck keeps one: every character keeps at least
// the distinct cards a deck may need of it (one, or a challenge live's five)
// where it had them (a, a' and a'' give back the best they dropped; b, c
// and d keep at least 19, 10 and 10 entries a character, and a card has at
// most two), and a fixed character, which a deck holds one card of, keeps
// all its cards only while they leave room for the others.
#include "pool/pool_trimming.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pool/card_pool.h"

namespace vdz {
namespace {

constexpr usize CHARACTER_SLOTS = 27;
constexpr usize RARITY_FILTER_MIN = 51;
constexpr usize CHALLENGE_MIN = 20;
constexpr usize CHALLENGE_PER_CHARACTER = 19;
constexpr usize BROAD_MIN = 401;
constexpr usize BROAD_PER_CHARACTER = 10;
constexpr usize KEY_CUT_MIN = 513;
constexpr usize KEY_CUT_PER_CHARACTER = 10;
constexpr u32 ALWAYS_KEPT_BONUS_X10 = 300;

usize character_slot(u8 character) {
    return std::min<usize>(character, CHARACTER_SLOTS - 1);
}

bool is_fixed_card(const PoolCandidate& c, const PoolShape& shape) {
    return std::any_of(shape.fixed_cards.begin(), shape.fixed_cards.end(),
                       [&](i32 id) { return static_cast<u32>(id) == c.card_id; });
}

// Kept by phases b and c whatever their rank: a fixed card, or a score up keeper.
bool is_kept_by_count(const PoolCandidate& c, const PoolShape& shape) {
    return is_fixed_card(c, shape) || c.score_up_keeper;
}

bool of_fixed_character(const PoolCandidate& c, const PoolShape& shape) {
    return std::any_of(shape.fixed_characters.begin(), shape.fixed_characters.end(),
                       [&](i32 id) { return id == i32{c.character_id}; });
}

// Protected in phases a and a', and in phase d and the last cut while the
// pool has room: a fixed card, a score up keeper, or a card of a fixed
// character.
bool is_protected(const PoolCandidate& c, const PoolShape& shape) {
    return is_kept_by_count(c, shape) || of_fixed_character(c, shape);
}

// The most places each fixed character may keep so that the candidates fit
// a pool, when those `always` keeps stay and every other character keeps
// `others` (all of a fixed character's when they fit). Counts entries, as
// the per-character cuts do.
template <class Always>
usize fixed_character_places(const std::vector<PoolCandidate>& candidates, const PoolShape& shape,
                             usize others, Always always) {
    std::array<usize, CHARACTER_SLOTS> ranked{};
    std::array<bool, CHARACTER_SLOTS> fixed{};
    usize kept = 0;
    for (const PoolCandidate& c : candidates) {
        if (always(c)) {
            ++kept;
            continue;
        }
        ++ranked[character_slot(c.character_id)];
        fixed[character_slot(c.character_id)] = of_fixed_character(c, shape);
    }
    usize places = 0;
    for (usize s = 0; s < CHARACTER_SLOTS; ++s) {
        if (fixed[s]) places = std::max(places, ranked[s]);
        if (!fixed[s]) kept += std::min(ranked[s], others);
    }
    for (;; --places) {
        usize total = kept;
        for (usize s = 0; s < CHARACTER_SLOTS; ++s)
            if (fixed[s]) total += std::min(ranked[s], places);
        if (total <= CardPool::MAX_CARDS || places == 0) return places;
    }
}

bool narrow_target(Target target) {
    return target == Target::POWER || target == Target::SKILL;
}

// Keeps the candidates whose flag is set, in their order.
void keep_flagged(std::vector<PoolCandidate>& candidates, const std::vector<u8>& keep) {
    usize out = 0;
    for (usize i = 0; i < candidates.size(); ++i)
        if (keep[i]) candidates[out++] = std::move(candidates[i]);
    candidates.resize(out);
}

// The ranking of phase a' and of the rescue that follows, best first: bonus (a
// rarity-4 card without one counts as 1), then rarity, then weighted power.
bool ranks_before(const PoolCandidate& a, const PoolCandidate& b) {
    const auto ranked_bonus = [](const PoolCandidate& c) {
        const u32 e = c.total_x10();
        return (c.rarity > 3 && e == 0) ? u32{1} : e;
    };
    if (ranked_bonus(a) != ranked_bonus(b)) return ranked_bonus(a) > ranked_bonus(b);
    if (a.rarity != b.rarity) return a.rarity > b.rarity;
    return a.weighted_power() > b.weighted_power();
}

// Gives each character that the flags leave with fewer distinct card ids
// than a deck may need of it its best dropped cards of other ids, by
// `ranks_before`, until it has them or has no more. Variants of one card
// share its id, so they count once.
void keep_enough_per_character(const std::vector<PoolCandidate>& candidates, std::vector<u8>& keep,
                               const PoolShape& shape) {
    const usize needed = deck_cards_of_one_character(shape.live_type);
    std::array<std::vector<u32>, CHARACTER_SLOTS> ids;
    for (usize i = 0; i < candidates.size(); ++i) {
        std::vector<u32>& list = ids[character_slot(candidates[i].character_id)];
        if (keep[i] && std::find(list.begin(), list.end(), candidates[i].card_id) == list.end())
            list.push_back(candidates[i].card_id);
    }
    std::vector<usize> dropped;
    for (usize i = 0; i < candidates.size(); ++i)
        if (!keep[i] && ids[character_slot(candidates[i].character_id)].size() < needed)
            dropped.push_back(i);
    std::stable_sort(dropped.begin(), dropped.end(),
                     [&](usize a, usize b) { return ranks_before(candidates[a], candidates[b]); });
    for (const usize i : dropped) {
        std::vector<u32>& list = ids[character_slot(candidates[i].character_id)];
        if (list.size() >= needed ||
            std::find(list.begin(), list.end(), candidates[i].card_id) != list.end())
            continue;
        list.push_back(candidates[i].card_id);
        keep[i] = 1;
    }
}

// Phase a: the rarity and bonus condition. Returns how many candidates the
// condition kept, those given back to characters short of cards aside, or
// nothing when no candidate meets it (and none is removed).
std::optional<usize> rarity_filter(std::vector<PoolCandidate>& candidates, const PoolShape& shape) {
    const bool broad_event = shape.world_bloom || shape.final_chapter;
    const auto meets = [&](const PoolCandidate& c) {
        if (broad_event) return c.rarity > 2 || c.total_x10() > 0;
        return c.rarity > 3 || (c.total_x10() > 0 && c.character_bonus && c.attribute_bonus);
    };
    if (std::none_of(candidates.begin(), candidates.end(), meets)) return std::nullopt;
    std::vector<u8> keep(candidates.size());
    for (usize i = 0; i < candidates.size(); ++i)
        keep[i] = is_protected(candidates[i], shape) || meets(candidates[i]);
    const auto kept = static_cast<usize>(std::count(keep.begin(), keep.end(), u8{1}));
    keep_enough_per_character(candidates, keep, shape);
    keep_flagged(candidates, keep);
    return kept;
}

// Phase a': the candidates `always` keeps stay; the others compete per
// character for `places_of` ranks (`ranks_before`), and each character
// keeps at least the cards a deck may need of it.
template <class PlacesOf, class Always>
void rank_per_character(std::vector<PoolCandidate>& candidates, const PoolShape& shape,
                        PlacesOf places_of, Always always) {
    std::vector<u8> keep(candidates.size(), 0);
    std::array<std::vector<usize>, CHARACTER_SLOTS> ranked;
    for (usize i = 0; i < candidates.size(); ++i) {
        const PoolCandidate& c = candidates[i];
        if (always(c)) {
            keep[i] = 1;
            continue;
        }
        std::vector<usize>& list = ranked[character_slot(c.character_id)];
        const usize places = places_of(c);
        usize place = 0;
        while (place < list.size() && !ranks_before(c, candidates[list[place]]))
            ++place;
        if (place >= places) continue;
        if (list.size() == places) {
            keep[list.back()] = 0;
            list.pop_back();
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), i);
        keep[i] = 1;
    }
    keep_enough_per_character(candidates, keep, shape);
    keep_flagged(candidates, keep);
}

// Phase a' as it follows phase a: protected cards and cards of 30 % bonus
// or more stay unranked.
void rank_after_rarity_filter(std::vector<PoolCandidate>& candidates, const PoolShape& shape,
                              usize places) {
    rank_per_character(
        candidates, shape, [&](const PoolCandidate&) { return places; },
        [&](const PoolCandidate& c) {
            return is_protected(c, shape) || c.total_x10() >= ALWAYS_KEPT_BONUS_X10;
        });
}

// Keeps, in the candidates' current order, every one `always` keeps and the
// first `places_of` others of each character.
template <class PlacesOf, class Always>
void keep_first_per_character(std::vector<PoolCandidate>& candidates, PlacesOf places_of,
                              Always always) {
    std::array<usize, CHARACTER_SLOTS> taken{};
    std::vector<u8> keep(candidates.size(), 0);
    for (usize i = 0; i < candidates.size(); ++i) {
        const PoolCandidate& c = candidates[i];
        if (always(c)) {
            keep[i] = 1;
        } else if (taken[character_slot(c.character_id)] < places_of(c)) {
            ++taken[character_slot(c.character_id)];
            keep[i] = 1;
        }
    }
    keep_flagged(candidates, keep);
}

// Phases b and c: by weighted power, fixed cards and the first `per_character`
// others of each character, left in weighted-power order.
void keep_per_character(std::vector<PoolCandidate>& candidates, const PoolShape& shape,
                        usize per_character) {
    builder_stable_sort(candidates, [](const PoolCandidate& a, const PoolCandidate& b) {
        return a.weighted_power() > b.weighted_power();
    });
    keep_first_per_character(
        candidates, [&](const PoolCandidate&) { return per_character; },
        [&](const PoolCandidate& c) { return is_kept_by_count(c, shape); });
}

// Phase d: by the target's own key, fixed cards, score up keepers and the
// first 10 others of each character; a fixed character keeps all its cards
// when they fit the pool beside those, and otherwise (a deck holds one card
// of it) its best by the key, as many as there is room for. Card ids break
// the last ties, larger first.
void keep_best_by_key(std::vector<PoolCandidate>& candidates, const PoolShape& shape) {
    const bool ascending = shape.target == Target::POWER && shape.minimize;
    const auto key = [&](const PoolCandidate& c) -> i64 {
        return shape.target == Target::POWER ? std::max(c.power, 0) : c.skill_value;
    };
    builder_stable_sort(candidates, [&](const PoolCandidate& a, const PoolCandidate& b) {
        if (key(a) != key(b)) return ascending ? key(a) < key(b) : key(a) > key(b);
        if (a.rarity != b.rarity) return ascending ? a.rarity < b.rarity : a.rarity > b.rarity;
        return a.card_id > b.card_id;
    });
    const auto kept_by_count = [&](const PoolCandidate& c) { return is_kept_by_count(c, shape); };
    const usize fixed_places =
        fixed_character_places(candidates, shape, KEY_CUT_PER_CHARACTER, kept_by_count);
    keep_first_per_character(
        candidates,
        [&](const PoolCandidate& c) {
            return of_fixed_character(c, shape) ? fixed_places : KEY_CUT_PER_CHARACTER;
        },
        kept_by_count);
}

// Marks, for each character, the candidate of the largest skill value: its
// main byte, which bounds every value the deck evaluator resolves for it
// (unit-count, diff and reference skills included). Ties go to the larger
// power, then the larger card id, then the earlier candidate.
//
// Why these suffice: a deck holds five characters once each, and its score
// up, the leader's value plus a fifth of the others', never falls when a
// card's value rises, whichever card leads (the first slot, or the best
// value). So when skills do not depend on the deck, swapping each card of a
// deck that meets the bound, fixed cards aside, for its character's keeper
// gives a deck of the pool that meets it too (a fixed character's keeper is
// of that character), and
// the keepers of the five best characters reach the largest score up there
// is. A skill that depends on the deck reaches its largest value only in
// some decks; its card is kept for those.
void mark_score_up_keepers(std::vector<PoolCandidate>& candidates) {
    std::array<PoolCandidate*, 256> best{};
    const auto better = [](const PoolCandidate& a, const PoolCandidate& b) {
        if (a.skill_value != b.skill_value) return a.skill_value > b.skill_value;
        if (a.power != b.power) return a.power > b.power;
        return a.card_id > b.card_id;
    };
    for (PoolCandidate& c : candidates) {
        PoolCandidate*& slot = best[c.character_id];
        if (slot == nullptr || better(c, *slot)) slot = &c;
    }
    for (PoolCandidate* c : best)
        if (c != nullptr) c->score_up_keeper = true;
}

}  // namespace

void trim_candidates(std::vector<PoolCandidate>& candidates, const PoolShape& shape) {
    if (shape.score_up_bound) mark_score_up_keepers(candidates);
    // a, a'. The rarity filter runs for events the card power step left
    // alone; the per-character ranking follows it when the filter's own
    // cards are many. After that step's own thinning, by the same rule, the
    // filter only cuts the characters the step left whole for want of cards
    // a deck may need (it could not rank them by power), and the ranking
    // runs as it would have without them.
    const bool rarity_phase = shape.has_event && !shape.prefiltered &&
                              !narrow_target(shape.target) &&
                              candidates.size() >= RARITY_FILTER_MIN;
    if (rarity_phase) {
        const std::optional<usize> kept = rarity_filter(candidates, shape);
        if (kept && *kept >= RARITY_FILTER_MIN)
            rank_after_rarity_filter(candidates, shape, shape.final_chapter ? 16 : 6);
    } else if (shape.prefiltered) {
        const std::optional<usize> kept = rarity_filter(candidates, shape);
        if (kept.value_or(candidates.size()) >= RARITY_FILTER_MIN)
            rank_after_rarity_filter(candidates, shape, 6);
    }
    // b. Challenge lives.
    if (is_challenge(shape.live_type) && candidates.size() >= CHALLENGE_MIN)
        keep_per_character(candidates, shape, CHALLENGE_PER_CHARACTER);
    // c. Broad targets outside the World Bloom events.
    if (!is_challenge(shape.live_type) && !narrow_target(shape.target) && !shape.world_bloom &&
        !shape.final_chapter && candidates.size() >= BROAD_MIN)
        keep_per_character(candidates, shape, BROAD_PER_CHARACTER);
    // d. Power and skill targets.
    if (narrow_target(shape.target) && candidates.size() >= KEY_CUT_MIN)
        keep_best_by_key(candidates, shape);
    // a''. Still more than a pool holds (a large, well-levelled collection in
    // the final chapter, where a' keeps every card of 30 % or more): rank
    // those cards too, then take fewer places per character, down to one,
    // until the rest fits. Protected cards stay while they leave room for a
    // card of every other character; when they do not, a fixed character
    // (a deck holds one card of it) keeps its best, as many as fit beside
    // that one card of every other. Fixed cards and score up keepers always
    // stay. Requests that fit never reach this.
    if (candidates.size() > CardPool::MAX_CARDS) {
        std::vector<PoolCandidate> ranked;
        for (usize places = shape.final_chapter ? 16 : 6; places >= 1; --places) {
            ranked = candidates;
            rank_per_character(
                ranked, shape, [&](const PoolCandidate&) { return places; },
                [&](const PoolCandidate& c) { return is_protected(c, shape); });
            if (ranked.size() <= CardPool::MAX_CARDS) break;
        }
        if (ranked.size() > CardPool::MAX_CARDS) {
            const auto kept_by_count = [&](const PoolCandidate& c) {
                return is_kept_by_count(c, shape);
            };
            const usize fixed_places = fixed_character_places(candidates, shape, 1, kept_by_count);
            ranked = candidates;
            rank_per_character(
                ranked, shape,
                [&](const PoolCandidate& c) {
                    return of_fixed_character(c, shape) ? fixed_places : usize{1};
                },
                kept_by_count);
        }
        candidates = std::move(ranked);
    }
}

}  // namespace vdz
