// The power and skill searches against an enumeration of every deck they may
// build, on small pools of every skill kind (unit-count, difference and
// reference skills beside plain ones), cards of one and two units, fixed
// cards and characters, challenge lives, minimised power, slot 0 leading,
// score-up lower bounds and limits 1, 10 and 50.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "brute_force_decks.h"
#include "search/bounds/skill_ceiling.h"
#include "search/bounds/top_sums.h"
#include "search/evaluation/deck_evaluator.h"
#include "search/kernels/power_skill_search.h"
#include "search/search_entry.h"
#include "test_pool.h"

namespace vdz {
namespace {

using test::TestCard;

// Every deck the search may build, slot by slot as the search fills them:
// fixed cards, then fixed characters, then ascending list positions; no card
// id twice, one card per character except in a challenge live or a fixed
// character's slot. The best key of each card set, best first (lowest first
// when minimised).
std::vector<DeckEntry> every_deck(const CardPool& pool, const SearchContext& context,
                                  const std::vector<u16>& list) {
    const bool reversed = candidate_order_reversed(context);
    const usize a = context.fixed_cards.size();
    const usize fixed = a + context.fixed_characters.size();
    std::map<CardSetKey, DeckEntry> best;
    DeckSlots deck{};
    std::vector<u8> used(list.size(), 0);
    const auto fill = [&](auto&& self, usize depth, usize start) -> void {
        if (depth == 5) {
            const auto e = evaluate_deck(pool, context, deck);
            if (!e) return;
            const DeckEntry entry{e->key, deck};
            const CardSetKey set = card_set_key(pool_card_ids(pool), deck);
            const auto it = best.find(set);
            const bool better = it == best.end() || (reversed ? ranks_before(it->second, entry)
                                                              : ranks_before(entry, it->second));
            if (better) best[set] = entry;
            return;
        }
        for (usize i = depth < fixed ? 0 : start; i < list.size(); ++i) {
            const u16 card = list[i];
            if (used[i]) continue;
            bool same_id = false, same_character = false;
            for (usize s = 0; s < depth; ++s) {
                same_id |= pool.card_id(deck[s]) == pool.card_id(card);
                same_character |= pool.character_id(deck[s]) == pool.character_id(card);
            }
            if (same_id) continue;
            if (depth < a) {
                if (pool.card_id(card) != context.fixed_cards[depth]) continue;
                if (context.dominance_pruning && same_character) continue;
            } else if (depth < fixed) {
                if (pool.character_id(card) != context.fixed_characters[depth - a]) continue;
            } else if (context.dominance_pruning && same_character) {
                continue;
            }
            deck[depth] = card;
            used[i] = 1;
            self(self, depth + 1, depth < fixed ? start : i + 1);
            used[i] = 0;
        }
    };
    fill(fill, 0, 0);
    std::vector<DeckEntry> all;
    for (const auto& [set, deck_entry] : best)
        all.push_back(deck_entry);
    std::sort(all.begin(), all.end(), [&](const DeckEntry& x, const DeckEntry& y) {
        return reversed ? ranks_before(y, x) : ranks_before(x, y);
    });
    return all;
}

// The same keys in the same order as the enumeration's first `limit`, each
// deck a card set of its key, no card set twice.
::testing::AssertionResult same_decks(const CardPool& pool, const std::vector<DeckEntry>& found,
                                      const std::vector<DeckEntry>& all, u64 limit) {
    const usize n = std::min<usize>(limit, all.size());
    if (found.size() != n)
        return ::testing::AssertionFailure() << found.size() << " decks, expected " << n;
    std::map<CardSetKey, u64> key_of;
    for (const DeckEntry& d : all)
        key_of[card_set_key(pool_card_ids(pool), d.slots)] = d.score;
    std::map<CardSetKey, int> listed;
    for (usize i = 0; i < n; ++i) {
        const CardSetKey set = card_set_key(pool_card_ids(pool), found[i].slots);
        if (found[i].score != all[i].score)
            return ::testing::AssertionFailure() << "deck " << i << " has key " << found[i].score
                                                 << ", expected " << all[i].score;
        if (key_of[set] != found[i].score)
            return ::testing::AssertionFailure() << "deck " << i << " is no deck of its key";
        if (++listed[set] > 1)
            return ::testing::AssertionFailure() << "deck " << i << " repeats a card set";
    }
    return ::testing::AssertionSuccess();
}

SearchResult unlimited_search(const CardPool& pool, const SearchContext& context, u64 limit) {
    Deadline none(0, steady_search_clock());
    return search_power_skill(pool, context, limit, none);
}

struct Round {
    CardPool pool;
    SearchContext context;
};

// A random pool and request: the target, live type, leader rule, reference
// strategy, training state, fixed cards and characters, minimising and a
// score-up lower bound drawn at random.
Round random_round(std::mt19937& rng, int round) {
    std::vector<TestCard> cards;
    const usize n = 6 + rng() % 13;
    const u8 characters = static_cast<u8>(5 + rng() % 5);
    for (usize i = 0; i < n; ++i)
        cards.push_back(
            test::every_skill_kind_card(rng, static_cast<u16>(1 + rng() % 30), characters));
    SearchContext context;
    context.target = round % 2 ? Target::SKILL : Target::POWER;
    const LiveType lives[] = {LiveType::MULTI, LiveType::SOLO, LiveType::CHALLENGE,
                              LiveType::MYSEKAI};
    context.live_type = lives[rng() % 4];
    context.dominance_pruning = context.live_type != LiveType::CHALLENGE;
    context.best_skill_as_leader = rng() % 3 != 0;
    context.minimize = context.target == Target::POWER && rng() % 4 == 0;
    context.keep_after_training_state = rng() % 4 == 0;
    const SkillReferenceChooseStrategy strategies[] = {SkillReferenceChooseStrategy::MAX,
                                                       SkillReferenceChooseStrategy::MIN,
                                                       SkillReferenceChooseStrategy::AVERAGE};
    context.skill_reference_choose_strategy = strategies[rng() % 3];
    if (rng() % 4 == 0) context.multi_live_score_up_lower_bound = 80.0 + rng() % 100;
    if (rng() % 3 == 0) context.fixed_cards.push_back(cards[rng() % n].card_id);
    if (context.dominance_pruning && rng() % 3 == 0) {
        context.fixed_characters.push_back(static_cast<u8>(1 + rng() % characters));
        if (rng() % 3 == 0)
            context.fixed_characters.push_back(static_cast<u8>(1 + rng() % characters));
    }
    CardPool pool = test::make_pool(cards, context);
    return {std::move(pool), std::move(context)};
}

// The search against every deck of `pool` with the score-up lower bound at
// a 1/`parts` and 2/`parts` quantile of the decks' score ups and at their
// largest, limits 1 and 10.
void expect_lower_bounds_at_quantiles(const CardPool& pool, SearchContext context, usize parts,
                                      int round) {
    const std::vector<u16> list = candidate_list(pool, context);
    std::vector<double> ups;
    for (const DeckEntry& d : every_deck(pool, context, list))
        ups.push_back(evaluate_deck(pool, context, d.slots)->multi_live_score_up);
    if (ups.empty()) return;
    std::sort(ups.begin(), ups.end());
    for (const usize at : {ups.size() / parts, ups.size() * 2 / parts, ups.size() - 1}) {
        context.multi_live_score_up_lower_bound = ups[at];
        const std::vector<DeckEntry> all = every_deck(pool, context, list);
        for (const u64 limit : {u64{1}, u64{10}}) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " lower bound " << ups[at] << " limit " << limit);
            EXPECT_TRUE(same_decks(pool, unlimited_search(pool, context, limit).decks, all, limit));
        }
    }
}

