// The multi live score-up lower bound over cards whose skills grow with the
// deck's cards of their unit: a card's value is only its largest when the
// deck holds five of its unit, so a cut that reads each card at its largest
// lets through decks the evaluator refuses, and one that reads it below the
// deck's own count loses the best decks.
#include <gtest/gtest.h>

#include "search/final_chapter/final_chapter.h"
#include "search/final_chapter/final_chapter_fixture.h"
#include "search/search_entry.h"

namespace vdz {
namespace {

std::vector<u64> search_keys(const CardPool& pool, const SearchContext& context, u64 limit,
                             std::optional<u8> character) {
    std::vector<u64> keys;
    for (const DeckEntry& d :
         search_final_chapter(pool, context, limit, 0, character, steady_search_clock()).decks)
        keys.push_back(d.score);
    return keys;
}

TEST(FinalScoreUp, UnitCountSkillsCountAtTheDecksOwnUnitCards) {
    std::mt19937 rng(57);
    const test::FinalSetup multi = {
        "multi score", Target::SCORE, LiveType::MULTI, SkillOrderChooseStrategy::AVERAGE, 2,
        true,          true};
    usize binding = 0;
    for (const double lower : {205.0, 220.0, 228.0, 235.0}) {
        SCOPED_TRACE(testing::Message() << "lower bound " << lower);
        // Characters 2 to 7: cards of unit 0 or 1 whose skill grows steeply
        // with that unit's cards, some of both units, beside plain ones; the
        // leader's character plays plain skills.
        std::vector<test::TestCard> cards;
        u16 id = 100;
        for (u8 character = 1; character <= 7; ++character)
            for (u32 k = 0; k < 3; ++k) {
                test::TestCard c = test::random_final_card(rng, id++, character, k % 3);
                c.skill = {};
                c.skill_value = c.skill.plain_value =
                    static_cast<u8>((character == 1 ? 100 : 70) + rng() % 40);
                const u8 unit = static_cast<u8>(rng() % 2);
                c.units = static_cast<u8>((1u << unit) | (rng() % 4 == 0 ? 3u : 0u));
                if (character != 1 && rng() % 3 != 0) {
                    const u8 low = static_cast<u8>(30 + rng() % 30),
                             step = static_cast<u8>(15 + rng() % 10);
                    test::set_unit_count_skill(c, unit, low, step);
                }
                cards.push_back(c);
            }
        SearchContext context = test::final_context(multi, rng, 7);
        const CardPool pool = test::make_pool(cards, context);
        for (const std::optional<u8> character : {std::optional<u8>{1}, std::optional<u8>{}}) {
            context.multi_live_score_up_lower_bound.reset();
            const std::vector<u64> free =
                test::brute_force_keys(pool, context, character.value_or(0));
            context.multi_live_score_up_lower_bound = lower;
            for (const u64 limit : {u64{1}, u64{4}}) {
                std::vector<u64> expected =
                    test::brute_force_keys(pool, context, character.value_or(0));
                binding += !expected.empty() && expected.front() != free.front();
                expected.resize(std::min<usize>(expected.size(), limit));
                EXPECT_EQ(search_keys(pool, context, limit, character), expected);
            }
        }
    }
    // The lower bound rules out the best decks at least once.
    EXPECT_GT(binding, 0u);
}

}  // namespace
}  // namespace vdz
