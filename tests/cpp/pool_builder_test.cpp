/*
 * Tests for the card-pool builder. Candidate lists are built by small helpers and passed through
 * `trim_candidates` with a `PoolShape`; the tests then check the size, ids or per-character counts
 * of what is left. `check_candidates` is tested for the error message it returns and for the cards
 * it accepts. `order_candidates` is tested for the order of ids it leaves. `builder_stable_sort`
 * is tested on small and large elements, the large ones also under a cyclic ordering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pool/card_pool.h"
#include "pool/pool_order.h"
#include "pool/pool_trimming.h"

namespace vdz {
namespace {

// Only the listed fields are set, and `unit_mask` is always 1. Skill defaults to 100 and rarity to
// 4, so a call with three arguments gives a plain rarity-4 card.
PoolCandidate candidate(u32 card_id, u8 character, i32 power, u8 skill = 100, i32 rarity = 4) {
    PoolCandidate c;
    c.card_id = card_id;
    c.character_id = character;
    c.power = power;
    c.skill_value = skill;
    c.rarity = rarity;
    c.unit_mask = 1;
    return c;
}

// n candidates spread over the 26 characters, all different in power.
std::vector<PoolCandidate> spread(usize n, i32 rarity = 4) {
    std::vector<PoolCandidate> out;
    // Card ids start at 1 and power rises with the id. Card i+1 goes to character i % 26 + 1, so
    // 520 candidates give exactly 20 per character, with the strongest last.
    for (usize i = 0; i < n; ++i)
        out.push_back(candidate(static_cast<u32>(i + 1), static_cast<u8>(i % 26 + 1),
                                static_cast<i32>(10000 + i), 100, rarity));
    return out;
}

// The same candidates dealt over the first `characters` characters instead.
std::vector<PoolCandidate> over_characters(std::vector<PoolCandidate> candidates, u32 characters) {
    // Characters are reassigned from the card id alone. With 2 characters, odd ids go to character
    // 1 and even ids to character 2.
    for (PoolCandidate& c : candidates)
        c.character_id = static_cast<u8>((c.card_id - 1) % characters + 1);
    return candidates;
}

usize max_per_character(const std::vector<PoolCandidate>& candidates) {
    // There are 27 slots so character ids 1..26 index directly; slot 0 stays zero unless an id of
    // 0 occurs.
    std::array<usize, 27> counts{};
    for (const auto& c : candidates)
        ++counts[c.character_id];
    return *std::max_element(counts.begin(), counts.end());
}

// Card ids in their current order, so that both what is kept and its order can be compared to a
// literal list.
std::vector<u32> ids(const std::vector<PoolCandidate>& candidates) {
    std::vector<u32> out;
    for (const auto& c : candidates)
        out.push_back(c.card_id);
    return out;
}

// Each case gives the pool size before and after trimming. Score and mysekai cut 401 cards down to
// 260, which is 26 characters x 10. Power and skill keep up to 512 and cut 513. Challenge keeps
// 401. Challenge auto cuts 520 (20 per character) to 494, which is 26 x 19.
TEST(PoolTrimming, ThresholdsByTargetAndLiveType) {
    struct Case {
        const char* name;
        Target target;
        LiveType live_type;
        usize n;
        usize expected;
    };
    const Case cases[] = {
        {"score 400", Target::SCORE, LiveType::SOLO, 400, 400},
        {"score 401", Target::SCORE, LiveType::SOLO, 401, 260},
        {"mysekai 401", Target::MYSEKAI, LiveType::MULTI, 401, 260},
        {"power 401", Target::POWER, LiveType::SOLO, 401, 401},
        {"power 512", Target::POWER, LiveType::SOLO, 512, 512},
        {"power 513", Target::POWER, LiveType::SOLO, 513, 260},
        {"skill 513", Target::SKILL, LiveType::AUTO, 513, 260},
        {"challenge 401", Target::SCORE, LiveType::CHALLENGE, 401, 401},
        {"challenge auto 520", Target::SCORE, LiveType::CHALLENGE_AUTO, 520, 494},
    };
    for (const Case& k : cases) {
        auto candidates = spread(k.n);
        PoolShape shape;
        shape.target = k.target;
        shape.live_type = k.live_type;
        trim_candidates(candidates, shape);
        // The case name is printed when a size does not match.
        EXPECT_EQ(candidates.size(), k.expected) << k.name;
    }
}

// Twenty-one cards of character 5, ids 100..120, with power rising with the id.
TEST(PoolTrimming, ChallengeCapKeepsNineteenBestPerCharacterAndFixedCardsBeyond) {
    std::vector<PoolCandidate> candidates;
    for (u32 i = 0; i < 21; ++i)
        candidates.push_back(candidate(100 + i, 5, static_cast<i32>(1000 + i)));
    PoolShape shape;
    shape.live_type = LiveType::CHALLENGE;
    // Exactly 19 cards are already within the per-character cap and stay.
    auto exactly19 = std::vector<PoolCandidate>(candidates.begin(), candidates.begin() + 19);
    trim_candidates(exactly19, shape);
    EXPECT_EQ(exactly19.size(), 19u);

    auto all = candidates;
    trim_candidates(all, shape);
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front().card_id, 120u);  // left in weighted-power order
    const std::vector<u32> kept = ids(all);
    // The two weakest cards, ids 100 and 101, are the ones dropped; the test checks id 100.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 100u), 0);

    // A fixed card survives beyond the 19 kept for its character and is placed after them, giving
    // 20.
    shape.fixed_cards = {100};
    trim_candidates(candidates, shape);
    EXPECT_EQ(candidates.size(), 20u);
    EXPECT_EQ(candidates.back().card_id, 100u);
}

// Each character has 20 cards here. Fixed character 3 keeps all 20, and every other character
// keeps 10.
TEST(PoolTrimming, PowerCutKeepsProtectedAndOrdersAscendingWhenMinimizing) {
    auto candidates = spread(520);
    PoolShape shape;
    shape.target = Target::POWER;
    shape.minimize = true;
    shape.fixed_characters = {3};
    trim_candidates(candidates, shape);
    // 25 characters x 10 + every card of character 3 (20 of them): they fit.
    EXPECT_EQ(candidates.size(), 250u + 20u);
    EXPECT_EQ(candidates.front().power, 10000);  // weakest first
}

TEST(PoolTrimming, PowerAndSkillCutsOfFourLargeFixedCharactersKeepAFifthCharacter) {
    // Four fixed characters of 150 cards each, 20 cards of every other one:
    // all fixed characters' cards beside 10 of every other would overflow.
    std::vector<PoolCandidate> candidates;
    // Ids run from 1 through the characters in order, so character 1 holds ids 1..150. Card 5 is
    // among its weakest by power (1000 + id). Skill is id % 200, so it does not follow power.
    u32 id = 1;
    for (u8 ch = 1; ch <= 26; ++ch)
        for (u32 k = 0; k < (ch <= 4 ? 150u : 20u); ++k, ++id)
            candidates.push_back(
                candidate(id, ch, static_cast<i32>(1000 + id), static_cast<u8>(id % 200)));
    // The same pool is cut once by power and once by skill, and each cut is checked against its
    // own key.
    for (const Target target : {Target::POWER, Target::SKILL}) {
        SCOPED_TRACE(static_cast<int>(target));
        PoolShape shape;
        shape.target = target;
        shape.fixed_characters = {1, 2, 3, 4};
        shape.fixed_cards = {5};  // character 1's weakest card stays
        auto kept = candidates;
        trim_candidates(kept, shape);
        // 22 x 10 and the fixed card leave room for 72 of each fixed character.
        EXPECT_EQ(kept.size(), 22u * 10 + 1 + 4 * 72);
        std::array<usize, 27> counts{};
        for (const PoolCandidate& c : kept)
            ++counts[c.character_id];
        // Character 1 keeps 73: its 72 best plus the fixed card 5.
        EXPECT_EQ(counts[1], 73u);
        for (u8 ch = 2; ch <= 26; ++ch)
            EXPECT_EQ(counts[ch], ch <= 4 ? 72u : 10u) << int{ch};
        // Each fixed character's best by the target's key.
        for (u8 ch = 1; ch <= 4; ++ch) {
            // For each fixed character, the kept keys (card 5 left out) must equal the 72 largest
            // of all its keys. Keys are compared rather than ids, because equal skill values make
            // ids ambiguous.
            std::vector<i64> all, best;
            for (const PoolCandidate& c : candidates)
                if (c.character_id == ch)
                    all.push_back(target == Target::POWER ? c.power : c.skill_value);
            for (const PoolCandidate& c : kept)
                if (c.character_id == ch && c.card_id != 5)
                    best.push_back(target == Target::POWER ? c.power : c.skill_value);
            std::sort(all.rbegin(), all.rend());
            std::sort(best.rbegin(), best.rend());
            EXPECT_EQ(best, std::vector<i64>(all.begin(), all.begin() + 72)) << int{ch};
        }
    }
}

TEST(PoolTrimming, EachCharacterKeepsTheCardsADeckMayNeed) {
    // Two entries (skill variants) per card: places count entries, a deck
    // counts distinct cards.
    const auto two_variants = [](u32 cards, u8 character, u32 first_id, i32 rarity) {
        // Each card id appears twice, with skill 100 and 101 and the same power 1000 + k, so later
        // ids are stronger.
        std::vector<PoolCandidate> out;
        for (u32 k = 0; k < cards; ++k)
            for (u8 v = 0; v < 2; ++v)
                out.push_back(candidate(first_id + k, character, static_cast<i32>(1000 + k),
                                        static_cast<u8>(100 + v), rarity));
        return out;
    };
    const auto concat = [](std::vector<std::vector<PoolCandidate>> parts) {
        std::vector<PoolCandidate> out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Of character 18: four rarity-4 cards, then 30 of rarity 3.
    const auto few_strong = concat({two_variants(4, 18, 1, 4), two_variants(30, 18, 101, 3)});
    // Four characters of rarity-4 cards, and character 5 of rarity 2 only.
    const auto low_fifth =
        concat({two_variants(10, 1, 1, 4), two_variants(10, 2, 101, 4), two_variants(10, 3, 201, 4),
                two_variants(10, 4, 301, 4), two_variants(3, 5, 401, 2)});
    struct Case {
        const char* name;
        LiveType live_type;
        bool world_bloom;
        bool prefiltered;
        std::vector<PoolCandidate> candidates;
        u8 character;           // the character that a cut would leave short
        std::vector<u32> kept;  // its card ids kept, ascending
    };
    const LiveType challenge = LiveType::CHALLENGE;
    // Every case runs with an event; only the World Bloom and prefiltered flags vary.
    const Case cases[] = {
        // a' keeps six entries: three cards, and a challenge deck needs five.
        {"challenge after the card power step's thinning",
         challenge,
         false,
         true,
         two_variants(30, 18, 1, 4),
         18,
         {26, 27, 28, 29, 30}},
        // The rarity filter leaves four rarity-4 cards; the best rarity-3 one joins.
        {"challenge, rarity filter", challenge, false, false, few_strong, 18, {1, 2, 3, 4, 130}},
        // The card power step left the character whole: the rule applies here.
        {"challenge, left whole before", challenge, false, true, few_strong, 18, {1, 2, 3, 4, 130}},
        // A World Bloom filter drops every rarity-2 card without a bonus.
        {"multi, a character of rarity-2 cards only",
         LiveType::MULTI,
         true,
         false,
         low_fifth,
         5,
         {403}},
    };
    // Duplicate ids are removed below, since each card has two entries and a deck counts cards.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PoolShape shape;
        shape.live_type = k.live_type;
        shape.has_event = true;
        shape.world_bloom = k.world_bloom;
        shape.prefiltered = k.prefiltered;
        auto kept = k.candidates;
        trim_candidates(kept, shape);
        std::vector<u32> ids_of_character;
        for (const PoolCandidate& c : kept)
            if (c.character_id == k.character) ids_of_character.push_back(c.card_id);
        std::sort(ids_of_character.begin(), ids_of_character.end());
        ids_of_character.erase(std::unique(ids_of_character.begin(), ids_of_character.end()),
                               ids_of_character.end());
        EXPECT_EQ(ids_of_character, k.kept);
    }
}

// The rarity filter acts only on more than 50 candidates, and only when at least one of them
// qualifies.
TEST(PoolTrimming, EventRarityFilterNeedsFiftyOneCardsAndOneThatQualifies) {
    PoolShape shape;
    shape.has_event = true;
    // Fifty cards, one of them rarity 4: the size threshold is not reached, so nothing is removed.
    auto fifty = spread(50, 3);
    fifty[0].rarity = 4;
    trim_candidates(fifty, shape);
    EXPECT_EQ(fifty.size(), 50u);

    // Fifty-one cards, all rarity 3 and none qualifying, so the filter does not apply.
    auto none_qualifies = spread(51, 3);
    trim_candidates(none_qualifies, shape);
    EXPECT_EQ(none_qualifies.size(), 51u);

    // Two characters: the second keeps what qualifies and its fixed card,
    // the first, with nothing that qualifies, its best card.
    auto fifty_one = over_characters(spread(51, 3), 2);
    // Index 7 is card 8 of character 2 (even id) and qualifies by rarity. Card 10 has a bonus but
    // no flags. Card 12 has both flags and qualifies. Card 20 is fixed. Character 1 (odd ids) has
    // nothing that qualifies and keeps its strongest card, 51 (power 10050).
    fifty_one[7].rarity = 4;
    fifty_one[9].base_x10 = 100;  // a bonus without both flags does not qualify
    fifty_one[11].base_x10 = 100;
    fifty_one[11].character_bonus = fifty_one[11].attribute_bonus = true;
    shape.fixed_cards = {20};
    trim_candidates(fifty_one, shape);
    EXPECT_EQ(ids(fifty_one), (std::vector<u32>{8, 12, 20, 51}));
}

TEST(PoolTrimming, WorldBloomFilterTakesRarityThreeOrAnyBonus) {
    PoolShape shape;
    shape.has_event = shape.world_bloom = true;
    // Sixty rarity-2 cards over two characters. Card 1 (character 1) is raised to rarity 3 and
    // card 2 (character 2) gets a limited bonus; every other card is removed.
    auto candidates = over_characters(spread(60, 2), 2);
    candidates[0].rarity = 3;
    candidates[1].limited_x10 = 50;
    trim_candidates(candidates, shape);
    EXPECT_EQ(ids(candidates), (std::vector<u32>{1, 2}));
}

// The first card has power 1000 and bonus 300 and is kept regardless of rank. Card 2 ranks first
// among the rest, and cards 66..70, the strongest by power, fill the other five of six ranked
// places.
TEST(PoolTrimming, PerCharacterRankingKeepsKBestAndHighBonuses) {
    // 70 rarity-4 cards of character 1 after the card power step's thinning.
    std::vector<PoolCandidate> candidates;
    for (u32 i = 0; i < 70; ++i)
        candidates.push_back(candidate(i + 1, 1, static_cast<i32>(1000 + i)));
    candidates[0].base_x10 = 300;  // always kept
    candidates[1].base_x10 = 299;  // ranks first among the others
    PoolShape shape;
    shape.has_event = true;
    shape.prefiltered = true;
    trim_candidates(candidates, shape);
    // Kept in their old order: the 30 % card, then the six best ranks.
    EXPECT_EQ(ids(candidates), (std::vector<u32>{1, 2, 66, 67, 68, 69, 70}));

    // Sixty cards of equal power alternate between two characters, 30 each. The final-chapter
    // shape keeps 16 of each.
    std::vector<PoolCandidate> final_chapter;
    for (u32 i = 0; i < 60; ++i)
        final_chapter.push_back(candidate(i + 1, static_cast<u8>(i % 2 + 1), 1000));
    PoolShape e180;
    e180.has_event = e180.final_chapter = true;
    trim_candidates(final_chapter, e180);
    EXPECT_EQ(final_chapter.size(), 32u);
    EXPECT_EQ(max_per_character(final_chapter), 16u);
}

TEST(PoolTrimming, MoreThanAPoolHoldsRanksHighBonusesAndLowersK) {
    // Per character: `cards` rarity-4 cards of 30 % bonus or more (which a'
    // keeps unranked), better bonus on later cards.
    const auto final_chapter_cards = [](const std::vector<std::pair<u8, u32>>& per_character) {
        std::vector<PoolCandidate> out;
        u32 id = 1;
        for (const auto& [character, cards] : per_character)
            for (u32 k = 0; k < cards; ++k) {
                PoolCandidate c = candidate(id++, character, 1000);
                c.base_x10 = static_cast<u16>(300 + k);
                out.push_back(c);
            }
        return out;
    };
    PoolShape shape;
    shape.has_event = shape.final_chapter = shape.world_bloom = true;
    struct Case {
        const char* name;
        std::vector<i32> fixed_characters;
        u32 fixed_cards_each;  // cards of each fixed character
        usize per_fixed_character;
        usize per_other_character;
    };
    // 26 x 25 = 650 exceeds 512, so 16 are kept per character (416). Three fixed characters of 160
    // give 480 + 23 others at one each = 503. Three of 180 would take 540; keeping 163 each plus
    // 23 singles gives exactly 512.
    const Case cases[] = {
        {"26 x 25 cards: 16 per character", {}, 25, 16, 16},
        {"three fixed characters of 160: one per other character", {1, 2, 3}, 160, 160, 1},
        // A deck holds one card of a fixed character: it keeps its best
        // beside one card of every other character.
        {"the fixed characters alone exceed the pool", {1, 2, 3}, 180, 163, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<u8, u32>> per_character;
        for (u8 ch = 1; ch <= 26; ++ch) {
            const bool fixed = std::find(c.fixed_characters.begin(), c.fixed_characters.end(),
                                         ch) != c.fixed_characters.end();
            per_character.push_back({ch, fixed ? c.fixed_cards_each : 25});
        }
        std::vector<PoolCandidate> candidates = final_chapter_cards(per_character);
        shape.fixed_characters = c.fixed_characters;
        trim_candidates(candidates, shape);
        std::array<usize, 27> counts{};
        std::array<u32, 27> worst_bonus{};
        // The fill of 0xFFFF lets `std::min` find the lowest kept bonus; a character with nothing
        // kept would keep the fill value.
        worst_bonus.fill(0xFFFF);
        for (const PoolCandidate& k : candidates) {
            ++counts[k.character_id];
            worst_bonus[k.character_id] = std::min(worst_bonus[k.character_id], k.total_x10());
        }
        EXPECT_LE(candidates.size(), CardPool::MAX_CARDS);
        // Each character keeps its best bonuses.
        for (u8 ch = 1; ch <= 26; ++ch) {
            // This relies on the fixed characters of each case being 1..size.
            const bool fixed = ch <= c.fixed_characters.size();
            const usize expected = fixed ? c.per_fixed_character : c.per_other_character;
            const u32 cards = fixed ? c.fixed_cards_each : 25;
            EXPECT_EQ(counts[ch], expected) << int{ch};
            // Keeping the best `expected` of bonuses 300..300+cards-1 leaves 300 + cards -
            // expected as the lowest. For example, 25 cards with 16 kept leaves 309.
            EXPECT_EQ(worst_bonus[ch], 300 + cards - expected) << int{ch};
        }
    }
    // A request that fits is left as a' leaves it: every card of 30 % stays.
    std::vector<PoolCandidate> fits = final_chapter_cards({{1, 300}, {2, 200}, {3, 12}});
    shape.fixed_characters.clear();
    trim_candidates(fits, shape);
    EXPECT_EQ(fits.size(), 512u);
}

TEST(PoolTrimming, ScoreUpLowerBoundKeepsEachCharactersBestSkillThroughEveryCut) {
    // Per character, one weak card of a skill above the rest: every cut below
    // drops it, unless a score up lower bound protects it.
    const auto with_weak_high_skill = [](std::vector<PoolCandidate> out) {
        std::array<bool, 27> marked{};
        for (PoolCandidate& c : out)
            if (!marked[c.character_id]) {
                marked[c.character_id] = true;
                c.power = 100;
                c.skill_value = 120;
            }
        return out;
    };
    std::vector<PoolCandidate> final_chapter;
    // 650 cards, 25 per character, with bonuses 300..324 by rank: 300 + i / 26.
    for (u32 i = 0; i < 26 * 25; ++i) {
        PoolCandidate c = candidate(i + 1, static_cast<u8>(i % 26 + 1), 1000);
        c.base_x10 = static_cast<u16>(300 + i / 26);
        final_chapter.push_back(c);
    }
    struct Case {
        const char* name;
        Target target;
        bool event;
        bool final_chapter;
        std::vector<PoolCandidate> candidates;
        usize kept_without;  // the keepers are dropped here
    };
    // The sizes without the bound are 26 x 10, 26 x 10, 26 x 6 and 26 x 16, one set of keepers per
    // cut.
    const Case cases[] = {
        {"power key cut", Target::POWER, false, false, with_weak_high_skill(spread(520)), 260},
        {"score per-character cut", Target::SCORE, false, false, with_weak_high_skill(spread(520)),
         260},
        {"event ranking", Target::SCORE, true, false, with_weak_high_skill(spread(520)), 156},
        {"ranking down to the pool's capacity", Target::SCORE, true, true,
         with_weak_high_skill(final_chapter), 26 * 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PoolShape shape;
        shape.target = k.target;
        shape.live_type = LiveType::MULTI;
        shape.has_event = k.event;
        // The final-chapter cut is tested with World Bloom on as well, as the two flags are set
        // together.
        shape.final_chapter = shape.world_bloom = k.final_chapter;
        const auto high_skill = [](const std::vector<PoolCandidate>& kept) {
            return std::count_if(kept.begin(), kept.end(),
                                 [](const PoolCandidate& c) { return c.skill_value == 120; });
        };
        auto without = k.candidates;
        trim_candidates(without, shape);
        EXPECT_EQ(without.size(), k.kept_without);
        EXPECT_EQ(high_skill(without), 0);
        // The score-up lower bound adds back exactly one card per character: its skill-120 card.
        shape.score_up_bound = true;
        auto with = k.candidates;
        trim_candidates(with, shape);
        EXPECT_EQ(with.size(), k.kept_without + 26);
        EXPECT_EQ(high_skill(with), 26);
        EXPECT_LE(with.size(), CardPool::MAX_CARDS);
    }
}

TEST(PoolChecks, ErrorsInOrder) {
    const std::vector<PoolCandidate> candidates = {candidate(10, 1, 100), candidate(11, 1, 100),
                                                   candidate(12, 2, 100), candidate(13, 3, 100)};
    struct Case {
        std::vector<i32> cards, characters;
        LiveType live_type;
        const char* message;
    };
    // Each case fails one check, and its message is the first error met. Card 99 and character 9
    // have no candidate, which gives the empty-pool message. Cards 10 and 11 share character 1,
    // and 3 cards plus 3 characters give 6 fixed constraints, more than the limit of 5.
    const Case cases[] = {
        {{}, {4}, LiveType::CHALLENGE, "构建参数非法: challenge live 不支持 fixed_characters"},
        {{10, 12, 13}, {4, 5, 6}, LiveType::SOLO, "构建参数非法: 固定约束数量超过 5"},
        {{0}, {}, LiveType::SOLO, "构建参数非法: fixed card id 非法: 0"},
        {{70000}, {}, LiveType::SOLO, "构建参数非法: fixed card id 非法: 70000"},
        {{12, 12}, {}, LiveType::SOLO, "构建参数非法: fixed card 重复: 12"},
        {{99}, {}, LiveType::SOLO, "候选卡池为空"},
        {{10, 11}, {}, LiveType::SOLO, "构建参数非法: fixed card 角色重复: 1"},
        {{10}, {27}, LiveType::SOLO, "构建参数非法: fixed character id 非法: 27"},
        {{10}, {1}, LiveType::SOLO, "构建参数非法: fixed character 角色重复: 1"},
        {{}, {2, 2}, LiveType::SOLO, "构建参数非法: fixed character 角色重复: 2"},
        {{}, {9}, LiveType::SOLO, "候选卡池为空"},
    };
    for (const Case& k : cases) {
        PoolShape shape;
        shape.live_type = k.live_type;
        shape.fixed_cards = k.cards;
        shape.fixed_characters = k.characters;
        const auto checked = check_candidates(candidates, shape);
        ASSERT_FALSE(checked.ok()) << k.message;
        EXPECT_EQ(checked.error().message, k.message);
    }

    // Three cards plus two characters are exactly five constraints and pass. The accepted cards
    // come back as u16 ids in the order they were given.
    PoolShape five;
    five.fixed_cards = {10, 12, 13};
    five.fixed_characters = {4, 5};
    auto more = candidates;
    more.push_back(candidate(14, 4, 1));
    more.push_back(candidate(15, 5, 1));
    const auto ok = check_candidates(more, five);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->cards, (std::vector<u16>{10, 12, 13}));

    EXPECT_EQ(check_candidates({}, PoolShape{}).error().message, "候选卡池为空");
    // 513 candidates exceed the mask capacity named in the message; an empty list fails first as
    // an empty pool.
    const auto over = check_candidates(spread(513), PoolShape{});
    EXPECT_EQ(over.error().message, "候选卡数量超过 mask 容量: 513");
}

TEST(PoolOrder, KeysByModeThenLargerCardIdFirst) {
    // a: strong power, weak skill; b: weak power, strong skill; c: like b,
    // larger id; d: event bonus.
    std::vector<PoolCandidate> base = {candidate(1, 1, 30000, 50), candidate(2, 2, 20000, 150),
                                       candidate(3, 3, 20000, 150), candidate(4, 4, 1000, 10)};
    base[3].base_x10 = 500;
    struct Case {
        Target target;
        bool has_event;
        std::vector<u32> order;
    };
    const Case cases[] = {
        {Target::SCORE, false, {1, 3, 2, 4}},  // weighted power: 306 x 30000 > 406 x 20000
        {Target::SCORE, true, {4, 1, 3, 2}},   // event bonus first
        {Target::BONUS, false, {1, 3, 2, 4}},  // power, tie key
        {Target::POWER, true, {1, 3, 2, 4}},  {Target::SKILL, false, {3, 2, 1, 4}},
    };
    for (const Case& k : cases) {
        auto candidates = base;
        PoolShape shape;
        shape.target = k.target;
        shape.has_event = k.has_event;
        order_candidates(candidates, shape, FixedConstraints{});
        EXPECT_EQ(ids(candidates), k.order) << int(k.target) << k.has_event;
    }
}

TEST(PoolOrder, FixedCardsThenFixedCharactersComeFirst) {
    // Card 5 has two entries; the weaker one is the special-image variant.
    std::vector<PoolCandidate> candidates = {candidate(1, 1, 900), candidate(2, 2, 100),
                                             candidate(3, 3, 200), candidate(4, 3, 300),
                                             candidate(5, 5, 800)};
    // Two variants of card 5, the special-image one weaker.
    PoolCandidate variant = candidate(5, 5, 100, 10);
    variant.trained_to_special_image = true;
    candidates.push_back(variant);
    PoolShape shape;
    shape.target = Target::POWER;
    // Fixed cards 2 and 5 come first in the order given, then fixed character 3's cards by power
    // (4 at 300, then 3 at 200), then the rest.
    const FixedConstraints fixed{{2, 5}, {3}};
    order_candidates(candidates, shape, fixed);
    EXPECT_EQ(ids(candidates), (std::vector<u32>{2, 5, 5, 4, 3, 1}));
    // Of the two entries for card 5, the special-image one is placed first although it is weaker.
    EXPECT_TRUE(candidates[1].trained_to_special_image);
}

TEST(PoolOrder, StableSortKeepsEqualElementsInOrderAtEverySize) {
    // The sizes 20 and 21 sit on either side of 20, and 5 and 200 lie well below and above it.
    // `is_sorted` on the pairs also checks the original index, so equal keys must keep their input
    // order.
    for (const usize n : {5u, 20u, 21u, 200u}) {
        std::vector<std::pair<int, usize>> items;
        for (usize i = 0; i < n; ++i)
            items.push_back({static_cast<int>((i * 7) % 5), i});
        builder_stable_sort(items, [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << n;
    }
}

// Large elements are sorted through indices; the order must be the one the
// in-place sort gives, also under an ordering that is not a strict weak order
// (here a cycle: each key is "less" than the next one modulo 5).
TEST(PoolOrder, StableSortOfLargeElementsMatchesTheInPlaceSort) {
    // The 64-byte array makes the element large, which sends the sort through indices.
    struct Large {
        int key;
        usize index;
        std::array<u8, 64> rest;
    };
    // This order is cyclic: 0 < 1 < 2 < 3 < 4 < 0. It is therefore not a strict weak order, and
    // only an identical sequence of comparisons gives identical results.
    const auto cyclic = [](const auto& a, const auto& b) { return (a.key + 1) % 5 == b.key; };
    for (const usize n : {5u, 20u, 21u, 200u}) {
        std::vector<std::pair<int, usize>> small;
        std::vector<Large> large;
        for (usize i = 0; i < n; ++i) {
            const int key = static_cast<int>((i * 7 + i / 3) % 5);
            small.push_back({key, i});
            large.push_back({key, i, {}});
        }
        // The small pairs are sorted with the same cyclic order, applied through temporary `Large`
        // values, so both sorts compare the same keys.
        builder_stable_sort(small, [&](const auto& a, const auto& b) {
            return cyclic(Large{a.first, a.second, {}}, Large{b.first, b.second, {}});
        });
        builder_stable_sort(large, cyclic);
        for (usize i = 0; i < n; ++i)
            EXPECT_EQ(large[i].index, small[i].second) << n << " at " << i;
    }
}

}  // namespace
}  // namespace vdz