TEST(PowerSkillOracle, EqualsEveryDeckOfRandomPools) {
    std::mt19937 rng(18);
    for (int round = 0; round < 240; ++round) {
        Round r = random_round(rng, round);
        const std::vector<u16> list = candidate_list(r.pool, r.context);
        const std::vector<DeckEntry> all = every_deck(r.pool, r.context, list);
        for (const u64 limit : {u64{1}, u64{10}, u64{50}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " limit " << limit);
            const SearchResult got = unlimited_search(r.pool, r.context, limit);
            EXPECT_TRUE(same_decks(r.pool, got.decks, all, limit));
        }
    }
}

TEST(PowerSkillOracle, AScoreUpLowerBoundAmidTheDecks) {
    // The lower bound at the median score up of the pool's decks: about half
    // pass, so the scan of a free slot leaps over many positions whose
    // cards' skill ceilings cannot reach it, and a leap one position too far
    // drops a deck.
    std::mt19937 rng(44);
    for (int round = 0; round < 80; ++round) {
        Round r = random_round(rng, round);
        r.context.multi_live_score_up_lower_bound.reset();
        const std::vector<u16> list = candidate_list(r.pool, r.context);
        std::vector<double> ups;
        for (const DeckEntry& d : every_deck(r.pool, r.context, list))
            ups.push_back(evaluate_deck(r.pool, r.context, d.slots)->multi_live_score_up);
        if (ups.empty()) continue;
        std::nth_element(ups.begin(), ups.begin() + static_cast<std::ptrdiff_t>(ups.size() / 2),
                         ups.end());
        r.context.multi_live_score_up_lower_bound = ups[ups.size() / 2];
        const std::vector<DeckEntry> all = every_deck(r.pool, r.context, list);
        for (const u64 limit : {u64{1}, u64{10}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " limit " << limit);
            EXPECT_TRUE(
                same_decks(r.pool, unlimited_search(r.pool, r.context, limit).decks, all, limit));
        }
    }
}

