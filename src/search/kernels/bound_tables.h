// The list bound tables of the bounded search: per kind of card power, the
// Pareto table of the candidates' choices from each position on, and the
// largest sums its lists hold. Built once per search, read only during it.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/types.h"
#include "handler/enums.h"
#include "pool/card_pool.h"
#include "search/bounds/pareto_bound_table.h"

namespace vdz::bound_tables {

// Which power of each card a table sums: its power column, its largest in
// the shapes without the attribute, which a deck of two attributes takes,
// or its plain power, for a deck that shares nothing.
enum Powers : usize { COLUMN_POWERS, NO_ATTR_POWERS, PLAIN_POWERS, POWER_KINDS };

u32 card_power(const CardPool& pool, u16 card, usize kind);

// The mysekai key reads only a deck's power and bonus, so its table holds no
// skill and pairs each choice's power with the bonus of the very same cards,
// not the largest bonuses from its start on, held by other cards. Elsewhere
// it holds power and skill: the bonus key's lists would grow too long with a
// fourth column.
inline bool pairs_bonus(Target target) {
    return target == Target::MYSEKAI;
}

// The table over the candidates' powers of kind `kind`, with the bonuses of
// `card_bonus_e3` (by pool index) where `pairs_bonus`.
ParetoBoundTable bound_table(const CardPool& pool, Target target, std::span<const u16> candidates,
                             const std::vector<u32>& card_bonus_e3, usize kind);

// Per start position and number of cards, the largest power sum, skill
// sum and skill value of the choices a table's list holds.
struct ListMaxima {
    bool any = false;  // the list holds a choice
    u32 power = 0, skill = 0;
    u8 top = 0;
};
using TableMaxima = std::vector<std::array<ListMaxima, 6>>;

TableMaxima table_maxima(const ParetoBoundTable& table);

}  // namespace vdz::bound_tables