TEST(PowerSkillOracle, MinimisedPowerUnderALowerBoundOverCopiesOfWeakAndStrongCards) {
    // Copies of a few templates whose power grows with their skill: the
    // weakest decks miss the lower bound, so the least powerful admitted
    // decks mix weak cards with a strong one, and many tie. A bound that
    // takes the strongest card's power where a weaker one would reach the
    // lower bound drops a tied deck.
    std::mt19937 rng(57);
    for (int round = 0; round < 80; ++round) {
        SearchContext context;
        context.target = Target::POWER;
        context.minimize = true;
        context.live_type = round % 3 == 2 ? LiveType::CHALLENGE : LiveType::MULTI;
        context.dominance_pruning = context.live_type != LiveType::CHALLENGE;
        context.best_skill_as_leader = round % 2 == 0;
        const u8 characters = static_cast<u8>(5 + rng() % 6);
        // Plain skills a few points apart, where a bound a point too high
        // reaches for the next template, and one skill of another kind.
        std::vector<TestCard> templates;
        for (usize t = 0; t < 3 + rng() % 3; ++t) {
            TestCard c = t == 0 ? test::every_skill_kind_card(rng, 1, characters)
                                : test::plain_card(static_cast<u16>(t + 1), 1, 0,
                                                   static_cast<u8>(60 + 3 * t + rng() % 3));
            for (u32& v : c.unit_values)
                v += 90u * c.skill_value;
            c.power = *std::max_element(c.unit_values.begin(), c.unit_values.end());
            templates.push_back(c);
        }
        std::vector<TestCard> cards;
        const usize n = 9 + rng() % 8;
        for (usize i = 0; i < n; ++i) {
            TestCard c = templates[rng() % templates.size()];
            c.card_id = static_cast<u16>(40 - i);  // ids against pool order
            c.character = static_cast<u8>(1 + rng() % characters);
            cards.push_back(c);
        }
        if (rng() % 4 == 0) context.fixed_characters.push_back(cards[0].character);
        expect_lower_bounds_at_quantiles(test::make_pool(cards, context), context, 4, round);
    }
}

TEST(PowerSkillOracle, TheLastCardsUnitsFixWhatThePlacedSkillsResolveTo) {
    // Copies of a few cards of every skill kind over two units and cards of
    // both: the last card's units fix what the placed unit-count and
    // difference skills resolve to, and its value what a placed reference
    // skill reads, so a need per unit mask of the last card that reads
    // them too high drops a deck and one too low keeps none. Minimised
    // power and the skill key, lower bounds at several quantiles, fixed
    // characters, many ties.
    std::mt19937 rng(93);
    for (int round = 0; round < 60; ++round) {
        SearchContext context;
        context.target = round % 3 == 1 ? Target::SKILL : Target::POWER;
        context.minimize = context.target == Target::POWER;
        context.live_type = LiveType::MULTI;
        context.dominance_pruning = true;
        context.best_skill_as_leader = round % 2 == 0;
        const SkillReferenceChooseStrategy strategies[] = {SkillReferenceChooseStrategy::MAX,
                                                           SkillReferenceChooseStrategy::MIN,
                                                           SkillReferenceChooseStrategy::AVERAGE};
        context.skill_reference_choose_strategy = strategies[rng() % 3];
        const u8 characters = static_cast<u8>(6 + rng() % 4);
        std::vector<TestCard> templates;
        for (usize t = 0; t < 4 + rng() % 3; ++t)
            templates.push_back(
                test::every_skill_kind_card(rng, static_cast<u16>(t + 1), characters));
        std::vector<TestCard> cards;
        const usize n = 10 + rng() % 7;
        for (usize i = 0; i < n; ++i) {
            TestCard c = templates[rng() % templates.size()];
            c.card_id = static_cast<u16>(50 - i);
            c.character = static_cast<u8>(1 + rng() % characters);
            cards.push_back(c);
        }
        for (usize k = 0; k < rng() % 3; ++k)
            context.fixed_characters.push_back(cards[k].character);
        expect_lower_bounds_at_quantiles(test::make_pool(cards, context), context, 3, round);
    }
}

TEST(PowerSkillOracle, FixedCharacterSlotsOfManyCardsEach) {
    // Three to five fixed characters, each with several copies of a few
    // templates whose power grows with their skill, and at times a fixed
    // card: the fixed slots leap over their cards by ceiling and, where
    // power is minimised, by the least power still to come, so a leap one
    // option too far drops a deck, and copies make many ties.
    std::mt19937 rng(61);
    for (int round = 0; round < 60; ++round) {
        SearchContext context;
        context.target = round % 4 == 3 ? Target::SKILL : Target::POWER;
        context.minimize = context.target == Target::POWER && round % 4 != 2;
        context.live_type = LiveType::MULTI;
        context.dominance_pruning = true;
        context.best_skill_as_leader = round % 2 == 0;
        const u8 characters = 6;
        std::vector<TestCard> templates;
        for (usize t = 0; t < 3 + rng() % 3; ++t) {
            TestCard c = test::every_skill_kind_card(rng, 1, characters);
            for (u32& v : c.unit_values)
                v += 60u * c.skill_value;
            c.power = *std::max_element(c.unit_values.begin(), c.unit_values.end());
            templates.push_back(c);
        }
        std::vector<TestCard> cards;
        u16 id = 90;
        for (u8 character = 1; character <= characters; ++character)
            for (usize k = 0; k < 2 + rng() % 3; ++k) {
                TestCard c = templates[rng() % templates.size()];
                c.card_id = id--;
                c.character = character;
                cards.push_back(c);
            }
        const bool fixed_card = rng() % 3 == 0;
        if (fixed_card) context.fixed_cards.push_back(cards.back().card_id);
        for (u8 character = 1; character <= 3 + rng() % (fixed_card ? 2 : 3); ++character)
            context.fixed_characters.push_back(character);
        expect_lower_bounds_at_quantiles(test::make_pool(cards, context), context, 3, round);
    }
}

TEST(PowerSkillOracle, MinimisedPowerOverCardsOfOneUnitOrOneAttribute) {
    // Every card counts for one unit (some for a second one too), and in
    // some rounds all have one attribute: every deck shares them, and the
    // least power a card can play in a deck is its shared variant. In other
    // rounds one card breaks the sharing, which the bound must then allow.
    std::mt19937 rng(73);
    for (int round = 0; round < 80; ++round) {
        SearchContext context;
        context.target = Target::POWER;
        context.minimize = true;
        context.live_type = round % 2 ? LiveType::CHALLENGE : LiveType::MULTI;
        context.dominance_pruning = context.live_type != LiveType::CHALLENGE;
        context.best_skill_as_leader = round % 3 != 0;
        if (round % 5 == 4) context.multi_live_score_up_lower_bound = 90.0 + rng() % 60;
        std::vector<TestCard> cards;
        const usize n = 8 + rng() % 9;
        for (usize i = 0; i < n; ++i) {
            TestCard c = test::every_skill_kind_card(rng, static_cast<u16>(1 + i), 7);
            c.units = rng() % 3 == 0 ? 0x21 : 0x01;
            if (round % 4 < 2) c.attr = 1;
            cards.push_back(c);
        }
        if (round % 8 >= 6) {
            cards[rng() % n].units = 0x02;
            cards[rng() % n].attr = 2;
        }
        const CardPool pool = test::make_pool(cards, context);
        const std::vector<u16> list = candidate_list(pool, context);
        const std::vector<DeckEntry> all = every_deck(pool, context, list);
        for (const u64 limit : {u64{1}, u64{10}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " limit " << limit);
            EXPECT_TRUE(same_decks(pool, unlimited_search(pool, context, limit).decks, all, limit));
        }
    }
}

TEST(PowerSkillOracle, TheSearchEntryListsTheSameKeys) {
    // Through the search entry, which takes the power fast path where it
    // applies: the keys are the enumeration's either way.
    std::mt19937 rng(81);
    for (int round = 0; round < 60; ++round) {
        Round r = random_round(rng, round);
        const std::vector<DeckEntry> all =
            every_deck(r.pool, r.context, candidate_list(r.pool, r.context));
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto got = search_recommend(r.pool, r.context, 10, 0, steady_search_clock());
        ASSERT_TRUE(got.ok());
        ASSERT_EQ(got.value().decks.size(), std::min<usize>(10, all.size()));
        for (usize i = 0; i < got.value().decks.size(); ++i)
            EXPECT_EQ(got.value().decks[i].score, all[i].score) << "deck " << i;
    }
}

TEST(PowerSkillOracle, AFixedCharacterSlotNeverRepeatsTheFixedCard) {
    // Two variants of fixed card 7 (character 1) and character 1 fixed as
    // well: the character's slot takes card 8, never 7's other variant.
    std::vector<TestCard> cards = {
        test::plain_card(7, 1, 9000, 90),  test::plain_card(7, 1, 8900, 95),
        test::plain_card(8, 1, 5000, 50),  test::plain_card(9, 2, 4000, 40),
        test::plain_card(10, 3, 4000, 40), test::plain_card(11, 4, 4000, 40),
    };
    for (const Target target : {Target::POWER, Target::SKILL}) {
        SearchContext context;
        context.target = target;
        context.fixed_cards = {7};
        context.fixed_characters = {1};
        const CardPool pool = test::make_pool(cards, context);
        const SearchResult r = unlimited_search(pool, context, 10);
        ASSERT_EQ(r.decks.size(), 1u);
        EXPECT_EQ(card_set_key(pool_card_ids(pool), r.decks[0].slots),
                  (CardSetKey{7, 8, 9, 10, 11}));
    }
}

TEST(PowerSkillOracle, SkillCeilingsHoldInEveryDeck) {
    // Each card's resolved value in a deck, under the choice the key takes,
    // is at most its ceiling over the pool and its ceiling given any of the
    // deck's other cards placed with it.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        Round r = random_round(rng, 1);
        r.context.fixed_cards.clear();
        r.context.fixed_characters.clear();
        const std::vector<u16> list = candidate_list(r.pool, r.context);
        const SkillCeilings ceilings(r.pool, r.context, list, !r.context.dominance_pruning);
        for (const DeckEntry& d : every_deck(r.pool, r.context, list)) {
            const auto e = evaluate_deck(r.pool, r.context, d.slots);
            ASSERT_TRUE(e);
            for (u32 subset = 1; subset < 32; ++subset) {
                std::vector<u16> placed;
                std::vector<usize> slot_of;
                for (usize s = 0; s < 5; ++s)
                    if (subset >> s & 1) placed.push_back(d.slots[s]), slot_of.push_back(s);
                std::array<u8, 5> out{};
                ceilings.of_placed(placed, 5 - placed.size(), out);
                for (usize k = 0; k < placed.size(); ++k) {
                    const double value = e->skill_value[slot_of[k]];
                    ASSERT_LE(value, ceilings.of(placed[k])) << "round " << round;
                    ASSERT_LE(value, out[k]) << "round " << round << " subset " << subset;
                }
            }
            // Each card as the last of the deck: its own ceiling there, and
            // the others' with it read at that ceiling (a card that is no
            // reference skill is read at its resolved value).
            for (usize last = 0; last < 5; ++last) {
                std::vector<u16> placed;
                std::vector<usize> slot_of;
                for (usize s = 0; s < 5; ++s)
                    if (s != last) placed.push_back(d.slots[s]), slot_of.push_back(s);
                const u16 card = d.slots[last];
                const u8 own = ceilings.completing(card, placed);
                ASSERT_LE(e->skill_value[last], own) << "round " << round << " last " << last;
                std::array<u8, 4> out{};
                const bool reads = r.pool.skill_kind(card) == CardPool::SKILL_REF_KIND;
                ceilings.of_placed_and_last(placed, r.pool.unit_mask(card) & 0x3Fu, out,
                                            reads ? std::nullopt : std::optional<u32>(own));
                for (usize k = 0; k < 4; ++k)
                    ASSERT_LE(e->skill_value[slot_of[k]], out[k])
                        << "round " << round << " last " << last;
            }
        }
    }
}

TEST(PowerSkillOracle, TopSumsEqualSortedSuffixes) {
    std::mt19937 rng(3);
    std::vector<TestCard> cards;
    for (u16 i = 0; i < 40; ++i)
        cards.push_back(test::plain_card(i, static_cast<u8>(1 + rng() % 6), 0, 0));
    SearchContext context;
    const CardPool pool = test::make_pool(cards, context);
    std::vector<u16> list(40);
    std::vector<u64> values(40);
    for (u16 i = 0; i < 40; ++i)
        list[i] = i, values[i] = rng() % 50;
    for (const bool smallest : {false, true}) {
        for (const bool one_per_character : {false, true}) {
            const TopSums sums(pool, list, values, smallest, one_per_character);
            for (usize i = 0; i <= 40; ++i) {
                std::map<u32, u64> best;  // owner -> best value
                for (usize j = i; j < 40; ++j) {
                    const u32 owner = one_per_character ? pool.character_id(list[j]) : 100 + j;
                    const auto it = best.find(owner);
                    if (it == best.end() ||
                        (smallest ? values[j] < it->second : values[j] > it->second))
                        best[owner] = values[j];
                }
                std::vector<u64> sorted;
                for (const auto& [owner, v] : best)
                    sorted.push_back(v);
                std::sort(sorted.begin(), sorted.end());
                if (!smallest) std::reverse(sorted.begin(), sorted.end());
                u64 sum = 0;
                for (usize r = 0; r <= 5; ++r) {
                    if (r > 0 && r <= sorted.size()) sum += sorted[r - 1];
                    const u64 expected = smallest && r > sorted.size() ? TopSums::NONE : sum;
                    EXPECT_EQ(sums.at(i, r), expected) << i << " " << r;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vdz
